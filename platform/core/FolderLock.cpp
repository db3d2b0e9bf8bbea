#include "platform/core/FolderLock.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/HeldFolders.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/TModelError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace qor::core::detail {

namespace {

using TKey = std::pair<unsigned long long, unsigned long long>;

struct THeld {
    int fd = -1;
    int count = 0;
    std::string lockFile; ///< removed on release; empty when no lock was taken
};

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<TKey, THeld>& Registry()
{
    static std::map<TKey, THeld> held;
    return held;
}

// How old an empty lock file of the user's must be to count as a leftover:
// an older version of ours made it empty, then locked it and wrote its name
// at once, so only a crash leaves one empty for long.
constexpr time_t kEmptyLockFileAge = 10 * 60;

// How long a lock taken out of order is waited for before the change gives up.
constexpr auto kOutOfOrderWait = std::chrono::seconds(10);

std::atomic<TLockWaitHook*>& InstalledHook()
{
    static std::atomic<TLockWaitHook*> hook{nullptr};
    return hook;
}

std::atomic<std::thread::id>& HookThread()
{
    static std::atomic<std::thread::id> thread{};
    return thread;
}

// The hook shows a window: only on the thread that installed it (the
// window thread); a wait on any other thread goes without it.
TLockWaitHook* Hook() { return HookThread().load() == std::this_thread::get_id() ? InstalledHook().load() : nullptr; }

// Lock: fd is the lock file, open for writing. NotOurs: a lock file stands
// there that the user may not open for writing (another user's, shut to
// others): it cannot be locked, only waited for.
enum class EOpened { Lock, NotWritable, NotOurs, Refused, OutOfFiles };

std::string KindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Who may take the entry @p st away from its folder: anyone who may change
// the folder, unless the folder is sticky.
std::string WhoMayRemove(const struct stat& folderStat, const struct stat& st)
{
    const std::string owner = UserName(st.st_uid);
    const bool sticky = (folderStat.st_mode & S_ISVTX) != 0;
    const bool mayRemove = IsWritableByBits(folderStat.st_uid, folderStat.st_gid, folderStat.st_mode) &&
                           (!sticky || st.st_uid == ::geteuid() || folderStat.st_uid == ::geteuid());
    if (mayRemove)
        return "you may remove it";
    if (sticky && st.st_uid != folderStat.st_uid)
        return "user " + owner + " or user " + UserName(folderStat.st_uid) + " (the folder's owner) must remove it";
    return "user " + owner + " or someone who may change the folder must remove it";
}

// Why a lock file that is no file cannot serve, and who may take it away:
// anyone who may change the folder, unless the folder is sticky.
std::string NotAFile(const std::string& folder, const struct stat& folderStat)
{
    const std::string path = Join(folder, kLockFileName);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "cannot be opened: " + LastErrorText();
    return "is " + KindOf(st.st_mode) + " of user " + UserName(st.st_uid) + ", not a lock file; it must be removed " +
           "before the folder can be changed: " + WhoMayRemove(folderStat, st);
}

enum class ETry { Taken, Held, Impossible };
ETry TryLock(int fd);
void NameHolder(int fd);

constexpr int kLockFileFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// A new lock file: writable by exactly those who may write the folder, in
// the folder's group.
void GiveFolderAccess(int fd, const struct stat& folderStat)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_gid != folderStat.st_gid)
        (void)!::fchown(fd, static_cast<uid_t>(-1), folderStat.st_gid);
    mode_t mode = 0600;
    if (folderStat.st_mode & S_IWGRP)
        mode |= 0060;
    if (folderStat.st_mode & S_IWOTH)
        mode |= 0006;
    ::fchmod(fd, mode);
}

