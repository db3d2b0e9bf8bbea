// Creating, deleting and re-reading libraries, cells, views and files;
// instances; reservations and disk locks.

#include "foundation/MessageQuote.h"
#include "platform/core/FileFaults.h"
#include "platform/core/MadeShares.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/CompletedChanges.h"
#include "platform/core/actions/DescriptorCopy.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/files/InstancesFile.h"
#include "platform/core/files/MarkFile.h"
#include "platform/core/files/MasterTagFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qor::core {

namespace {

// The model's own handle of a container that must be part of the design.
void RequireInDesign(const TCore& core, const TContainerPtr& container)
{
    // A null container is refused before any of its members is read.
    if (!container)
        throw TModelError(CStringU("no object given"));
    // The container counts as part of the design only when its library is the very object the core
    // finds under that name. A handle whose library object has since been replaced fails here,
    // even though the name still resolves.
    auto library = container->GetLibrary();
    if (!library || core.FindLibrary(library->GetName()) != library)
        throw TModelError(gSlashName(*container) + " is not part of the open design");
}

// The folder @p folder as the design holds it (see HeldFolders.h).
detail::TFd OpenHeld(const std::string& folder) { return detail::OpenHeldFolder(folder.empty() ? "." : folder); }

// Makes the folder @p path in its folder as the design holds it.
// @return false with the reason in @p error.
bool MakeHeldFolder(const std::string& path, std::string& error)
{
    // The parent folder is opened once and the new entry is made by its base name relative to that
    // descriptor. Where DirName yields an empty string, OpenHeld uses ".", so "lib/inv" makes
    // "inv" in "lib", and a bare "inv" makes it in the current folder.
    try {
        const detail::TFd folder = OpenHeld(detail::DirName(path));
        actions::staging::MakeFolderAt(folder.Get(), detail::BaseName(path), path);
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        // Only filesystem errors become a false return; any other exception from the staging call
        // reaches the caller.
        error = "cannot make folder " + gQuotePathForMessage(path) + ": " + detail::ErrorText(e.code().value());
        return false;
    }
}

// Removes the file or folder tree @p path by its name in its folder as the
// design holds it, never following a link below it. A library's own folder
// (@p library) is removed only while it is still the folder held since the
// open: the folder above it is not the library's, and anyone may put
// another folder at its name.
// @return false with the first entry that stayed in @p error.
bool RemoveHeld(const std::string& path, bool tree, std::string& error, const TContainerDmObject* library = nullptr)
{
    // The path is split here so the message below can rebuild the path of whichever entry failed.
    // For a tree, that entry is failure.name as recorded by gRemoveTreeAt, which need not be the
    // top name.
    const std::string dir = detail::DirName(path), name = detail::BaseName(path);
    TRemoveFailure failure;
    try {
        const detail::TFd folder = OpenHeld(dir);
        // The replaced-folder check runs only for a library, and only when HeldIdentity does not
        // mark it throughLink. It compares the id now at the name with the one held since the
        // open.
        if (library && !detail::HeldIdentity(*library).throughLink &&
            actions::staging::IdAt(folder.Get(), name) != detail::HeldIdentity(*library).id) {
            error = "the folder " + gQuotePathForMessage(path) + " of library '" + detail::Native(library->GetName()) +
                    "' was replaced on disk since the design was opened: nothing of it was removed";
            return false;
        }
        // When detail::FaultHere reports true, no removal is tried and the current errno is
        // recorded as the failure.
        if (detail::FaultHere())
            failure = {name, errno};
        else if (tree)
            gRemoveTreeAt(folder.Get(), name, &failure);
        else if (::unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT)
            failure = {name, errno};
    } catch (const std::filesystem::filesystem_error& e) {
        // The exception does not say which entry below failed, so its error code is recorded
        // against the top name.
        failure = {name, e.code().value()};
    } catch (const TModelError& refused) {
        error = refused.what(); // the folder was replaced since the check
        return false;
    }
    // A default TRemoveFailure has error 0, so success is the case where no branch recorded a
    // failure.
    if (failure.error == 0)
        return true;
    error = "cannot remove " + gQuotePathForMessage(detail::Join(dir, failure.name)) + ": " +
            detail::ErrorText(failure.error);
    return false;
}

// Makes the mark file @p path, when none stands there, in its folder as the
// design holds it. @return false with the reason in @p error; @p existed
// tells that the name was taken.
bool MakeMarkHeld(const std::string& path, const std::string& content, std::string& error, bool& existed)
{
    // The flag is reset first, so a caller reading it after a filesystem_error sees false.
    existed = false;
    try {
        const detail::TFd folder = OpenHeld(detail::DirName(path));
        // Creation is exclusive and fails when the name is taken. ChangeMarks relies on this to
        // let only one of two simultaneous takers win.
        return detail::CreateFileExclusiveIn(folder.Get(), path, content, error, existed);
    } catch (const std::filesystem::filesystem_error& e) {
        error = "cannot write " + gQuotePathForMessage(path) + ": " + detail::ErrorText(e.code().value());
        return false;
    }
}

} // namespace

