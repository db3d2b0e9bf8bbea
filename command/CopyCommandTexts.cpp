/*
 * Builds the command texts that copy libraries, cells and views. Each builder starts from a
 * command for the object, made with the formatter from gMakeCommandNameFormatter(true). It returns
 * that text unchanged when it is empty, and otherwise appends option pieces. gBuildCopyOptions
 * writes the flags that all verbs share. gBuildCopyCellsArguments or gBuildCopyViewsArguments then
 * adds the destination and the flags of its own verb. The map builders use a fixed verb instead,
 * and clear the hierarchy and replace flags before building their arguments.
 */
#include "command/CopyCommandTexts.h"

#include "command/CommandNameGenerator.h"
#include "command/CommandTextQuoting.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

namespace {

// Each call makes a new formatter with the argument true, and every builder here that names
// objects uses it.
TObjectNameFormatter gFormatter() { return gMakeCommandNameFormatter(true); }

/// A copy by maps names every object itself: no hierarchy and no instances
/// to replace.
TCopyOptions gWithoutHierarchyOrReplace(TCopyOptions options)
{
    // The options arrive by value, so the caller's struct is left untouched. Clearing these fields
    // drops -hierarchy, -replaceinstances, -incopiedcells and their lists from the text, while
    // overwrite, manage and inCopiedViews pass through as given.
    options.hierarchy = false;
    options.replaceInstances = false;
    options.inCopiedCells = false;
    return options;
}

} // namespace

CStringU gBuildCopyOptions(const TCopyOptions& options)
{
    CStringU text;
    // skipLibraries is written only under -hierarchy, so a filled list with hierarchy off writes
    // nothing.
    if (options.hierarchy) {
        text += gOption<arg::THierarchy>();
        if (!options.skipLibraries.empty())
            text += gOptionValue<arg::TSkipLibraries>(gQuoteNameList(options.skipLibraries));
    }
    // inLibraries depends on replaceInstances in the same way: the flag comes first, and the list
    // is added only when it is set and not empty.
    if (options.replaceInstances) {
        text += gOption<arg::TReplaceInstances>();
        if (!options.inLibraries.empty())
            text += gOptionValue<arg::TInLibraries>(gQuoteNameList(options.inLibraries));
    }
    if (options.overwrite)
        text += gOption<arg::TOverwrite>();
    if (options.manage)
        text += gOption<arg::TManage>();
    return text;
}

CStringU gBuildCopyCellsArguments(const CStringU& toLibrary, const TCopyOptions& options)
{
    // The destination comes first, then the shared options. For example, with only overwrite set,
    // the text is the -tolibrary option followed by -overwrite and nothing else.
    CStringU text = gOptionValue<arg::TToLibrary>(Q(toLibrary)) + gBuildCopyOptions(options);
    // The view lists also need hierarchy, so with hierarchy off they are never written, even when
    // they are filled.
    if (options.hierarchy && !options.viewsToCopy.empty())
        text += gOptionValue<arg::TViewsToCopy>(gQuoteNameList(options.viewsToCopy));
    if (options.hierarchy && !options.viewTypesToCopy.empty())
        text += gOptionValue<arg::TViewTypesToCopy>(gQuoteNameList(options.viewTypesToCopy));
    // -incopiedcells needs both flags; setting inCopiedCells alone writes nothing.
    if (options.replaceInstances && options.inCopiedCells)
        text += gOption<arg::TInCopiedCells>();
    return text;
}

CStringU gBuildCopyViewsArguments(const CStringU& toLibrary, const CStringU& toCell, const TCopyOptions& options)
{
    // The destination is one element {lib cell}, each name quoted inside it.
    CStringU text = gOptionValue<arg::TToCell>(Q(Q(toLibrary) + " " + Q(toCell))) + gBuildCopyOptions(options);
    // -incopiedviews needs both flags, just as -incopiedcells does for cells.
    if (options.replaceInstances && options.inCopiedViews)
        text += gOption<arg::TInCopiedViews>();
    return text;
}

