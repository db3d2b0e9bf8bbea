// Copies and renames: the checks when the action is made and the plan of
// what they create, replace and claim.

#include "platform/core/actions/TInstancesAction.h"

#include "foundation/Paths.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/ActionChecks.h"
#include "platform/core/actions/ActionPlan.h"
#include "platform/core/actions/TLibraryFolders.h"

#include <algorithm>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace qor::core {

using namespace actions;
using namespace actions::checks;

// Reports each problem through fail and goes on to the next item, so one call can report several.
// A name that exists without overwrite is not failed on its own: it is gathered in m_conflicts,
// and one summary failure at the end lists them all.
void TInstancesAction::CheckCopyOrRename(const std::function<void(const CStringU&)>& fail)
{
    const TActionRequest& r = *m_request;
    TCore& core = TCore::GetInstance();
    // A copy takes overwrite from its copy options; a rename takes it from the request itself.
    bool overwrite = r.type == eCopyAction ? r.copy.overwrite : r.overwrite;
    const char* verb = r.type == eCopyAction ? "copy" : "rename";
    // targets keeps, for each target name, the first source that asked for it. sources holds every
    // source name, so that a target which is itself a source can be refused below.
    std::map<TObjectName, TContainerPtr> targets;
    std::set<TObjectName> sources;
    for (const TActionItem& item : r.items)
        if (item.source)
            sources.insert(gNameOf(*item.source));
    // The folders in use are gathered only when a rename first needs them, and are then reused for
    // the later items.
    std::optional<TFoldersInUse> foldersInUse;
    const auto inUse = [&](const TContainerPtr& object) {
        if (!foldersInUse)
            foldersInUse.emplace(core);
        return foldersInUse->ProblemOf(object);
    };
    for (const TActionItem& item : r.items) {
        // The later checks dereference the source, so a source outside the model is reported
        // (named when it is not null) and skipped.
        if (!gIsInModel(item.source)) {
            fail(CStringU("cannot ") + verb + ": a source " + gKindWord(r.kind) + " is not part of the design" +
                 (item.source ? CStringU(": ") + gNameOf(*item.source).Format() : CStringU()));
            continue;
        }
        const TObjectName& t = item.target;
        CStringU from = gNameOf(*item.source).Format();
        // A library target checks only its library name, a cell target also its cell name, and a
        // view target all three names.
        bool namesValid = utils::gIsValidOaObjectName(t.library, utils::eOaLibrary) &&
                          (t.kind == TContainerKind::Library || utils::gIsValidOaObjectName(t.cell, utils::eOaCell)) &&
                          (t.kind != TContainerKind::View || utils::gIsValidOaObjectName(t.view, utils::eOaView));
        if (!namesValid) {
            fail(CStringU("cannot ") + verb + " " + from + ": " + Quote(t.Format()) + " is not a valid name");
            continue;
        }
        // A name that two sources would take is a clash between them; the
        // one that met it first is named too.
        const auto [taken, isNew] = targets.emplace(t, item.source);
        const TContainerPtr otherSource = isNew ? nullptr : taken->second;
        if (gNameOf(*item.source) == t) {
            fail(CStringU("cannot ") + verb + " " + from + " onto itself");
            continue;
        }
        if (r.type == eRenameAction && !IsChangeable(*item.source)) {
            fail(CStringU("cannot rename ") + from + ": it is read-only");
            continue;
        }
        // The folder-in-use check for a library rename is done below, and only when its folder
        // actually moves.
        if (r.type == eRenameAction && t.kind != TContainerKind::Library && !inUse(item.source).IsEmpty()) {
            fail(CStringU("cannot rename ") + from + ": " + inUse(item.source));
            continue;
        }
        // For a library, the else-if chain reports only the first problem it finds. The continue
        // at its end skips the cell and view checks that follow.
        if (t.kind == TContainerKind::Library) {
            fs::path folder = NativePath(gResolveLibraryPath(item.targetPath));
            fs::path source = PathOf(*item.source).lexically_normal();
            // When the whole source path matches the start of the target folder, the target lies
            // inside the source. For example, source /a/lib and folder /a/lib/copy give end ==
            // source.end().
            auto [end, unused] = std::mismatch(source.begin(), source.end(), folder.begin(), folder.end());
            std::string expanded, variableProblem;
            // A copy always writes a new folder; a rename moves only when the resolved folder
            // differs from the source's.
            const bool moves = r.type == eCopyAction || folder != source;
            if (core.FindLibrary(t.library))
                fail(CStringU("cannot ") + verb + " " + from + ": library " + t.library + " already exists");
            else if (item.source->IsMissing())
                fail(CStringU("cannot ") + verb + " " + from + ": its folder " + Quote(item.source->GetPath()) +
                     " does not exist");
            else if (r.type == eRenameAction && moves && !inUse(item.source).IsEmpty())
                fail(CStringU("cannot rename ") + from + ": " + inUse(item.source));
            else if (!item.targetPath.IsEmpty() &&
                     !detail::ExpandVariables(gToStandardUtf8(item.targetPath), expanded, variableProblem))
                fail(CStringU("cannot ") + verb + " " + from + ": the path " + Quote(item.targetPath) + " " +
                     gFromStandardUtf8(variableProblem) +
                     " (a library definitions file reads $ as the start of a variable)");
            else if (r.type == eCopyAction && !item.targetPath.IsEmpty() && end == source.end())
                fail(CStringU("cannot copy ") + from + " into itself: " + item.targetPath);
            else if (r.type == eCopyAction && !item.targetPath.IsEmpty() &&
                     (!fs::is_directory(folder.parent_path()) || !IsWritableByUser(folder.parent_path())))
                fail(CStringU("cannot copy ") + from + ": the folder " +
                     gFromNativePath(folder.parent_path().string()) + " is read-only or missing");
            else if (item.targetPath.IsEmpty() && r.type == eCopyAction)
                fail(CStringU("cannot copy ") + from + ": no folder given for the copy");
            else if (const std::string problem = detail::PathTextProblem(gToStandardUtf8(item.targetPath));
                     !item.targetPath.IsEmpty() && !problem.empty())
                fail(CStringU("cannot ") + verb + " " + from + ": " + gFromStandardUtf8(problem));
            else if (fs::exists(NativePath(gResolveLibraryPath(item.targetPath))) &&
                     !(r.type == eRenameAction && NativePath(item.targetPath) == PathOf(*item.source)))
                fail(CStringU("cannot ") + verb + " " + from + ": " + item.targetPath + " already exists");
            else if (const CStringU libDefsProblem = DefinitionChangeProblem(
                         r.type == eCopyAction
                             ? TLibraryDefinitionChange{nullptr, t.library, item.targetPath, false}
                             : TLibraryDefinitionChange{item.source, t.library,
                                                        gLibraryPathText(item.source, item.targetPath), false});
                     !libDefsProblem.IsEmpty())
                fail(CStringU("cannot ") + verb + " " + from + ": " + libDefsProblem);
            continue;
        }
        // Cell and view targets need their destination library to be in the design.
        if (!core.FindLibrary(t.library)) {
            fail(CStringU("cannot ") + verb + " " + from + ": library " + t.library + " is not part of the design");
            continue;
        }
        {
            // The container that receives the copy or the renamed object
            // (a renamed view may move into another cell).
            TContainerPtr into = t.kind == TContainerKind::View ? core.FindCell(t.library, t.cell) : nullptr;
            if (!into)
                into = core.FindLibrary(t.library);
            // Gone from disk while the design was open: name the
            // destination, not a source that is still there.
            if (std::error_code ec; !fs::is_directory(PathOf(*into), ec)) {
                fail(CStringU("cannot ") + verb + " " + from + ": the folder " + Quote(into->GetPath()) + " of " +
                     gNameOf(*into).Format() + " does not exist");
                continue;
            }
            if (IsReadOnly(*into)) {
                fail(CStringU("cannot ") + verb + " " + from + ": " + gNameOf(*into).Format() + " is read-only");
                continue;
            }
        }
        TContainerPtr existing = gFindByName(t);
        const auto bothWouldTake = [&] {
            return CStringU("cannot ") + verb + " " + gNameOf(*otherSource).Format() + " and " + from +
                   ": both would take the name " + t.Format();
        };
        // With no existing object the name is free, and only a second source claiming it is an
        // error.
        if (!existing) {
            // Without an existing object there is no destination to
            // resolve the clash against.
            if (otherSource)
                fail(bothWouldTake());
            continue;
        }
        // Refused because the target would be both replaced and moved away. Without overwrite,
        // every source aimed at one existing name is added under that single destination. With
        // overwrite, two sources are still a clash, and a read-only destination cannot be
        // replaced.
        if (sources.count(t)) {
            fail(CStringU("cannot ") + verb + " " + from + ": " + t.Format() + " is itself a source");
        } else if (!overwrite) {
            // Every source that would take the existing name clashes with
            // it, and so with each other: one destination, several sources.
            TNameConflictDestination destination(existing, IsReadOnly(*existing));
            m_conflicts[destination].push_back(item.source);
        } else if (otherSource) {
            fail(bothWouldTake());
        } else if (IsReadOnly(*existing)) {
            fail(CStringU("cannot ") + verb + " " + from + ": " + t.Format() +
                 " is read-only and cannot be overwritten");
        }
    }
    // One failure lists every existing name taken, after the per-item messages.
    if (!m_conflicts.empty()) {
        CStringU list;
        for (const auto& [destination, clashing] : m_conflicts) {
            if (!list.IsEmpty())
                list += ", ";
            list += gNameOf(*destination.GetDestinationObject()).Format();
        }
        fail(CStringU("cannot ") + verb + ": these names exist already: " + list);
    }
    // An empty item list is refused only when r.remainder is not set.
    if (r.items.empty() && !r.remainder)
        fail(CStringU("nothing to ") + verb);
}