// An empty library name means the path belongs to the library definitions file, so that file's
// steerers apply. Otherwise the steerers are those of the named library.
void TCore::RequireMadeWritable(const CStringU& library, const std::string& path, unsigned mode, const CStringU& what)
{
    m_impl->RequireOpen();
    detail::RequireMadeWritableBySteerers(path, static_cast<mode_t>(mode),
                                          library.IsEmpty()
                                              ? detail::DefinitionsFileSteerers(detail::Native(m_libDefs->GetPath()))
                                              : m_impl->SteerersOfLibrary(library),
                                          what);
}

// Checks that touch no disk come first: membership, kind, name and a model duplicate. Then come
// disk presence, folder writability, the held path, the steerers and the completed-changes guard.
// Only after all of them is the folder made; the model object is added last by AttachContainer,
// which scans the new folder.
TContainerPtr TCore::CreateCell(const TContainerPtr& library, const CStringU& name)
{
    m_impl->RequireOpen();
    RequireInDesign(*this, library);
    if (library->GetKind() != TContainerKind::Library)
        throw TModelError(gSlashName(*library) + " is not a library");
    if (!utils::gIsValidOaObjectName(name, utils::eOaCell))
        throw TModelError(CStringU("invalid cell name ") + Quote(name));
    // The model lookup catches a cell already attached. The Exists check below catches a folder on
    // disk that the model does not hold.
    if (library->FindContainer(name))
        throw TModelError(CStringU("cell ") + Quote(library->GetName() + "/" + name) + " already exists");
    const std::string folder = detail::Native(library->GetPath());
    const std::string path = detail::Join(folder, detail::Native(name));
    if (detail::Exists(path))
        throw TModelError(Quote(detail::FromNative(path)) + " already exists");
    TImpl::RequireWritable(folder, CStringU("library folder"));
    detail::CheckHeldPath(path);
    detail::RequireMadeWritableBySteerers(path, 0777, m_impl->SteerersOfLibrary(library->GetName()),
                                          CStringU("cell ") + Quote(library->GetName() + "/" + name));
    // The completed-changes guard is consulted with the absolute form of the path before anything
    // is made on disk.
    actions::completed::RequireUntouched({detail::MakeAbsolute(path, "/")});
    std::string error;
    if (!MakeHeldFolder(path, error))
        throw TModelError(detail::FromNative(error));
    // AttachContainer repeats the open and membership checks and scans the new, empty folder into
    // a cell object.
    return AttachContainer(library, name);
}

