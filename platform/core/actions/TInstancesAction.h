#pragma once
// Copy, rename, delete and replace-instances of libraries, cells and views:
// the actions that also update the instances that place the objects.
//
// An action is made (initiated) with its parameters and checked at once
// (GetErrorMessage). Preprocess works out every object it will create,
// replace, remove and every view whose instances it will rewrite, without
// changing anything; the name conflicts, the names it claims and the
// instance-update failures can then be read. Run carries it out: the disk
// changes as a whole or not at all, then the model follows with its change
// messages (a created object: TPostCreateMessage; a renamed one:
// TPreDestroyMessage of the old, TPostCreateMessage of the new; a library
// also changes the library definitions; a view whose instances were
// rewritten: TPostModifyMessage<TDmObject, eObjectContentsChanged>).
//
// Where instances are updated: an empty list of libraries means every
// library of the design. A copy that replaces instances always updates the
// copied objects themselves; with "in copied only" nowhere else, otherwise
// also the views of the listed libraries.

#include "platform/core/TCore.h"
#include "platform/core/actions/TAction.h"
#include "platform/core/actions/TActionInfo.h"
#include "platform/core/actions/TNameConflictDestination.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace qor::core {

namespace actions {
struct TActionRequest;
struct TActionPlan;
struct TRewriteReach;
} // namespace actions

class TInstancesAction : public TAction {
public:
    explicit TInstancesAction(std::unique_ptr<actions::TActionRequest> request);
    ~TInstancesAction() override;

    /// @brief 0 copy, 1 rename, 2 delete, 3 replace instances (TInstanceActionType).
    int GetActionType() const;
    /// @brief The parameters the action was made with.
    const TActionInfo& GetInfo() const { return m_info; }

    void Preprocess() override;
    bool Run() override;

    /// @brief Existing destinations that sources would take the name of
    /// without overwrite (copies and renames of cells and views). Filled when
    /// the action is made. While there are any, the action cannot run.
    const TNameConflicts& GetNameConflicts() const { return m_conflicts; }
    bool HasNameConflicts() const { return !m_conflicts.empty(); }

    /// @brief The same action, with the same parameters and information,
    /// without the given sources (for a copy also without the hierarchy only
    /// they brought in). Never null: when no source is left it is a valid
    /// action that changes nothing.
    std::shared_ptr<TInstancesAction> WithoutSources(const std::vector<TContainerPtr>& sources) const;

    /// @brief After Preprocess: some views whose instances are to be
    /// rewritten cannot be written (read-only by their permission bits and
    /// owner, or reserved by another user). Run leaves them unchanged.
    bool HasInstanceUpdateFailures() const { return !m_unreservable.empty(); }
    /// @brief Those views.
    const TDmObjectSet& GetUnreservableObjects() const { return m_unreservable; }
    /// @brief After Preprocess: whether the action creates an object of this
    /// name (a copy or rename target, or a cell it creates for views).
    bool IsObjectPreprocessed(const qvcs::TVcsObject& object) const;
    bool IsPreprocessed() const { return m_plan != nullptr; }
    /// @brief After Preprocess of a delete that preserves instantiated
    /// objects: the objects kept because views still place them ("lib/cell").
    const std::vector<CStringU>& GetKeptPlacedObjects() const { return m_kept; }

private:
    void Check();
    // By kind of action (each in a file of its own): the checks when it is
    // made, and the plan of what it changes.
    void CheckCopyOrRename(const std::function<void(const CStringU&)>& fail);
    void CheckObjects(const std::function<void(const CStringU&)>& fail);
    bool PlanCopyOrRename(actions::TActionPlan& plan, actions::TRewriteReach& reach);
    bool PlanDelete(actions::TActionPlan& plan, actions::TRewriteReach& reach);
    void PlanReplacePairs(actions::TActionPlan& plan);
    /// The views whose instances the action rewrites, and their new texts.
    bool PlanInstanceRewrites(actions::TActionPlan& plan, const actions::TRewriteReach& reach);

