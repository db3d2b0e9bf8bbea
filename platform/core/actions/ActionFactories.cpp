// Making instances actions from their parameters, and the model's dry-run
// entry points that the name-conflict resolution uses.

#include "platform/core/actions/ActionPlan.h"
#include "platform/core/actions/TLibraryFolders.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

namespace qor::core {

using namespace actions;

namespace {

// Wraps a filled request in a shared action; each factory below builds its request and hands
// ownership over through this.
TInstancesActionPtr Make(std::unique_ptr<TActionRequest> request)
{
    return std::make_shared<TInstancesAction>(std::move(request));
}

// An empty new name means keep the fallback: Or("", "cellA") gives "cellA", while Or("cellB",
// "cellA") gives "cellB".
CStringU Or(const CStringU& value, const CStringU& fallback) { return value.IsEmpty() ? fallback : value; }

} // namespace

TActionInfo TGetInstanceActionInfo::GetInfo(const std::shared_ptr<TInstancesAction>& action)
{
    // A null action yields a default TActionInfo instead of being dereferenced.
    return action ? action->GetInfo() : TActionInfo();
}

int TGetInstanceActionType::GetActionType(const std::shared_ptr<TInstancesAction>& action)
{
    // A null action reports eRenameAction as its type.
    return action ? action->GetActionType() : eRenameAction;
}

namespace actions {

TInstancesActionPtr gMakeCellCopy(const TCellNameMap& cells, const CStringU& destination, const TCopyOptions& options)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eCopyAction;
    r->kind = TContainerKind::Cell;
    r->copy = options;
    r->destinationLibrary = destination;
    // Null cells in the map are skipped. Each other cell targets the destination library under its
    // new name, or its own name when none was given, with no target path and not marked as from
    // the hierarchy.
    for (const auto& [cell, newName] : cells)
        if (cell)
            r->items.push_back(
                {cell, {TContainerKind::Cell, destination, Or(newName, cell->GetName()), {}}, {}, false});
    return Make(std::move(r));
}

TInstancesActionPtr gMakeViewCopy(const TViewNameMap& views, const CStringU& destinationLibrary,
                                  const CStringU& destinationCell, const TCopyOptions& options)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eCopyAction;
    r->kind = TContainerKind::View;
    r->copy = options;
    // Each view target takes names.first as its cell, else the destination cell, and names.second
    // as its view name, else the source view's own name.
    for (const auto& [view, names] : views)
        if (view)
            r->items.push_back({view,
                                {TContainerKind::View, destinationLibrary, Or(names.first, destinationCell),
                                 Or(names.second, view->GetName())},
                                {},
                                false});
    r->destinationLibrary = destinationLibrary;
    r->destinationCell = destinationCell;
    // Views that all go into one cell name it as the destination cell.
    for (const TActionItem& item : r->items) {
        // Trace: the given cell is empty and two views both aim at cell "c". The first sets it to
        // "c" and the second matches, so it stays "c". Had the second aimed at "d", it would go
        // back to the given empty name and the loop would stop.
        if (r->destinationCell.IsEmpty())
            r->destinationCell = item.target.cell;
        else if (!(item.target.cell == r->destinationCell)) {
            r->destinationCell = destinationCell;
            break;
        }
    }
    return Make(std::move(r));
}

TInstancesActionPtr gMakeLibraryCopy(const std::vector<TLibraryCopy>& libraries, const TCopyOptions& options)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eCopyAction;
    r->kind = TContainerKind::Library;
    r->copy = options;
    // Library copies take the new name and the new folder path from each TLibraryCopy; entries
    // without a library are skipped.
    for (const TLibraryCopy& copy : libraries)
        if (copy.library)
            r->items.push_back({copy.library, {TContainerKind::Library, copy.newName, {}, {}}, copy.newPath, false});
    return Make(std::move(r));
}