// Builds the plan without touching the disk. It copies the request's items, adds the hierarchy's
// masters, claims every target, and checks and records the existing objects that will be replaced.
// It then adds the cells that view targets need and, when instances are updated, sets the name
// mapping and the reach. It returns false with m_error set at the first object that cannot be
// replaced.
bool TInstancesAction::PlanCopyOrRename(TActionPlan& planned, TRewriteReach& reach)
{
    const TActionRequest& r = *m_request;
    TCore& core = TCore::GetInstance();
    TActionPlan* plan = &planned;
    auto& scopeLibraries = reach.libraries;
    auto& scopeAll = reach.all;
    auto& scopeNone = reach.none;
    bool overwrite = r.type == eCopyAction ? r.copy.overwrite : r.overwrite;
    plan->items = r.items;
    // Copies with hierarchy also take the masters the sources place.
    if (r.type == eCopyAction && r.copy.hierarchy) {
        // Seeded with the sources' names so that a master that is also a source is not added
        // again. Each master is added at most once across all items.
        std::set<TObjectName> taken;
        for (const TActionItem& item : r.items)
            taken.insert(gNameOf(*item.source));
        // A library copy holds its source's cells: a master of the same
        // name elsewhere is not copied into it.
        auto existsAt = [&](const TActionItem& item, const TObjectName& target) {
            if (r.kind != TContainerKind::Library)
                return static_cast<bool>(gFindByName(target));
            return static_cast<bool>(core.FindCell(item.source->GetName(), target.cell));
        };
        for (const TActionItem& item : r.items) {
            CStringU destinationLibrary = item.target.library;
            for (const TContainerPtr& view : core.GetHierarchy(item.source)) {
                TObjectName master = gNameOf(*view);
                // Cell and library copies take the master's whole cell; view copies take only the
                // placed view.
                if (r.kind != TContainerKind::View)
                    master = {TContainerKind::Cell, master.library, master.cell, {}};
                TObjectName sourceName = gNameOf(*item.source);
                // Masters are skipped when they are inside the source, in a skipped library,
                // already in the destination library, or already taken.
                if (IsWithin(master, sourceName) || r.copy.skipLibraries.count(master.library) ||
                    master.library == destinationLibrary || !taken.insert(master).second)
                    continue;
                TObjectName target = master;
                target.library = destinationLibrary;
                // An existing master is left as it is unless overwriting. A library copy never
                // replaces one.
                if (existsAt(item, target) && (!overwrite || r.kind == TContainerKind::Library))
                    continue; // already there: instances may place it as it is
                plan->items.push_back({gFindByName(master), target, {}, true});
            }
        }
    }
    std::optional<TFoldersInUse> inUse;
    for (const TActionItem& item : plan->items) {
        // Every target is claimed, whether it is new or replaces an existing object.
        plan->claimed.insert(item.target);
        // An existing target is checked at this point because the hierarchy's masters were not
        // checked when the action was made. Returning at the first problem leaves the disk
        // unchanged.
        if (TContainerPtr existing = gFindByName(item.target)) {
            // The sources were checked when the action was made; the
            // masters the hierarchy brings are checked here.
            if (IsReadOnly(*existing)) {
                m_error = CStringU(r.type == eCopyAction ? "cannot copy " : "cannot rename ") +
                          gNameOf(*item.source).Format() + ": " + item.target.Format() +
                          " is read-only and cannot be overwritten";
                return false;
            }
            if (const CStringU inside = ReadOnlyInside(*existing); !inside.IsEmpty()) {
                m_error = CStringU(r.type == eCopyAction ? "cannot copy " : "cannot rename ") +
                          gNameOf(*item.source).Format() + ": " + inside +
                          " is read-only and cannot be overwritten; nothing was changed";
                return false;
            }
            if (!inUse)
                inUse.emplace(core);
            if (const CStringU problem = inUse->ProblemOf(existing); !problem.IsEmpty()) {
                m_error = CStringU(r.type == eCopyAction ? "cannot copy " : "cannot rename ") +
                          gNameOf(*item.source).Format() + ": " + item.target.Format() +
                          " cannot be replaced: " + problem;
                return false;
            }
            plan->replaced[item.target] = existing;
        }
        // The claimed check adds a missing cell only once, even when several views go to it or a
        // copied cell already takes its name.
        if (item.target.kind == TContainerKind::View) {
            TObjectName cell{TContainerKind::Cell, item.target.library, item.target.cell, {}};
            if (!core.FindCell(cell.library, cell.cell) && !plan->claimed.count(cell)) {
                plan->claimed.insert(cell);
                plan->newCells.push_back(cell);
            }
        }
    }
    bool update = r.type == eCopyAction ? r.copy.replaceInstances : r.update.update;
    if (update) {
        // Each source name maps to its target, hierarchy masters included.
        for (const TActionItem& item : plan->items)
            plan->mapping.Add(gNameOf(*item.source), item.target);
        const TUpdateInstancesInfo& info = r.type == eCopyAction ? r.copy.update : r.update;
        plan->rewriteCopies = r.type == eCopyAction;
        // A copy limited to the copied objects leaves the reach as it is; rewriteCopies still
        // covers the copies themselves.
        if (!(r.type == eCopyAction && info.inCopiedOnly)) {
            scopeNone = false;
            scopeLibraries = info.libraries;
            // An empty library list widens the reach to every library.
            scopeAll = info.libraries.empty();
        }
    }
    return true;
}

} // namespace qor::core