    std::unique_ptr<actions::TActionRequest> m_request;
    std::unique_ptr<actions::TActionPlan> m_plan;
    TActionInfo m_info;
    TNameConflicts m_conflicts;
    TDmObjectSet m_unreservable;
    std::vector<CStringU> m_kept;
    bool m_ran = false;
};

using TInstancesActionPtr = std::shared_ptr<TInstancesAction>;

/// @brief Copy of libraries: each library with its new name and folder.
struct TLibraryCopy {
    TContainerPtr library;
    CStringU newName;
    CStringU newPath; ///< absolute, or relative to the open file's folder; must not exist
};

/// @brief Options shared by copies.
struct TCopyOptions {
    bool hierarchy = false;             ///< also copy the masters the objects place
    std::set<CStringU> skipLibraries;   ///< masters in these libraries are not copied
    bool replaceInstances = false;      ///< instances of the sources now place the copies
    TUpdateInstancesInfo update;        ///< where (see the note at the top)
    bool overwrite = false;             ///< replace existing destinations
    bool manage = false;                ///< recorded for version control
    std::set<CStringU> viewsToCopy;     ///< copied cells take only these views...
    std::set<CStringU> viewTypesToCopy; ///< ...and views of these types (both empty: all)
};

/// @brief Options of deletes.
struct TDeleteOptions {
    bool hierarchy = false;            ///< also delete the masters the objects place
    std::set<CStringU> skipLibraries;  ///< masters in these libraries are kept
    bool deleteInstances = false;      ///< remove the instances that place deleted objects
    bool preserveInstantiated = false; ///< keep objects that views still place
    std::set<CStringU> inLibraries;    ///< where instances are looked at (empty: all)
};

namespace actions {

/// @brief Copies of cells into the library @p destination, each under its
/// new name (an empty name keeps the source's).
TInstancesActionPtr gMakeCellCopy(const TCellNameMap& cells, const CStringU& destination, const TCopyOptions& options);
/// @brief Copies of views into (library, cell) destinations: each view to the
/// cell and view names of its pair (empty names: the destination cell
/// @p destinationCell and the source's view name). A missing cell is created.
TInstancesActionPtr gMakeViewCopy(const TViewNameMap& views, const CStringU& destinationLibrary,
                                  const CStringU& destinationCell, const TCopyOptions& options);
/// @brief Copies of libraries to new folders, defined in the open file.
TInstancesActionPtr gMakeLibraryCopy(const std::vector<TLibraryCopy>& libraries, const TCopyOptions& options);

/// @brief Renames of cells (new names), views (new cell and view names) and
/// libraries (new names; the folder is renamed beside itself when it is
/// named like the library, else kept).
TInstancesActionPtr gMakeCellRename(const TCellNameMap& cells, const TUpdateInstancesInfo& update, bool overwrite);
TInstancesActionPtr gMakeViewRename(const TViewNameMap& views, const TUpdateInstancesInfo& update, bool overwrite);
TInstancesActionPtr gMakeLibraryRename(const TCellNameMap& libraries, const TUpdateInstancesInfo& update);

/// @brief Deletes of libraries (folder and definition), cells or views.
TInstancesActionPtr gMakeDelete(const std::vector<TContainerPtr>& objects, const TDeleteOptions& options);

/// @brief Replaces, in the views of @p objects (libraries, cells or views),
/// each instance of a pair's source by its replacement: a library pair
/// changes the library of every master in it, a cell pair library and cell,
/// a view pair the whole master. Pairs of unlike kinds are refused.
TInstancesActionPtr gMakeReplaceInstances(const std::vector<TContainerPtr>& objects,
                                          const std::vector<std::pair<TContainerPtr, TContainerPtr>>& pairs);

} // namespace actions

} // namespace qor::core
