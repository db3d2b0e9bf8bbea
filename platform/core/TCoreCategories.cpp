// Creating and changing categories.

#include "platform/core/FolderLock.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/files/CategoryFile.h"
#include "platform/core/files/TopCategoriesFile.h"

#include <algorithm>
#include <functional>
#include <map>

namespace qor::core {

namespace {

// Pairs the member's category flag with its name, so a cell and a category of the same name give
// different keys when member lists are compared or searched.
TCategoryMemberName MemberName(const std::shared_ptr<TBaseObject>& member)
{
    return {gIsCategory(member), member->GetName()};
}

// Checks that every member is a cell or category of the library.
void CheckMembers(const TContainerDmObject& library, const std::vector<std::shared_ptr<TBaseObject>>& members)
{
    for (const auto& member : members) {
        bool ok = false;
        // A null member or a library-definitions object fails at once; the cast to TDmObject is
        // reached only for other object types.
        if (member && member->GetType() != eLibDefsObject) {
            const auto& object = static_cast<const TDmObject&>(*member);
            const bool isCell = member->GetType() == eContainerObject &&
                                static_cast<const TContainerDmObject&>(*member).GetKind() == TContainerKind::Cell;
            // The member must belong to this very library object, compared by address rather than
            // by name.
            ok = (isCell || gIsCategory(member)) && object.GetLibrary().get() == &library;
        }
        // The first bad member throws before any lock is taken or any file is read, so nothing is
        // changed; a null member is reported as "(none)".
        if (!ok)
            throw TModelError((member ? gSlashName(*member) : CStringU("(none)")) +
                              " is not a cell or category of library " + Quote(library.GetName()));
    }
}

// Whether `target` can be reached from `from` through member categories.
bool Reaches(const TCategoryPtr& from, const TCategory* target)
{
    // Holds every category already walked, so a cycle that is already on disk, or a category
    // reached along two paths, ends the walk instead of recursing without end.
    std::vector<const TCategory*> seen;
    // Held in a std::function so the lambda can call itself.
    std::function<bool(const TCategoryPtr&)> walk = [&](const TCategoryPtr& c) {
        // The target test comes before the seen test, so any path that reaches the target returns
        // true. Example: A holds B and B holds C; Reaches(A, C) walks A, then B, then matches C.
        if (c.get() == target)
            return true;
        if (std::find(seen.begin(), seen.end(), c.get()) != seen.end())
            return false;
        seen.push_back(c.get());
        for (const auto& m : c->GetMembers())
            if (gIsCategory(m) && walk(std::static_pointer_cast<TCategory>(m)))
                return true;
        return false;
    };
    return walk(from);
}

// A category or order file a change rewrites: one that cannot be read as a
// design file (a link, a FIFO, far too large) stops the change.
// @return whether it exists.
bool ReadCategoryForChange(const std::string& path, std::string& text)
{
    std::string error;
    bool missing = false;
    // On failure, missing tells an absent file apart from one that exists but cannot be read.
    if (files::ReadText(files::category::kKind, path, text, error, &missing))
        return true;
    // Any failure other than absence refuses the whole change, so no file is staged.
    if (!missing)
        throw TModelError(Quote(detail::FromNative(path)) + " " + detail::FromNative(error) + "; nothing was changed");
    // An absent file reads as empty text and returns false; callers decide whether that is a new
    // file or an error.
    text.clear();
    return false;
}

// A change made from a file that an update left in conflict would send the
// conflict markers to every colleague.
void RequireNoConflictMarkers(const std::string& path, const std::string& text)
{
    // A nonzero result is passed on to build the refusal message; zero lets the change go on.
    if (const long long line = files::ConflictLine(text))
        throw TModelError(detail::FromNative(files::ConflictRefusal(path, line)));
}

// The text of a category file whose member lines a change rewrites.
std::string MemberTextForRewrite(const std::string& path)
{
    std::string text;
    // Whether the file exists is not needed here: an absent file gives empty text, and Format then
    // builds the lines from scratch.
    ReadCategoryForChange(path, text);
    RequireNoConflictMarkers(path, text);
    return text;
}

// The new text of a library's category order, in the line ending of its file.
std::string OrderText(const TLibraryCategories& list, const std::vector<CStringU>& order)
{
    // The order file is read again through ReadForChange, so the formatted text follows that
    // file's current line ending rather than a copy read earlier.
    const std::string path = detail::Native(list.GetPath());
    return files::Bounded(
        files::top_categories::kKind, path,
        files::top_categories::Format(order, files::ReadForChange(files::top_categories::kKind, path)));
}

// Stages @p bytes for a file read as @p read (@p existed: whether it was
// there): the commit refuses when the file changed meanwhile.
void StageRewrite(actions::TDiskTransaction& disk, const std::string& path, const std::string& bytes, bool existed,
                  const std::string& read)
{
    // The check compares the file's text at commit time with the text read earlier, so a write by
    // another program in between makes the commit refuse. A file that was absent is staged without
    // such a check.
    if (existed)
        disk.StageFile(path, bytes, [read](const std::string& now) { return now == read; });
    else
        disk.StageFile(path, bytes);
}

// Stages a change of category files and commits it as one; when it fails,
// @p undo drops what the model took on for staging, and a failure on disk
// says that nothing was changed.
void CommitCategoryChange(const CStringU& what, const std::function<void(actions::TDiskTransaction&)>& stage,
                          const std::function<void()>& undo)
{
    try {
        // A change that another program of ours left half-way is finished
        // or undone first: the new texts are never made from a half-done state.
        if (const std::string journalFolder = actions::TDiskTransaction::JournalFolder(); !journalFolder.empty()) {
            detail::TFolderLock lock(journalFolder);
            actions::TDiskTransaction::RecoverBeforeChange(journalFolder);
        }
        // Staging may itself throw a TModelError, for example on an unreadable file or conflict
        // markers; the catch-all below still runs undo in that case.
        actions::TDiskTransaction disk;
        stage(disk);
        disk.Commit();
    } catch (const std::filesystem::filesystem_error& e) {
        undo();
        throw TModelError(
            what + "; nothing was changed: " +
            detail::FromNative(std::string(e.path1().string()) + ": " + detail::ErrorText(e.code().value())));
    } catch (...) {
        undo();
        throw;
    }
}

void InvalidateCells(const std::vector<std::shared_ptr<TBaseObject>>& members)
{
    // Null entries are skipped.
    for (const auto& m : members)
        if (m)
            m->InvalidateCache();
}

} // namespace

// Marks the order and every category's members as not loaded, so the next read takes them from
// disk. Called right after the folder lock is taken, so reads see what other programs wrote. A
// library without a category list is left as is.
void TCore::TImpl::ForgetCategories(const TContainerDmObject& library)
{
    if (auto& list = library.m_library->categories) {
        list->m_orderLoaded = false;
        for (const auto& c : list->m_categories)
            c->m_loaded = false;
    }
}

// Changes the model only, after the files are committed. Each parent is marked unloaded and told
// it lost the member, the pre-destroy message goes out while the category is still reachable, and
// then it leaves both the object set and the list.
void TCore::TImpl::ForgetDeletedCategory(const TContainerPtr& library, const std::shared_ptr<TLibraryCategories>& list,
                                         const TCategoryPtr& category, const std::vector<TCategoryPtr>& parents,
                                         const std::vector<std::shared_ptr<TBaseObject>>& members)
{
    for (const auto& parent : parents) {
        parent->m_loaded = false;
        Broadcast(TPostModifyMessage<TCategory, eCategoryMemberRemoved>(parent, category));
    }
    Broadcast(TPreDestroyMessage<TCategory>(category));
    library->m_objects.erase(category);
    list->m_categories.erase(std::remove(list->m_categories.begin(), list->m_categories.end(), category),
                             list->m_categories.end());
    // Members of the deleted category belong to one category fewer, so their cached state is
    // dropped.
    InvalidateCells(members);
}

// Drops the category list object only when no category is left, announcing its destruction before
// it is erased and reset.
void TCore::TImpl::ForgetListIfEmpty(const TContainerPtr& library, const std::shared_ptr<TLibraryCategories>& list)
{
    if (!list->m_categories.empty())
        return;
    Broadcast(TPreDestroyMessage<TLibraryCategories>(list));
    library->m_objects.erase(list);
    library->m_library->categories.reset();
}

std::vector<CStringU> TCore::TImpl::MergedTopOrder(const TLibraryCategories& list, const std::vector<CStringU>& onDisk,
                                                   const std::vector<CStringU>& gone,
                                                   const std::vector<CStringU>& coming)
{
    // Names the file holds stay where they are unless they are categories this
    // program knows to be no longer top-level, or gone; a name of a category
    // file that another program made stays too. Top-level categories not yet
    // listed follow.
    // Only categories whose files are still there: another program may have
    // renamed or deleted one this program still knows, and writing its name
    // back would bring the old name back.
    const std::string folder = detail::DirName(detail::Native(list.GetPath()));
    // A name in coming counts as present even though its file is only staged and does not exist
    // yet.
    const auto onDiskNow = [&](const CStringU& name) {
        return std::find(coming.begin(), coming.end(), name) != coming.end() ||
               detail::Exists(files::category::PathIn(folder, detail::Native(name)));
    };
    std::vector<CStringU> top;
    // top keeps the known names from GetCategories(false) that are neither gone nor missing on
    // disk.
    for (const auto& c : list.GetCategories(false))
        if (std::find(gone.begin(), gone.end(), c->GetName()) == gone.end() && onDiskNow(c->GetName()))
            top.push_back(c->GetName());
    std::vector<CStringU> names;
    // Walks the file's names in their own order and skips duplicates and gone names. Example:
    // onDisk [B, X, A], gone [A], known top-level [A, B, C] with C's file present and X known only
    // as a file on disk: top is [B, C], the walk keeps B and X, and C is appended, giving [B, X,
    // C].
    for (const auto& name : onDisk) {
        if (std::find(names.begin(), names.end(), name) != names.end() ||
            std::find(gone.begin(), gone.end(), name) != gone.end())
            continue;
        const bool isTop = std::find(top.begin(), top.end(), name) != top.end();
        // A name the model does not know, whose category file exists, belongs to a category that
        // another program made.
        const bool other = !list.FindCategory(name) && onDiskNow(name);
        if (isTop || other)
            names.push_back(name);
    }
    // Known top-level names the file did not list go at the end, in the model's order.
    for (const auto& name : top)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

void TCore::TImpl::StageCategoryMembers(actions::TDiskTransaction& disk, TCategory& category,
                                        const std::function<void(std::vector<TCategoryMemberName>&)>& change,
                                        ECategoryFile file)
{
    // Read again under the library's lock, so a member line that another
    // program (or an editor) wrote meanwhile is kept.
    const std::string path = detail::Native(category.GetPath());
    std::string current;
    // The file is read again under the library's lock, so the text that a later commit compares
    // against is the current text.
    const bool exists = ReadCategoryForChange(path, current);
    // A file for a new category must not exist yet.
    if (exists && file == ECategoryFile::New)
        throw TModelError(Quote(category.GetPath()) + " already exists");
    // Made again, it would bring back what another program deleted.
    if (!exists && file != ECategoryFile::New)
        throw TModelError(CStringU("category file ") + Quote(category.GetPath()) +
                          " went missing (another program deleted it); nothing was changed: open the "
                          "library definitions file again (libdefs open) to reload the design");
    // Replaced as well: a file in conflict goes only once it is resolved.
    RequireNoConflictMarkers(path, current);
    // Only an existing file is built upon; a new or replacing file starts from empty text, so a
    // replaced category keeps none of its old lines.
    const std::string& from = file == ECategoryFile::Existing ? current : std::string();
    auto members = files::category::Parse(from);
    // The copy lets an existing file whose change leaves the member list equal go without a
    // rewrite; new and replacing files are always written.
    const auto before = members;
    change(members);
    if (file != ECategoryFile::Existing || members != before)
        StageRewrite(disk, path, files::Bounded(files::category::kKind, path, files::category::Format(members, from)),
                     exists, current);
    // A line that closed a cycle stays ignored.
    std::vector<bool> cycleMembers;
    // Each new member is flagged if an equal member was flagged before; the bound on both sizes
    // keeps the scan inside the shorter of the two old vectors.
    for (const auto& member : members) {
        bool ignored = false;
        for (std::size_t i = 0; i < category.m_members.size() && i < category.m_cycleMembers.size(); ++i)
            ignored = ignored || (category.m_members[i] == member && category.m_cycleMembers[i]);
        cycleMembers.push_back(ignored);
    }
    // The model takes the staged members before the commit; when the commit fails, the callers'
    // undo drops or forgets the library's categories so that they are read again.
    category.m_members = members;
    category.m_cycleMembers = cycleMembers;
    category.m_loaded = true;
}

void TCore::TImpl::StageTopCategories(actions::TDiskTransaction& disk, const TLibraryCategories& list,
                                      const std::vector<CStringU>& coming, const CStringU& last)
{
    const std::string path = detail::Native(list.GetPath());
    std::string onDisk;
    const bool exists = ReadCategoryForChange(path, onDisk);
    RequireNoConflictMarkers(path, onDisk);
    // The names as the file lists them now, which MergedTopOrder uses for the order it keeps.
    const auto read = files::top_categories::Parse(onDisk);
    std::vector<CStringU> names = MergedTopOrder(list, read, {}, coming);
    // A given last name is moved to the end: merging again with it counted as gone takes it out of
    // its place, and it is then appended. Example: [A, R, B] with last R gives [A, B, R].
    if (!last.IsEmpty() && std::find(names.begin(), names.end(), last) != names.end()) {
        names = MergedTopOrder(list, read, {last}, coming);
        names.push_back(last);
    }
    const std::string text =
        files::Bounded(files::top_categories::kKind, path, files::top_categories::Format(names, onDisk));
    // An absent order file is always written; an existing one only when its text changes.
    if (!exists || text != onDisk)
        StageRewrite(disk, path, text, exists, onDisk);
}

TCategoryPtr TCore::CreateCategory(const TContainerPtr& library, const CStringU& name,
                                   const std::vector<std::shared_ptr<TBaseObject>>& members, bool overwrite)
{
    m_impl->RequireOpen();
    // The library must be the very object that the open design holds under its name, not just one
    // with the same name.
    if (!library || library->GetKind() != TContainerKind::Library || FindLibrary(library->GetName()) != library)
        throw TModelError(CStringU("not a library of the open design"));
    if (!utils::gIsValidOaObjectName(name, utils::eOaCell))
        throw TModelError(CStringU("invalid category name ") + Quote(name));
    // Members are checked before the lock, so a bad member fails without touching the library
    // folder.
    CheckMembers(*library, members);
    // Another program may change the category files: read them again under
    // the lock that it takes too.
    detail::TFolderLock lock(detail::Native(library->GetPath()));
    // Forgetting before FindCategory makes the existence and cycle tests below use the files as
    // they are under the lock.
    TImpl::ForgetCategories(*library);
    auto existing = FindCategory(library->GetName(), name);
    if (existing && !overwrite)
        throw TModelError(CStringU("category ") + Quote(library->GetName() + "/" + name) + " already exists");
    for (const auto& m : members)
        if (existing && m == existing)
            throw TModelError(CStringU("category ") + Quote(name) + " cannot hold itself");
    // A new category has no members yet, so nothing can reach it. When it replaces one, a member
    // that reaches the old category would close a cycle once the new one of the same name holds
    // it.
    if (existing)
        for (const auto& m : members)
            if (gIsCategory(m) && Reaches(std::static_pointer_cast<TCategory>(m), existing.get()))
                throw TModelError(CStringU("adding category ") + Quote(m->GetName()) + " to " + Quote(name) +
                                  " would make a cycle");
    const std::string folder = detail::Native(library->GetPath());
    TImpl::RequireWritable(folder, CStringU("library folder"));
    // A category file that the model does not know but that is on disk is not overwritten, even
    // with overwrite set.
    if (!existing && detail::Exists(files::category::PathIn(folder, detail::Native(name))))
        throw TModelError(Quote(detail::FromNative(files::category::PathIn(folder, detail::Native(name)))) +
                          " already exists");

    // Duplicate members collapse to one line, keeping the first occurrence's order.
    std::vector<TCategoryMemberName> names;
    for (const auto& m : members) {
        const auto n = MemberName(m);
        if (std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    }
    auto category = std::make_shared<TCategory>(library, name);
    auto& list = library->m_library->categories;
    // Remembered so that a failed commit can drop a list that this call made.
    const bool newList = !list;
    if (newList)
        list = std::make_shared<TLibraryCategories>(library);
    detail::LoadedCategories(*library);
    // Taken before the commit, because the commit creates the order file; it decides whether the
    // list is added to the objects and announced.
    const bool orderFileExisted = detail::Exists(detail::Native(list->GetPath()));
    // A category replaced leaves the categories that held it.
    const auto parents = existing ? list->GetParentCategories(existing) : std::vector<TCategoryPtr>();
    const auto replacedMembers = existing ? existing->GetMembers() : std::vector<std::shared_ptr<TBaseObject>>();
    // The new file, the member lines of the replaced one and the order file:
    // together or not at all. The model holds the new category in the place
    // of the old one meanwhile.
    if (existing)
        std::replace(list->m_categories.begin(), list->m_categories.end(), existing, category);
    else
        list->m_categories.insert(std::upper_bound(list->m_categories.begin(), list->m_categories.end(), category,
                                                   [](const TCategoryPtr& a, const TCategoryPtr& b) {
                                                       return a->GetName().GetContent() < b->GetName().GetContent();
                                                   }),
                                  category);
    const TCategoryMemberName asMember{true, name};
    CommitCategoryChange(
        CStringU("cannot create category ") + Quote(name),
        [&](actions::TDiskTransaction& disk) {
            // A category of the same name is treated as a new one: parents that held the old one
            // lose the line that names it.
            for (const auto& parent : parents)
                TImpl::StageCategoryMembers(disk, *parent, [&](std::vector<TCategoryMemberName>& m) {
                    m.erase(std::remove(m.begin(), m.end(), asMember), m.end());
                });
            TImpl::StageCategoryMembers(
                disk, *category, [&](std::vector<TCategoryMemberName>& m) { m = names; },
                existing ? TImpl::ECategoryFile::Replacing : TImpl::ECategoryFile::New);
            // A replacing category adds no top-level name but is moved to the end of the order; a
            // new one is passed as coming, so its only staged file counts as on disk.
            if (existing)
                TImpl::StageTopCategories(disk, *list, {}, name);
            else
                TImpl::StageTopCategories(disk, *list, {name});
        },
        [&] {
            // Undo puts the old object back in its place or takes the new one out, and then either
            // drops a list made here or forgets the categories so they are read again.
            if (existing)
                std::replace(list->m_categories.begin(), list->m_categories.end(), category, existing);
            else
                list->m_categories.erase(std::find(list->m_categories.begin(), list->m_categories.end(), category));
            if (newList)
                list.reset();
            else
                TImpl::ForgetCategories(*library);
        });
    // The old category leaves the model only after the commit succeeded.
    if (existing)
        TImpl::ForgetDeletedCategory(library, list, existing, parents, replacedMembers);
    library->m_objects.insert(category);
    TImpl::ForgetCategories(*library);
    // The list object joins the library's objects only when its order file was first written by
    // this change.
    if (!orderFileExisted)
        library->m_objects.insert(list);
    // Members gain a category, so their cached state is dropped.
    InvalidateCells(members);
    if (newList || !orderFileExisted)
        Broadcast(TPostCreateMessage<TLibraryCategories>(list));
    Broadcast(TPostCreateMessage<TCategory>(category));
    return category;
}

void TCore::AddCategoryMembers(const TCategoryPtr& category, const std::vector<std::shared_ptr<TBaseObject>>& members)
{
    m_impl->RequireOpen();
    auto library = category ? category->GetParent() : nullptr;
    // The category must be the object the open design finds under its library and name.
    if (!library || FindCategory(library->GetName(), category->GetName()) != category)
        throw TModelError(CStringU("not a category of the open design"));
    CheckMembers(*library, members);
    detail::TFolderLock lock(detail::Native(library->GetPath()));
    TImpl::ForgetCategories(*library);
    // Example: A holds B; adding A to B finds that A reaches B, so the call refuses before any
    // file is staged.
    for (const auto& m : members) {
        if (m == category)
            throw TModelError(CStringU("category ") + Quote(category->GetName()) + " cannot hold itself");
        if (gIsCategory(m) && Reaches(std::static_pointer_cast<TCategory>(m), category.get()))
            throw TModelError(CStringU("adding category ") + Quote(m->GetName()) + " to " + Quote(category->GetName()) +
                              " would make a cycle");
    }
    TImpl::RequireWritable(detail::Native(library->GetPath()), CStringU("library folder"));
    std::string current;
    // The text is not used here; the read makes an unreadable category file stop the call before
    // anything is staged.
    ReadCategoryForChange(detail::Native(category->GetPath()), current);
    auto names = category->GetMemberNames();
    std::vector<std::shared_ptr<TBaseObject>> added;
    // Members that are already listed, or repeated in the argument, are left out, so added holds
    // only real additions.
    for (const auto& m : members) {
        const auto n = MemberName(m);
        if (std::find(names.begin(), names.end(), n) != names.end())
            continue;
        names.push_back(n);
        added.push_back(m);
    }
    // Nothing new means no disk change and no messages.
    if (added.empty())
        return;
    // The category file and the order file (a member category is no longer
    // top-level): together or not at all.
    CommitCategoryChange(
        CStringU("cannot add to category ") + Quote(category->GetName()),
        [&](actions::TDiskTransaction& disk) {
            // The change runs on the lines read again under the lock, so it tests each addition
            // once more against those lines.
            TImpl::StageCategoryMembers(disk, *category, [&](std::vector<TCategoryMemberName>& m) {
                for (const auto& a : added)
                    if (std::find(m.begin(), m.end(), MemberName(a)) == m.end())
                        m.push_back(MemberName(a));
            });
            // The order is merged again: a category that is now a member drops out of the
            // top-level names, since MergedTopOrder keeps only names it counts as top-level or
            // unknown to the model.
            TImpl::StageTopCategories(disk, *detail::LoadedCategories(*library));
        },
        [&] { TImpl::ForgetCategories(*library); });
    // After a successful commit the model is forgotten too, so the next read takes the new files.
    TImpl::ForgetCategories(*library);
    InvalidateCells(added);
    for (const auto& m : added)
        Broadcast(TPostModifyMessage<TCategory, eCategoryMemberAdded>(category, m));
}

void TCore::RemoveCategoryMembers(const TCategoryPtr& category,
                                  const std::vector<std::shared_ptr<TBaseObject>>& members)
{
    m_impl->RequireOpen();
    auto library = category ? category->GetParent() : nullptr;
    if (!library || FindCategory(library->GetName(), category->GetName()) != category)
        throw TModelError(CStringU("not a category of the open design"));
    // Unlike the other changes, the folder's writability is checked before the lock is taken.
    TImpl::RequireWritable(detail::Native(library->GetPath()), CStringU("library folder"));
    detail::TFolderLock lock(detail::Native(library->GetPath()));
    TImpl::ForgetCategories(*library);
    std::string current;
    // The text is not used here; the read makes an unreadable category file stop the call before
    // anything is staged.
    ReadCategoryForChange(detail::Native(category->GetPath()), current);
    auto names = category->GetMemberNames();
    std::vector<std::shared_ptr<TBaseObject>> removed;
    for (const auto& m : members) {
        // Null members and members the category does not list are skipped without an error.
        if (!m)
            continue;
        const auto n = MemberName(m);
        const auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end())
            continue;
        // Every copy of the name is removed, so a duplicate in the argument finds nothing the
        // second time.
        names.erase(std::remove(names.begin(), names.end(), n), names.end());
        removed.push_back(m);
    }
    if (removed.empty())
        return;
    // The category file and the order file (a member category becomes
    // top-level): together or not at all.
    CommitCategoryChange(
        CStringU("cannot remove from category ") + Quote(category->GetName()),
        [&](actions::TDiskTransaction& disk) {
            TImpl::StageCategoryMembers(disk, *category, [&](std::vector<TCategoryMemberName>& m) {
                for (const auto& r : removed)
                    m.erase(std::remove(m.begin(), m.end(), MemberName(r)), m.end());
            });
            // A category that lost its last holder becomes top-level, and MergedTopOrder appends
            // it to the order.
            TImpl::StageTopCategories(disk, *detail::LoadedCategories(*library));
        },
        [&] { TImpl::ForgetCategories(*library); });
    TImpl::ForgetCategories(*library);
    InvalidateCells(removed);
    for (const auto& m : removed)
        Broadcast(TPostModifyMessage<TCategory, eCategoryMemberRemoved>(category, m));
}

void TCore::RenameCategory(const TCategoryPtr& category, const CStringU& newName, bool overwrite)
{
    m_impl->RequireOpen();
    auto library = category ? category->GetParent() : nullptr;
    if (!library || FindCategory(library->GetName(), category->GetName()) != category)
        throw TModelError(CStringU("not a category of the open design"));
    if (!utils::gIsValidOaObjectName(newName, utils::eOaCell))
        throw TModelError(CStringU("invalid category name ") + Quote(newName));
    const CStringU oldName = category->GetName();
    // Renaming to the same name returns before any lock or file access.
    if (newName == oldName)
        return;
    detail::TFolderLock lock(detail::Native(library->GetPath()));
    TImpl::ForgetCategories(*library);
    const auto existing = FindCategory(library->GetName(), newName);
    if (existing && !overwrite)
        throw TModelError(CStringU("category ") + Quote(library->GetName() + "/" + newName) + " already exists");
    const std::string folder = detail::Native(library->GetPath());
    const std::string target = files::category::PathIn(folder, detail::Native(newName));
    // A file already on disk under the new name, with no category in the model, is not overwritten
    // even with overwrite set.
    if (!existing && detail::Exists(target))
        throw TModelError(Quote(detail::FromNative(target)) + " already exists");
    TImpl::RequireWritable(folder, CStringU("library folder"));

    // The file's new name and every member line naming it change together;
    // a category replaced goes in the same change: the categories that held
    // it lose it, and its members that no other holds become top-level (the
    // model leaves it out meanwhile).
    auto list = detail::LoadedCategories(*library);
    const auto parents = existing ? list->GetParentCategories(existing) : std::vector<TCategoryPtr>();
    const auto replacedMembers = existing ? existing->GetMembers() : std::vector<std::shared_ptr<TBaseObject>>();
    // The replaced category leaves the model list first, so the loop below does not rewrite its
    // file and the merged order does not keep it.
    if (existing)
        list->m_categories.erase(std::find(list->m_categories.begin(), list->m_categories.end(), existing));
    // Puts a replaced category back at the sorted position of its name, which is the new name, and
    // forgets the categories so the model is read again.
    const auto restore = [&] {
        if (existing)
            list->m_categories.insert(
                std::find_if(list->m_categories.begin(), list->m_categories.end(),
                             [&](const TCategoryPtr& c) { return c->GetName().GetContent() > newName.GetContent(); }),
                existing);
        TImpl::ForgetCategories(*library);
    };
    actions::TDiskTransaction disk;
    try {
        // Every other category drops a line that names the replaced category and renames lines
        // naming the old name; only changed files are staged.
        for (const auto& other : list->m_categories) {
            if (other == category)
                continue;
            auto names = other->GetMemberNames();
            const auto count = names.size();
            if (existing)
                names.erase(std::remove(names.begin(), names.end(), TCategoryMemberName{true, newName}), names.end());
            bool changed = names.size() != count;
            for (auto& n : names)
                if (n.isCategory && n.name == oldName) {
                    n.name = newName;
                    changed = true;
                }
            if (changed) {
                const std::string path = detail::Native(other->GetPath());
                // Read again under the lock, with conflict markers refused, so Format keeps the
                // file's other lines.
                const std::string old = MemberTextForRewrite(path);
                disk.StageFile(path, files::Bounded(files::category::kKind, path, files::category::Format(names, old)));
            }
        }
        // The replaced name counts as gone, and the old name is then swapped for the new one in
        // place. Example: order [R, A] with R renamed to S gives [S, A].
        auto order = TImpl::MergedTopOrder(*list, list->m_order,
                                           existing ? std::vector<CStringU>{newName} : std::vector<CStringU>{});
        for (auto& n : order)
            if (n == oldName)
                n = newName;
        // The order file is rewritten only when it exists and its names changed.
        if (order != list->m_order && detail::Exists(detail::Native(list->GetPath())))
            disk.StageFile(detail::Native(list->GetPath()), OrderText(*list, order));
        // The move may replace a file only when the rename replaces a category.
        disk.StageMove(detail::Native(category->GetPath()), target, existing != nullptr);
        // The pre-modify message goes out once every file is staged, before the commit.
        Broadcast(TPreModifyMessage<TCategory, eCategoryRenamed>(category, nullptr, oldName, newName));
        disk.Commit();
    } catch (const std::filesystem::filesystem_error& e) {
        restore();
        throw TModelError(
            CStringU("cannot rename category ") + Quote(oldName) + "; nothing was changed: " +
            detail::FromNative(std::string(e.path1().string()) + ": " + detail::ErrorText(e.code().value())));
    } catch (...) {
        restore();
        throw;
    }
    // Model changes begin only after the commit succeeded.
    if (existing)
        TImpl::ForgetDeletedCategory(library, list, existing, parents, replacedMembers);
    library->m_objects.erase(category);
    category->m_categoryName = newName;
    // The object's name carries the category file suffix, unlike the category name.
    category->m_name = newName + files::category::kSuffix;
    library->m_objects.insert(category);
    TImpl::ForgetCategories(*library);
    // Members belong to a category under a new name, so their cached state is dropped.
    for (const auto& m : category->GetMembers())
        m->InvalidateCache();
    Broadcast(TPostModifyMessage<TCategory, eCategoryRenamed>(category, nullptr, oldName, newName));
}

void TCore::DeleteCategory(const TCategoryPtr& category)
{
    m_impl->RequireOpen();
    auto library = category ? category->GetParent() : nullptr;
    if (!library || FindCategory(library->GetName(), category->GetName()) != category)
        throw TModelError(CStringU("not a category of the open design"));
    // The folder's writability is checked before the lock is taken.
    TImpl::RequireWritable(detail::Native(library->GetPath()), CStringU("library folder"));
    detail::TFolderLock lock(detail::Native(library->GetPath()));
    TImpl::ForgetCategories(*library);
    auto list = detail::LoadedCategories(*library);
    const auto members = category->GetMembers();
    const auto parents = list->GetParentCategories(category);

    // Parents lose their member line, the file goes, and the order file
    // follows: all together or not at all.
    const bool last = list->m_categories.size() == 1;
    actions::TDiskTransaction disk;
    try {
        for (const auto& parent : parents) {
            auto names = parent->GetMemberNames();
            // Each parent loses the line that names the deleted category.
            names.erase(std::remove(names.begin(), names.end(), TCategoryMemberName{true, category->GetName()}),
                        names.end());
            const std::string path = detail::Native(parent->GetPath());
            const std::string old = MemberTextForRewrite(path);
            disk.StageFile(path, files::Bounded(files::category::kKind, path, files::category::Format(names, old)));
        }
        disk.StageRemove(detail::Native(category->GetPath()));
        // The order without the deleted category's name.
        std::vector<CStringU> order = TImpl::MergedTopOrder(*list, list->m_order, {category->GetName()});
        // With no category left and no name to keep, the order file is removed as well.
        if (last && order.empty()) {
            disk.StageRemove(detail::Native(list->GetPath()));
        } else if (detail::Exists(detail::Native(list->GetPath()))) {
            // Children of the deleted category become top-level after it.
            for (const auto& m : members)
                if (gIsCategory(m) && std::find(order.begin(), order.end(), m->GetName()) == order.end() &&
                    list->GetParentCategories(m).size() <= 1)
                    order.push_back(m->GetName());
            disk.StageFile(detail::Native(list->GetPath()), OrderText(*list, order));
        }
        disk.Commit();
    } catch (const std::filesystem::filesystem_error& e) {
        throw TModelError(
            CStringU("cannot delete category ") + Quote(category->GetName()) + "; nothing was changed: " +
            detail::FromNative(std::string(e.path1().string()) + ": " + detail::ErrorText(e.code().value())));
    }
    // The model follows only after the commit; a failed commit leaves the model as it was.
    TImpl::ForgetDeletedCategory(library, list, category, parents, members);
    TImpl::ForgetCategories(*library);
    TImpl::ForgetListIfEmpty(library, list);
}

void TCore::DeleteCategories(const std::vector<TCategoryPtr>& categories)
{
    // A single category takes the one-category path.
    if (categories.size() == 1)
        return DeleteCategory(categories.front());
    m_impl->RequireOpen();
    // Grouped by library, in the order given.
    std::vector<std::pair<TContainerPtr, std::vector<TCategoryPtr>>> byLibrary;
    // Every category is checked before any lock is taken, so one bad entry stops the whole call.
    for (const auto& category : categories) {
        auto library = category ? category->GetParent() : nullptr;
        if (!library || FindCategory(library->GetName(), category->GetName()) != category)
            throw TModelError(CStringU("not a category of the open design"));
        auto it = std::find_if(byLibrary.begin(), byLibrary.end(), [&](const auto& e) { return e.first == library; });
        if (it == byLibrary.end())
            byLibrary.push_back({library, {}});
        // Searched again because push_back may have moved the elements, which would leave the
        // earlier iterator dangling.
        it = std::find_if(byLibrary.begin(), byLibrary.end(), [&](const auto& e) { return e.first == library; });
        // A category named twice is deleted once.
        if (std::find(it->second.begin(), it->second.end(), category) == it->second.end())
            it->second.push_back(category);
    }
    std::vector<std::string> folders;
    // Every library folder must be writable before the locks are taken.
    for (const auto& [library, doomed] : byLibrary) {
        TImpl::RequireWritable(detail::Native(library->GetPath()), CStringU("library folder"));
        folders.push_back(detail::Native(library->GetPath()));
    }
    // All the libraries' folders are locked by one lock object for the whole change.
    detail::TFolderLock lock(folders);
    // Every library's files change in one transaction: the parents lose
    // their member lines, the files go, and the order files follow.
    actions::TDiskTransaction disk;
    std::vector<std::shared_ptr<TLibraryCategories>> lists;
    // Parents and members of each deleted category are recorded before any model change, for use
    // after the commit.
    std::map<TCategoryPtr, std::pair<std::vector<TCategoryPtr>, std::vector<std::shared_ptr<TBaseObject>>>> before;
    try {
        for (const auto& [library, doomed] : byLibrary) {
            TImpl::ForgetCategories(*library);
            auto list = detail::LoadedCategories(*library);
            lists.push_back(list);
            std::vector<CStringU> gone;
            for (const auto& category : doomed) {
                gone.push_back(category->GetName());
                before[category] = {list->GetParentCategories(category), category->GetMembers()};
            }
            const auto isGone = [&](const CStringU& name) {
                return std::find(gone.begin(), gone.end(), name) != gone.end();
            };
            // Kept categories lose lines naming any deleted category; a deleted category's own
            // file is removed, not rewritten.
            for (const auto& other : list->m_categories) {
                if (isGone(other->GetName()))
                    continue;
                auto names = other->GetMemberNames();
                const auto before = names.size();
                names.erase(
                    std::remove_if(names.begin(), names.end(),
                                   [&](const TCategoryMemberName& n) { return n.isCategory && isGone(n.name); }),
                    names.end());
                if (names.size() == before)
                    continue;
                const std::string path = detail::Native(other->GetPath());
                const std::string old = MemberTextForRewrite(path);
                disk.StageFile(path, files::Bounded(files::category::kKind, path, files::category::Format(names, old)));
            }
            for (const auto& category : doomed)
                disk.StageRemove(detail::Native(category->GetPath()));
            std::vector<CStringU> order = TImpl::MergedTopOrder(*list, list->m_order, gone);
            // Whether every category of the library is being deleted.
            const bool all = list->m_categories.size() == doomed.size();
            if (all && order.empty()) {
                if (detail::Exists(detail::Native(list->GetPath())))
                    disk.StageRemove(detail::Native(list->GetPath()));
            } else if (detail::Exists(detail::Native(list->GetPath()))) {
                // Children of deleted categories that no kept category holds become top-level.
                for (const auto& category : doomed)
                    for (const auto& m : category->GetMembers()) {
                        if (!gIsCategory(m) || isGone(m->GetName()) ||
                            std::find(order.begin(), order.end(), m->GetName()) != order.end())
                            continue;
                        // A child becomes top-level when each of its parents is deleted; children
                        // that are deleted themselves or already listed are skipped.
                        const auto parents = list->GetParentCategories(m);
                        if (std::all_of(parents.begin(), parents.end(),
                                        [&](const TCategoryPtr& p) { return isGone(p->GetName()); }))
                            order.push_back(m->GetName());
                    }
                disk.StageFile(detail::Native(list->GetPath()), OrderText(*list, order));
            }
        }
        disk.Commit();
    } catch (const std::filesystem::filesystem_error& e) {
        throw TModelError(
            CStringU("cannot delete the categories; nothing was changed: ") +
            detail::FromNative(std::string(e.path1().string()) + ": " + detail::ErrorText(e.code().value())));
    }
    // The model changes only after the one commit; lists holds one entry per library, in the same
    // order as byLibrary.
    for (std::size_t i = 0; i < byLibrary.size(); ++i) {
        const auto& [library, doomed] = byLibrary[i];
        const auto& list = lists[i];
        for (const auto& category : doomed) {
            const auto& [parents, members] = before[category];
            TImpl::ForgetDeletedCategory(library, list, category, parents, members);
        }
        TImpl::ForgetCategories(*library);
        TImpl::ForgetListIfEmpty(library, list);
    }
}

// An empty newName removes the cell's lines from the library's categories; otherwise the lines are
// renamed to newName.
void TCore::UpdateCellInCategories(const CStringU& library, const CStringU& cell, const CStringU& newName)
{
    m_impl->RequireOpen();
    auto lib = FindLibrary(library);
    if (!lib)
        throw TModelError(CStringU("library ") + Quote(library) + " is not defined");
    if (!newName.IsEmpty() && !utils::gIsValidOaObjectName(newName, utils::eOaCell))
        throw TModelError(CStringU("invalid cell name ") + Quote(newName));
    detail::TFolderLock lock(detail::Native(lib->GetPath()));
    TImpl::ForgetCategories(*lib);
    auto list = detail::LoadedCategories(*lib);
    // A library without categories has nothing to update.
    if (!list)
        return;
    // Either cell may be missing from the library, in which case its messages are not sent.
    auto oldCell = lib->FindContainer(cell);
    auto newCell = newName.IsEmpty() ? nullptr : lib->FindContainer(newName);
    const TCategoryMemberName oldMember{false, cell};
    std::vector<TCategoryPtr> changed, rewritten;
    for (const auto& category : list->m_categories) {
        // rewritten holds the categories whose files still name the old cell; changed also holds
        // those that already name the new one, and both get messages below.
        const auto& names = category->GetMemberNames();
        if (std::find(names.begin(), names.end(), oldMember) == names.end()) {
            // A rename that moved the member lines with the folder already.
            if (!newName.IsEmpty() &&
                std::find(names.begin(), names.end(), TCategoryMemberName{false, newName}) != names.end())
                changed.push_back(category);
            continue;
        }
        rewritten.push_back(category);
        changed.push_back(category);
    }
    // Every category file that names the cell changes together.
    if (!rewritten.empty())
        CommitCategoryChange(
            CStringU("cannot update the categories of cell ") + Quote(cell),
            [&](actions::TDiskTransaction& disk) {
                for (const auto& category : rewritten)
                    TImpl::StageCategoryMembers(disk, *category, [&](std::vector<TCategoryMemberName>& m) {
                        if (newName.IsEmpty()) {
                            m.erase(std::remove(m.begin(), m.end(), oldMember), m.end());
                        } else {
                            for (auto& n : m)
                                if (n == oldMember)
                                    n.name = newName;
                        }
                    });
            },
            [&] { TImpl::ForgetCategories(*lib); });
    TImpl::ForgetCategories(*lib);
    // Each changed category reports the old cell removed and the new cell added, once per
    // category.
    for (const auto& category : changed) {
        if (oldCell) {
            oldCell->InvalidateCache();
            Broadcast(TPostModifyMessage<TCategory, eCategoryMemberRemoved>(category, oldCell));
        }
        if (newCell) {
            newCell->InvalidateCache();
            Broadcast(TPostModifyMessage<TCategory, eCategoryMemberAdded>(category, newCell));
        }
    }
}

} // namespace qor::core
