/*
 * Builds the texts of the library, cell and view creation commands by appending quoted option
 * values to a fixed verb. The integer tech mode and view type are first turned into words through
 * the name tables, and -manage is appended last when requested.
 */
#include "command/CreationCommandTexts.h"

#include "command/CommandTextQuoting.h"
#include "command/NameTables.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

CStringU gBuildLibraryNewCommand(const CStringU& libraryName, const CStringU& path, int techMode,
                                 const CStringU& techLibraryName, bool manage)
{
    // GetWord maps the integer to its word. For an unknown mode it throws, as the header notes, so
    // no text is built.
    const CStringU& mode = gGetTechModeNames().GetWord(techMode);
    CStringU text = CStringU("library new") + gOptionValue<arg::TName>(Q(libraryName)) +
                    gOptionValue<arg::TPath>(Q(path)) + gOptionValue<arg::TTech>(Q(mode));
    // -techlibrary is left out when the name is empty, so the -tech mode then stands alone.
    if (!techLibraryName.IsEmpty())
        text += gOptionValue<arg::TTechLibrary>(Q(techLibraryName));
    if (manage)
        text += gOption<arg::TManage>();
    return text;
}

CStringU gBuildCellNewCommand(const CStringU& cellName, const CStringU& libraryName, bool manage)
{
    CStringU text =
        CStringU("cell new") + gOptionValue<arg::TName>(Q(cellName)) + gOptionValue<arg::TInLibrary>(Q(libraryName));
    if (manage)
        text += gOption<arg::TManage>();
    return text;
}

CStringU gBuildViewNewCommand(const CStringU& viewName, const CStringU& cellName, const CStringU& libraryName,
                              int viewType, bool manage)
{
    // The view type becomes its word before any text is built, so an unknown type throws before
    // the command is assembled.
    const CStringU& type = gGetViewTypeNames().GetWord(viewType);
    // The cell is one element {lib cell}, each name quoted inside it.
    CStringU text = CStringU("view new") + gOptionValue<arg::TName>(Q(viewName)) +
                    gOptionValue<arg::TInCell>(Q(Q(libraryName) + " " + Q(cellName))) +
                    gOptionValue<arg::TType>(Q(type));
    if (manage)
        text += gOption<arg::TManage>();
    return text;
}

} // namespace qor::gui
