#include "platform/core/actions/TInstancesAction.h"

#include "foundation/Paths.h"
#include "platform/core/FileIo.h"
#include "platform/core/LibDefsSyntax.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/ActionPlan.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/actions/TLibraryFolders.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

#include <algorithm>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core {

using namespace actions;

namespace {

fs::path NativePath(const CStringU& path) { return fs::path(path.GetNativePath()); }

fs::path PathOf(const TContainerDmObject& object) { return NativePath(object.GetPath()); }

CStringU Quote(const CStringU& text) { return CStringU("\"") + text + "\""; }

const char* KindWord(TContainerKind kind)
{
    switch (kind) {
    case TContainerKind::Library:
        return "library";
    case TContainerKind::Cell:
        return "cell";
    case TContainerKind::View:
        return "view";
    }
    return "object";
}

// Write permission from the permission bits against the user and all of
// their groups, not from trying: the superuser would succeed everywhere. The
// one rule of the whole model.
bool IsWritableByUser(const fs::path& path)
{
    if (!detail::Exists(path.string()))
        return true; // a missing file is created by its folder's rules
    return detail::IsWritableByBits(path.string());
}

std::string CurrentUser() { return detail::CurrentUser(); }

bool IsReservedByOther(const fs::path& folder)
{
    std::string text, error;
    bool missing = false;
    if (!detail::ReadDesignFile((folder / ".cellarium-reserved").string(), detail::kMaxMarkFileSize, text, error,
                                &missing))
        return !missing; // a mark that cannot be read (a FIFO, a link) is nobody's to override
    std::istringstream in(text);
    std::string user;
    in >> user;
    return !user.empty() && user != CurrentUser();
}

bool IsReadOnly(const TContainerDmObject& object) { return !IsWritableByUser(PathOf(object)); }

// A folder tree can be removed as a whole only when every folder in it lets
// us remove what it holds: the first folder (below the object, named like
// "lib/cell/view") that does not, or an empty text.
CStringU ReadOnlyInside(const TContainerDmObject& object)
{
    const fs::path root = PathOf(object);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec))
            continue;
        if (!IsWritableByUser(it->path()))
            return gNameOf(object).Format() + "/" + gFromNativePath(it->path().lexically_relative(root).string());
    }
    return CStringU();
}

// An object can be renamed or removed when neither it nor its folder's
// parent is read-only.
bool IsChangeable(const TContainerDmObject& object)
{
    return !IsReadOnly(object) && IsWritableByUser(PathOf(object).parent_path());
}

// Why the library definitions file cannot take this change (read-only,
// changed on disk since it was read); empty when it can.
CStringU DefinitionChangeProblem(const TLibraryDefinitionChange& change)
{
    try {
        TCore::GetInstance().PlanLibraryDefinitions({change});
    } catch (const std::exception& e) {
        return CStringU(e.what());
    }
    return CStringU();
}

// An instances file as a design file: never through a link, never blocking.
std::string ReadInstancesFile(const fs::path& path)
{
    std::string text, error;
    if (!detail::ReadDesignFile(path.string(), detail::kMaxInstancesFileSize, text, error))
        throw std::runtime_error(path.string() + " " + error);
    return text;
}

// Every view inside @p container (itself when it is a view).
void CollectViews(const TContainerPtr& container, std::vector<TContainerPtr>& views)
{
    if (container->GetKind() == TContainerKind::View) {
        views.push_back(container);
        return;
    }
    for (const TDmObjectPtr& child : container->GetObjects())
        if (auto sub = std::dynamic_pointer_cast<TContainerDmObject>(child))
            CollectViews(sub, views);
}

// Whether @p inner is @p outer or lies inside it.
bool IsWithin(const TObjectName& inner, const TObjectName& outer)
{
    if (inner.library != outer.library || inner.kind < outer.kind)
        return false;
    if (outer.kind == TContainerKind::Library)
        return true;
    if (inner.cell != outer.cell)
        return false;
    return outer.kind == TContainerKind::Cell || inner.view == outer.view;
}

