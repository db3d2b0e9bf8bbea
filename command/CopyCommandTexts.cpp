#include "command/CopyCommandTexts.h"

#include "command/CommandNameGenerator.h"
#include "command/CommandTextQuoting.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

namespace {

TObjectNameFormatter gFormatter() { return gMakeCommandNameFormatter(true); }

} // namespace

CStringU gBuildCopyOptions(const TNameList& skipLibraries, bool hierarchy, bool replaceInstances,
                           const TNameList& inLibraries, bool overwrite, bool manage)
{
    CStringU text;
    if (hierarchy) {
        text += gOption<arg::THierarchy>();
        if (!skipLibraries.empty())
            text += gOptionValue<arg::TSkipLibraries>(gQuoteNameList(skipLibraries));
    }
    if (replaceInstances) {
        text += gOption<arg::TReplaceInstances>();
        if (!inLibraries.empty())
            text += gOptionValue<arg::TInLibraries>(gQuoteNameList(inLibraries));
    }
    if (overwrite)
        text += gOption<arg::TOverwrite>();
    if (manage)
        text += gOption<arg::TManage>();
    return text;
}

CStringU gBuildCopyCellsArguments(const CStringU& toLibrary, const TNameList& views, const TNameList& viewTypes,
                                  const TNameList& skipLibraries, bool hierarchy, bool replaceInstances,
                                  const TNameList& inLibraries, bool inCopiedCells, bool overwrite, bool manage)
{
    CStringU text = gOptionValue<arg::TToLibrary>(Q(toLibrary)) +
                    gBuildCopyOptions(skipLibraries, hierarchy, replaceInstances, inLibraries, overwrite, manage);
    if (hierarchy && !views.empty())
        text += gOptionValue<arg::TViewsToCopy>(gQuoteNameList(views));
    if (hierarchy && !viewTypes.empty())
        text += gOptionValue<arg::TViewTypesToCopy>(gQuoteNameList(viewTypes));
    if (replaceInstances && inCopiedCells)
        text += gOption<arg::TInCopiedCells>();
    return text;
}

CStringU gBuildCopyViewsArguments(const CStringU& toLibrary, const CStringU& toCell, const TNameList& skipLibraries,
                                  bool hierarchy, bool replaceInstances, const TNameList& inLibraries,
                                  bool inCopiedViews, bool overwrite, bool manage)
{
    // The destination is one element {lib cell}, each name quoted inside it.
    CStringU text = gOptionValue<arg::TToCell>(Q(Q(toLibrary) + " " + Q(toCell))) +
                    gBuildCopyOptions(skipLibraries, hierarchy, replaceInstances, inLibraries, overwrite, manage);
    if (replaceInstances && inCopiedViews)
        text += gOption<arg::TInCopiedViews>();
    return text;
}

CStringU gBuildCopyLibraryCommand(const std::shared_ptr<qor::core::TBaseObject>& library, const CStringU& newName,
                                  const CStringU& path, bool hierarchy, const TNameList& skipLibraries,
                                  bool replaceInstances, const TNameList& inLibraries, bool overwrite, bool manage)
{
    CStringU text = gBuildCommandForObject("copy", library, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    return text + gOptionValue<arg::TNewName>(Q(newName)) + gOptionValue<arg::TPath>(Q(path)) +
           gBuildCopyOptions(skipLibraries, hierarchy, replaceInstances, inLibraries, overwrite, manage);
}

std::vector<CStringU> gBuildCopyCellsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& suffix, bool hierarchy, const TNameList& skipLibraries,
                                              const TNameList& views, const TNameList& viewTypes, bool replaceInstances,
                                              bool inCopiedCells, const TNameList& inLibraries, bool overwrite,
                                              bool manage)
{
    std::vector<CStringU> texts = gBuildCommandsForObjects("copy", objects, gFormatter(), CStringU());
    CStringU pieces;
    if (!suffix.IsEmpty())
        pieces += gOptionValue<arg::TSuffix>(Q(suffix));
    pieces += gBuildCopyCellsArguments(toLibrary, views, viewTypes, skipLibraries, hierarchy, replaceInstances,
                                       inLibraries, inCopiedCells, overwrite, manage);
    for (CStringU& text : texts)
        text += pieces;
    return texts;
}

