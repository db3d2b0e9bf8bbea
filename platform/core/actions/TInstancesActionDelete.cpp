// Deletes and replacements of instances: the checks of the objects named
// and the plan of what a delete removes and keeps.

#include "platform/core/actions/TInstancesAction.h"

#include "platform/core/Utils.h"
#include "platform/core/actions/ActionChecks.h"
#include "platform/core/actions/ActionPlan.h"

#include <optional>
#include <set>

namespace qor::core {

using namespace actions;
using namespace actions::checks;

// Serves deletes and replacements of instances alike; only deletes check folders in use and
// removability. Each object reports its first problem and the loop goes on.
void TInstancesAction::CheckObjects(const std::function<void(const CStringU&)>& fail)
{
    const TActionRequest& r = *m_request;
    std::optional<TFoldersInUse> inUse;
    if (r.type == eDeleteAction)
        inUse.emplace(TCore::GetInstance());
    for (const TContainerPtr& object : r.objects) {
        // ProblemOf is asked only for an object in the model.
        const CStringU folderInUse = inUse && gIsInModel(object) ? inUse->ProblemOf(object) : CStringU();
        if (!gIsInModel(object))
            fail(CStringU("an object to ") + (r.type == eDeleteAction ? "delete" : "replace instances in") +
                 " is not part of the design" + (object ? CStringU(": ") + gNameOf(*object).Format() : CStringU()));
        else if (!folderInUse.IsEmpty())
            fail(CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + folderInUse);
        else if (r.type == eDeleteAction && !IsRemovable(*object))
            fail(CStringU("cannot delete ") + gNameOf(*object).Format() + ": it is read-only");
        else if (const CStringU libDefsProblem = r.type == eDeleteAction && object->GetKind() == TContainerKind::Library
                                                     ? DefinitionChangeProblem({object, {}, {}, true})
                                                     : CStringU();
                 !libDefsProblem.IsEmpty())
            fail(CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + libDefsProblem);
    }
    // An empty object list is refused only when r.remainder is not set.
    if (r.objects.empty() && !r.remainder)
        fail(r.type == eDeleteAction ? "nothing to delete" : "no objects to replace instances in");
    // A pair with a null side or sides of unlike kinds is refused.
    for (const auto& [from, to] : r.pairs) {
        if (!from || !to || from->GetKind() != to->GetKind())
            fail("a replacement pair must name two libraries, two cells or two views");
    }
}

// Lists the removals: the named objects plus any hierarchy masters, then duplicates and nested
// objects are dropped. With preserve set, placed objects are then kept back. Each remaining
// removal is checked, and the first one that cannot go sets m_error and returns false before
// anything is changed.
bool TInstancesAction::PlanDelete(TActionPlan& planned, TRewriteReach& reach)
{
    const TActionRequest& r = *m_request;
    TCore& core = TCore::GetInstance();
    TActionPlan* plan = &planned;
    auto& scopeLibraries = reach.libraries;
    auto& scopeAll = reach.all;
    auto& scopeNone = reach.none;
    std::vector<TContainerPtr> removals = r.objects;
    // For cell and library deletes each master is widened to its whole cell; masters in skipped
    // libraries stay.
    if (r.remove.hierarchy) {
        for (const TContainerPtr& object : r.objects) {
            for (const TContainerPtr& view : core.GetHierarchy(object)) {
                TObjectName master = gNameOf(*view);
                if (r.kind != TContainerKind::View)
                    master = {TContainerKind::Cell, master.library, master.cell, {}};
                if (!r.remove.skipLibraries.count(master.library))
                    if (TContainerPtr found = gFindByName(master))
                        removals.push_back(found);
            }
        }
    }
    // Each object once, and none inside another one removed: looked up by
    // the names of its cell and library, whatever the number of objects.
    std::vector<TObjectName> names;
    for (const TContainerPtr& object : removals)
        names.push_back(gNameOf(*object));
    const std::set<TObjectName> named(names.begin(), names.end());
    std::vector<TContainerPtr> unique;
    std::vector<TObjectName> uniqueNames;
    std::set<TObjectName> seen;
    // The first occurrence of a name is kept. An object inside another removal is dropped, such as
    // cell L/C when library L is also removed.
    for (size_t i = 0; i < removals.size(); ++i) {
        const bool repeated = !seen.insert(names[i]).second;
        if (!repeated && !IsInsideAny(names[i], named)) {
            unique.push_back(removals[i]);
            uniqueNames.push_back(names[i]);
        }
    }
    // Example: deleting A and B where only A's view places B. A view outside the removals places
    // A, so the first pass keeps A. A's views then count as outside, so the next pass keeps B, and
    // the third pass changes nothing.
    if (r.remove.preserveInstantiated) {
        // Keep what views outside the removed objects still place;
        // a kept object's own instances count too, so repeat until stable.
        auto views = ViewsOfLibraries(r.remove.inLibraries);
        for (bool changed = true; changed;) {
            changed = false;
            // The cell and library of each placed view are inserted too, so a removed cell or
            // library is kept when anything in it is placed.
            std::set<TObjectName> placed; // every placed view, its cell and its library
            const std::set<TObjectName> removedNames(uniqueNames.begin(), uniqueNames.end());
            for (const TContainerPtr& view : views) {
                const TObjectName viewName = gNameOf(*view);
                if (IsWithinAny(viewName, removedNames))
                    continue;
                for (const TInstanceRef& m : files::instances::Read(PathOf(*view).string())) {
                    placed.insert({TContainerKind::View, m.library, m.cell, m.view});
                    placed.insert({TContainerKind::Cell, m.library, m.cell, {}});
                    placed.insert({TContainerKind::Library, m.library, {}, {}});
                }
            }
            // Walking backwards lets erase remove entries without shifting the ones still to be
            // visited.
            for (size_t i = unique.size(); i-- > 0;) {
                if (placed.count(uniqueNames[i])) {
                    m_kept.push_back(uniqueNames[i].Format());
                    unique.erase(unique.begin() + i);
                    uniqueNames.erase(uniqueNames.begin() + i);
                    changed = true;
                }
            }
        }
    }
    // The objects named were checked when the action was made; the
    // masters the hierarchy adds are checked here.
    const TFoldersInUse inUse(core);
    for (const TContainerPtr& object : unique) {
        if (!IsRemovable(*object)) {
            m_error = CStringU("cannot delete ") + gNameOf(*object).Format() + ": it is read-only";
            return false;
        }
        if (const CStringU inside = ReadOnlyInside(*object); !inside.IsEmpty()) {
            m_error = CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + inside +
                      " is read-only; nothing was changed";
            return false;
        }
        if (const CStringU problem = inUse.ProblemOf(object); !problem.IsEmpty()) {
            m_error = CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + problem;
            return false;
        }
    }
    plan->removals = unique;
    // The remove flag with each name mapped to itself marks the instances of removed objects for
    // deletion. The reach is the given libraries, or all of them when none are given.
    if (r.remove.deleteInstances) {
        plan->mapping.remove = true;
        for (const TObjectName& name : uniqueNames)
            plan->mapping.Add(name, name);
        scopeNone = false;
        scopeLibraries = r.remove.inLibraries;
        scopeAll = scopeLibraries.empty();
    }
    return true;
}

} // namespace qor::core
