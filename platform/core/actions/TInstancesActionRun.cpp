// Carrying out an instances action: the disk first, as one transaction,
// then the model with its change messages.

#include "platform/core/actions/TInstancesAction.h"
#include "platform/core/steering/OwnFolders.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/FileNotices.h"
#include "platform/core/FolderLock.h"
#include "platform/core/ModelInternals.h"

#include "platform/core/TChangeMessages.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/core/actions/ActionPlan.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/actions/TLibraryFolders.h"
#include "platform/core/files/CategoryFile.h"
#include "platform/core/files/InstancesFile.h"

#include <climits>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core {

using namespace actions;

namespace {

// Converts a model path to a std::filesystem path through its native spelling. PathOf gives the
// folder on disk that holds a library, cell or view.
fs::path NativePath(const CStringU& path) { return fs::path(path.GetNativePath()); }
fs::path PathOf(const TContainerDmObject& object) { return NativePath(object.GetPath()); }

// What a copy leaves out and rewrites: copied cells keep only the views
// asked for (none asked for: all of them); instances files are rewritten
// when the copy's masters move along.
TCopyRules CopyRules(const TActionPlan& plan, const TContainerDmObject* cell, const TCopyOptions& options)
{
    // The rules start empty: nothing is left out and nothing is rewritten.
    TCopyRules rules;
    // The lambda holds plan by reference, so the plan must outlive the rules until the transaction
    // has done its copying. In Run it does, because the plan is a member.
    if (plan.rewriteCopies)
        rules.instances = [&plan](const std::string& text) {
            return files::instances::Rewrite(text, [&](const TInstanceRef& m) { return plan.mapping.Apply(m); });
        };
    // A library copy or a view copy passes no cell, and with no view names and no view types asked
    // for, every view goes along.
    if (!cell || (options.viewsToCopy.empty() && options.viewTypesToCopy.empty()))
        return rules;
    // Only direct children of the cell that are view containers are looked at. For example,
    // viewsToCopy {"layout"} on a cell with layout and schematic views leaves out "schematic".
    for (const TDmObjectPtr& child : cell->GetObjects()) {
        auto view = std::dynamic_pointer_cast<TContainerDmObject>(child);
        if (!view || view->GetKind() != TContainerKind::View)
            continue;
        // A view stays when either its name or its view type was asked for; one match is enough.
        if (options.viewsToCopy.count(view->GetName()) || options.viewTypesToCopy.count(view->GetViewType()))
            continue;
        rules.leaveOut.push_back(view->GetName().GetNativePath());
    }
    return rules;
}

// The definition lines an action changes, in the order the model changes them.
std::vector<TLibraryDefinitionChange> DefinitionChanges(const TActionRequest& r, const TActionPlan& plan)
{
    // Copy and rename give one change per library item, cells and views give none, and a delete
    // gives one per removed library. Any other action type gives an empty list.
    std::vector<TLibraryDefinitionChange> changes;
    if (r.type == eCopyAction || r.type == eRenameAction) {
        for (const TActionItem& item : plan.items) {
            if (item.target.kind != TContainerKind::Library)
                continue;
            // A copy adds a new line with no source object at the target path. A rename rewrites
            // the source's own line, with the path text from gLibraryPathText so that a relative
            // spelling stays relative.
            if (r.type == eCopyAction)
                changes.push_back({nullptr, item.target.library, item.targetPath, false});
            else
                changes.push_back(
                    {item.source, item.target.library, gLibraryPathText(item.source, item.targetPath), false});
        }
    } else if (r.type == eDeleteAction) {
        // The trailing true marks the line as removed; only libraries among the removals have
        // definition lines.
        for (const TContainerPtr& object : plan.removals)
            if (object->GetKind() == TContainerKind::Library)
                changes.push_back({object, {}, {}, true});
    }
    return changes;
}

// A failure as a designer reads it: what, where, and the system's reason in
// its own words ("no space left on device").
CStringU Describe(const std::exception& e)
{
    // Only filesystem errors are reshaped; any other exception passes its what() through
    // unchanged.
    if (auto fe = dynamic_cast<const fs::filesystem_error*>(&e)) {
        std::string what = fe->what();
        // "filesystem error: <what>: <reason> [path]": keep our own part.
        const std::string prefix = "filesystem error: ";
        if (what.compare(0, prefix.size(), prefix) == 0)
            what = what.substr(prefix.size());
        // Only the text before the first ": " is kept, and the reason and path are rebuilt from
        // code() and path1(). For example, "filesystem error: cannot copy: No space left on device
        // [/a/b]" becomes "cannot copy", then the quoted /a/b, then the system's text for the
        // error code.
        const auto colon = what.find(": ");
        what = colon == std::string::npos ? what : what.substr(0, colon);
        std::string text = what;
        if (!fe->path1().empty())
            text += " " + gQuotePathForMessage(fe->path1().string());
        return gFromStandardUtf8(text + ": " + detail::ErrorText(fe->code().value()));
    }
    return gFromStandardUtf8(e.what());
}

// Renamed cells keep their categories: their member lines change in the
// same transaction as their folders. All renames of one library go into one
// new text per category file, so two cells of one category are not two
// changes of one file, the second looking like another program's.
void StageCategoryMembers(TDiskTransaction& disk, const TContainerDmObject& library,
                          const std::vector<std::pair<CStringU, CStringU>>& renames)
{
    // A library with no loaded categories has no member lines to change.
    auto list = detail::LoadedCategories(library);
    if (!list)
        return;
    for (const auto& category : list->GetCategories(true)) {
        const fs::path path = NativePath(category->GetPath());
        std::string before, error;
        bool missing = false;
        // Each category file is read fresh from disk, so the new text is built from what is there
        // now rather than from the model.
        if (!files::ReadText(files::category::kKind, path.string(), before, error, &missing)) {
            // A category file that is gone is skipped. Any other read failure throws a
            // filesystem_error, which Run reports as "nothing was changed".
            if (missing)
                continue;
            throw fs::filesystem_error(error, path, std::make_error_code(std::errc::invalid_argument));
        }
        auto names = files::category::Parse(before);
        bool changed = false;
        // Only member lines are renamed; nested category lines are not. Each member takes the
        // first matching rename and stops, so renames {a→b, b→c} turn member a into b, not c.
        for (auto& n : names) {
            if (n.isCategory)
                continue;
            for (const auto& [oldName, newName] : renames)
                if (n.name == oldName) {
                    n.name = newName;
                    changed = true;
                    break;
                }
        }
        // An untouched file is not staged at all, so it cannot fail the commit's check.
        if (!changed)
            continue;
        // A nonzero ConflictLine refuses the whole action with a message naming that line. Nothing
        // is committed, because the transaction is still only staged.
        if (const long long line = files::ConflictLine(before))
            throw TModelError(gFromStandardUtf8(files::ConflictRefusal(path.string(), line)));
        // `before` is copied into the check, which passes only while the file still holds exactly
        // the text read here. Any other content means someone else has changed it since.
        disk.StageFile(path,
                       files::Bounded(files::category::kKind, path.string(), files::category::Format(names, before)),
                       [before](const std::string& current) { return current == before; });
    }
}

// Stages the instances rewrites first, then the folder work of the action type, then the library
// definition files. Nothing touches the disk until the caller commits.
void StageDisk(const TActionRequest& r, const TActionPlan& plan, TDiskTransaction& disk)
{
    TCore& core = TCore::GetInstance();
    // Each check holds its rewrite by reference into plan.rewrites, so the plan must stay alive
    // until Commit.
    for (const TActionPlan::TRewrite& rewrite : plan.rewrites) {
        const std::string path = files::instances::PathIn(PathOf(*rewrite.view).string());
        disk.StageFile(path, files::Bounded(files::instances::kKind, path, rewrite.text),
                       [&rewrite](const std::string& current) { return current == rewrite.before; });
    }

    // Dereferences FindLibrary's result, so every library named here must be in the model.
    auto libraryFolder = [&](const CStringU& name) { return PathOf(*core.FindLibrary(name)); };
    if (r.type == eCopyAction) {
        // Every folder a copy makes, judged before any is made.
        std::set<CStringU> copiedLibraries;
        // Every folder the copy will make is checked before any is staged, so a refusal leaves the
        // disk as it was. New cells have no source and take mode 0777.
        for (const TObjectName& cell : plan.newCells)
            core.RequireMadeWritable(
                cell.library, (libraryFolder(cell.library) / cell.cell.GetNativePath()).string(), 0777,
                CStringU("cell ") + gQuoteForMessage(cell.library + "/" + cell.cell, cMessageQuoteLimit, "'"));
        for (const TActionItem& item : plan.items) {
            const TObjectName& t = item.target;
            // The source's mode becomes the mode checked for its copy.
            struct stat source;
            if (::stat(PathOf(*item.source).c_str(), &source) != 0)
                continue; // the copy fails itself
            // A library is recorded so that later cells into it are not checked on their own. This
            // relies on a library's item coming before its cells' items in plan.items.
            if (t.kind == TContainerKind::Library) {
                copiedLibraries.insert(t.library);
                core.RequireMadeWritable({}, NativePath(gResolveLibraryPath(item.targetPath)).string(), source.st_mode,
                                         CStringU("library ") + gQuoteForMessage(t.library, cMessageQuoteLimit, "'"));
            } else if (t.kind == TContainerKind::Cell && !copiedLibraries.count(t.library)) {
                core.RequireMadeWritable(
                    t.library, (libraryFolder(t.library) / t.cell.GetNativePath()).string(), source.st_mode,
                    CStringU("cell ") + gQuoteForMessage(t.library + "/" + t.cell, cMessageQuoteLimit, "'"));
            } else if (t.kind == TContainerKind::View && core.FindCell(t.library, t.cell)) {
                core.RequireMadeWritable(t.library,
                                         (PathOf(*core.FindCell(t.library, t.cell)) / t.view.GetNativePath()).string(),
                                         source.st_mode,
                                         CStringU("view ") + gQuoteForMessage(t.library + "/" + t.cell + "/" + t.view,
                                                                              cMessageQuoteLimit, "'"));
            }
        }
        std::map<CStringU, fs::path> newLibraries; // copied libraries, staged
        std::map<TObjectName, fs::path> newCells;
        // New cells are staged as empty folders first, so views copied below can go into them.
        for (const TObjectName& cell : plan.newCells)
            newCells[cell] = disk.StageNewFolder(libraryFolder(cell.library) / cell.cell.GetNativePath());
        for (const TActionItem& item : plan.items) {
            const TObjectName& t = item.target;
            // A target listed in plan.replaced may overwrite what is already at that name; no
            // other target may.
            bool replace = plan.replaced.count(t) > 0;
            if (t.kind == TContainerKind::Library) {
                // A library copy filters no views (null cell), never replaces, and is marked as a
                // library folder.
                TCopyRules rules = CopyRules(plan, nullptr, r.copy);
                rules.libraryFolder = true;
                newLibraries[t.library] = disk.StageFolderCopy(
                    PathOf(*item.source), NativePath(gResolveLibraryPath(item.targetPath)), false, rules);
            } else if (t.kind == TContainerKind::Cell && newLibraries.count(t.library)) {
                // A master that a library copy takes along goes into the staged copy.
                disk.CopyInto(newLibraries[t.library], t.cell.GetNativePath(), PathOf(*item.source),
                              CopyRules(plan, item.source.get(), r.copy));
            } else if (t.kind == TContainerKind::Cell) {
                disk.StageFolderCopy(PathOf(*item.source), libraryFolder(t.library) / t.cell.GetNativePath(), replace,
                                     CopyRules(plan, item.source.get(), r.copy));
            } else {
                // The key has an empty view name, the same shape as the plan.newCells entries
                // stored in newCells.
                auto fresh = newCells.find({TContainerKind::Cell, t.library, t.cell, {}});
                if (fresh != newCells.end()) {
                    disk.CopyInto(fresh->second, t.view.GetNativePath(), PathOf(*item.source),
                                  CopyRules(plan, nullptr, r.copy));
                } else {
                    // Otherwise the target cell must already be in the model.
                    fs::path cellFolder = PathOf(*core.FindCell(t.library, t.cell));
                    disk.StageFolderCopy(PathOf(*item.source), cellFolder / t.view.GetNativePath(), replace,
                                         CopyRules(plan, nullptr, r.copy));
                }
            }
        }
    } else if (r.type == eRenameAction) {
        // New cells are made as folders before any view is moved into them.
        for (const TObjectName& cell : plan.newCells)
            disk.StageFolderCreate(libraryFolder(cell.library) / cell.cell.GetNativePath());
        // Cell renames are gathered per library, so each category file is rewritten once after all
        // moves.
        std::map<CStringU, std::vector<std::pair<CStringU, CStringU>>> renamedCells; // per library
        for (const TActionItem& item : plan.items) {
            const TObjectName& t = item.target;
            bool replace = plan.replaced.count(t) > 0;
            fs::path from = PathOf(*item.source);
            if (t.kind == TContainerKind::Library) {
                fs::path to = NativePath(item.targetPath);
                // A library whose folder path does not change is not moved; only its definition
                // line changes.
                if (to != from)
                    disk.StageMove(from, to, false);
            } else if (t.kind == TContainerKind::Cell) {
                // Taken from its name as a removal takes it.
                detail::RequireVersionedWhereRepositoryReaches(from);
                disk.StageMove(from, libraryFolder(t.library) / t.cell.GetNativePath(), replace);
                // The old name comes from the source object, so the category lines are matched as
                // the model holds them.
                renamedCells[t.library].emplace_back(item.source->GetName(), t.cell);
            } else {
                fs::path cellFolder = libraryFolder(t.library) / t.cell.GetNativePath();
                detail::RequireVersionedWhereRepositoryReaches(from);
                disk.StageMove(from, cellFolder / t.view.GetNativePath(), replace);
            }
        }
        // Staged after the cell moves, in the same transaction.
        for (const auto& [library, renames] : renamedCells)
            StageCategoryMembers(disk, *core.FindLibrary(library), renames);
    } else if (r.type == eDeleteAction) {
        for (const TContainerPtr& object : plan.removals)
            disk.StageRemove(PathOf(*object));
    }
    // The library definitions go with the folders, in the same transaction.
    const auto changes = DefinitionChanges(r, plan);
    // PlanLibraryDefinitions yields file path and new text pairs. Each file is checked against
    // what the core read, so a file edited since then fails the commit.
    if (!changes.empty())
        for (const auto& [path, text] : core.PlanLibraryDefinitions(changes))
            disk.StageFile(NativePath(path), text, [&core, path = path](const std::string& current) {
                return core.IsLibraryDefinitionsAsRead(path, current);
            });
}

// The folders this change made for the libraries it copied, by library name.
using TPlacedLibraries = std::map<CStringU, detail::TFileId>;

// Mirrors StageDisk on the model once the disk holds the change. It then announces new contents
// for each rewritten view that is still the live object.
void UpdateModel(const TActionRequest& r, const TActionPlan& plan, const TPlacedLibraries& placed)
{
    TCore& core = TCore::GetInstance();
    if (r.type == eCopyAction) {
        // All copied libraries are gathered first, so here, unlike in StageDisk, item order does
        // not matter.
        std::set<CStringU> copiedLibraries;
        for (const TActionItem& item : plan.items)
            if (item.target.kind == TContainerKind::Library)
                copiedLibraries.insert(item.target.library);
        // New cells are attached before the views that go into them.
        for (const TObjectName& cell : plan.newCells)
            core.AttachContainer(core.FindLibrary(cell.library), cell.cell);
        for (const TActionItem& item : plan.items) {
            const TObjectName& t = item.target;
            if (t.kind == TContainerKind::Library) {
                // The definition is added in every case, and a folder recorded by the commit is
                // also handed to HoldAsMade.
                const auto made = placed.find(t.library);
                const auto library = core.AddLibraryDefinition(t.library, item.targetPath);
                if (made != placed.end())
                    detail::HoldAsMade(*library, made->second);
            } else if (item.fromHierarchy && copiedLibraries.count(t.library))
                continue; // came with its library
            else if (t.kind == TContainerKind::Cell)
                core.AttachContainer(core.FindLibrary(t.library), t.cell);
            else if (std::find(plan.newCells.begin(), plan.newCells.end(),
                               TObjectName{TContainerKind::Cell, t.library, t.cell, {}}) == plan.newCells.end())
                core.AttachContainer(core.FindCell(t.library, t.cell), t.view);
        }
    } else if (r.type == eRenameAction) {
        // Every old object goes before any new one comes: with overwrite a
        // new name may be an old one's.
        for (const TActionItem& item : plan.items)
            if (item.target.kind != TContainerKind::Library)
                core.DetachObject(item.source, false);
        // New cells come after every detach, so an overwritten old cell of the same name is
        // already gone.
        for (const TObjectName& cell : plan.newCells)
            core.AttachContainer(core.FindLibrary(cell.library), cell.cell);
        for (const TActionItem& item : plan.items) {
            const TObjectName& t = item.target;
            if (t.kind == TContainerKind::Library) {
                // Uses the same path text as DefinitionChanges, so the model's line matches the
                // staged file.
                core.RenameLibraryDefinition(item.source, t.library, gLibraryPathText(item.source, item.targetPath));
            } else if (t.kind == TContainerKind::Cell) {
                core.AttachContainer(core.FindLibrary(t.library), t.cell);
                // Keeps the model's categories in line with the category files that
                // StageCategoryMembers rewrote.
                core.UpdateCellInCategories(t.library, item.source->GetName(), t.cell);
            } else if (std::find(plan.newCells.begin(), plan.newCells.end(),
                                 TObjectName{TContainerKind::Cell, t.library, t.cell, {}}) == plan.newCells.end()) {
                // Views whose cell is in plan.newCells are skipped here; their cell was attached
                // above, after the moves.
                core.AttachContainer(core.FindCell(t.library, t.cell), t.view);
            }
        }
    } else if (r.type == eDeleteAction) {
        for (const TContainerPtr& object : plan.removals)
            core.DetachObject(object, true);
    }
    for (const TActionPlan::TRewrite& rewrite : plan.rewrites) {
        const TContainerPtr& view = rewrite.view;
        // A view no longer found under its own names was renamed or replaced, and its new object
        // has already been announced.
        if (core.FindView(view->GetLibraryName(), view->GetCellName(), view->GetViewName()) != view)
            continue; // renamed or replaced: its new object was announced already
        // The cache is dropped before the broadcast, so listeners read the rewritten instances
        // file.
        view->InvalidateCache();
        TMessageBroadcaster<TPostModifyMessage<TDmObject, eObjectContentsChanged>>::BroadcastMessage(
            TPostModifyMessage<TDmObject, eObjectContentsChanged>(std::static_pointer_cast<TDmObject>(view)));
    }
}

// A removed object that was a link: the link alone goes, never the folder
// it leads to, and the command says so.
struct TRemovedLink {
    std::string what;        ///< "library 'x'", "cell 'x/y'"
    std::string link;        ///< the link's path
    std::string target;      ///< where it led
    std::string definitions; ///< a library's definitions file; empty for a cell or view
};

// Must run before the disk change: once an object is removed, its link is gone and lstat and
// readlink have nothing to read.
std::vector<TRemovedLink> LinksAmong(const std::vector<TContainerPtr>& removals)
{
    std::vector<TRemovedLink> links;
    TCore& core = TCore::GetInstance();
    for (const TContainerPtr& object : removals) {
        const std::string path = PathOf(*object).string();
        struct stat st;
        // lstat does not follow the link; paths that are not links, or cannot be read, are
        // skipped.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        // readlink writes no terminator, so the string is cut to the count it returns, and a
        // failure (-1) leaves an empty target.
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        // A relative target is resolved against the link's folder. For example, a link /d/lib to
        // ../store/lib gives /store/lib.
        if (!target.empty() && target[0] != '/')
            target = (fs::path(path).parent_path() / target).lexically_normal().string();
        TRemovedLink link;
        const TContainerKind kind = object->GetKind();
        link.what = std::string(kind == TContainerKind::Library ? "library "
                                : kind == TContainerKind::Cell  ? "cell "
                                                                : "view ") +
                    gToStandardUtf8(gQuoteForMessage(gNameOf(*object).Format(), cMessageQuoteLimit, "'"));
        link.link = path;
        link.target = target;
        // Only a library link also names the definitions file that held its line.
        if (kind == TContainerKind::Library)
            if (const TLibDefsPtr file = core.FindDefiningLibDefs(object->GetName()))
                link.definitions = detail::Native(file->GetPath());
        links.push_back(std::move(link));
    }
    return links;
}

void SayRemovedLinks(const std::vector<TRemovedLink>& links)
{
    // One notice per link; the wording depends on whether a definitions file was named.
    for (const TRemovedLink& link : links)
        detail::AddFileNotice(
            link.what + " was a link: only the link " + gQuotePathForMessage(link.link) +
            (link.definitions.empty()
                 ? std::string(" was removed")
                 : " and its definition in " + gQuotePathForMessage(link.definitions) + " were removed") +
            "; the folder it led to, " + gQuotePathForMessage(link.target) + ", stays as it was");
}

} // namespace