// A view is a folder holding two master-tag files, written through a disk transaction. A
// filesystem_error while staging, writing or committing is reported as leaving nothing changed,
// and no model object is attached.
TContainerPtr TCore::CreateView(const TContainerPtr& cell, const CStringU& name, const CStringU& viewType)
{
    m_impl->RequireOpen();
    RequireInDesign(*this, cell);
    if (cell->GetKind() != TContainerKind::Cell)
        throw TModelError(gSlashName(*cell) + " is not a cell");
    if (!utils::gIsValidOaObjectName(name, utils::eOaView))
        throw TModelError(CStringU("invalid view name ") + Quote(name));
    if (!utils::gIsValidOaObjectName(viewType, utils::eOaView))
        throw TModelError(CStringU("invalid view type ") + Quote(viewType));
    if (cell->FindContainer(name))
        throw TModelError(CStringU("view ") + Quote(gSlashName(*cell) + "/" + name) + " already exists");
    const std::string folder = detail::Native(cell->GetPath());
    const std::string path = detail::Join(folder, detail::Native(name));
    if (detail::Exists(path))
        throw TModelError(Quote(detail::FromNative(path)) + " already exists");
    TImpl::RequireWritable(folder, CStringU("cell folder"));
    // A cell without a library skips the steerers check.
    if (const auto library = cell->GetLibrary())
        detail::RequireMadeWritableBySteerers(path, 0777, m_impl->SteerersOfLibrary(library->GetName()),
                                              CStringU("view ") + Quote(gSlashName(*cell) + "/" + name));
    // The folder appears with its files or not at all.
    try {
        actions::TDiskTransaction disk;
        const auto staged = disk.StageNewFolder(path);
        // Only the own-master file carries the view type; the second file gets fixed text.
        disk.WriteInto(staged, files::master_tag::kOwnMasterName,
                       files::master_tag::OwnMasterText(detail::Native(viewType)));
        disk.WriteInto(staged, files::master_tag::kName, files::master_tag::Text());
        disk.Commit();
    } catch (const std::filesystem::filesystem_error& e) {
        // The message names the entry that failed (path1 of the exception) and the error text for
        // its code.
        throw TModelError(
            CStringU("cannot create view ") + Quote(gSlashName(*cell) + "/" + name) + "; nothing was changed: " +
            detail::FromNative(std::string(e.path1().string()) + ": " + detail::ErrorText(e.code().value())));
    }
    return AttachContainer(cell, name);
}

// This also serves re-reading. An existing object of the same name gets its pre-destroy broadcast
// and leaves the set before the fresh scan is inserted and announced as created.
TContainerPtr TCore::AttachContainer(const TContainerPtr& parent, const CStringU& name)
{
    m_impl->RequireOpen();
    RequireInDesign(*this, parent);
    if (parent->GetKind() == TContainerKind::View)
        throw TModelError(gSlashName(*parent) + " is a view and holds no cells or views");
    const std::string path = detail::Join(detail::Native(parent->GetPath()), detail::Native(name));
    if (!detail::IsDir(path))
        throw TModelError(CStringU("folder ") + Quote(detail::FromNative(path)) + " does not exist");
    // The child kind follows the parent: a Library parent gives a Cell and a Cell parent gives a
    // View. A View parent was refused above, so these are the only two cases. For example, parent
    // "lib" (Library) with name "inv" gives a Cell, and parent "lib/inv" with name "sch" gives a
    // View.
    const auto kind = parent->GetKind() == TContainerKind::Library ? TContainerKind::Cell : TContainerKind::View;
    if (!utils::gIsValidOaObjectName(name, kind == TContainerKind::Cell ? utils::eOaCell : utils::eOaView))
        throw TModelError(CStringU("invalid ") + gKindWord(kind) + " name " + Quote(name));
    if (auto old = parent->FindContainer(name)) {
        Broadcast(TPreDestroyMessage<TDmObject>(old));
        parent->m_objects.erase(old);
    }
    auto container = m_impl->ScanContainer(parent, kind, name, false);
    parent->m_objects.insert(container);
    // The parent's cache is invalidated after its object set changes, so anything derived from its
    // contents is built again.
    parent->InvalidateCache();
    Broadcast(TPostCreateMessage<TDmObject>(container));
    return container;
}