// The views of the libraries named (all libraries when none are named).
std::vector<TContainerPtr> ViewsOfLibraries(const std::set<CStringU>& libraries)
{
    std::vector<TContainerPtr> views;
    for (const TContainerPtr& library : TCore::GetInstance().GetLibraries(true))
        if (libraries.empty() || libraries.count(library->GetName()))
            CollectViews(library, views);
    return views;
}

TObjectName NameOfVcsObject(const qvcs::TVcsObject& object)
{
    TObjectName name;
    if (auto lib = dynamic_cast<const qvcs::TVcsLib*>(&object)) {
        name = {TContainerKind::Library, lib->GetName(), {}, {}};
    } else if (auto cell = dynamic_cast<const qvcs::TVcsCell*>(&object)) {
        name = {TContainerKind::Cell, cell->GetLibName(), cell->GetName(), {}};
    } else if (auto view = dynamic_cast<const qvcs::TVcsCellView*>(&object)) {
        name = {TContainerKind::View, view->GetLibName(), view->GetCellName(), view->GetViewName()};
    }
    return name;
}

} // namespace

TInstancesAction::TInstancesAction(std::unique_ptr<TActionRequest> request) : m_request(std::move(request))
{
    const TActionRequest& r = *m_request;
    if (r.type == eCopyAction) {
        TUpdateInstancesInfo update = r.copy.update;
        update.update = r.copy.replaceInstances;
        std::shared_ptr<qvcs::TVcsObject> destination, destinationCell;
        if (!r.destinationLibrary.IsEmpty())
            destination = std::make_shared<qvcs::TVcsLib>(r.destinationLibrary);
        if (!r.destinationCell.IsEmpty())
            destinationCell = std::make_shared<qvcs::TVcsCell>(r.destinationLibrary, r.destinationCell);
        m_info = TActionInfo(update, r.copy.manage, destination, destinationCell);
    } else if (r.type == eRenameAction) {
        m_info = TActionInfo(r.update, false, nullptr, nullptr);
    }
    try {
        Check();
    } catch (const std::exception& e) {
        m_error = CStringU(e.what());
    }
}

TInstancesAction::~TInstancesAction() = default;

int TInstancesAction::GetActionType() const { return m_request->type; }

