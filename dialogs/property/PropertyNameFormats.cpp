/*
 * Picks, for each property new-name mode, a title format and a proposed-name format, translates
 * the chosen one on each call and fills in the property name with gFormat.
 */
#include "dialogs/property/PropertyNameFormats.h"

#include "foundation/Format.h"
#include "platform/ctrl/Translate.h"

namespace qor::gui {

namespace {

struct TModeFormats {
    const char* title;
    const char* proposal;
};

// Translated once when first used; gFormat fills them safely.
const TModeFormats& Formats(TPropertyNameMode mode)
{
    static const TModeFormats formats[] = {
        {"__$$Translatable$$_Duplicate Property \"%s\"", "__$$Translatable$$_%s_copy"},
        {"__$$Translatable$$_Paste Copied Property \"%s\" As", "__$$Translatable$$_%s_copy"},
        {"__$$Translatable$$_Rename Property \"%s\"", "__$$Translatable$$_%s_ren"},
    };
    // A mode outside Duplicate to Rename falls back to the rename row; inside that range the mode
    // value itself indexes the table, so the rows follow the enum's order.
    const int index = mode >= ePropertyNameDuplicate && mode <= ePropertyNameRename ? mode : ePropertyNameRename;
    return formats[index];
}

} // namespace

CStringU gPropertyNameDialogTitle(TPropertyNameMode mode, const CStringU& name)
{
    return gFormat(qlang::gTranslateU(Formats(mode).title), name);
}

CStringU gPropertyNameDialogProposal(TPropertyNameMode mode, const CStringU& name)
{
    return gFormat(qlang::gTranslateU(Formats(mode).proposal), name);
}

} // namespace qor::gui