CStringU gBuildCopyLibraryCommand(const std::shared_ptr<qor::core::TBaseObject>& library, const CStringU& newName,
                                  const CStringU& path, const TCopyOptions& options)
{
    // An empty text is returned as it is, so the options never appear without a command in front
    // of them.
    CStringU text = gBuildCommandForObject("copy", library, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    // Unlike the cell and view builders, this one always writes -newname and -path, even when they
    // are empty.
    return text + gOptionValue<arg::TNewName>(Q(newName)) + gOptionValue<arg::TPath>(Q(path)) +
           gBuildCopyOptions(options);
}

std::vector<CStringU> gBuildCopyCellsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& suffix, const TCopyOptions& options)
{
    // One text is made per kind of object. The common tail is built once and appended to each
    // text.
    std::vector<CStringU> texts = gBuildCommandsForObjects("copy", objects, gFormatter(), CStringU());
    CStringU pieces;
    // -suffix comes before the destination and the options; an empty suffix adds nothing.
    if (!suffix.IsEmpty())
        pieces += gOptionValue<arg::TSuffix>(Q(suffix));
    pieces += gBuildCopyCellsArguments(toLibrary, options);
    for (CStringU& text : texts)
        text += pieces;
    return texts;
}

CStringU gBuildCopyCellCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& newName, const TCopyOptions& options)
{
    CStringU text = gBuildCommandForObject("copy", object, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    // -newname is placed before the cell-copy arguments and is left out when the name is empty.
    if (!newName.IsEmpty())
        text += gOptionValue<arg::TNewName>(Q(newName));
    return text + gBuildCopyCellsArguments(toLibrary, options);
}

CStringU gBuildCopyCellsWithMapsCommand(const TRenameMap& map, const CStringU& toLibrary, const TCopyOptions& options)
{
    // An empty map gives an empty text rather than a verb with no maps.
    if (map.empty())
        return CStringU();
    // The verb is fixed, because the maps carry the names. Since the options pass through
    // gWithoutHierarchyOrReplace, only -tolibrary, -overwrite and -manage can follow.
    return CStringU("cell copy") + gOptionValue<arg::TCellMaps>(gBuildRenameMapList(map, gFormatter())) +
           gBuildCopyCellsArguments(toLibrary, gWithoutHierarchyOrReplace(options));
}

std::vector<CStringU> gBuildCopyViewsCommands(const TObjectList& objects, const CStringU& toLibrary,
                                              const CStringU& toCell, const CStringU& suffix,
                                              const TCopyOptions& options)
{
    // Same shape as the cell version, except that the shared tail ends with the view-copy
    // arguments.
    std::vector<CStringU> texts = gBuildCommandsForObjects("copy", objects, gFormatter(), CStringU());
    CStringU pieces;
    if (!suffix.IsEmpty())
        pieces += gOptionValue<arg::TSuffix>(Q(suffix));
    pieces += gBuildCopyViewsArguments(toLibrary, toCell, options);
    for (CStringU& text : texts)
        text += pieces;
    return texts;
}

CStringU gBuildCopyViewCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& toLibrary,
                               const CStringU& toCell, const CStringU& newName, const TCopyOptions& options)
{
    CStringU text = gBuildCommandForObject("copy", object, gFormatter(), CStringU());
    if (text.IsEmpty())
        return text;
    if (!newName.IsEmpty())
        text += gOptionValue<arg::TNewName>(Q(newName));
    return text + gBuildCopyViewsArguments(toLibrary, toCell, options);
}

CStringU gBuildCopyViewsWithMapsCommand(const TCellViewMap& map, const CStringU& toLibrary, const CStringU& toCell,
                                        const TCopyOptions& options)
{
    if (map.empty())
        return CStringU();
    // inCopiedViews is not cleared here, but it still writes nothing, because
    // gBuildCopyViewsArguments also requires replaceInstances, which has been cleared.
    return CStringU("view copy") + gOptionValue<arg::TCellViewMaps>(gBuildCellViewMapList(map, gFormatter())) +
           gBuildCopyViewsArguments(toLibrary, toCell, gWithoutHierarchyOrReplace(options));
}

} // namespace qor::gui