// Makes the folder's lock file, locked and naming its holder. Its text is
// written and flushed under a temporary name that then becomes the lock
// file's by a rename (or, where the file system cannot rename without
// replacing, a link) that never replaces one standing there, so no lock file
// is ever seen empty, not even after a power cut.
// @return the descriptor; -1 with errno (EEXIST: a lock file stands there).
int MakeLockFile(int folderFd, const std::string& folder, const struct stat& folderStat)
{
    const std::string path = Join(folder, kLockFileName);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = BaseName(TemporarySibling(path, "write"));
        fd = ::openat(folderFd, temporary.c_str(), kLockFileFlags | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    GiveFolderAccess(fd, folderStat);
    KillPointHere();
    (void)TryLock(fd); // nobody else knows this file yet; a file system without locks is met later
    NameHolder(fd);
    bool placed = false;
    if (::fsync(fd) == 0) {
        KillPointHere();
        placed = ::renameat2(folderFd, temporary.c_str(), folderFd, kLockFileName, RENAME_NOREPLACE) == 0;
        if (!placed && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            placed = ::linkat(folderFd, temporary.c_str(), folderFd, kLockFileName, 0) == 0;
            const int saved = errno;
            ::unlinkat(folderFd, temporary.c_str(), 0);
            errno = saved;
        }
    }
    if (placed)
        return fd;
    const int saved = errno;
    ::unlinkat(folderFd, temporary.c_str(), 0);
    ::close(fd);
    errno = saved;
    return -1;
}

// Opens (making it if need be) the lock file of a folder for writing.
// @p nameIt tells whether the holder's name is to be written into it once
// locked: not into a file made here (it has the name), only into a plain
// file of the user's or the folder owner's with no other name (a lock file
// linked to another file of the user must not rewrite that file).
EOpened OpenLockFile(int folderFd, const std::string& folder, const struct stat& folderStat, int& fd, bool& nameIt,
                     std::string& why)
{
    // Its holder removes it when done, so mostly it is made here; one that is
    // there belongs to a holder (or a waiter) and is opened as it is.
    bool made = false, standing = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = MakeLockFile(folderFd, folder, folderStat);
        made = fd >= 0;
        standing = false;
        if (made || errno != EEXIST)
            break;
        standing = true;
        fd = ::openat(folderFd, kLockFileName, kLockFileFlags);
        if (fd >= 0 || errno != ENOENT)
            break; // else its holder removed it meanwhile
    }
    // The folder may be written (a lock file could have been made there), so
    // its holder's lock counts: the change waits for it as for any other.
    if (fd < 0 && standing && errno == EACCES)
        return EOpened::NotOurs;
    if (fd < 0 && (errno == EINVAL || errno == ENOTSUP || errno == EPERM || errno == ENOSYS)) {
        // A file system that can neither link nor rename without replacing.
        fd = ::openat(folderFd, kLockFileName, kLockFileFlags | O_CREAT | O_EXCL, 0600);
        made = fd >= 0;
        if (made)
            GiveFolderAccess(fd, folderStat);
        else if (errno == EEXIST)
            fd = ::openat(folderFd, kLockFileName, kLockFileFlags);
    }
    if (fd < 0) {
        if (errno == EMFILE)
            return EOpened::OutOfFiles;
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
            why = NotAFile(folder, folderStat);
            return EOpened::Refused;
        }
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return EOpened::NotWritable; // nothing of ours can be written there either
        why = "cannot be opened: " + LastErrorText();
        return EOpened::Refused;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        why = NotAFile(folder, folderStat);
        return EOpened::Refused;
    }
    nameIt = (made && st.st_size == 0) ||
             (!made && st.st_nlink == 1 && (st.st_uid == ::geteuid() || st.st_uid == folderStat.st_uid));
    return EOpened::Lock;
}

// A write lock on the whole file: it needs the file open for writing.
ETry TryLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return ETry::Taken;
        if (errno != EINTR)
            return errno == EAGAIN || errno == EACCES ? ETry::Held : ETry::Impossible;
    }
}