TInstancesActionPtr gMakeCellRename(const TCellNameMap& cells, const TUpdateInstancesInfo& update, bool overwrite)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eRenameAction;
    r->kind = TContainerKind::Cell;
    r->update = update;
    r->overwrite = overwrite;
    // A cell rename stays in its own library. The new name is used as given, with no fallback to
    // the old name as copies have.
    for (const auto& [cell, newName] : cells)
        if (cell)
            r->items.push_back({cell, {TContainerKind::Cell, cell->GetLibraryName(), newName, {}}, {}, false});
    return Make(std::move(r));
}

TInstancesActionPtr gMakeViewRename(const TViewNameMap& views, const TUpdateInstancesInfo& update, bool overwrite)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eRenameAction;
    r->kind = TContainerKind::View;
    r->update = update;
    r->overwrite = overwrite;
    // A view rename keeps its library. Its cell falls back to the view's own cell when names.first
    // is empty, while names.second is taken as given.
    for (const auto& [view, names] : views)
        if (view)
            r->items.push_back(
                {view,
                 {TContainerKind::View, view->GetLibraryName(), Or(names.first, view->GetCellName()), names.second},
                 {},
                 false});
    return Make(std::move(r));
}

TInstancesActionPtr gMakeLibraryRename(const TCellNameMap& libraries, const TUpdateInstancesInfo& update)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eRenameAction;
    r->kind = TContainerKind::Library;
    r->update = update;
    // Each library's target folder comes from gRenamedLibraryFolder for its new name; overwrite
    // keeps its default false here.
    for (const auto& [library, newName] : libraries)
        if (library)
            r->items.push_back(
                {library, {TContainerKind::Library, newName, {}, {}}, gRenamedLibraryFolder(*library, newName), false});
    return Make(std::move(r));
}

TInstancesActionPtr gMakeDelete(const std::vector<TContainerPtr>& objects, const TDeleteOptions& options)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eDeleteAction;
    // The request's kind is the first object's kind; an empty list or a null first object gives
    // Cell.
    r->kind = !objects.empty() && objects.front() ? objects.front()->GetKind() : TContainerKind::Cell;
    r->objects = objects;
    r->remove = options;
    return Make(std::move(r));
}

TInstancesActionPtr gMakeReplaceInstances(const std::vector<TContainerPtr>& objects,
                                          const std::vector<std::pair<TContainerPtr, TContainerPtr>>& pairs)
{
    auto r = std::make_unique<TActionRequest>();
    r->type = eReplaceInstancesAction;
    // Only objects and pairs are filled in; kind stays at its default, Cell.
    r->objects = objects;
    r->pairs = pairs;
    return Make(std::move(r));
}

} // namespace actions

// ---- TCore's dry-run entry points ------------------------------------------------

std::shared_ptr<TInstancesAction> TCore::InitiateRenameAction(const TViewNameMap& views, bool updateInstances,
                                                              const std::set<CStringU>& inLibraries, bool overwrite)
{
    // Builds the update info from updateInstances and inLibraries, with its third field false, and
    // hands it to gMakeViewRename.
    return gMakeViewRename(views, {updateInstances, inLibraries, false}, overwrite);
}

std::shared_ptr<TInstancesAction> TCore::InitiateRenameAction(const TCellNameMap& cells, bool updateInstances,
                                                              const std::set<CStringU>& inLibraries, bool overwrite)
{
    TUpdateInstancesInfo update{updateInstances, inLibraries, false};
    // Only the first entry decides the kind. A library there sends the whole map to
    // gMakeLibraryRename, which takes no overwrite flag; anything else, an empty map or a null
    // first key makes a cell rename.
    bool libraries =
        !cells.empty() && cells.begin()->first && cells.begin()->first->GetKind() == TContainerKind::Library;
    return libraries ? gMakeLibraryRename(cells, update) : gMakeCellRename(cells, update, overwrite);
}