std::shared_ptr<TDmFile> TCore::AttachFile(const TContainerPtr& parent, const CStringU& fileName)
{
    m_impl->RequireOpen();
    RequireInDesign(*this, parent);
    const std::string name = detail::Native(fileName);
    // The name must be a single, non-hidden entry in the parent folder: "", ".x" and "a/b" are all
    // refused.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        throw TModelError(CStringU("invalid file name ") + Quote(fileName));
    const std::string path = detail::Join(detail::Native(parent->GetPath()), name);
    if (!detail::IsFile(path))
        throw TModelError(CStringU("file ") + Quote(detail::FromNative(path)) + " does not exist");
    const auto& objects = parent->GetObjects();
    // As in AttachContainer, a file object of the same name is announced as destroyed and dropped
    // before the new one is inserted.
    if (auto old = parent->FindFile(fileName)) {
        Broadcast(TPreDestroyMessage<TDmObject>(old));
        parent->m_objects.erase(old);
    }
    (void)objects;
    // The file object is made from the parent and the name alone; no file content is read here.
    auto file = std::make_shared<TDmFile>(parent, fileName);
    parent->m_objects.insert(file);
    Broadcast(TPostCreateMessage<TDmObject>(file));
    return file;
}

// A library hangs from a definition line rather than a parent's object set, so it leaves the model
// differently. With removeDefinition the job goes to RemoveLibraryDefinition. Otherwise the line's
// member is cleared and Relink rebuilds the links. Cells, views and files are erased from their
// parent's set. This method itself removes nothing on disk.
void TCore::DetachObject(const std::shared_ptr<TDmObject>& object, bool removeDefinition)
{
    m_impl->RequireOpen();
    if (!object)
        throw TModelError(CStringU("no object given"));
    if (object->GetType() == eContainerObject &&
        std::static_pointer_cast<TContainerDmObject>(object)->GetKind() == TContainerKind::Library) {
        if (removeDefinition) {
            RemoveLibraryDefinition(object->GetName());
            return;
        }
        // The definition line stays as written; the library leaves this
        // session's model (the next open reads the line again).
        TLibDefsPtr file;
        std::size_t index = 0;
        // The line must hold this very object, not just one of the same name.
        if (!m_impl->FindDefinition(object->GetName(), file, index) || file->m_lines[index].member != object)
            throw TModelError(gSlashName(*object) + " is not part of the open design");
        Broadcast(TPreDestroyMessage<TDmObject>(object));
        file->m_lines[index].member = nullptr;
        m_impl->Relink();
        return;
    }
    auto parent = object->GetParent();
    // The entry the set finds is also compared by pointer, so an object that merely matches an
    // entry of the set is refused.
    if (!parent || parent->m_objects.find(object) == parent->m_objects.end() ||
        *parent->m_objects.find(object) != object)
        throw TModelError(gSlashName(*object) + " is not part of the open design");
    Broadcast(TPreDestroyMessage<TDmObject>(object));
    parent->m_objects.erase(object);
    parent->InvalidateCache();
}