// The first line of a lock file, as its holder wrote it.
std::string LockFileText(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Who holds the lock, as the holder wrote it into the file.
std::string HolderOf(int fd)
{
    const std::string text = PrintableHolder(LockFileText(fd));
    return text.empty() ? std::string("another program (it does not say who it is)") : text;
}

// The line a recovery reads to tell a leftover of an ended process.
std::string ProcessLine(long pid) { return "process " + std::to_string(pid) + " on " + gHostTag(); }

void NameHolder(int fd)
{
    static const std::string host = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    const std::string text = UserName(::geteuid()) + " on " + host + " (process " + std::to_string(::getpid()) + ")\n" +
                             ProcessLine(::getpid()) + "\n";
    // Over the old text, then cut: never empty in between.
    if (::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
        (void)!::ftruncate(fd, static_cast<off_t>(text.size()));
}

std::string LocalTime(time_t when)
{
    struct tm parts {};
    char text[32] = "an unknown time";
    if (::localtime_r(&when, &parts))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// "locked by <owner of the file> (<what the holder wrote>) since <when it wrote it>"
std::string LockedBy(const struct stat& st, const std::string& holder)
{
    return "is locked by " + UserName(st.st_uid) + " (" + holder + ") since " + LocalTime(st.st_mtime);
}

std::string LockedBy(int fd)
{
    struct stat st {};
    ::fstat(fd, &st);
    return LockedBy(st, HolderOf(fd));
}

[[noreturn]] void ThrowLocked(const std::string& folder, const std::string& why)
{
    throw TModelError(CStringU("the folder ") + Quote(FromNative(folder)) + " " + FromNative(why) +
                      ": nothing was changed; try again");
}

// A lock file that is no file stays until someone removes it: trying again
// would not help.
[[noreturn]] void ThrowNotAFile(const std::string& folder, const std::string& why)
{
    throw TModelError(CStringU("the folder ") + Quote(FromNative(folder)) + " cannot be locked: its lock file " +
                      kLockFileName + " " + FromNative(why) + "; nothing was changed");
}

// Nobody can answer the wait: it ends, saying who holds the folder.
[[noreturn]] void ThrowStillLocked(const std::string& folder, const std::string& lockedBy)
{
    throw TModelError(CStringU("the folder ") + Quote(FromNative(folder)) + " " + FromNative(lockedBy) +
                      "; nothing was changed");
}

// A change holds one open lock file per folder it writes: more folders than
// the program may hold files open cannot be changed in one step, and trying
// again would not help.
[[noreturn]] void ThrowTooManyFolders(const std::string& folder, std::size_t wanted, std::size_t locked)
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    throw TModelError(CStringU("the folder ") + Quote(FromNative(folder)) + " cannot be locked: this change writes " +
                      std::to_string(wanted) + " folders and " + std::to_string(locked) +
                      " were locked when the program reached its limit of " + std::to_string(limit.rlim_cur) +
                      " open files; nothing was changed: change fewer objects at once");
}

// What a wait looks at: whether the folder is still held (tried again every
// few tens of milliseconds) and who holds it, as its lock file says.
struct TLockWatch {
    std::function<ETry()> attempt;
    std::function<std::string()> holder;   ///< what the holder wrote
    std::function<std::string()> lockedBy; ///< "is locked by ... since ..."
};

// Waits while the folder is held. A folder that sorts before one this
// process already holds is taken out of the fixed order: waiting for it
// without a bound could close a circle with another program (which holds it
// and waits for ours), so it is tried until a deadline and the change then
// fails, changing nothing. Any other wait lasts until the lock is free or
// the user cancels it; where nobody can cancel it (no window), until
// gHeadlessLockWaitMs().
// @return the first answer of watch.attempt that is not Held.
ETry WaitWhileHeld(const std::string& folder, bool outOfOrder, const TLockWatch& watch)
{
    if (const ETry first = watch.attempt(); first != ETry::Held)
        return first;
    const auto start = std::chrono::steady_clock::now();
    TLockWaitHook* const hook = Hook();
    const bool bounded = !hook || !hook->CanCancel();
    const auto limit = std::chrono::milliseconds(gHeadlessLockWaitMs());
    if (hook)
        hook->Begin("another program changing " + folder, watch.lockedBy());
    struct TEnd {
        TLockWaitHook* hook;
        ~TEnd()
        {
            if (hook)
                hook->End();
        }
    } end{hook};
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const int elapsedMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        const std::string holder = elapsedMs >= kNameHolderAfterMs ? "held by " + watch.holder() : std::string();
        if (outOfOrder && elapsed >= kOutOfOrderWait)
            ThrowLocked(folder, "is locked by another program changing the same design (" + watch.holder() + ")");
        if (bounded && elapsed >= limit)
            ThrowStillLocked(folder, watch.lockedBy());
        if (hook && hook->Poll(elapsedMs, holder))
            ThrowLocked(folder, "is locked by another program changing the same design (" + watch.holder() +
                                    "), and the wait was cancelled");
        if (const ETry again = watch.attempt(); again != ETry::Held)
            return again;
    }
}

// Takes the lock on fd, waiting while another program holds it.
// @return false when the lock cannot be taken at all (the pre-write checks
// are then in charge).
bool LockFolder(int fd, const std::string& folder, bool outOfOrder)
{
    const TLockWatch watch{[fd] { return TryLock(fd); }, [fd] { return HolderOf(fd); }, [fd] { return LockedBy(fd); }};
    return WaitWhileHeld(folder, outOfOrder, watch) == ETry::Taken;
}

// A lock file the user may not open for writing cannot be locked: its
// holder removes it when done, so the change waits until it is gone or
// another file stands at its name (and then tries again). Whoever may read
// it learns who holds it.
void WaitForLockFileOfOthers(int folderFd, const std::string& folder, bool outOfOrder)
{
    struct stat seen;
    if (::fstatat(folderFd, kLockFileName, &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const TFd readable(::openat(folderFd, kLockFileName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    const auto holder = [&] {
        return readable.Get() >= 0 ? HolderOf(readable.Get()) : std::string("its lock file may not be read");
    };
    const TLockWatch watch{[&] {
                               struct stat now;
                               return ::fstatat(folderFd, kLockFileName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                                              now.st_dev == seen.st_dev && now.st_ino == seen.st_ino
                                          ? ETry::Held
                                          : ETry::Taken;
                           },
                           holder,
                           [&] {
                               // Its holder's end removes it; a program that ended without that
                               // leaves it for someone to take away.
                               struct stat folderStat {};
                               ::fstat(folderFd, &folderStat);
                               return LockedBy(seen, holder()) + ", in a lock file you may not write; should that " +
                                      "program have ended, the lock file " +
                                      gQuotePathForMessage(Join(folder, kLockFileName)) +
                                      " stays until it is removed: " + WhoMayRemove(folderStat, seen);
                           }};
    WaitWhileHeld(folder, outOfOrder, watch);
}

// Whether fd is still the folder's lock file: each holder removes it when it
// is done, so a lock taken on a file removed meanwhile guards nothing.
bool IsCurrent(int fd, int folderFd)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::fstatat(folderFd, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::mutex& LibrariesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<std::string>& Libraries()
{
    static std::unordered_set<std::string> folders;
    return folders;
}

// A view's file lies two folders below its library: nothing deeper is
// written by the model.
constexpr int kLevelsInALibrary = 2;

// The folder whose lock guards @p folder: the library it lies in, else itself.
std::string GuardingFolder(const std::string& folder)
{
    const std::lock_guard<std::mutex> guard(LibrariesMutex());
    if (Libraries().empty() || folder[0] != '/')
        return folder;
    std::string candidate = MakeAbsolute(folder, "/");
    for (int level = 0; level <= kLevelsInALibrary && candidate.size() > 1; ++level) {
        if (Libraries().count(candidate))
            return candidate;
        candidate = DirName(candidate);
    }
    return folder;
}

// Whether @p folder is a library folder of the open design.
bool GuardsLibrary(const std::string& folder)
{
    const std::lock_guard<std::mutex> guard(LibrariesMutex());
    return !folder.empty() && folder[0] == '/' && Libraries().count(MakeAbsolute(folder, "/")) != 0;
}

std::atomic<int>& HeadlessWait()
{
    static std::atomic<int> ms{30000};
    return ms;
}

// Whether a UTF-8 sequence of n bytes starting at text[i] is a character
// that may be shown: no C1 control, no direction override or isolate.
bool IsShownCharacter(const std::string& text, std::size_t i, std::size_t n)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (n == 2 && byte(0) == 0xC2 && byte(1) < 0xA0)
        return false; // U+0080..U+009F
    if (n == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F))
        return false; // U+200E, U+200F
    if (n == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE)
        return false; // U+202A..U+202E
    if (n == 3 && byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9)
        return false; // U+2066..U+2069
    if (n == 2 && byte(0) == 0xD8 && byte(1) == 0x9C)
        return false; // U+061C
    return true;
}

// The length of the well-formed UTF-8 sequence at text[i]; 0 when broken.
std::size_t SequenceLength(const std::string& text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80                       ? 1
                          : (c >> 5) == 0x6 && c >= 0xC2 ? 2
                          : (c >> 4) == 0xE              ? 3
                          : c >= 0xF0 && c <= 0xF4       ? 4
                                                         : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second >= 0x90))
        return 0; // overlong, surrogate or beyond U+10FFFF
    return n;
}

} // namespace

std::string PrintableHolder(const std::string& text)
{
    const std::string line = text.substr(0, text.find_first_of("\r\n"));
    std::string shown;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n = SequenceLength(line, i);
        const auto c = static_cast<unsigned char>(line[i]);
        if (n == 0 || (n == 1 && (c < 0x20 || c == 0x7F)) || !IsShownCharacter(line, i, n)) {
            shown += '?';
            i += n == 0 ? 1 : n;
            continue;
        }
        shown.append(line, i, n);
        i += n;
    }
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    return shown;
}

void SetLibraryFolders(const std::vector<std::string>& folders)
{
    std::unordered_set<std::string> absolute;
    for (const std::string& folder : folders)
        if (!folder.empty() && folder[0] == '/')
            absolute.insert(MakeAbsolute(folder, "/"));
    const std::lock_guard<std::mutex> guard(LibrariesMutex());
    Libraries().swap(absolute);
}

bool RemoveEndedLockFile(const std::string& folder)
{
    const std::string path = Join(folder, kLockFileName);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) {
        const std::string text = LockFileText(fd);
        const std::size_t second = text.find('\n');
        const std::string line = second == std::string::npos
                                     ? std::string()
                                     : text.substr(second + 1, text.find('\n', second + 1) - second - 1);
        long pid = 0;
        const std::string prefix = "process ";
        if (line.compare(0, prefix.size(), prefix) == 0) {
            const std::size_t on = line.find(' ', prefix.size());
            if (on != std::string::npos && line.compare(on, 4, " on ") == 0 && line.substr(on + 4) == gHostTag()) {
                const std::string number = line.substr(prefix.size(), on - prefix.size());
                if (!number.empty() && number.size() < 12 &&
                    number.find_first_not_of("0123456789") == std::string::npos)
                    pid = std::stol(number);
            }
        }
        // An empty one was left by an older version of ours, killed before it
        // wrote its name: old enough, it is no file that one is making now.
        const bool emptyAndOld = st.st_size == 0 && st.st_mtime < std::time(nullptr) - kEmptyLockFileAge;
        // Taken, it is nobody's: a waiter that opened it meanwhile finds it
        // gone once it has the lock, and takes the next.
        const TFd folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (((pid > 0 && gIsProcessGone(pid)) || emptyAndOld) && TryLock(fd) == ETry::Taken && folderFd.Get() >= 0 &&
            IsCurrent(fd, folderFd.Get()))
            removed = ::unlinkat(folderFd.Get(), kLockFileName, 0) == 0;
    }
    ::close(fd);
    return removed;
}