namespace {

// Gathers the copy flags into one TCopyOptions, so both InitiateCopyAction overloads fill it the
// same way.
TCopyOptions CopyOptions(bool hierarchy, const std::set<CStringU>& skipLibraries, bool replaceInstances, bool overwrite,
                         const TUpdateInstancesInfo& updateInfo, bool manage, const std::set<CStringU>& viewsToCopy,
                         const std::set<CStringU>& viewTypesToCopy)
{
    TCopyOptions options;
    options.hierarchy = hierarchy;
    options.skipLibraries = skipLibraries;
    options.replaceInstances = replaceInstances;
    options.update = updateInfo;
    options.overwrite = overwrite;
    options.manage = manage;
    options.viewsToCopy = viewsToCopy;
    options.viewTypesToCopy = viewTypesToCopy;
    return options;
}

// Library and cell named by a destination (a library or a cell).
void DestinationNames(const std::shared_ptr<qvcs::TVcsObject>& destination, CStringU& library, CStringU& cell)
{
    // A null destination leaves both names as the caller passed them; both callers here pass them
    // empty.
    if (!destination)
        return;
    // The library name is read from any destination. The cell name is read only when the
    // destination is a cell, so a library destination leaves it empty.
    library = destination->GetLibName();
    if (auto asCell = std::dynamic_pointer_cast<qvcs::TVcsCell>(destination))
        cell = asCell->GetName();
}

} // namespace

std::shared_ptr<TInstancesAction>
TCore::InitiateCopyAction(const std::vector<std::shared_ptr<TContainerDmObject>>& sources,
                          const std::shared_ptr<qvcs::TVcsObject>& destination, const TViewNameMap& newNames,
                          bool hierarchy, const std::set<CStringU>& skipLibraries, bool replaceInstances,
                          bool overwrite, const TUpdateInstancesInfo& updateInfo, bool manage,
                          const std::set<CStringU>& viewsToCopy, const std::set<CStringU>& viewTypesToCopy)
{
    CStringU library, cell;
    DestinationNames(destination, library, cell);
    TViewNameMap views;
    // Every source gets an entry, and duplicate sources collapse into one. A source missing from
    // newNames gets an empty pair, so gMakeViewCopy uses the destination cell and the view's own
    // name.
    for (const auto& source : sources) {
        auto named = newNames.find(source);
        views[source] = named != newNames.end() ? named->second : std::pair<CStringU, CStringU>{};
    }
    // For a library destination, cell is empty; gMakeViewCopy then takes the destination cell from
    // the targets when they all share one.
    return gMakeViewCopy(views, library, cell,
                         CopyOptions(hierarchy, skipLibraries, replaceInstances, overwrite, updateInfo, manage,
                                     viewsToCopy, viewTypesToCopy));
}

std::shared_ptr<TInstancesAction>
TCore::InitiateCopyAction(const std::vector<std::shared_ptr<TContainerDmObject>>& sources,
                          const std::shared_ptr<qvcs::TVcsObject>& destination, const TCellNameMap& newNames,
                          bool hierarchy, const std::set<CStringU>& skipLibraries, bool replaceInstances,
                          bool overwrite, const TUpdateInstancesInfo& updateInfo, bool manage,
                          const std::set<CStringU>& viewsToCopy, const std::set<CStringU>& viewTypesToCopy)
{
    CStringU library, cell;
    DestinationNames(destination, library, cell);
    TCellNameMap cells;
    for (const auto& source : sources) {
        auto named = newNames.find(source);
        // A source without a new name gets an empty one, which gMakeCellCopy turns into the cell's
        // own name.
        cells[source] = named != newNames.end() ? named->second : CStringU();
    }
    // Only the destination's library is passed; the cell name of a cell destination is not used.
    return gMakeCellCopy(cells, library,
                         CopyOptions(hierarchy, skipLibraries, replaceInstances, overwrite, updateInfo, manage,
                                     viewsToCopy, viewTypesToCopy));
}

} // namespace qor::core