CStringU gBuildCopyCellCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& newName, bool hierarchy, const TNameList& skipLibraries,
                               const TNameList& views, const TNameList& viewTypes, bool replaceInstances,
                               bool inCopiedCells, const TNameList& inLibraries, bool overwrite, bool manage)
{
    CStringU text = gBuildCommandForObject("copy", object, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    if (!newName.IsEmpty())
        text += gOptionValue<arg::TNewName>(Q(newName));
    return text + gBuildCopyCellsArguments(toLibrary, views, viewTypes, skipLibraries, hierarchy, replaceInstances,
                                           inLibraries, inCopiedCells, overwrite, manage);
}

CStringU gBuildCopyCellsWithMapsCommand(const TRenameMap& map, const CStringU& toLibrary, bool /*hierarchy*/,
                                        const TNameList& skipLibraries, const TNameList& views,
                                        const TNameList& viewTypes, bool /*replaceInstances*/, bool /*inCopiedCells*/,
                                        const TNameList& inLibraries, bool overwrite, bool manage)
{
    if (map.empty())
        return CStringU();
    return CStringU("cell copy") + gOptionValue<arg::TCellMaps>(gBuildRenameMapList(map, gFormatter())) +
           gBuildCopyCellsArguments(toLibrary, views, viewTypes, skipLibraries, false, false, inLibraries, false,
                                    overwrite, manage);
}

std::vector<CStringU> gBuildCopyViewsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& toCell, const CStringU& suffix, bool hierarchy,
                                              const TNameList& skipLibraries, bool replaceInstances, bool inCopiedViews,
                                              const TNameList& inLibraries, bool overwrite, bool manage)
{
    std::vector<CStringU> texts = gBuildCommandsForObjects("copy", objects, gFormatter(), CStringU());
    CStringU pieces;
    if (!suffix.IsEmpty())
        pieces += gOptionValue<arg::TSuffix>(Q(suffix));
    pieces += gBuildCopyViewsArguments(toLibrary, toCell, skipLibraries, hierarchy, replaceInstances, inLibraries,
                                       inCopiedViews, overwrite, manage);
    for (CStringU& text : texts)
        text += pieces;
    return texts;
}

CStringU gBuildCopyViewCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& toCell, const CStringU& newName, bool hierarchy,
                               const TNameList& skipLibraries, bool replaceInstances, bool inCopiedViews,
                               const TNameList& inLibraries, bool overwrite, bool manage)
{
    CStringU text = gBuildCommandForObject("copy", object, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    if (!newName.IsEmpty())
        text += gOptionValue<arg::TNewName>(Q(newName));
    return text + gBuildCopyViewsArguments(toLibrary, toCell, skipLibraries, hierarchy, replaceInstances, inLibraries,
                                           inCopiedViews, overwrite, manage);
}

CStringU gBuildCopyViewsWithMapsCommand(const TCellViewMap& map, const CStringU& toLibrary, const CStringU& toCell,
                                        bool /*hierarchy*/, const TNameList& skipLibraries, bool /*replaceInstances*/,
                                        bool inCopiedViews, const TNameList& inLibraries, bool overwrite, bool manage)
{
    if (map.empty())
        return CStringU();
    return CStringU("view copy") + gOptionValue<arg::TCellViewMaps>(gBuildCellViewMapList(map, gFormatter())) +
           gBuildCopyViewsArguments(toLibrary, toCell, skipLibraries, false, false, inLibraries, inCopiedViews,
                                    overwrite, manage);
}

} // namespace qor::gui
