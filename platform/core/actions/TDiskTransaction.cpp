#include "platform/core/actions/TDiskTransaction.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/FileNotices.h"
#include "platform/core/FolderLock.h"
#include "platform/core/HeldFolders.h"
#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/CompletedChanges.h"
#include "platform/core/actions/JournalStore.h"

#include "foundation/TemporaryNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace qor::core::actions {

namespace {

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// The folder of @p path, opened as the design holds it (see HeldFolders.h).
int OpenParent(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return detail::OpenHeldFolder(folder.empty() ? fs::path(".") : folder);
}

// Closes a folder descriptor on every way out.
struct TFolderFd {
    int fd;
    explicit TFolderFd(int f) : fd(f) {}
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
    ~TFolderFd() { ::close(fd); }
};

// A file that replaces @p old (when given) takes its mode and group; a new one the umask's.
void WriteWholeFile(const fs::path& path, const std::string& bytes, const fs::path& shown = {},
                    const struct stat* old = nullptr)
{
    const TFolderFd folder(OpenParent(path));
    const std::string name = path.filename().string();
    int fd = detail::FaultHere() ? -1
                                 : ::openat(folder.fd, name.c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0)
        ThrowErrno("cannot create the file", path);
    detail::KeepModeAndGroup(fd, shown.string(), old);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = detail::FaultHere() ? -1 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            ::unlinkat(folder.fd, name.c_str(), 0);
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
        ::unlinkat(folder.fd, name.c_str(), 0);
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
    const TFolderFd fromFolder(OpenParent(from)), toFolder(OpenParent(to));
    if (detail::FaultHere() ||
        ::renameat(fromFolder.fd, from.filename().c_str(), toFolder.fd, to.filename().c_str()) != 0)
        throw fs::filesystem_error("cannot rename", from, to, std::error_code(errno, std::generic_category()));
}

// Rename for an undo: never throws, and never replaces what another
// program put at @p to meanwhile unless @p replace (the name holds this
// change's own file). @return "", or why it failed.
std::string RenameBack(const fs::path& from, const fs::path& to, bool replace = false) noexcept
{
    try {
        const TFolderFd fromFolder(OpenParent(from)), toFolder(OpenParent(to));
        const std::string fromName = from.filename().string(), toName = to.filename().string();
        const char *a = fromName.c_str(), *b = toName.c_str();
        if (detail::UndoFaultHere())
            return detail::LastErrorText();
        int done = replace ? ::renameat(fromFolder.fd, a, toFolder.fd, b)
                           : ::renameat2(fromFolder.fd, a, toFolder.fd, b, RENAME_NOREPLACE);
        if (done != 0 && !replace && errno == EINVAL) { // a file system that cannot refuse to replace
            struct stat st;
            errno = EEXIST;
            done = ::fstatat(toFolder.fd, b, &st, AT_SYMLINK_NOFOLLOW) == 0
                       ? -1
                       : ::renameat(fromFolder.fd, a, toFolder.fd, b);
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
        const TFolderFd folder(OpenParent(path));
        if ((undo && detail::UndoFaultHere()) ||
            (::unlinkat(folder.fd, path.filename().c_str(), 0) != 0 && errno != ENOENT))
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
    const TFolderFd aFolder(OpenParent(a)), bFolder(OpenParent(b));
    if (::renameat2(aFolder.fd, a.filename().c_str(), bFolder.fd, b.filename().c_str(), RENAME_EXCHANGE) == 0)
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
bool CurrentText(const fs::path& path, std::string& text)
{
    std::string error;
    return detail::ReadRegularFile(path.string(), text, error);
}

struct TCompletedChange {
    std::string process;
    std::vector<std::string> folders; ///< absolute
};

bool RecoverPending(const std::string& folder, const TDiskTransaction::TDesignFolders& allowed,
                    std::vector<std::string>* report = nullptr, std::vector<TCompletedChange>* completed = nullptr);
bool HasOwnJournal(const std::string& folder);

// The journals of this program's changes whose undo failed: left for a
// recovery although their process still runs.
std::mutex& KeptJournalsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& KeptJournals()
{
    static std::set<std::string> markers;
    return markers;
}

// Whether the journal of @p marker is at work in a process that runs.
bool IsAtWork(const std::string& marker, long pid)
{
    if (pid != ::getpid())
        return !gIsProcessGone(pid);
    const std::lock_guard<std::mutex> guard(KeptJournalsMutex());
    return KeptJournals().count(marker) == 0;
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

struct TDiskTransaction::TJournal {
    int fd = -1;
    std::string designFolder; ///< absolute and clean
    std::string store, storeName, marker;
    std::vector<std::string> folders;
};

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

// Removes a tree by its name in its folder, never following a link.
// @return false with the first entry that stayed.
bool RemoveTreeNamed(const fs::path& path, TRemoveFailure* failure = nullptr) noexcept
{
    try {
        const TFolderFd folder(OpenParent(path));
        return gRemoveTreeAt(folder.fd, path.filename().string(), failure);
    } catch (...) {
        // A folder no longer the design's: nothing of ours to remove there.
        if (failure)
            *failure = {".", ENOENT};
        return false;
    }
}

// What was put aside stays only when it cannot be removed: then the command
// says what stayed and where, since no later command or open removes it.
// @p replacedFile: the aside holds the old content of the file @p object.
void RemoveAside(const fs::path& object, const fs::path& aside, bool replacedFile)
{
    TRemoveFailure failure;
    if (RemoveTreeNamed(aside, &failure))
        return;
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
        const TFolderFd folder(staging::OpenSameFolder(step.from.parent_path(), step.parentId));
        staging::RemoveMadeAt(folder.fd, name, step.madeId);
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
    const TFolderFd folder(staging::OpenSameFolder(step.from.parent_path(), step.parentId));
    const std::string from = step.from.filename().string(), to = step.to.filename().string();
    if (staging::IdAt(folder.fd, from) != step.madeId)
        staging::ThrowReplaced(step.from);
    const auto fail = [&](const fs::path& a, const fs::path& b) {
        throw fs::filesystem_error("cannot rename", a, b, std::error_code(errno, std::generic_category()));
    };
    if (staging::IdAt(folder.fd, to) != detail::TFileId{}) {
        if (!step.replace)
            throw fs::filesystem_error("already exists", step.to, std::make_error_code(std::errc::file_exists));
#ifdef RENAME_EXCHANGE
        // Swapped in one step where the file system can: the old one then
        // stands at the staged name until the end.
        if (detail::FaultHere())
            fail(step.from, step.to);
        if (::renameat2(folder.fd, from.c_str(), folder.fd, to.c_str(), RENAME_EXCHANGE) == 0) {
            step.exchanged = true;
            step.done = true;
            return;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail(step.from, step.to);
#endif
        if (detail::FaultHere() || ::renameat(folder.fd, to.c_str(), folder.fd, step.aside.filename().c_str()) != 0)
            fail(step.to, step.aside);
        step.movedAside = true;
    }
    if (detail::FaultHere() || ::renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) != 0) {
        const int saved = errno;
        if (step.movedAside && ::renameat(folder.fd, step.aside.filename().c_str(), folder.fd, to.c_str()) == 0)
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
    const TFolderFd parent(staging::OpenSameFolder(made->to.parent_path(), made->parentId));
    const TFolderFd folder(
        ::openat(parent.fd, made->to.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0 ||
        detail::TFileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)} !=
            made->madeId)
        staging::ThrowReplaced(made->to);
    const TFolderFd source(OpenParent(step.from));
    if (detail::FaultHere() ||
        ::renameat(source.fd, step.from.filename().c_str(), folder.fd, step.to.filename().c_str()) != 0)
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
    const TFolderFd folder(detail::OpenHeldFolder(temporary.parent_path(), &step.parentId));
    if (detail::FaultHere())
        ThrowErrno("cannot copy", from);
    KeepStagingFolder(folder.fd, step.parentId);
    step.madeId = staging::CopyTreeAt(from, folder.fd, temporary.filename().string(), temporary, rules);
    m_steps.push_back(std::move(step));
    return temporary;
}

fs::path TDiskTransaction::StageNewFolder(const fs::path& to)
{
    fs::path temporary = HiddenSibling(to, "new");
    NoteTemporary(temporary);
    TStep step = MakeStep(EKind::PlaceCopy, temporary, to, false);
    const TFolderFd folder(detail::OpenHeldFolder(temporary.parent_path(), &step.parentId));
    KeepStagingFolder(folder.fd, step.parentId);
    step.madeId = staging::MakeFolderAt(folder.fd, temporary.filename().string(), temporary);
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
    const TFolderFd folder(staging::OpenSameFolder(staged.parent_path(), step.parentId));
    const TFolderFd made(OpenMadeFolder(folder.fd, staged, step.madeId));
    staging::CopyTreeAt(from, made.fd, name, staged / name, rules);
    if (staging::IdAt(folder.fd, staged.filename().string()) != step.madeId)
        staging::ThrowReplaced(staged);
}

void TDiskTransaction::WriteInto(const fs::path& staged, const std::string& name, const std::string& bytes)
{
    const TStep& step = StagedFolderStep(staged);
    const TFolderFd folder(staging::OpenSameFolder(staged.parent_path(), step.parentId));
    const TFolderFd made(OpenMadeFolder(folder.fd, staged, step.madeId));
    // The staged folder goes as a whole when this fails.
    const fs::path shown = staged / name;
    const TFolderFd file(detail::FaultHere() ? -1
                                             : ::openat(made.fd, name.c_str(),
                                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.fd < 0)
        ThrowErrno("cannot create the file", shown);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = detail::FaultHere() ? -1 : ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowErrno("cannot write the file", shown);
        done += static_cast<size_t>(n);
    }
    if (::fsync(file.fd) != 0)
        ThrowErrno("cannot write the file", shown);
}

void TDiskTransaction::StageFile(const fs::path& given, const std::string& bytes,
                                 const std::function<bool(const std::string&)>& asRead)
{
    // A link is written through to its file, so the link stays.
    const fs::path path = detail::WriteTarget(given.string());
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
    WriteWholeFile(temporary, bytes, given, replaces ? &old : nullptr);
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
    m_steps.push_back(MakeStep(EKind::Remove, {}, path, false));
}

void TDiskTransaction::Take(TStep& step)
{
    switch (step.kind) {
    case EKind::CreateFolder: {
        if (Exists(step.to))
            return; // nothing to undo
        const TFolderFd folder(detail::OpenHeldFolder(step.to.parent_path(), &step.parentId));
        step.madeId = staging::MakeFolderAt(folder.fd, step.to.filename().string(), step.to);
        step.done = true;
        return;
    }
    case EKind::Remove:
        if (!Exists(step.to))
            return;
        Rename(step.to, step.aside);
        step.done = true;
        return;
    case EKind::PlaceFile:
        // One rename over the file: its name never goes missing. The old
        // file stays reachable through a link for the undo, and shows
        // afterwards whether a write of another program slipped in.
        if (step.existed) {
            const TFolderFd folder(OpenParent(step.to));
            if (detail::FaultHere() ||
                ::linkat(folder.fd, step.to.filename().c_str(), folder.fd, step.aside.filename().c_str(), 0) != 0)
                WriteWholeFile(step.aside, step.expected);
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
            const TFolderFd folder(staging::OpenSameFolder(step.to.parent_path(), step.parentId));
            const std::string name = step.to.filename().string();
            if (detail::UndoFaultHere())
                why = detail::LastErrorText();
            else
                staging::RemoveMadeAt(folder.fd, name, step.madeId, true);
            if (why.empty() && staging::IdAt(folder.fd, name) == step.madeId)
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
                const TFolderFd fromFolder(OpenParent(step.from)), toFolder(OpenParent(step.to));
                if (detail::UndoFaultHere() || ::renameat2(fromFolder.fd, step.from.filename().c_str(), toFolder.fd,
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
    int fd = -1;
    try {
        fd = OpenParent(path);
    } catch (const fs::filesystem_error& e) {
        error = "cannot write in folder " + gQuotePathForMessage(e.path1().string()) + ": " +
                detail::ErrorText(e.code().value());
        return false;
    }
    const TFolderFd folder(fd);
    return detail::UpdateSharedFileIn(folder.fd, path, change, error);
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
        if (!HasOwnJournal(journalFolder))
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
    std::vector<fs::path> names;
    for (const TStep& step : m_steps) {
        names.push_back(step.to);
        if (!step.from.empty())
            names.push_back(step.from);
    }
    CheckHeldFolders(names);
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
    {
        std::vector<std::string> touched;
        for (const TStep& step : m_steps)
            for (const fs::path* path : {&step.to, &step.from})
                if (!path->empty())
                    touched.push_back(detail::MakeAbsolute(path->string(), "/"));
        completed::RequireUntouched(touched);
    }
    detail::TFolderLock lock(folders);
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
        AppendToJournal(JournalStepsText() + "C\n", true);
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
            DropJournal();
            throw;
        }
        throw TPartlyUndone(
            gFromStandardUtf8(FailureText(failure) + "; undoing the change failed: " + left + "; " + KeepJournal()));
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
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        const TStep& step = m_steps[i];
        if (step.done && !step.aside.empty())
            RemoveAside(WhereNow(i, step.to), WhereNow(i, step.aside), step.kind == EKind::PlaceFile);
        if (step.exchanged)
            RemoveAside(WhereNow(i, step.to), WhereNow(i, step.from), false);
    }
    DropJournal();
    // What a killed program of this user on this host left where this
    // change worked: only what it was making, never what a change keeps
    // aside for its recovery.
    if (!othersPending) {
        std::sort(worked.begin(), worked.end());
        worked.erase(std::unique(worked.begin(), worked.end()), worked.end());
        for (const std::string& folder : worked)
            gRemoveDeadTemporaries(folder);
    }
}

namespace {

std::string EscapeField(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return out;
}

std::string UnescapeField(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = line.find('\t', i);
        fields.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            return fields;
        i = j + 1;
    }
}

} // namespace

// ---- the journal ----------------------------------------------------------------------
//
// One line per record, tab-separated, written in the order things happen:
//   cellarium change journal 2
//   F <k> <device>:<inode> <path>   folder k, relative to the definitions folder
//   F <k> made <parent k> <name>    folder k, made by this change in folder parent k
//   T <k> <name>                    a temporary about to be made in folder k
//   S <kind> <replace> <existed> <from id> <old to id> <from k> <from> <to k> <to> <aside>
//                                   (ids as <device>:<inode>)
//   C                               the steps follow; none was taken before
//   R complete|rollback             what the end of the change (or its recovery) does
// Every name is one component in its folder.

namespace {

constexpr const char* kJournalHeader = "cellarium change journal 2";

bool IsOneName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() < 256;
}

bool IsTemporary(const std::string& name) { return IsOneName(name) && gParseTemporaryName(name); }

template <class T>
bool ParseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

bool ParseId(const std::string& text, detail::TFileId& id)
{
    const auto colon = text.find(':');
    return colon != std::string::npos && ParseNumber(text.substr(0, colon), id.device) &&
           ParseNumber(text.substr(colon + 1), id.inode);
}

// Whether `inner` is `outer` or lies inside it (both absolute and clean).
bool IsInsideFolder(const std::string& inner, const std::string& outer)
{
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              (outer.back() == '/' || inner[outer.size()] == '/'));
}

struct TJournalFolder {
    bool made = false;
    detail::TFileId id;
    std::string path; ///< relative to the definitions folder
    int parent = -1;
    std::string name;
    int fd = -1;
};

struct TJournalStep {
    int kind = 0; ///< TDiskTransaction::EKind
    bool replace = false, existed = false;
    detail::TFileId fromId, toId;
    int fromK = -1, toK = -1;
    std::string from, to, aside;
};

struct TParsedJournal {
    std::vector<TJournalFolder> folders;
    std::vector<std::pair<int, std::string>> temporaries;
    std::vector<TJournalStep> steps;
    bool committed = false;
    int decision = 0; ///< 1 complete, 2 roll back
    ~TParsedJournal()
    {
        for (const TJournalFolder& folder : folders)
            if (folder.fd >= 0)
                ::close(folder.fd);
    }
};

// Kinds as TDiskTransaction::EKind numbers them.
enum { kPlaceCopy, kPlaceFile, kCreateFolder, kMove, kRemove };

bool ParseJournal(const std::string& text, TParsedJournal& journal, std::string& reason)
{
    reason = "it is not a journal of changes";
    std::size_t start = 0;
    bool first = true;
    const auto folderOk = [&](int k) { return k >= 0 && static_cast<std::size_t>(k) < journal.folders.size(); };
    // A last line without its line end was cut by the kill: what it
    // announces had not begun.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (first) {
            if (line != kJournalHeader)
                return false;
            first = false;
            continue;
        }
        std::vector<std::string> f = SplitTabs(line);
        for (std::string& field : f)
            field = UnescapeField(field);
        const std::string& what = f[0];
        if (what == "F" && f.size() >= 4) {
            TJournalFolder folder;
            int k = -1;
            if (!ParseNumber(f[1], k) || static_cast<std::size_t>(k) != journal.folders.size())
                return false;
            if (f[2] == "made" && f.size() == 5) {
                folder.made = true;
                if (!ParseNumber(f[3], folder.parent) || !folderOk(folder.parent) || !IsOneName(f[4]))
                    return false;
                folder.name = f[4];
            } else if (f.size() == 4 && ParseId(f[2], folder.id) && !f[3].empty() && f[3][0] != '/') {
                folder.path = f[3];
            } else {
                return false;
            }
            journal.folders.push_back(std::move(folder));
        } else if (what == "T" && f.size() == 3) {
            int k = -1;
            if (!ParseNumber(f[1], k) || !folderOk(k) || !IsTemporary(f[2]))
                return false;
            journal.temporaries.emplace_back(k, f[2]);
        } else if (what == "S" && f.size() == 11 && !journal.committed) {
            TJournalStep step;
            if (!ParseNumber(f[1], step.kind) || step.kind < kPlaceCopy || step.kind > kRemove ||
                (f[2] != "0" && f[2] != "1") || (f[3] != "0" && f[3] != "1") || !ParseId(f[4], step.fromId) ||
                !ParseId(f[5], step.toId) || !ParseNumber(f[6], step.fromK) || !ParseNumber(f[8], step.toK) ||
                !folderOk(step.toK) || !IsOneName(f[9]))
                return false;
            step.replace = f[2] == "1";
            step.existed = f[3] == "1";
            step.from = f[7];
            step.to = f[9];
            step.aside = f[10];
            const bool hasFrom = step.kind == kPlaceCopy || step.kind == kPlaceFile || step.kind == kMove;
            if (hasFrom != (step.fromK >= 0) || (hasFrom && (!folderOk(step.fromK) || !IsOneName(step.from))))
                return false;
            // Staged and kept-aside names are temporaries beside their target.
            if ((step.kind == kPlaceCopy || step.kind == kPlaceFile) &&
                (step.fromK != step.toK || !IsTemporary(step.from)))
                return false;
            if (!step.aside.empty() && !IsTemporary(step.aside))
                return false;
            if (step.kind == kRemove && step.aside.empty())
                return false;
            journal.steps.push_back(std::move(step));
        } else if (what == "C" && f.size() == 1) {
            journal.committed = true;
        } else if (what == "R" && f.size() == 2 && (f[1] == "complete" || f[1] == "rollback") && journal.committed) {
            journal.decision = f[1] == "complete" ? 1 : 2;
        } else {
            return false;
        }
    }
    // Killed while the journal was being started: nothing had begun.
    if (first && std::string(kJournalHeader).compare(0, text.size(), text) != 0)
        return false;
    reason.clear();
    return true;
}

// Opens every folder the journal names, each checked to be the very folder
// the change worked in and to belong to the design.
bool OpenJournalFolders(TParsedJournal& journal, const std::string& designFolder,
                        const TDiskTransaction::TDesignFolders& allowed, std::string& reason)
{
    for (TJournalFolder& folder : journal.folders) {
        if (folder.made) {
            const int parent = journal.folders[static_cast<std::size_t>(folder.parent)].fd;
            folder.fd = parent < 0
                            ? -1
                            : ::openat(parent, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            continue;
        }
        const std::string path = detail::MakeAbsolute(folder.path, designFolder);
        const bool inside = std::any_of(allowed.trees.begin(), allowed.trees.end(),
                                        [&](const std::string& tree) { return IsInsideFolder(path, tree); }) ||
                            std::find(allowed.exact.begin(), allowed.exact.end(), path) != allowed.exact.end();
        if (!inside) {
            reason = "it names folder " + gQuotePathForMessage(path) + ", which is not a folder of the design";
            return false;
        }
        folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0 ||
            detail::TFileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)} !=
                folder.id) {
            reason = "folder " + gQuotePathForMessage(path) + " is no longer the folder that the change worked in";
            return false;
        }
    }
    return true;
}

// The recovery's own steps, each one a point where it may be killed too.
bool ExistsAt(int fd, const std::string& name)
{
    struct stat st;
    return fd >= 0 && !name.empty() && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

detail::TFileId IdAt(int fd, const std::string& name)
{
    struct stat st;
    if (fd < 0 || name.empty() || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

void RenameAt(int fromFd, const std::string& from, int toFd, const std::string& to)
{
    detail::KillPointHere();
    if (fromFd >= 0 && toFd >= 0 && !detail::UndoFaultHere())
        ::renameat(fromFd, from.c_str(), toFd, to.c_str());
}

void ExchangeAt(int fromFd, const std::string& from, int toFd, const std::string& to)
{
#ifdef RENAME_EXCHANGE
    detail::KillPointHere();
    if (fromFd >= 0 && toFd >= 0 && !detail::UndoFaultHere())
        ::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_EXCHANGE);
#endif
}

void RemoveAt(int fd, const std::string& name)
{
    if (ExistsAt(fd, name)) {
        detail::KillPointHere();
        gRemoveTreeAt(fd, name);
    }
}

void RemoveEmptyFolderAt(int fd, const std::string& name)
{
    if (ExistsAt(fd, name)) {
        detail::KillPointHere();
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

bool IsStepDone(const TParsedJournal& journal, const TJournalStep& step)
{
    const int to = journal.folders[static_cast<std::size_t>(step.toK)].fd;
    switch (step.kind) {
    case kCreateFolder:
        return !step.existed && ExistsAt(to, step.to);
    case kRemove:
        return ExistsAt(to, step.aside);
    default:
        return step.fromId != detail::TFileId{} && IdAt(to, step.to) == step.fromId;
    }
}

void CompleteSteps(const TParsedJournal& journal)
{
    for (const TJournalStep& step : journal.steps) {
        const int to = journal.folders[static_cast<std::size_t>(step.toK)].fd;
        if (!step.aside.empty())
            RemoveAt(to, step.aside);
        // After a swap the old target stands at the source's name.
        const int from = step.fromK >= 0 ? journal.folders[static_cast<std::size_t>(step.fromK)].fd : -1;
        if (step.kind == kMove && step.replace && step.toId != detail::TFileId{} && IdAt(from, step.from) == step.toId)
            RemoveAt(from, step.from);
    }
}

void RollBackSteps(const TParsedJournal& journal)
{
    // Newest first; each step is looked at on the disk, so a roll-back that
    // was itself cut short goes on where it stopped.
    for (std::size_t i = journal.steps.size(); i-- > 0;) {
        const TJournalStep& step = journal.steps[i];
        const int to = journal.folders[static_cast<std::size_t>(step.toK)].fd;
        const int from = step.fromK >= 0 ? journal.folders[static_cast<std::size_t>(step.fromK)].fd : -1;
        const bool taken = IsStepDone(journal, step);
        switch (step.kind) {
        case kCreateFolder:
            if (taken)
                RemoveEmptyFolderAt(to, step.to);
            break;
        case kRemove:
            if (taken && !ExistsAt(to, step.to))
                RenameAt(to, step.aside, to, step.to);
            break;
        case kPlaceFile:
            if (taken && step.existed && ExistsAt(to, step.aside))
                RenameAt(to, step.aside, to, step.to);
            else if (taken && !step.existed)
                RemoveAt(to, step.to);
            else if (!taken && step.existed && ExistsAt(to, step.aside) && IdAt(to, step.aside) == IdAt(to, step.to))
                RemoveAt(to, step.aside); // only linked
            else if (!taken && step.existed && ExistsAt(to, step.aside) && !ExistsAt(to, step.to))
                RenameAt(to, step.aside, to, step.to);
            break;
        case kPlaceCopy:
        case kMove:
            if (taken && ExistsAt(from, step.from))
                ExchangeAt(from, step.from, to, step.to);
            else if (taken)
                RenameAt(to, step.to, from, step.from);
            if (!step.aside.empty() && ExistsAt(to, step.aside) && !ExistsAt(to, step.to))
                RenameAt(to, step.aside, to, step.to);
            break;
        }
    }
}

// Writes the decision of a recovery into its journal before it acts.
bool NoteDecision(int storeFd, const std::string& name, bool complete)
{
    const int fd = ::openat(storeFd, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string line = std::string("R\t") + (complete ? "complete" : "rollback") + "\n";
    detail::KillPointHere();
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The markers of the user's own journals of the design in `folder`, as the
// store names them; @p store and @p key receive where and under what.
std::vector<std::string> OwnJournals(const std::string& folder, std::string& store, std::string& key)
{
    std::vector<std::string> own;
    std::string error;
    store = journal::StoreFolder(false, error);
    key = store.empty() ? std::string() : journal::DesignKey(folder);
    std::vector<detail::TDirEntry> stored;
    if (!key.empty() && detail::ListDir(store, stored))
        for (const auto& entry : stored)
            if (entry.name.compare(0, key.size() + 1, key + "~") == 0)
                own.push_back(entry.name.substr(key.size() + 1));
    return own;
}

bool HasOwnJournal(const std::string& folder)
{
    std::string store, key;
    return !folder.empty() && !OwnJournals(folder, store, key).empty();
}

// What an open finds beside the design: the markers of changes pending
// there that are not the user's own journals are said once, as a count with
// the first few names and owners (anyone may put thousands there); the
// user's own ended write temporaries and lock file are removed.
void LookBesideTheDesign(const std::string& folder, const std::vector<std::string>& own)
{
    constexpr std::size_t kNamed = 5;
    std::vector<detail::TDirEntry> entries;
    if (!detail::ListDir(folder, entries))
        return;
    std::vector<std::string> markers;
    bool lockFile = false;
    for (const auto& entry : entries) {
        if (detail::IsJournalName(entry.name))
            markers.push_back(entry.name);
        else if (!entry.isDir && entry.name == detail::kLockFileName)
            lockFile = true;
        else if (!entry.isDir)
            gRemoveEndedWriteTemporary(folder, entry.name);
    }
    if (lockFile)
        detail::RemoveEndedLockFile(folder);
    std::sort(markers.begin(), markers.end());
    std::size_t count = 0;
    std::string named;
    const uid_t me = ::geteuid();
    const std::string here = gHostTag();
    for (const std::string& marker : markers) {
        if (std::find(own.begin(), own.end(), marker) != own.end())
            continue;
        TTemporaryName parts;
        const bool parsed = gParseTemporaryName(marker, &parts);
        // Owners are looked up only for the few named and for markers of
        // running processes here (a change of ours that runs now holds the
        // lock until it is done).
        const bool running = parsed && parts.host == here && !gIsProcessGone(parts.pid);
        if (!running && count >= kNamed) {
            ++count;
            continue;
        }
        struct stat st {};
        const bool found = ::lstat(detail::Join(folder, marker).c_str(), &st) == 0;
        if (running && found && st.st_uid == me)
            continue;
        if (++count > kNamed)
            continue;
        named += std::string(named.empty() ? "" : "; ") + "an unfinished change of user " +
                 (found ? detail::UserName(st.st_uid) : std::string("unknown")) + " on host " +
                 (parts.host.empty() ? "unknown" : parts.host) + " (" + marker + ")";
    }
    if (count == 1)
        journal::AddNotice(named.substr(0, named.size() - 1) + ") is pending in " + gQuotePathForMessage(folder) +
                           "; nothing was done with it");
    else if (count > 1)
        journal::AddNotice(std::to_string(count) + " unfinished changes of other programs are pending in " +
                           gQuotePathForMessage(folder) + "; nothing was done with them: " + named +
                           (count > kNamed ? "; and more" : ""));
}

// Recovers the user's own journals of the design in `folder`. At an open
// (@p report given) it also says what else is pending beside the design.
// The folder's lock is taken only when there is a journal of the user's own
// to recover: a lock held by anyone else stops no open.
// @return whether a journal of the user's own stays pending (left alone).
bool RecoverPending(const std::string& folder, const TDiskTransaction::TDesignFolders& allowed,
                    std::vector<std::string>* report, std::vector<TCompletedChange>* completed)
{
    bool othersPending = false;
    std::string store, key;
    const std::vector<std::string> own = OwnJournals(folder, store, key);
    if (report)
        LookBesideTheDesign(folder, own);
    if (own.empty())
        return false;
    detail::TFolderLock lock(folder);
    const std::string me = detail::CurrentUser();
    const auto pending = [&](const std::string& user, const std::string& host, const std::string& name,
                             const std::string& why) {
        othersPending = true;
        journal::AddNotice("an unfinished change of user " + user + " on host " + (host.empty() ? "unknown" : host) +
                           " is pending in " + gQuotePathForMessage(folder) + " (" + name +
                           "); nothing was done with it" + (why.empty() ? "" : ": " + why));
    };
    const int storeFd = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int designFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& marker : own) {
        TTemporaryName parts;
        if (!gParseTemporaryName(marker, &parts) || parts.purpose != detail::kJournalPurpose) {
            pending(me, parts.host, marker, "its name is not a journal's");
            continue;
        }
        if (parts.host != gHostTag()) {
            pending(me, parts.host, marker, "it was written on another host");
            continue;
        }
        if (IsAtWork(marker, parts.pid))
            continue;
        const std::string name = journal::StoreName(key, marker);
        std::string text, reason;
        TParsedJournal parsed;
        if (storeFd < 0 || designFd < 0 || !journal::ReadOwnJournal(storeFd, name, text, reason) ||
            !ParseJournal(text, parsed, reason) || !OpenJournalFolders(parsed, folder, allowed, reason)) {
            pending(me, parts.host, marker, reason.empty() ? "its folders cannot be opened" : reason);
            continue;
        }
        std::size_t done = 0;
        for (const TJournalStep& step : parsed.steps)
            done += IsStepDone(parsed, step) ? 1 : 0;
        if (parsed.committed && parsed.decision == 0) {
            parsed.decision = done == parsed.steps.size() ? 1 : 2;
            if (!NoteDecision(storeFd, name, parsed.decision == 1)) {
                pending(me, parts.host, marker, "its recovery cannot be written down");
                continue;
            }
        }
        if (parsed.decision == 1 && completed) {
            TCompletedChange change{std::to_string(parts.pid), {}};
            for (std::size_t i = 0; i < parsed.folders.size(); ++i) {
                const TJournalFolder& at = parsed.folders[i];
                const bool madeBelowEarlier = at.made && at.parent >= 0 && static_cast<std::size_t>(at.parent) < i;
                change.folders.push_back(
                    madeBelowEarlier ? detail::Join(change.folders[static_cast<std::size_t>(at.parent)], at.name)
                                     : detail::MakeAbsolute(at.path, folder));
            }
            completed->push_back(std::move(change));
        }
        if (parsed.decision == 1)
            CompleteSteps(parsed);
        else
            RollBackSteps(parsed);
        // An undo that did not finish (a name it needs is taken, a folder
        // cannot be changed) keeps the journal for the next try.
        if (parsed.decision != 1 && std::any_of(parsed.steps.begin(), parsed.steps.end(),
                                                [&](const TJournalStep& step) { return IsStepDone(parsed, step); })) {
            pending(me, parts.host, marker, "undoing it did not finish; the next open tries again");
            continue;
        }
        for (const auto& [k, temporary] : parsed.temporaries)
            RemoveAt(parsed.folders[static_cast<std::size_t>(k)].fd, temporary);
        for (const TJournalFolder& journalFolder : parsed.folders)
            if (journalFolder.fd >= 0)
                ::fsync(journalFolder.fd);
        // The ended change's locks went with its process; their files stay,
        // and so may the temporary of one it was making.
        std::set<std::string> lockFolders{folder};
        for (const TJournalFolder& journalFolder : parsed.folders)
            if (!journalFolder.made)
                lockFolders.insert(detail::MakeAbsolute(journalFolder.path, folder));
        for (const std::string& lockFolder : lockFolders) {
            detail::RemoveEndedLockFile(lockFolder);
            gRemoveDeadTemporaries(lockFolder, "write");
        }
        if (report) {
            const std::string steps = std::to_string(parsed.steps.size());
            report->push_back(!parsed.committed ? "a change interrupted before its first step (process " +
                                                      std::to_string(parts.pid) + ") was rolled back"
                              : parsed.decision == 1
                                  ? "a change interrupted after all of its " + steps + " steps (process " +
                                        std::to_string(parts.pid) + ") was completed"
                                  : "a change interrupted after " + std::to_string(done) + " of its " + steps +
                                        " steps (process " + std::to_string(parts.pid) + ") was rolled back");
        }
        // The marker first: a journal without one is still found here.
        detail::KillPointHere();
        ::unlinkat(designFd, marker.c_str(), 0);
        detail::KillPointHere();
        ::unlinkat(storeFd, name.c_str(), 0);
        ::fsync(designFd);
        ::fsync(storeFd);
    }
    if (storeFd >= 0)
        ::close(storeFd);
    if (designFd >= 0)
        ::close(designFd);
    return othersPending;
}

} // namespace

void TDiskTransaction::StartJournal()
{
    if (m_journal)
        return;
    const std::string designFolder = JournalFolder();
    if (designFolder.empty())
        return;
    auto j = std::make_unique<TJournal>();
    j->designFolder = detail::MakeAbsolute(designFolder, "/");
    std::string error;
    j->store = journal::StoreFolder(true, error);
    if (j->store.empty()) // the user's state folder, not the design, is at fault
        throw TModelError(gFromStandardUtf8("the journal of this change cannot be kept: " + error));
    const std::string key = journal::DesignKey(designFolder);
    if (key.empty())
        ThrowErrno("cannot read the folder", designFolder);
    j->marker = detail::BaseName(detail::TemporarySibling(detail::Join(designFolder, "x"), detail::kJournalPurpose));
    j->storeName = journal::StoreName(key, j->marker);
    const std::string path = detail::Join(j->store, j->storeName);
    j->fd = detail::FaultHere()
                ? -1
                : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (j->fd < 0)
        ThrowErrno("cannot write the journal", path);
    m_journal = std::move(j);
    ::fchmod(m_journal->fd, 0600);
    AppendToJournal(std::string(kJournalHeader) + "\n", false);
    // Only a sign for others that a change is pending; a read-only folder
    // simply has none.
    const std::string marker = detail::Join(designFolder, m_journal->marker);
    detail::KillPointHere();
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

void TDiskTransaction::AppendToJournal(const std::string& line, bool flush)
{
    if (!m_journal)
        return;
    const fs::path path = fs::path(m_journal->store) / m_journal->storeName;
    if (detail::FaultHere() || ::write(m_journal->fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ThrowErrno("cannot write the journal", path);
    if (flush && (::fsync(m_journal->fd) != 0 || !detail::SyncFolderOf(path.string())))
        ThrowErrno("cannot write the journal", path);
}

int TDiskTransaction::JournalFolderIndex(const fs::path& given)
{
    const std::string folder = detail::MakeAbsolute(given.string(), "/");
    auto& folders = m_journal->folders;
    const auto it = std::find(folders.begin(), folders.end(), folder);
    if (it != folders.end())
        return static_cast<int>(it - folders.begin());
    struct stat st;
    std::string line;
    if (::stat(folder.c_str(), &st) == 0) {
        const std::string relative = fs::path(folder).lexically_relative(m_journal->designFolder).string();
        line = EscapeField(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)) + "\t" +
               EscapeField(relative.empty() ? "." : relative);
    } else {
        // Made by this change (a cell folder that a rename moves views into).
        const int parent = JournalFolderIndex(fs::path(folder).parent_path());
        line = "made\t" + std::to_string(parent) + "\t" + EscapeField(fs::path(folder).filename().string());
    }
    folders.push_back(folder);
    const int k = static_cast<int>(folders.size() - 1);
    AppendToJournal("F\t" + std::to_string(k) + "\t" + line + "\n", false);
    return k;
}

void TDiskTransaction::NoteTemporary(const fs::path& path)
{
    StartJournal();
    if (!m_journal)
        return;
    const int k = JournalFolderIndex(path.parent_path());
    AppendToJournal("T\t" + std::to_string(k) + "\t" + EscapeField(path.filename().string()) + "\n", false);
}

std::string TDiskTransaction::JournalStepsText()
{
    // Steps are found done or not from the disk itself.
    std::string text;
    for (const TStep& step : m_steps) {
        const int fromK = step.from.empty() ? -1 : JournalFolderIndex(step.from.parent_path());
        const int toK = JournalFolderIndex(step.to.parent_path());
        text += "S\t" + std::to_string(static_cast<int>(step.kind)) + "\t" + (step.replace ? "1" : "0") + "\t" +
                (step.existed ? "1" : "0") + "\t" + std::to_string(step.fromId.device) + ":" +
                std::to_string(step.fromId.inode) + "\t" + std::to_string(step.toId.device) + ":" +
                std::to_string(step.toId.inode) + "\t" + std::to_string(fromK) + "\t" +
                EscapeField(step.from.filename().string()) + "\t" + std::to_string(toK) + "\t" +
                EscapeField(step.to.filename().string()) + "\t" + EscapeField(step.aside.filename().string()) + "\n";
    }
    return text;
}

std::string TDiskTransaction::KeepJournal() noexcept
{
    if (!m_journal)
        return "no journal of it was kept for a later open to repair it";
    ::close(m_journal->fd);
    {
        const std::lock_guard<std::mutex> guard(KeptJournalsMutex());
        KeptJournals().insert(m_journal->marker);
    }
    m_journal.reset();
    return "the next open of the library definitions file, or the next change, finishes the undo";
}

void TDiskTransaction::DropJournal() noexcept
{
    if (!m_journal)
        return;
    ::close(m_journal->fd);
    // The marker first: a journal without one is still found by its owner.
    detail::KillPointHere();
    ::unlink(detail::Join(m_journal->designFolder, m_journal->marker).c_str());
    const std::string path = detail::Join(m_journal->store, m_journal->storeName);
    detail::KillPointHere();
    ::unlink(path.c_str());
    detail::SyncFolderOf(path);
    m_journal.reset();
}

bool TDiskTransaction::RecoverBeforeChange(const std::string& folder)
{
    std::vector<TCompletedChange> completed;
    const bool othersPending = RecoverPending(detail::MakeAbsolute(folder, "/"), DesignFolders(), nullptr, &completed);
    // The open model does not know what that change made: this command and
    // every later one in its folders is refused until the design is read again.
    for (const TCompletedChange& change : completed) {
        completed::Note(change.process, change.folders);
        completed::RequireUntouched(change.folders);
    }
    return othersPending;
}

std::vector<std::string> TDiskTransaction::RecoverJournals(const std::string& folder)
{
    return RecoverJournals(folder, DesignFolders());
}

std::vector<std::string> TDiskTransaction::RecoverJournals(const std::string& folder,
                                                           const TDesignFolders& designFolders)
{
    std::vector<std::string> report;
    RecoverPending(detail::MakeAbsolute(folder, "/"), designFolders, &report);
    return report;
}

TDiskTransaction::TDesignFolders TDiskTransaction::DesignFolders()
{
    TDesignFolders folders;
    TCore& core = TCore::GetInstance();
    // Many libraries share a definitions file: its folders (through its
    // links) are resolved once.
    std::unordered_set<const TLibDefs*> filesAdded;
    const auto addFile = [&](const TLibDefsPtr& file) {
        if (!file || !filesAdded.insert(file.get()).second)
            return;
        const std::string path = detail::Native(file->GetPath());
        folders.trees.push_back(detail::MakeAbsolute(detail::DirName(path), "/"));
        folders.trees.push_back(detail::MakeAbsolute(detail::DirName(detail::WriteTarget(path)), "/"));
    };
    addFile(core.GetLibDefs());
    for (const TContainerPtr& library : core.GetLibraries(true)) {
        const std::string path = detail::MakeAbsolute(detail::Native(library->GetPath()), "/");
        folders.trees.push_back(path);
        folders.exact.push_back(detail::DirName(path));
        addFile(core.FindDefiningLibDefs(library->GetName()));
    }
    return folders;
}

} // namespace qor::core::actions
