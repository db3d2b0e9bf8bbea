/*
 * Turns conflict decisions into command texts, split into two lists: renames of existing
 * destinations, and renames and copies of sources. Each rename map yields at most the first
 * command built from it. Copies carry only the overwrite and manage options. The lambdas share the
 * destination titles and fill the same texts, so the order of the calls below fixes the order of
 * the commands in each list.
 */
#include "dialogs/ConflictCommands.h"

#include "command/CopyCommandTexts.h"
#include "command/RenameDeleteCommandTexts.h"
#include "platform/core/TGetTitle.h"

namespace qor::gui {

namespace {

// An empty list gives an empty text, which gAdd then drops.
CStringU gFirst(const std::vector<CStringU>& texts) { return texts.empty() ? CStringU() : texts.front(); }

// Empty texts are never added, so an empty map leaves its list unchanged.
void gAdd(std::vector<CStringU>& list, const CStringU& text)
{
    if (!text.IsEmpty())
        list.push_back(text);
}

// A null object gives an empty title.
CStringU gTitle(const std::shared_ptr<qvcs::TVcsObject>& object)
{
    return object ? qor::core::TGetTitle().FormatObject(*object) : CStringU();
}

} // namespace

TConflictCommandTexts gBuildConflictCommandTexts(const TConflictDecisions& d, const qor::core::TActionInfo& info)
{
    TConflictCommandTexts texts;
    const TNameList none;
    // A copy that settles a conflict names each object itself: no hierarchy
    // and no instances to replace, so only overwrite and manage are written.
    auto plainCopy = [manage = info.GetManage()](bool overwrite) {
        TCopyOptions options;
        options.overwrite = overwrite;
        options.manage = manage;
        return options;
    };
    const CStringU toLibrary = gTitle(info.GetDestination());
    const CStringU toCell = gTitle(info.GetDestinationCell());

    auto viewRename = [&](const qor::core::TViewNameMap& map, bool overwrite) {
        // Only the first command built for the map is kept.
        return map.empty() ? CStringU() : gFirst(gBuildRenameCellViewsCommands(map, false, none, overwrite));
    };
    auto cellRename = [&](const qor::core::TCellNameMap& map, bool overwrite) {
        return map.empty() ? CStringU() : gFirst(gBuildRenameCommands(map, false, none, overwrite));
    };
    auto viewCopies = [&](const qor::core::TViewNameMap& map, bool overwrite) {
        if (map.empty())
            return;
        // With a destination cell, the whole view map becomes one command into that cell. Without
        // one, each view is copied by itself with its own pair of new names.
        if (info.GetDestinationCell()) {
            gAdd(texts.sourceCommands, gBuildCopyViewsWithMapsCommand(map, toLibrary, toCell, plainCopy(overwrite)));
            return;
        }
        for (const auto& [view, newNames] : map)
            gAdd(texts.sourceCommands,
                 gBuildCopyViewCommand(view, toLibrary, newNames.first, newNames.second, plainCopy(overwrite)));
    };
    auto cellCopy = [&](const qor::core::TCellNameMap& map, bool overwrite) {
        if (!map.empty())
            gAdd(texts.sourceCommands, gBuildCopyCellsWithMapsCommand(map, toLibrary, plainCopy(overwrite)));
    };

    // Destination renames go first in their list. In the source list, the overwriting view rename
    // comes before the plain one, and the same holds for cells.
    gAdd(texts.destinationCommands, viewRename(d.destinationViewRenames, false));
    gAdd(texts.sourceCommands, viewRename(d.overwritingViewRenames, true));
    gAdd(texts.sourceCommands, viewRename(d.sourceViewRenames, false));
    gAdd(texts.sourceCommands, cellRename(d.overwritingCellRenames, true));
    gAdd(texts.destinationCommands, cellRename(d.destinationCellRenames, false));
    gAdd(texts.sourceCommands, cellRename(d.sourceCellRenames, false));
    viewCopies(d.overwritingViewCopies, true);
    viewCopies(d.sourceViewCopies, false);
    cellCopy(d.overwritingCellCopies, true);
    cellCopy(d.sourceCellCopies, false);
    return texts;
}

} // namespace qor::gui
