#include "platform/core/actions/TDiskTransaction.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/FileNotices.h"
#include "platform/core/FolderLock.h"
#include "platform/core/HeldFolders.h"
#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/ChangeJournal.h"
#include "platform/core/actions/CompletedChanges.h"
#include "platform/core/actions/JournalStore.h"

#include "foundation/TemporaryNames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace qor::core::actions {

namespace {

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// The folder of @p path, opened as the design holds it (see HeldFolders.h).
detail::TFd OpenParent(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return detail::OpenHeldFolder(folder.empty() ? fs::path(".") : folder);
}

// A file that replaces @p old (when given) takes its mode and group; a new one the umask's.
void WriteWholeFile(const fs::path& path, const std::string& bytes, const fs::path& shown = {},
                    const struct stat* old = nullptr, const std::function<void(const detail::TFileId&)>& made = nullptr)
{
    const detail::TFd folder(OpenParent(path));
    const std::string name = path.filename().string();
    int fd = detail::FaultHere() ? -1
                                 : ::openat(folder.Get(), name.c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0)
        ThrowErrno("cannot create the file", path);
    if (made) {
        struct stat st;
        ::fstat(fd, &st);
        try {
            made({static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
        } catch (...) {
            ::close(fd);
            ::unlinkat(folder.Get(), name.c_str(), 0);
            throw;
        }
    }
    detail::KeepModeAndGroup(fd, shown.string(), old);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = detail::FaultHere() ? -1 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            ::unlinkat(folder.Get(), name.c_str(), 0);
            errno = saved;
            ThrowErrno("cannot write the file", path);
        }
        done += static_cast<size_t>(n);
    }
    // The reason is the flush's or the close's, whatever the clean-up meets.
    int failure = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlinkat(folder.Get(), name.c_str(), 0);
        errno = failure;
        ThrowErrno("cannot write the file", path);
    }
}

bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Renames within the design through the folders as it holds them.
void Rename(const fs::path& from, const fs::path& to)
{
    const detail::TFd fromFolder(OpenParent(from)), toFolder(OpenParent(to));
    if (detail::FaultHere() ||
        ::renameat(fromFolder.Get(), from.filename().c_str(), toFolder.Get(), to.filename().c_str()) != 0)
        throw fs::filesystem_error("cannot rename", from, to, std::error_code(errno, std::generic_category()));
}