// Runs once: it checks that the plan still fits the design, commits the disk, then updates the
// model. A failure leaves its message in m_error and returns false.
bool TInstancesAction::Run()
{
    // A second call is refused without touching anything.
    if (m_ran) {
        m_error = "the action has run already";
        return false;
    }
    // Preprocess reports its own failures through m_error.
    Preprocess();
    if (!m_error.IsEmpty())
        return false;
    // The design may have changed since the action was made.
    for (const TActionItem& item : m_plan->items)
        if (!gIsInModel(item.source)) {
            m_error =
                CStringU("nothing was changed: ") + gNameOf(*item.source).Format() + " is no longer part of the design";
            return false;
        }
    // The same check for each object the plan removes.
    for (const TContainerPtr& object : m_plan->removals)
        if (!gIsInModel(object)) {
            m_error =
                CStringU("nothing was changed: ") + gNameOf(*object).Format() + " is no longer part of the design";
            return false;
        }
    TCore& core = TCore::GetInstance();
    TPlacedLibraries placed;
    // Links are gathered before the transaction, while they still exist on disk.
    const std::vector<TRemovedLink> links =
        m_request->type == eDeleteAction ? LinksAmong(m_plan->removals) : std::vector<TRemovedLink>();
    try {
        // Any throw before Commit leaves the disk untouched. A failure inside Commit that could
        // not be fully rolled back comes as TPartlyUndone.
        TDiskTransaction disk;
        StageDisk(*m_request, *m_plan, disk);
        disk.Commit();
        // A name the change left empty is free: what the user puts there later is met anew.
        std::vector<std::string> emptied;
        // Names the change left empty go to ForgetOwnFolders.
        for (const auto& name : disk.Emptied())
            emptied.push_back(name.string());
        detail::ForgetOwnFolders(emptied);
        // Resolved through gResolveLibraryPath, as in StageDisk, so the key matches the folder
        // that was staged.
        if (m_request->type == eCopyAction)
            for (const TActionItem& item : m_plan->items)
                if (item.target.kind == TContainerKind::Library)
                    placed[item.target.library] = disk.PlacedFolder(NativePath(gResolveLibraryPath(item.targetPath)));
        // What the user copied (libraries, cells and views alike) or renamed
        // is the user's at its new name, as one made there.
        std::vector<std::pair<std::string, unsigned long long>> made;
        // A copy reports the folders it placed and a rename the ones it moved, each with its
        // inode.
        if (m_request->type == eCopyAction || m_request->type == eRenameAction)
            for (const auto& [to, id] : m_request->type == eCopyAction ? disk.Placed() : disk.Moved())
                made.emplace_back(to.string(), id.inode);
        detail::NoteOwnFolders(made);
    } catch (const TPartlyUndone& e) {
        m_error = e.GetMessage(); // says what stays where
        return false;
    } catch (const std::exception& e) {
        const CStringU reason = Describe(e);
        // A reason that already ends with "; nothing was changed" is kept as it is, so the phrase
        // is not doubled.
        m_error = reason.GetContent().ends_with("; nothing was changed") ? reason
                                                                         : CStringU("nothing was changed: ") + reason;
        return false;
    }
    // Set once the disk has changed, so even if the model cannot follow, the action cannot run
    // again over the changed files.
    m_ran = true;
    SayRemovedLinks(links);
    // The staged definitions are noted only while UpdateModel runs and are cleared on both
    // outcomes.
    core.NoteStagedLibraryDefinitions(DefinitionChanges(*m_request, *m_plan));
    try {
        UpdateModel(*m_request, *m_plan, placed);
    } catch (const std::exception& e) {
        // Cleared on failure too, before the message tells the user to reopen the definitions
        // file.
        core.ClearStagedLibraryDefinitions();
        m_error = CStringU("the files on disk were changed, but the design shown could not follow: ") + Describe(e) +
                  "; open the library definitions file again to see the design as it is";
        return false;
    }
    core.ClearStagedLibraryDefinitions();
    return true;
}

} // namespace qor::core