TFolderLock::TFolderLock(const std::vector<std::string>& folders)
{
    std::map<TKey, std::pair<std::string, struct stat>> wanted;
    std::unordered_set<std::string> seen;
    for (const auto& given : folders) {
        if (given.empty())
            continue;
        const std::string folder = GuardingFolder(given);
        if (!seen.insert(folder).second)
            continue;
        const TFd looked(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (looked.Get() < 0 || ::fstat(looked.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // No lock file goes into what stands at a library's name in place of
        // the folder held for it.
        if (GuardsLibrary(folder))
            RequireHeldLibraryFolder(
                folder, {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
        wanted.emplace(TKey{st.st_dev, st.st_ino}, std::make_pair(folder, st));
    }
    std::unique_lock<std::mutex> guard(RegistryMutex());
    for (const auto& [key, entry] : wanted) {
        const auto& [folder, folderStat] = entry;
        THeld& held = Registry()[key];
        if (held.count > 0) {
            ++held.count;
            m_held.push_back(key);
            continue;
        }
        const bool outOfOrder = Registry().rbegin()->first > key;
        int fd = -1;
        bool taken = false, nameIt = false;
        // The folder looked at is held while its lock file is made: the file
        // and its temporary go into that folder whatever its name leads to
        // meanwhile; a folder replaced since the look is not locked (the
        // change's own checks refuse it).
        const TFd looked(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const int folderFd = looked.Get();
        struct stat now;
        if (folderFd < 0 && errno == EMFILE) {
            const std::size_t lockedSoFar = m_held.size();
            Registry().erase(key);
            guard.unlock();
            Release();
            ThrowTooManyFolders(folder, wanted.size(), lockedSoFar);
        }
        if (folderFd < 0 || ::fstat(folderFd, &now) != 0 || TKey{now.st_dev, now.st_ino} != key) {
            Registry().erase(key);
            continue;
        }
        for (;;) {
            std::string why;
            const EOpened opened = OpenLockFile(folderFd, folder, folderStat, fd, nameIt, why);
            if (opened == EOpened::NotWritable)
                break; // a folder the user may not write is not written; its reads need no lock
            if (opened == EOpened::NotOurs) {
                try {
                    WaitForLockFileOfOthers(folderFd, folder, outOfOrder);
                } catch (...) {
                    Registry().erase(key);
                    guard.unlock();
                    Release();
                    throw;
                }
                continue;
            }
            if (opened == EOpened::Refused || opened == EOpened::OutOfFiles) {
                const std::size_t lockedSoFar = m_held.size();
                Registry().erase(key);
                guard.unlock();
                Release();
                if (opened == EOpened::OutOfFiles)
                    ThrowTooManyFolders(folder, wanted.size(), lockedSoFar);
                ThrowNotAFile(folder, why);
            }
            try {
                taken = LockFolder(fd, folder, outOfOrder);
            } catch (...) {
                ::close(fd);
                Registry().erase(key);
                guard.unlock();
                Release();
                throw;
            }
            if (!taken || IsCurrent(fd, folderFd))
                break;
            ::close(fd); // its holder removed it meanwhile: the lock is on the file that stands there now
            fd = -1;
        }
        if (fd < 0) {
            Registry().erase(key);
            continue;
        }
        if (taken && nameIt)
            NameHolder(fd);
        held = {fd, 1, taken ? Join(folder, kLockFileName) : std::string()};
        m_held.push_back(key);
    }
}

TFolderLock::~TFolderLock() { Release(); }

std::vector<std::string> TFolderLock::ReleaseForFlush()
{
    std::vector<std::string> removed;
    Release(&removed);
    return removed;
}

void TFolderLock::Release(std::vector<std::string>* removed)
{
    {
        std::lock_guard<std::mutex> guard(RegistryMutex());
        for (const TKey& key : m_held) {
            auto it = Registry().find(key);
            if (it == Registry().end() || --it->second.count > 0)
                continue;
            // Removed while still held, so that no lock file stays in the design
            // (version control would see it); whoever waits on it takes the next.
            KillPointHere();
            // Only the lock file this lock holds, in the folder it was made in.
            const std::string& lockFile = it->second.lockFile;
            struct stat own {};
            const bool named = !lockFile.empty() && ::fstat(it->second.fd, &own) == 0;
            const std::string folderName = named ? DirName(lockFile) : std::string();
            TFd folder(named ? ::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
            if (named && folder.Get() < 0 && errno == EMFILE) {
                // Out of descriptors: the lock's own gives way first.
                ::close(std::exchange(it->second.fd, -1));
                folder.Reset(::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            struct stat st, now;
            if (folder.Get() >= 0 && ::fstat(folder.Get(), &st) == 0 && TKey{st.st_dev, st.st_ino} == key &&
                ::fstatat(folder.Get(), kLockFileName, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == own.st_dev &&
                now.st_ino == own.st_ino && ::unlinkat(folder.Get(), kLockFileName, 0) == 0 && removed)
                removed->push_back(folderName);
            if (it->second.fd >= 0)
                ::close(it->second.fd); // ends the lock
            Registry().erase(it);
        }
        m_held.clear();
    }
}

std::vector<std::string> HeldLockFolders()
{
    std::vector<std::string> folders;
    const std::lock_guard<std::mutex> guard(RegistryMutex());
    for (const auto& [key, held] : Registry())
        if (!held.lockFile.empty())
            folders.push_back(DirName(held.lockFile));
    return folders;
}

std::string LockFolderOf(const std::string& path)
{
    std::string dir = DirName(WriteTarget(path));
    return dir.empty() ? std::string(".") : dir;
}

} // namespace qor::core::detail

void qor::core::gSetLockWaitHook(TLockWaitHook* hook)
{
    detail::HookThread() = std::this_thread::get_id();
    detail::InstalledHook() = hook;
}

int qor::core::gHeadlessLockWaitMs() { return detail::HeadlessWait(); }

void qor::core::gSetHeadlessLockWaitMs(int ms) { detail::HeadlessWait() = ms; }