// Rename for an undo: never throws, and never replaces what another
// program put at @p to meanwhile unless @p replace (the name holds this
// change's own file). @return "", or why it failed.
std::string RenameBack(const fs::path& from, const fs::path& to, bool replace = false) noexcept
{
    try {
        const detail::TFd fromFolder(OpenParent(from)), toFolder(OpenParent(to));
        const std::string fromName = from.filename().string(), toName = to.filename().string();
        const char *a = fromName.c_str(), *b = toName.c_str();
        if (detail::UndoFaultHere())
            return detail::LastErrorText();
        int done = replace ? ::renameat(fromFolder.Get(), a, toFolder.Get(), b)
                           : ::renameat2(fromFolder.Get(), a, toFolder.Get(), b, RENAME_NOREPLACE);
        if (done != 0 && !replace && errno == EINVAL) { // a file system that cannot refuse to replace
            struct stat st;
            errno = EEXIST;
            done = ::fstatat(toFolder.Get(), b, &st, AT_SYMLINK_NOFOLLOW) == 0
                       ? -1
                       : ::renameat(fromFolder.Get(), a, toFolder.Get(), b);
        }
        if (done != 0)
            return detail::LastErrorText();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Removes one name (a file): never throws. @return "", or why it failed.
std::string RemoveNamed(const fs::path& path, bool undo = false) noexcept
{
    try {
        const detail::TFd folder(OpenParent(path));
        if ((undo && detail::UndoFaultHere()) ||
            (::unlinkat(folder.Get(), path.filename().c_str(), 0) != 0 && errno != ENOENT))
            return detail::LastErrorText();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string Quoted(const fs::path& path) { return gQuotePathForMessage(path.string()); }

// The failure that ends a change, as the designer reads it: what, where, why.
std::string FailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const fs::filesystem_error& e) {
        std::string what = e.what();
        const std::string prefix = "filesystem error: ";
        if (what.compare(0, prefix.size(), prefix) == 0)
            what = what.substr(prefix.size());
        what = what.substr(0, what.find(": "));
        if (!e.path1().empty())
            what += " " + Quoted(e.path1());
        if (!e.path2().empty())
            what += " to " + Quoted(e.path2());
        return what + ": " + detail::ErrorText(e.code().value());
    } catch (const TModelError& e) {
        return gToStandardUtf8(e.GetMessage());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

// Swaps two names in one step. @return false when the file system cannot
// (then nothing happened).
bool Exchange(const fs::path& a, const fs::path& b)
{
#ifdef RENAME_EXCHANGE
    if (detail::FaultHere())
        throw fs::filesystem_error("cannot rename", a, b, std::error_code(errno, std::generic_category()));
    const detail::TFd aFolder(OpenParent(a)), bFolder(OpenParent(b));
    if (::renameat2(aFolder.Get(), a.filename().c_str(), bFolder.Get(), b.filename().c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw fs::filesystem_error("cannot rename", a, b, std::error_code(errno, std::generic_category()));
#endif
    return false;
}

// The identity of a name itself (a link is not followed); none when it does not exist.
detail::TFileId IdOf(const fs::path& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// The text of a file now; false when it does not exist or cannot be read.
// Never read through a link: the path is already a WriteTarget, so a link
// still there is one nobody may follow.
bool CurrentText(const fs::path& path, std::string& text)
{
    text.clear();
    const detail::TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat st;
    return fd.Get() >= 0 && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
           detail::AppendUntilEnd(fd.Get(), text);
}

[[noreturn]] void ThrowChanged(const fs::path& path)
{
    throw TModelError(gFromStandardUtf8(gQuotePathForMessage(path.string()) +
                                        " was changed on disk by another program since it was read; "
                                        "that change is kept and this one was not made"));
}

} // namespace

TDiskTransaction::TStep TDiskTransaction::MakeStep(EKind kind, fs::path from, fs::path to, bool replace)
{
    TStep step;
    step.kind = kind;
    step.from = std::move(from);
    step.to = std::move(to);
    step.replace = replace;
    return step;
}

fs::path TDiskTransaction::HiddenSibling(const fs::path& path, const char* purpose)
{
    return detail::TemporarySibling(path.string(), purpose);
}

TDiskTransaction::TDiskTransaction() = default;

TDiskTransaction::~TDiskTransaction()
{
    if (!m_committed)
        for (const TStep& step : m_steps)
            if (!step.done) // one whose undo failed stays for the recovery
                RemoveStaged(step);
    // The journal names them: it goes only after they are gone.
    DropJournal();
    for (const auto& kept : m_stagingFolders)
        ::close(kept.second);
}

namespace {

// What was put aside stays only when it cannot be removed: then the command
// says what stayed and where, since no later command or open removes it.
// @p replacedFile: the aside holds the old content of the file @p object.
// Only what the change put there (@p id) is removed: another program may
// have given the hidden name to something else since (a folder of the
// user's it could not remove itself), and that stays as it is.
// The folder of the aside before is kept open in @p last: the steps of
// a change of thousands of cells come folder by folder, so each of its few
// folders is opened (and held as the design holds it) once, not per cell.
void RemoveAside(const fs::path& object, const fs::path& aside, bool replacedFile, const detail::TFileId& id,
                 std::pair<fs::path, detail::TFd>& last)
{
    TRemoveFailure failure;
    ERemovedIfSame removed = ERemovedIfSame::Stayed;
    try {
        if (last.second.Get() < 0 || last.first != aside.parent_path()) {
            last.second.Reset();
            last.second = OpenParent(aside);
            last.first = aside.parent_path();
        }
        removed = gRemoveTreeIfSameAt(last.second.Get(), aside.filename().string(), id.device, id.inode, &failure);
    } catch (...) {
        // A folder no longer the design's: nothing of ours to remove there.
        failure = {".", ENOENT};
    }
    if (removed == ERemovedIfSame::Removed)
        return;
    if (removed == ERemovedIfSame::RoomTaken) {
        detail::AddFileNotice(gQuotePathForMessage(object.string()) + " is gone from the design, but the hidden name " +
                              gQuotePathForMessage((aside.parent_path() / failure.name).string()) +
                              " used to remove it was given to something else by another program meanwhile: "
                              "that was left as it is; look there for a file or folder of yours");
        return;
    }
    if (removed == ERemovedIfSame::NotTheSame) {
        detail::AddFileNotice(gQuotePathForMessage(object.string()) + " is gone from the design, but the hidden name " +
                              gQuotePathForMessage(aside.string()) +
                              " it was put aside under was given to something else by another program meanwhile: "
                              "that was left as it is, and what the change put aside was not removed");
        return;
    }
    const std::string reason = " could not be removed (" + detail::ErrorText(failure.error) + ")";
    if (replacedFile) {
        detail::AddFileNotice(gQuotePathForMessage(object.string()) + " was rewritten, but the hidden file " +
                              gQuotePathForMessage(aside.string()) + " that kept its old content" + reason);
        return;
    }
    detail::AddFileNotice(gQuotePathForMessage(object.string()) + " is gone from the design, but " +
                          gQuotePathForMessage((aside.parent_path() / failure.name).string()) + reason +
                          ": what it held stays in the hidden folder " + gQuotePathForMessage(aside.string()));
}

// A path as a key to look up: its lexical form, no slash at the end.
std::string CleanKey(const fs::path& path)
{
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The path below @p folder of @p path, which lies strictly inside it; none otherwise.
std::optional<fs::path> Below(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return std::nullopt;
    return relative;
}

} // namespace

void TDiskTransaction::RemoveStaged(const TStep& step) noexcept
{
    if (step.kind == EKind::PlaceFile) {
        RemoveNamed(step.from);
        return;
    }
    if (step.kind != EKind::PlaceCopy)
        return;
    const std::string name = step.from.filename().string();
    try {
        const detail::TFd folder(staging::OpenSameFolder(step.from.parent_path(), step.parentId));
        staging::RemoveMadeAt(folder.Get(), name, step.madeId);
        return;
    } catch (...) {
        // The folder is no longer named as it was: another user renamed it
        // away, and what was staged in it is found through the folder kept open.
    }
    for (const auto& [id, fd] : m_stagingFolders)
        if (id == step.parentId) {
            try {
                staging::RemoveMadeAt(fd, name, step.madeId);
            } catch (...) {
            }
            return;
        }
}

detail::TFileId TDiskTransaction::PlacedFolder(const fs::path& to) const
{
    for (const TStep& step : m_steps)
        if (step.kind == EKind::PlaceCopy && step.done && step.to == to)
            return step.madeId;
    return {};
}

std::vector<std::pair<fs::path, detail::TFileId>> TDiskTransaction::Placed() const
{
    std::vector<std::pair<fs::path, detail::TFileId>> placed;
    for (const TStep& step : m_steps)
        if (step.kind == EKind::PlaceCopy && step.done && step.madeId != detail::TFileId{})
            placed.emplace_back(step.to, step.madeId);
    return placed;
}

std::vector<std::pair<fs::path, detail::TFileId>> TDiskTransaction::Moved() const
{
    std::vector<std::pair<fs::path, detail::TFileId>> moved;
    for (const TStep& step : m_steps)
        if (step.kind == EKind::Move && step.done)
            moved.emplace_back(step.to, step.fromId);
    return moved;
}

std::vector<fs::path> TDiskTransaction::Emptied() const
{
    std::vector<fs::path> emptied;
    for (const TStep& step : m_steps)
        if (step.done && step.kind == EKind::Move)
            emptied.push_back(step.from);
        else if (step.done && step.kind == EKind::Remove)
            emptied.push_back(step.to);
    return emptied;
}

void TDiskTransaction::KeepStagingFolder(int fd, const detail::TFileId& id)
{
    // A change that stages into many folders keeps only the first few: the
    // process's descriptors are for the change's locks and copies.
    constexpr std::size_t kMostKept = 16;
    for (const auto& kept : m_stagingFolders)
        if (kept.first == id)
            return;
    if (m_stagingFolders.size() >= kMostKept)
        return;
    if (const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); copy >= 0)
        m_stagingFolders.emplace_back(id, copy);
}

void TDiskTransaction::PlaceStaged(TStep& step)
{
    const detail::TFd folder(staging::OpenSameFolder(step.from.parent_path(), step.parentId));
    const std::string from = step.from.filename().string(), to = step.to.filename().string();
    if (staging::IdAt(folder.Get(), from) != step.madeId)
        staging::ThrowReplaced(step.from);
    const auto fail = [&](const fs::path& a, const fs::path& b) {
        throw fs::filesystem_error("cannot rename", a, b, std::error_code(errno, std::generic_category()));
    };
    if (staging::IdAt(folder.Get(), to) != detail::TFileId{}) {
        if (!step.replace)
            throw fs::filesystem_error("already exists", step.to, std::make_error_code(std::errc::file_exists));
#ifdef RENAME_EXCHANGE
        // Swapped in one step where the file system can: the old one then
        // stands at the staged name until the end.
        if (detail::FaultHere())
            fail(step.from, step.to);
        if (::renameat2(folder.Get(), from.c_str(), folder.Get(), to.c_str(), RENAME_EXCHANGE) == 0) {
            step.exchanged = true;
            step.done = true;
            return;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail(step.from, step.to);
#endif
        if (detail::FaultHere() ||
            ::renameat(folder.Get(), to.c_str(), folder.Get(), step.aside.filename().c_str()) != 0)
            fail(step.to, step.aside);
        step.movedAside = true;
    }
    if (detail::FaultHere() || ::renameat(folder.Get(), from.c_str(), folder.Get(), to.c_str()) != 0) {
        const int saved = errno;
        if (step.movedAside && ::renameat(folder.Get(), step.aside.filename().c_str(), folder.Get(), to.c_str()) == 0)
            step.movedAside = false;
        errno = saved;
        fail(step.from, step.to);
    }
    step.done = true;
    staging::NotePlaced(step.to);
}

bool TDiskTransaction::MoveIntoMade(TStep& step)
{
    const auto made = std::find_if(m_steps.begin(), m_steps.end(), [&](const TStep& s) {
        return s.kind == EKind::CreateFolder && s.done && s.to == step.to.parent_path();
    });
    if (made == m_steps.end())
        return false;
    // Entered only through a descriptor found to be the folder made: one
    // that another user swapped for a link is never moved into.
    const detail::TFd parent(staging::OpenSameFolder(made->to.parent_path(), made->parentId));
    const detail::TFd folder(
        ::openat(parent.Get(), made->to.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0 ||
        detail::TFileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)} !=
            made->madeId)
        staging::ThrowReplaced(made->to);
    const detail::TFd source(OpenParent(step.from));
    if (detail::FaultHere() ||
        ::renameat(source.Get(), step.from.filename().c_str(), folder.Get(), step.to.filename().c_str()) != 0)
        throw fs::filesystem_error("cannot rename", step.from, step.to,
                                   std::error_code(errno, std::generic_category()));
    step.done = true;
    return true;
}

fs::path TDiskTransaction::StageFolderCopy(const fs::path& from, const fs::path& to, bool replace,
                                           const TCopyRules& rules)
{
    fs::path temporary = HiddenSibling(to, "copy");
    NoteTemporary(temporary);
    TStep step = MakeStep(EKind::PlaceCopy, temporary, to, replace);
    const detail::TFd folder(detail::OpenHeldFolder(temporary.parent_path(), &step.parentId));
    if (detail::FaultHere())
        ThrowErrno("cannot copy", from);
    KeepStagingFolder(folder.Get(), step.parentId);
    TCopyRules noted = rules;
    noted.made = [&](const detail::TFileId& id) { NoteTemporaryMade(temporary, id); };
    step.madeId = staging::CopyTreeAt(from, folder.Get(), temporary.filename().string(), temporary, noted);
    m_steps.push_back(std::move(step));
    return temporary;
}

fs::path TDiskTransaction::StageNewFolder(const fs::path& to)
{
    fs::path temporary = HiddenSibling(to, "new");
    NoteTemporary(temporary);
    TStep step = MakeStep(EKind::PlaceCopy, temporary, to, false);
    const detail::TFd folder(detail::OpenHeldFolder(temporary.parent_path(), &step.parentId));
    KeepStagingFolder(folder.Get(), step.parentId);
    step.madeId = staging::MakeFolderAt(folder.Get(), temporary.filename().string(), temporary);
    try {
        NoteTemporaryMade(temporary, step.madeId);
    } catch (...) {
        staging::RemoveMadeAt(folder.Get(), temporary.filename().string(), step.madeId, true);
        throw;
    }
    m_steps.push_back(std::move(step));
    return temporary;
}

const TDiskTransaction::TStep& TDiskTransaction::StagedFolderStep(const fs::path& staged) const
{
    const auto step = std::find_if(m_steps.begin(), m_steps.end(), [&](const TStep& s) {
        return s.kind == EKind::PlaceCopy && s.from == staged && s.madeId != detail::TFileId{};
    });
    if (step == m_steps.end())
        throw fs::filesystem_error("not a folder staged by this change", staged,
                                   std::make_error_code(std::errc::invalid_argument));
    return *step;
}

namespace {

// The folder a change made, opened in its parent and checked to be that one.
int OpenMadeFolder(int parentFd, const fs::path& staged, const detail::TFileId& made)
{
    const int fd = ::openat(parentFd, staged.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 &&
        detail::TFileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)} == made)
        return fd;
    if (fd >= 0)
        ::close(fd);
    staging::ThrowReplaced(staged);
}

} // namespace

void TDiskTransaction::CopyInto(const fs::path& staged, const std::string& name, const fs::path& from,
                                const TCopyRules& rules)
{
    const TStep& step = StagedFolderStep(staged);
    const detail::TFd folder(staging::OpenSameFolder(staged.parent_path(), step.parentId));
    const detail::TFd made(OpenMadeFolder(folder.Get(), staged, step.madeId));
    staging::CopyTreeAt(from, made.Get(), name, staged / name, rules);
    if (staging::IdAt(folder.Get(), staged.filename().string()) != step.madeId)
        staging::ThrowReplaced(staged);
}

void TDiskTransaction::WriteInto(const fs::path& staged, const std::string& name, const std::string& bytes)
{
    const TStep& step = StagedFolderStep(staged);
    const detail::TFd folder(staging::OpenSameFolder(staged.parent_path(), step.parentId));
    const detail::TFd made(OpenMadeFolder(folder.Get(), staged, step.madeId));
    // The staged folder goes as a whole when this fails.
    const fs::path shown = staged / name;
    const detail::TFd file(detail::FaultHere() ? -1
                                               : ::openat(made.Get(), name.c_str(),
                                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        ThrowErrno("cannot create the file", shown);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = detail::FaultHere() ? -1 : ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowErrno("cannot write the file", shown);
        done += static_cast<size_t>(n);
    }
    if (::fsync(file.Get()) != 0)
        ThrowErrno("cannot write the file", shown);
}

void TDiskTransaction::StageFile(const fs::path& given, const std::string& bytes,
                                 const std::function<bool(const std::string&)>& asRead)
{
    // A link is written through to its file, so the link stays.
    const fs::path path = detail::WriteTarget(given.string());
    // Neither written through nor replaced, as a single-file write refuses it.
    if (struct stat st; ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw fs::filesystem_error("it is a symbolic link, which is not written through", given,
                                   std::make_error_code(std::errc::operation_not_permitted));
    if (detail::Exists(path.string()) && !detail::IsWritableByBits(path.string()))
        throw fs::filesystem_error("the file is read-only", given, std::make_error_code(std::errc::permission_denied));
    std::string current;
    const bool existed = CurrentText(path, current);
    if (asRead && !(existed && asRead(current)))
        ThrowChanged(given);
    // The replaced file's mode and group go to its new content.
    struct stat old;
    const bool replaces = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    fs::path temporary = HiddenSibling(path, "write");
    NoteTemporary(temporary);
    WriteWholeFile(temporary, bytes, given, replaces ? &old : nullptr,
                   [&](const detail::TFileId& id) { NoteTemporaryMade(temporary, id); });
    TStep step = MakeStep(EKind::PlaceFile, temporary, path, true);
    step.existed = existed;
    step.expected = std::move(current);
    m_steps.push_back(std::move(step));
}

void TDiskTransaction::StageFolderCreate(const fs::path& path)
{
    m_steps.push_back(MakeStep(EKind::CreateFolder, {}, path, false));
}

void TDiskTransaction::StageMove(const fs::path& from, const fs::path& to, bool replace)
{
    m_steps.push_back(MakeStep(EKind::Move, from, to, replace));
}

void TDiskTransaction::StageRemove(const fs::path& path)
{
    detail::RequireVersionedWhereRepositoryReaches(path);
    TStep step = MakeStep(EKind::Remove, {}, path, false);
    if (struct stat st; ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        step.linkId = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    m_steps.push_back(std::move(step));
}

void TDiskTransaction::Take(TStep& step)
{
    switch (step.kind) {
    case EKind::CreateFolder: {
        if (Exists(step.to))
            return; // nothing to undo
        const detail::TFd folder(detail::OpenHeldFolder(step.to.parent_path(), &step.parentId));
        step.madeId = staging::MakeFolderAt(folder.Get(), step.to.filename().string(), step.to);
        step.done = true;
        return;
    }
    case EKind::Remove:
        if (step.linkId != detail::TFileId{}) {
            // The link itself goes: still the one staged, before and after.
            const auto isLink = [&](const fs::path& path) {
                struct stat st;
                return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
                       detail::TFileId{static_cast<unsigned long long>(st.st_dev),
                                       static_cast<unsigned long long>(st.st_ino)} == step.linkId;
            };
            if (!isLink(step.to))
                throw fs::filesystem_error("was replaced by another program since the change was planned", step.to,
                                           std::make_error_code(std::errc::operation_canceled));
            Rename(step.to, step.aside);
            step.done = true;
            gHiddenNameGiven(AT_FDCWD, step.aside.string());
            if (!isLink(step.aside))
                throw fs::filesystem_error("was replaced by another program while it was being removed", step.to,
                                           std::make_error_code(std::errc::operation_canceled));
            return;
        }
        if (!Exists(step.to))
            return;
        Rename(step.to, step.aside);
        step.done = true;
        gHiddenNameGiven(AT_FDCWD, step.aside.string());
        // What now stands at the hidden name is what the change meant to
        // remove; another program that swapped the name meanwhile makes the
        // change undo itself.
        if (IdOf(step.aside) != step.toId)
            throw fs::filesystem_error("was replaced by another program while it was being removed", step.to,
                                       std::make_error_code(std::errc::operation_canceled));
        return;
    case EKind::PlaceFile:
        // One rename over the file: its name never goes missing. The old
        // file stays reachable through a link for the undo, and shows
        // afterwards whether a write of another program slipped in.
        if (step.existed) {
            const detail::TFd folder(OpenParent(step.to));
            if (detail::FaultHere() || ::linkat(folder.Get(), step.to.filename().c_str(), folder.Get(),
                                                step.aside.filename().c_str(), 0) != 0) {
                WriteWholeFile(step.aside, step.expected);
                step.asideId = IdOf(step.aside);
            }
        }
        try {
            Rename(step.from, step.to);
        } catch (...) {
            if (step.existed)
                RemoveNamed(step.aside);
            throw;
        }
        step.done = true;
        if (step.existed) {
            std::string after;
            if (!CurrentText(step.aside, after) || after != step.expected)
                ThrowChanged(step.to);
        }
        return;
    case EKind::PlaceCopy:
        return PlaceStaged(step);
    case EKind::Move:
        if (MoveIntoMade(step))
            return;
        if (Exists(step.to)) {
            if (!step.replace)
                throw fs::filesystem_error("already exists", step.to, std::make_error_code(std::errc::file_exists));
            // Swapped in one step where the file system can: the old one
            // then stands at the staged name until the end.
            if (Exchange(step.from, step.to)) {
                step.exchanged = true;
                step.done = true;
                return;
            }
            Rename(step.to, step.aside);
            step.movedAside = true;
        }
        // A failure here leaves the old target aside: Undo puts it back.
        Rename(step.from, step.to);
        step.done = true;
        // What now stands at the new name is what the change meant to move;
        // another program that swapped the old name meanwhile makes the
        // change undo itself.
        if (step.fromId != detail::TFileId{} && IdOf(step.to) != step.fromId)
            throw fs::filesystem_error("was replaced by another program while it was being moved", step.from,
                                       std::make_error_code(std::errc::operation_canceled));
        return;
    }
}

std::string TDiskTransaction::Undo(TStep& step) noexcept
{
    // A step whose undo fails stays marked as taken: what it placed is
    // never removed as a staged temporary.
    std::string left;
    const auto undone = [&left](const std::string& why, const std::string& stays) {
        if (!why.empty())
            left += (left.empty() ? "" : "; ") + stays + " (" + why + ")";
        return why.empty();
    };
    const auto putBackAside = [&] {
        if (step.movedAside && undone(RenameBack(step.aside, step.to),
                                      "what " + Quoted(step.to) + " held stays in the hidden " + Quoted(step.aside)))
            step.movedAside = false;
    };
    if (!step.done) {
        putBackAside(); // a placement or move that failed after moving the old target aside
        return left;
    }
    switch (step.kind) {
    case EKind::CreateFolder: {
        // Only the empty folder made, never what another user put at its name.
        std::string why;
        try {
            const detail::TFd folder(staging::OpenSameFolder(step.to.parent_path(), step.parentId));
            const std::string name = step.to.filename().string();
            if (detail::UndoFaultHere())
                why = detail::LastErrorText();
            else
                staging::RemoveMadeAt(folder.Get(), name, step.madeId, true);
            if (why.empty() && staging::IdAt(folder.Get(), name) == step.madeId)
                why = "it is not empty";
        } catch (const std::exception& e) {
            why = e.what();
        }
        step.done = !undone(why, "the new folder " + Quoted(step.to) + " stays");
        break;
    }
    case EKind::Remove:
        step.done =
            !undone(RenameBack(step.aside, step.to), Quoted(step.to) + " stays in the hidden " + Quoted(step.aside));
        break;
    case EKind::PlaceFile:
        if (step.existed)
            step.done = !undone(RenameBack(step.aside, step.to, true),
                                Quoted(step.to) + " holds the new text and its old text is in the hidden " +
                                    Quoted(step.aside));
        else
            step.done = !undone(RemoveNamed(step.to, true), "the new file " + Quoted(step.to) + " stays");
        break;
    case EKind::PlaceCopy:
    case EKind::Move:
        if (step.exchanged) {
            std::string why;
#ifdef RENAME_EXCHANGE
            try {
                const detail::TFd fromFolder(OpenParent(step.from)), toFolder(OpenParent(step.to));
                if (detail::UndoFaultHere() ||
                    ::renameat2(fromFolder.Get(), step.from.filename().c_str(), toFolder.Get(),
                                step.to.filename().c_str(), RENAME_EXCHANGE) != 0)
                    why = detail::LastErrorText();
            } catch (const std::exception& e) {
                why = e.what();
            }
#endif
            step.done = step.exchanged = !undone(
                why, Quoted(step.to) + " is the new one and the one it replaced is in the hidden " + Quoted(step.from));
            break;
        }
        step.done = !undone(
            RenameBack(step.to, step.from),
            (step.kind == EKind::Move ? Quoted(step.from) + " stays moved to " : "what this change made stays at ") +
                Quoted(step.to) +
                (step.movedAside ? " and what it replaced is in the hidden " + Quoted(step.aside) : ""));
        if (!step.done)
            putBackAside();
        break;
    }
    return left;
}

std::string TDiskTransaction::JournalFolder()
{
    if (auto libDefs = TCore::GetInstance().GetLibDefs())
        return detail::DirName(detail::Native(libDefs->GetPath()));
    return {};
}

namespace {

// Refuses (TModelError) when a name is no longer reached as the design was
// opened; a folder that does not exist yet is for its step to meet.
void CheckHeldFolders(const std::vector<fs::path>& names)
{
    for (const fs::path& name : names) {
        try {
            detail::CheckHeldPath(name);
        } catch (const fs::filesystem_error&) {
        }
    }
}

// The file's folder is opened under the lock, as the design holds it, and
// the file is rewritten in that folder whatever its path names meanwhile.
bool UpdateInHeldFolder(const std::string& path,
                        const std::function<std::optional<std::string>(const std::string&, bool)>& change,
                        std::string& error)
{
    detail::TFd folder;
    try {
        folder = OpenParent(path);
    } catch (const fs::filesystem_error& e) {
        error = "cannot write in folder " + gQuotePathForMessage(e.path1().string()) + ": " +
                detail::ErrorText(e.code().value());
        return false;
    }
    return detail::UpdateSharedFileIn(folder.Get(), path, change, error);
}

} // namespace

bool TDiskTransaction::UpdateSharedFile(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
    std::string& error)
{
    // Never written into a library folder replaced since the open.
    CheckHeldFolders({path});
    const std::string journalFolder = JournalFolder();
    const std::string fileFolder = detail::LockFolderOf(path);
    completed::RequireUntouched({detail::MakeAbsolute(fileFolder, "/")});
    {
        // A change that holds this folder is seen once its lock is ours; a
        // journal of the user's own is found in the store, whatever else
        // stands beside the design.
        detail::TFolderLock lock(fileFolder);
        if (!journal::HasOwnJournal(journalFolder))
            return UpdateInHeldFolder(path, change, error);
    }
    // Both locks in one go, in their fixed order: never one after the other.
    detail::TFolderLock lock(std::vector<std::string>{fileFolder, journalFolder});
    RecoverBeforeChange(journalFolder);
    return UpdateInHeldFolder(path, change, error);
}

fs::path TDiskTransaction::WhereNow(std::size_t i, fs::path path) const
{
    for (std::size_t j = i + 1; j < m_steps.size(); ++j) {
        const TStep& later = m_steps[j];
        if (!later.done)
            continue;
        if (later.kind == EKind::Move || later.kind == EKind::PlaceCopy) {
            if (const auto below = Below(path, later.from))
                path = later.to / *below;
            else if (const auto inOld = Below(path, later.to); inOld && (later.exchanged || later.movedAside))
                path = (later.exchanged ? later.from : later.aside) / *inOld;
        } else if (later.kind == EKind::Remove) {
            if (const auto below = Below(path, later.to))
                path = later.aside / *below;
        }
    }
    return path;
}

void TDiskTransaction::Commit()
{
    // Nothing to take: no journal, so no recovery reports a change that was none.
    if (m_steps.empty()) {
        m_committed = true;
        return;
    }
    // Before any lock file is made there: every name is still reached as
    // the design was opened.
    std::vector<fs::path> names, checkedNow;
    for (const TStep& step : m_steps) {
        // A link removed is checked as itself when it goes.
        if (step.kind != EKind::Remove || step.linkId == detail::TFileId{})
            names.push_back(step.to);
        if (!step.from.empty())
            names.push_back(step.from);
        // What is removed or moved is checked with the identity the journal names (below).
        if (step.kind != EKind::Remove)
            checkedNow.push_back(step.to);
        if (!step.from.empty() && step.kind != EKind::Move)
            checkedNow.push_back(step.from);
    }
    CheckHeldFolders(checkedNow);
    // The journal is the user's own; beside the open library definitions file
    // stands its marker, and every program of ours takes that folder's lock.
    const std::string journalFolder = JournalFolder();
    std::vector<std::string> folders{journalFolder};
    std::vector<std::string> worked; // where this change adds, moves or removes names
    bool copies = false;
    for (const TStep& step : m_steps) {
        folders.push_back(step.to.parent_path().string());
        if (!step.from.empty())
            folders.push_back(step.from.parent_path().string());
        if (step.kind != EKind::PlaceFile) {
            worked.push_back(step.to.parent_path().string());
            if (step.kind == EKind::Move)
                worked.push_back(step.from.parent_path().string());
        }
        copies = copies || step.kind == EKind::PlaceCopy;
    }
    // Each folder once: a change of thousands of cells works in a few folders.
    std::unordered_set<std::string> listed;
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&](const std::string& folder) { return !listed.insert(folder).second; }),
                  folders.end());
    {
        std::vector<std::string> touched;
        for (const TStep& step : m_steps)
            for (const fs::path* path : {&step.to, &step.from})
                if (!path->empty())
                    touched.push_back(detail::MakeAbsolute(path->string(), "/"));
        completed::RequireUntouched(touched);
    }
    // A program killed while it makes or lets go of these lock files leaves
    // them, in folders the open may not list: the journal names them first
    // and outlives the locks.
    if (!journalFolder.empty()) {
        RefuseIfJournalWouldPassBound(folders);
        NoteLockFolders(folders);
    }
    std::optional<detail::TFolderLock> lock(std::in_place, folders);
    // The end of the change, on the design's file systems, is flushed
    // before its journal goes: @p changed are the folders it wrote since
    // the steps were flushed, flushed in one pass with the lock files'
    // folders (most often the same ones).
    const auto endJournal = [&](std::vector<std::string> changed) {
        if (m_journal) {
            try {
                AppendToJournal("D\n", false);
            } catch (...) {
            }
        }
        if (lock) {
            const std::vector<std::string> unlocked = lock->ReleaseForFlush();
            if (m_journal)
                changed.insert(changed.end(), unlocked.begin(), unlocked.end());
            else
                detail::FlushFolders(unlocked);
        }
        lock.reset();
        DropJournal(changed);
    };
    // A library folder itself is renamed or removed by its name in the
    // folder above it, which no later step checks: another user may have
    // put something in its place while this change waited for its locks.
    detail::CheckHeldLibraryFolders(names);
    bool othersPending = false;
    if (!journalFolder.empty())
        othersPending = RecoverBeforeChange(journalFolder);
    for (const TStep& step : m_steps) {
        if (step.kind != EKind::PlaceFile)
            continue;
        std::string now;
        const bool exists = CurrentText(step.to, now);
        if (exists != step.existed || (exists && now != step.expected))
            ThrowChanged(step.to);
    }
    // Every name a step will use is fixed before the first step, so that
    // the journal can name it.
    for (TStep& step : m_steps) {
        if (!step.from.empty())
            step.fromId = IdOf(step.from);
        if (step.kind == EKind::PlaceCopy && step.fromId != step.madeId)
            staging::ThrowReplaced(step.from);
        step.toId = IdOf(step.to);
        // What is moved, removed or replaced is the one judged at its name,
        // also where others may exchange it with another in the meantime.
        try {
            if (step.kind == EKind::Move)
                detail::CheckHeldEntry(step.from, step.fromId);
            if ((step.kind == EKind::Remove && step.linkId == detail::TFileId{}) ||
                (step.replace && step.kind != EKind::PlaceFile && step.toId != detail::TFileId{}))
                detail::CheckHeldEntry(step.to, step.toId);
        } catch (const fs::filesystem_error&) {
            // a folder that does not exist is for its step to meet
        }
        if (step.kind == EKind::CreateFolder)
            step.existed = Exists(step.to);
        if (step.kind == EKind::PlaceFile && step.existed)
            step.aside = HiddenSibling(step.to, "old");
        else if (step.kind == EKind::Remove)
            step.aside = HiddenSibling(step.to, "removed");
        else if (step.kind != EKind::PlaceFile && step.kind != EKind::CreateFolder && step.replace)
            step.aside = HiddenSibling(step.to, "replaced");
    }
    // The journal and its folder reach the disk before the first rename,
    // even for a single one: after a power cut that kept the rename (an
    // exchange leaves the old target at the staged name) the recovery must
    // find the step to finish it.
    if (!journalFolder.empty()) {
        StartJournal();
        WriteStepsToJournal();
    }
    size_t taken = 0;
    try {
        // For a power cut: the staged data and the names of the staged
        // temporaries are on disk before the first rename.
        if (copies) {
            const int fd = ::open(folders.back().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                ::syncfs(fd);
                ::close(fd);
            }
        }
        for (const std::string& folder : folders)
            if (!folder.empty())
                detail::SyncFolderOf(detail::Join(folder, "x"));
        for (; taken < m_steps.size(); ++taken)
            Take(m_steps[taken]);
        for (const std::string& folder : folders)
            if (!folder.empty())
                detail::SyncFolderOf(detail::Join(folder, "x"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Decided before the first undo step: a recovery rolls back too.
        if (m_journal) {
            try {
                AppendToJournal("R\trollback\n", true);
            } catch (...) {
            }
        }
        // The failing step may be half taken (a file placed, then found
        // raced): Undo looks at what was done.
        std::string left;
        for (size_t i = std::min(taken + 1, m_steps.size()); i-- > 0;)
            if (const std::string stays = Undo(m_steps[i]); !stays.empty())
                left += (left.empty() ? "" : "; ") + stays;
        for (const TStep& step : m_steps)
            if (!step.done)
                RemoveStaged(step);
        if (left.empty()) {
            endJournal(folders);
            throw;
        }
        const std::string said = FailureText(failure) + "; undoing the change failed: " + left;
        // The open that finishes the undo says what this change said.
        NoteFailureInJournal(said);
        throw TPartlyUndone(gFromStandardUtf8(said + "; " + KeepJournal()));
    }
    // Done: what stays aside is dropped; a recovery that meets the journal
    // now only finishes that. A failure to note it changes nothing: a
    // recovery finds every step taken and completes the change too.
    if (m_journal) {
        try {
            AppendToJournal("R\tcomplete\n", false);
        } catch (...) {
        }
    }
    m_committed = true;
    // A later step moves a name only when it moved or removed a folder
    // above it: the steps are looked through for those names alone, so a
    // change of thousands of cells does not look through every step for each.
    std::unordered_set<std::string> moved;
    for (const TStep& step : m_steps)
        if (step.done && step.kind != EKind::PlaceFile && step.kind != EKind::CreateFolder)
            for (const fs::path* path : {&step.to, &step.from})
                if (!path->empty())
                    moved.insert(CleanKey(*path));
    const auto whereNow = [&](std::size_t i, const fs::path& path) {
        for (fs::path at = fs::path(CleanKey(path)).parent_path(); !at.empty(); at = at.parent_path()) {
            if (moved.count(at.string()))
                return WhereNow(i, path);
            if (at == at.parent_path())
                break;
        }
        return path;
    };
    std::vector<std::string> asideFolders;
    std::pair<fs::path, detail::TFd> openedFolder;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const TStep& step = m_steps[i];
        if (step.done && !step.aside.empty())
            asideFolders.push_back(whereNow(i, step.aside).parent_path().string());
        if (step.exchanged)
            asideFolders.push_back(whereNow(i, step.from).parent_path().string());
        // Whatever a step put aside is the old target it met at the commit.
        if (step.done && !step.aside.empty())
            RemoveAside(whereNow(i, step.to), whereNow(i, step.aside), step.kind == EKind::PlaceFile,
                        step.asideId != detail::TFileId{} ? step.asideId : step.toId, openedFolder);
        if (step.exchanged)
            RemoveAside(whereNow(i, step.to), whereNow(i, step.from), false, step.toId, openedFolder);
    }
    openedFolder.second.Reset();
    // What a killed program of this user on this host left where this
    // change worked: only what it was making, never what a change keeps
    // aside for its recovery.
    if (!othersPending) {
        std::sort(worked.begin(), worked.end());
        worked.erase(std::unique(worked.begin(), worked.end()), worked.end());
        for (const std::string& folder : worked)
            journal::AddNoticeOfLeftTemporaries(gRemoveDeadTemporaries(folder));
    }
    endJournal(asideFolders);
}

} // namespace qor::core::actions