// Categories go to DeleteCategory. Otherwise the object must be the one the model holds, its
// folder writable and, for a container, not in use. The pre-destroy broadcast goes out before the
// disk removal. On failure, whatever remains is scanned again and announced as created, then an
// error is thrown. On success the object leaves the model; a library also loses its definition
// line, and that file is written back.
void TCore::DeleteObject(const std::shared_ptr<TDmObject>& object)
{
    m_impl->RequireOpen();
    if (!object)
        throw TModelError(CStringU("no object given"));
    if (gIsCategory(*object)) {
        DeleteCategory(std::static_pointer_cast<TCategory>(object));
        return;
    }
    const std::string path = detail::Native(object->GetPath());
    const bool isContainer = object->GetType() == eContainerObject;
    const bool isLibrary =
        isContainer && std::static_pointer_cast<TContainerDmObject>(object)->GetKind() == TContainerKind::Library;
    if (isLibrary) {
        if (FindLibrary(object->GetName()) != object)
            throw TModelError(gSlashName(*object) + " is not part of the open design");
        TLibDefsPtr file;
        std::size_t index = 0;
        if (!m_impl->FindDefinition(object->GetName(), file, index))
            throw TModelError(gSlashName(*object) + " is not part of the open design");
        // A library's deletion also rewrites its definitions file, so that file must be writable
        // before anything is removed.
        TImpl::RequireLibDefsWritable(*file);
    } else {
        auto parent = object->GetParent();
        // The container lookup comes first and the file lookup second, since an entry name may be
        // either.
        if (!parent || parent->FindContainer(object->GetEntryName()) != object) {
            if (!parent || parent->FindFile(object->GetEntryName()) != object)
                throw TModelError(gSlashName(*object) + " is not part of the open design");
        }
    }
    // Removing an entry needs write access to the folder that holds it, so writability is checked
    // on the parent folder.
    TImpl::RequireWritable(detail::DirName(path), CStringU("folder"));
    detail::CheckHeldPath(path);
    if (isContainer)
        if (const CStringU problem = FolderInUseProblem(std::static_pointer_cast<TContainerDmObject>(object));
            !problem.IsEmpty())
            throw TModelError(CStringU("cannot delete ") + gSlashName(*object) + ": " + problem);

    actions::completed::RequireUntouched({detail::MakeAbsolute(path, "/")});
    Broadcast(TPreDestroyMessage<TDmObject>(object));
    std::string error;
    // Containers are removed as trees and files by one unlink. Only a library passes its held
    // identity, so only a library's folder gets the replaced-folder check.
    const bool removed = RemoveHeld(path, isContainer, error,
                                    isLibrary ? static_cast<const TContainerDmObject*>(object.get()) : nullptr);
    if (!removed) {
        // Whatever is left stays visible, read again from disk.
        CStringU message = detail::FromNative(error);
        // Listeners already received the pre-destroy message, so a fresh object is built from what
        // remains and announced as created before the error is thrown.
        if (detail::Exists(path)) {
            if (isLibrary) {
                auto reread = m_impl->ScanLibrary(object->GetName(), path, false);
                // The folder recorded for the old library object is carried over to the re-read
                // one.
                reread->m_library->folder = std::static_pointer_cast<TContainerDmObject>(object)->m_library->folder;
                TLibDefsPtr file;
                std::size_t index = 0;
                // The definition line is pointed at the re-read library, and Relink rebuilds the
                // links from the lines.
                if (m_impl->FindDefinition(object->GetName(), file, index))
                    file->m_lines[index].member = reread;
                m_impl->Relink();
                Broadcast(TPostCreateMessage<TDmObject>(reread));
            } else {
                auto parent = object->GetParent();
                // The old object leaves the set before its replacement is inserted, so the set
                // holds one entry for the name.
                parent->m_objects.erase(object);
                if (isContainer) {
                    auto reread =
                        m_impl->ScanContainer(parent, std::static_pointer_cast<TContainerDmObject>(object)->GetKind(),
                                              object->GetName(), false);
                    parent->m_objects.insert(reread);
                    Broadcast(TPostCreateMessage<TDmObject>(reread));
                } else {
                    auto reread = std::make_shared<TDmFile>(parent, object->GetEntryName());
                    parent->m_objects.insert(reread);
                    Broadcast(TPostCreateMessage<TDmObject>(reread));
                }
            }
            throw TModelError(CStringU("deleting ") + gSlashName(*object) +
                              " was not completed; what is left stays: " + message);
        }
        // The folder is gone after all; carry on as if the removal worked.
    }
    // The definition is looked up again, because the earlier lookup's variables are out of scope.
    // Between the pre- and post-modify broadcasts, the line is erased, the file is written back
    // and the model is relinked.
    if (isLibrary) {
        TLibDefsPtr file;
        std::size_t index = 0;
        m_impl->FindDefinition(object->GetName(), file, index);
        auto library = std::static_pointer_cast<TContainerDmObject>(object);
        Broadcast(TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>(file, library, nullptr));
        file->m_lines.erase(file->m_lines.begin() + static_cast<std::ptrdiff_t>(index));
        m_impl->WriteLibDefs(*file);
        m_impl->Relink();
        file->InvalidateCache();
        Broadcast(TPostModifyMessage<TLibDefs, eLibDefsLibraryRemoved>(file, library, nullptr));
        return;
    }
    auto parent = object->GetParent();
    parent->m_objects.erase(object);
    parent->InvalidateCache();
}