void TInstancesAction::Check()
{
    const TActionRequest& r = *m_request;
    TCore& core = TCore::GetInstance();
    if (!core.IsLibDefsLoaded()) {
        m_error = "no library definitions file is open";
        return;
    }
    auto fail = [this](const CStringU& message) {
        if (m_error.IsEmpty())
            m_error = message;
    };
    if (r.type == eCopyAction || r.type == eRenameAction) {
        bool overwrite = r.type == eCopyAction ? r.copy.overwrite : r.overwrite;
        const char* verb = r.type == eCopyAction ? "copy" : "rename";
        std::map<TObjectName, TContainerPtr> targets;
        std::set<TObjectName> sources;
        for (const TActionItem& item : r.items)
            if (item.source)
                sources.insert(gNameOf(*item.source));
        for (const TActionItem& item : r.items) {
            if (!gIsInModel(item.source)) {
                fail(CStringU("cannot ") + verb + ": a source " + KindWord(r.kind) + " is not part of the design" +
                     (item.source ? CStringU(": ") + gNameOf(*item.source).Format() : CStringU()));
                continue;
            }
            const TObjectName& t = item.target;
            CStringU from = gNameOf(*item.source).Format();
            bool namesValid =
                utils::gIsValidOaObjectName(t.library, utils::eOaLibrary) &&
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
            if (r.type == eRenameAction && t.kind != TContainerKind::Library &&
                !core.FolderInUseProblem(item.source).IsEmpty()) {
                fail(CStringU("cannot rename ") + from + ": " + core.FolderInUseProblem(item.source));
                continue;
            }
            if (t.kind == TContainerKind::Library) {
                fs::path folder = NativePath(gResolveLibraryPath(item.targetPath));
                fs::path source = PathOf(*item.source).lexically_normal();
                auto [end, unused] = std::mismatch(source.begin(), source.end(), folder.begin(), folder.end());
                std::string expanded, variableProblem;
                const bool moves = r.type == eCopyAction || folder != source;
                if (core.FindLibrary(t.library))
                    fail(CStringU("cannot ") + verb + " " + from + ": library " + t.library + " already exists");
                else if (item.source->IsMissing())
                    fail(CStringU("cannot ") + verb + " " + from + ": its folder " + Quote(item.source->GetPath()) +
                         " does not exist");
                else if (r.type == eRenameAction && moves && !core.FolderInUseProblem(item.source).IsEmpty())
                    fail(CStringU("cannot rename ") + from + ": " + core.FolderInUseProblem(item.source));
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
            if (!existing) {
                // Without an existing object there is no destination to
                // resolve the clash against.
                if (otherSource)
                    fail(bothWouldTake());
                continue;
            }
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
        if (!m_conflicts.empty()) {
            CStringU list;
            for (const auto& [destination, clashing] : m_conflicts) {
                if (!list.IsEmpty())
                    list += ", ";
                list += gNameOf(*destination.GetDestinationObject()).Format();
            }
            fail(CStringU("cannot ") + verb + ": these names exist already: " + list);
        }
        if (r.items.empty() && !r.remainder)
            fail(CStringU("nothing to ") + verb);
    } else if (r.type == eDeleteAction || r.type == eReplaceInstancesAction) {
        for (const TContainerPtr& object : r.objects) {
            if (!gIsInModel(object))
                fail(CStringU("an object to ") + (r.type == eDeleteAction ? "delete" : "replace instances in") +
                     " is not part of the design" + (object ? CStringU(": ") + gNameOf(*object).Format() : CStringU()));
            else if (r.type == eDeleteAction && !TCore::GetInstance().FolderInUseProblem(object).IsEmpty())
                fail(CStringU("cannot delete ") + gNameOf(*object).Format() + ": " +
                     TCore::GetInstance().FolderInUseProblem(object));
            else if (r.type == eDeleteAction && !IsChangeable(*object))
                fail(CStringU("cannot delete ") + gNameOf(*object).Format() + ": it is read-only");
            else if (const CStringU libDefsProblem =
                         r.type == eDeleteAction && object->GetKind() == TContainerKind::Library
                             ? DefinitionChangeProblem({object, {}, {}, true})
                             : CStringU();
                     !libDefsProblem.IsEmpty())
                fail(CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + libDefsProblem);
        }
        if (r.objects.empty() && !r.remainder)
            fail(r.type == eDeleteAction ? "nothing to delete" : "no objects to replace instances in");
        for (const auto& [from, to] : r.pairs) {
            if (!from || !to || from->GetKind() != to->GetKind())
                fail("a replacement pair must name two libraries, two cells or two views");
        }
    }
}

void TInstancesAction::Preprocess()
{
    if (m_plan || !m_error.IsEmpty())
        return;
    auto plan = std::make_unique<TActionPlan>();
    try {
        const TActionRequest& r = *m_request;
        TCore& core = TCore::GetInstance();
        std::set<CStringU> scopeLibraries;
        bool scopeAll = false, scopeNone = true;

        if (r.type == eCopyAction || r.type == eRenameAction) {
            bool overwrite = r.type == eCopyAction ? r.copy.overwrite : r.overwrite;
            plan->items = r.items;
            // Copies with hierarchy also take the masters the sources place.
            if (r.type == eCopyAction && r.copy.hierarchy) {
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
                        if (r.kind != TContainerKind::View)
                            master = {TContainerKind::Cell, master.library, master.cell, {}};
                        TObjectName sourceName = gNameOf(*item.source);
                        if (IsWithin(master, sourceName) || r.copy.skipLibraries.count(master.library) ||
                            master.library == destinationLibrary || !taken.insert(master).second)
                            continue;
                        TObjectName target = master;
                        target.library = destinationLibrary;
                        if (existsAt(item, target) && (!overwrite || r.kind == TContainerKind::Library))
                            continue; // already there: instances may place it as it is
                        plan->items.push_back({gFindByName(master), target, {}, true});
                    }
                }
            }
            for (const TActionItem& item : plan->items) {
                plan->claimed.insert(item.target);
                if (TContainerPtr existing = gFindByName(item.target)) {
                    // The sources were checked when the action was made; the
                    // masters the hierarchy brings are checked here.
                    if (IsReadOnly(*existing)) {
                        m_error = CStringU(r.type == eCopyAction ? "cannot copy " : "cannot rename ") +
                                  gNameOf(*item.source).Format() + ": " + item.target.Format() +
                                  " is read-only and cannot be overwritten";
                        return;
                    }
                    if (const CStringU inside = ReadOnlyInside(*existing); !inside.IsEmpty()) {
                        m_error = CStringU(r.type == eCopyAction ? "cannot copy " : "cannot rename ") +
                                  gNameOf(*item.source).Format() + ": " + inside +
                                  " is read-only and cannot be overwritten; nothing was changed";
                        return;
                    }
                    if (const CStringU problem = core.FolderInUseProblem(existing); !problem.IsEmpty()) {
                        m_error = CStringU(r.type == eCopyAction ? "cannot copy " : "cannot rename ") +
                                  gNameOf(*item.source).Format() + ": " + item.target.Format() +
                                  " cannot be replaced: " + problem;
                        return;
                    }
                    plan->replaced[item.target] = existing;
                }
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
                for (const TActionItem& item : plan->items)
                    plan->mapping.Add(gNameOf(*item.source), item.target);
                const TUpdateInstancesInfo& info = r.type == eCopyAction ? r.copy.update : r.update;
                plan->rewriteCopies = r.type == eCopyAction;
                if (!(r.type == eCopyAction && info.inCopiedOnly)) {
                    scopeNone = false;
                    scopeLibraries = info.libraries;
                    scopeAll = info.libraries.empty();
                }
            }
        } else if (r.type == eDeleteAction) {
            std::vector<TContainerPtr> removals = r.objects;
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
            // Each object once, and none inside another one removed.
            std::vector<TObjectName> names;
            for (const TContainerPtr& object : removals)
                names.push_back(gNameOf(*object));
            std::vector<TContainerPtr> unique;
            std::vector<TObjectName> uniqueNames;
            for (size_t i = 0; i < removals.size(); ++i) {
                bool covered = false;
                for (size_t j = 0; j < removals.size() && !covered; ++j)
                    covered = j != i && IsWithin(names[i], names[j]) && (!(names[i] == names[j]) || j < i);
                if (!covered) {
                    unique.push_back(removals[i]);
                    uniqueNames.push_back(names[i]);
                }
            }
            if (r.remove.preserveInstantiated) {
                // Keep what views outside the removed objects still place;
                // a kept object's own instances count too, so repeat until stable.
                auto views = ViewsOfLibraries(r.remove.inLibraries);
                for (bool changed = true; changed;) {
                    changed = false;
                    std::set<TObjectName> placed; // every placed view, its cell and its library
                    for (const TContainerPtr& view : views) {
                        TObjectName viewName = gNameOf(*view);
                        bool removed = false;
                        for (const TObjectName& n : uniqueNames)
                            removed = removed || IsWithin(viewName, n);
                        if (removed)
                            continue;
                        for (const TMasterName& m : gReadInstances(PathOf(*view))) {
                            placed.insert({TContainerKind::View, m.library, m.cell, m.view});
                            placed.insert({TContainerKind::Cell, m.library, m.cell, {}});
                            placed.insert({TContainerKind::Library, m.library, {}, {}});
                        }
                    }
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
            for (const TContainerPtr& object : unique) {
                if (!IsChangeable(*object)) {
                    m_error = CStringU("cannot delete ") + gNameOf(*object).Format() + ": it is read-only";
                    return;
                }
                if (const CStringU inside = ReadOnlyInside(*object); !inside.IsEmpty()) {
                    m_error = CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + inside +
                              " is read-only; nothing was changed";
                    return;
                }
                if (const CStringU problem = core.FolderInUseProblem(object); !problem.IsEmpty()) {
                    m_error = CStringU("cannot delete ") + gNameOf(*object).Format() + ": " + problem;
                    return;
                }
            }
            plan->removals = unique;
            if (r.remove.deleteInstances) {
                plan->mapping.remove = true;
                for (const TObjectName& name : uniqueNames)
                    plan->mapping.Add(name, name);
                scopeNone = false;
                scopeLibraries = r.remove.inLibraries;
                scopeAll = scopeLibraries.empty();
            }
        } else if (r.type == eReplaceInstancesAction) {
            for (const auto& [from, to] : r.pairs)
                plan->mapping.Add(gNameOf(*from), gNameOf(*to));
        }

        // The views of the design whose instances change.
        std::vector<TContainerPtr> scope;
        if (r.type == eReplaceInstancesAction) {
            for (const TContainerPtr& object : r.objects)
                CollectViews(object, scope);
        } else if (!scopeNone) {
            scope = ViewsOfLibraries(scopeAll ? std::set<CStringU>{} : scopeLibraries);
        }
        if (!plan->mapping.IsEmpty()) {
            std::set<TObjectName> seen;
            for (const TContainerPtr& view : scope) {
                TObjectName name = gNameOf(*view);
                if (!seen.insert(name).second)
                    continue;
                bool gone = false;
                for (const TContainerPtr& removed : plan->removals)
                    gone = gone || IsWithin(name, gNameOf(*removed));
                for (const auto& [target, existing] : plan->replaced)
                    gone = gone || IsWithin(name, target);
                if (gone)
                    continue;
                fs::path folder = PathOf(*view);
                fs::path file = folder / gInstancesFileName();
                if (!fs::exists(file))
                    continue;
                std::string before = ReadInstancesFile(file);
                auto text = gRewriteInstances(before, [&](const TMasterName& m) { return plan->mapping.Apply(m); });
                if (!text)
                    continue;
                if (!IsWritableByUser(folder) || !IsWritableByUser(file) || IsReservedByOther(folder))
                    m_unreservable.insert(view);
                else
                    plan->rewrites.push_back({view, std::move(*text), std::move(before)});
            }
        }
    } catch (const std::exception& e) {
        m_error = CStringU("cannot prepare the action: ") + CStringU(e.what());
        return;
    }
    m_plan = std::move(plan);
}

bool TInstancesAction::IsObjectPreprocessed(const qvcs::TVcsObject& object) const
{
    return m_plan && m_plan->claimed.count(NameOfVcsObject(object));
}

std::shared_ptr<TInstancesAction> TInstancesAction::WithoutSources(const std::vector<TContainerPtr>& sources) const
{
    std::set<TObjectName> drop;
    for (const TContainerPtr& source : sources)
        if (source)
            drop.insert(gNameOf(*source));
    auto request = std::make_unique<TActionRequest>(*m_request);
    std::erase_if(request->items,
                  [&](const TActionItem& item) { return item.source && drop.count(gNameOf(*item.source)); });
    std::erase_if(request->objects,
                  [&](const TContainerPtr& object) { return object && drop.count(gNameOf(*object)); });
    request->remainder = true;
    return std::make_shared<TInstancesAction>(std::move(request));
}

} // namespace qor::core