// A library is rebuilt from its unchanged definition line: a fresh scan when its folder exists,
// otherwise a missing-library object. Cells and views go through AttachContainer, which replaces
// the old object with a fresh scan. The returned object is the one the model now holds.
TContainerPtr TCore::ReloadContainer(const TContainerPtr& container)
{
    m_impl->RequireOpen();
    RequireInDesign(*this, container);
    if (container->GetKind() == TContainerKind::Library) {
        TLibDefsPtr file;
        std::size_t index = 0;
        if (!m_impl->FindDefinition(container->GetName(), file, index))
            throw TModelError(gSlashName(*container) + " is not part of the open design");
        const std::string path = detail::Native(container->GetPath());
        Broadcast(TPreDestroyMessage<TDmObject>(container));
        // A folder that is gone leaves a missing library, as an open shows
        // it: the definition is the user's, never changed by a reload.
        auto reread = detail::IsDir(path) ? m_impl->ScanLibrary(container->GetName(), path, false)
                                          : m_impl->MissingLibrary(container->GetName(), container->GetPath());
        // The same definition line now holds the re-read object in place of the old one.
        file->m_lines[index].member = reread;
        m_impl->Relink();
        Broadcast(TPostCreateMessage<TDmObject>(reread));
        return reread;
    }
    auto parent = container->GetParent();
    return AttachContainer(parent, container->GetName());
}

// ---- instances ------------------------------------------------------------------------

std::vector<TInstanceRef> TCore::GetInstances(const TContainerDmObject& view) const
{
    // A non-view gets an empty list rather than an error. This reader requires no open design and
    // reads the file on disk directly.
    if (view.GetKind() != TContainerKind::View)
        return {};
    return files::instances::Read(detail::Native(view.GetPath()));
}

void TCore::SetInstances(const TContainerPtr& view, const std::vector<TInstanceRef>& instances)
{
    m_impl->RequireOpen();
    RequireInDesign(*this, view);
    if (view->GetKind() != TContainerKind::View)
        throw TModelError(gSlashName(*view) + " is not a view");
    // Every master's library, cell and view names are checked before anything is written, so a
    // single bad entry refuses the whole list.
    for (const auto& ref : instances)
        if (!utils::gIsValidOaObjectName(ref.library, 1) || !utils::gIsValidOaObjectName(ref.cell, 2) ||
            !utils::gIsValidOaObjectName(ref.view, 3))
            throw TModelError(CStringU("invalid master ") + Quote(ref.library + " " + ref.cell + " " + ref.view));
    const std::string folder = detail::Native(view->GetPath());
    TImpl::RequireWritable(folder, CStringU("view folder"));
    const std::string path = files::WritePath(files::instances::PathIn(folder));
    std::string error;
    // UpdateSharedFile hands the lambda the current file text. The new text is Format of the given
    // instances against that text, passed through Bounded for the instances kind. The lambda
    // ignores its bool argument.
    const bool written = actions::TDiskTransaction::UpdateSharedFile(
        path,
        [&](const std::string& current, bool) -> std::optional<std::string> {
            return files::Bounded(files::instances::kKind, path, files::instances::Format(instances, current));
        },
        error);
    if (!written)
        throw TModelError(detail::FromNative(error));
    // The cache is invalidated and the change announced only after a successful write.
    view->InvalidateCache();
    Broadcast(TPostModifyMessage<TDmObject, eObjectContentsChanged>(view));
}

// ---- reservations and disk locks ---------------------------------------------------------

namespace {

// The result is empty when the object is unmarked, the holder's name when marked, " " when marked
// with no user, and a description when the mark file could not be read. Any non-empty result
// therefore means held: a mark with an empty user gives " ", which is not empty, so IsDiskLocked
// reports true.
CStringU MarkOwner(const TBaseObject& object, const char* mark)
{
    const auto holder = files::marks::ReadHolder(files::marks::PathOf(object, mark));
    // An unreadable mark counts as held by an unknown user. Since that text never equals the
    // current user, ChangeMarks refuses to take or clear it.
    if (!holder.problem.empty())
        return detail::FromNative("an unknown user (its mark file " + holder.problem + ")");
    if (!holder.marked)
        return CStringU();
    return holder.user.empty() ? CStringU(" ") : detail::FromNative(holder.user);
}

// Sets (take) or clears a mark on each object; per-object results.
TObjectStatusMap ChangeMarks(const std::vector<std::shared_ptr<TBaseObject>>& objects, const char* mark, bool take,
                             const char* what)
{
    TObjectStatusMap results;
    // The current user is read once per call and compared with each mark's owner.
    const CStringU user = detail::FromNative(detail::CurrentUser());
    for (const auto& object : objects) {
        // Null entries are skipped and get no entry in the results.
        if (!object)
            continue;
        TObjectStatus status;
        try {
            const CStringU owner = MarkOwner(*object, mark);
            const std::string path = files::marks::PathOf(*object, mark);
            std::string error;
            // A mark held by another user refuses with the holder's name. Taking a free mark
            // creates the file exclusively, and clearing a mark this user holds removes it. Taking
            // a mark already held by this user, or clearing a free one, does nothing; the default
            // TObjectStatus counts as success.
            if (!owner.IsEmpty() && !(owner == user)) {
                status = {false, gSlashName(*object) + " is " + what + " by " + owner};
            } else if (take && owner.IsEmpty()) {
                // Taken exclusively: of two users reserving at once one wins, and
                // the other is told who holds it.
                bool existed = false;
                // The mark file's content is the user's name followed by a newline.
                if (!MakeMarkHeld(path, gToStandardUtf8(user) + "\n", error, existed)) {
                    // On failure the owner is read again. If someone else holds the mark they are
                    // named; if this user now holds it, the take counts as done; if the name was
                    // not taken, the creation error is reported.
                    const CStringU holder = MarkOwner(*object, mark);
                    status = existed && !(holder == user)
                                 ? TObjectStatus{false, gSlashName(*object) + " is " + what + " by " + holder}
                             : existed ? TObjectStatus{}
                                       : TObjectStatus{false, detail::FromNative(error)};
                }
            } else if (!take && !owner.IsEmpty()) {
                // Clearing removes only the mark file, and no library identity is passed, so no
                // replaced-folder check applies.
                if (!RemoveHeld(path, false, error))
                    status = {false, detail::FromNative(error)};
            }
        } catch (const TModelError& refused) {
            // In a folder replaced since the open: this object is not marked,
            // the others go on.
            status = {false, refused.GetMessage()};
        }
        // Every non-null object gets a result, and its cache is invalidated whether or not the
        // change worked. Only successes are broadcast, and lib-defs objects never are.
        results[object] = status;
        object->InvalidateCache();
        if (status.success && object->GetType() != eLibDefsObject)
            Broadcast(
                TPostModifyMessage<TDmObject, eObjectAttributesChanged>(std::static_pointer_cast<TDmObject>(object)));
    }
    return results;
}

} // namespace

// Reservations and disk locks share ChangeMarks and differ only in the mark name and the word used
// in messages.
TObjectStatusMap TCore::Reserve(const std::vector<std::shared_ptr<TBaseObject>>& objects, bool)
{
    return ChangeMarks(objects, files::marks::kReserved, true, "reserved");
}

TObjectStatusMap TCore::Unreserve(const std::vector<std::shared_ptr<TBaseObject>>& objects, bool)
{
    return ChangeMarks(objects, files::marks::kReserved, false, "reserved");
}

TObjectStatusMap TCore::DiskLock(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    return ChangeMarks(objects, files::marks::kLocked, true, "locked");
}

TObjectStatusMap TCore::DiskUnlock(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    return ChangeMarks(objects, files::marks::kLocked, false, "locked");
}

// With forUser false any holder counts. With forUser true only the current user does, so a mark
// held by another gives false.
bool TCore::IsCheckedOut(const std::shared_ptr<TBaseObject>& object, bool forUser) const
{
    if (!object)
        return false;
    const CStringU owner = MarkOwner(*object, files::marks::kReserved);
    if (owner.IsEmpty())
        return false;
    return !forUser || owner == detail::FromNative(detail::CurrentUser());
}

// Any non-empty owner counts as locked, including the unknown-user text given for an unreadable
// mark.
bool TCore::IsDiskLocked(const std::shared_ptr<TBaseObject>& object) const
{
    return object && !MarkOwner(*object, files::marks::kLocked).IsEmpty();
}

} // namespace qor::core
