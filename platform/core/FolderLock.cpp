#include "platform/core/FolderLock.h"

#include "platform/core/FileIo.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/TModelError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// How long a lock taken out of order is waited for before the change gives up.
constexpr auto kOutOfOrderWait = std::chrono::seconds(10);

TLockWaitHook*& Hook()
{
    static TLockWaitHook* hook = nullptr;
    return hook;
}

enum class EOpened { Lock, NotWritable, Refused, OutOfFiles };

// Opens (making it if need be) the lock file of a folder for writing. It is
// writable by exactly those who may write the folder, in the folder's group.
EOpened OpenLockFile(const std::string& folder, const struct stat& folderStat, int& fd, std::string& why)
{
    const std::string path = Join(folder, kLockFileName);
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // Its holder removes it when done, so mostly it is made here; one that is
    // there belongs to a holder (or a waiter) and is opened as it is.
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST)
        fd = ::open(path.c_str(), kFlags);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return EOpened::NotWritable; // nothing of ours can be written there either
        if (errno == EMFILE)
            return EOpened::OutOfFiles;
        why = errno == ELOOP ? "is a symbolic link" : LastErrorText();
        return EOpened::Refused;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        why = "is not a regular file";
        return EOpened::Refused;
    }
    if (made) {
        if (st.st_gid != folderStat.st_gid)
            (void)!::fchown(fd, static_cast<uid_t>(-1), folderStat.st_gid);
        mode_t mode = 0600;
        if (folderStat.st_mode & S_IWGRP)
            mode |= 0060;
        if (folderStat.st_mode & S_IWOTH)
            mode |= 0006;
        ::fchmod(fd, mode);
    }
    return EOpened::Lock;
}

// A write lock on the whole file: it needs the file open for writing.
enum class ETry { Taken, Held, Impossible };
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

// Who holds the lock, as the holder wrote it into the file.
std::string HolderOf(int fd)
{
    char buffer[256];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text.empty() ? std::string("another program (it does not say who it is)") : text;
}

void NameHolder(int fd)
{
    static const std::string host = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    const std::string text = UserName(::geteuid()) + " on " + host + " (process " + std::to_string(::getpid()) + ")\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.data(), text.size(), 0);
}

[[noreturn]] void ThrowLocked(const std::string& folder, const std::string& why)
{
    throw TModelError(CStringU("the folder ") + Quote(FromNative(folder)) + " " + FromNative(why) +
                      ": nothing was changed; try again");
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

// Takes the lock on fd. A folder that sorts before one this process already
// holds is taken out of the fixed order: waiting for it without a bound could
// close a circle with another program (which holds it and waits for ours), so
// it is tried until a deadline and the change then fails, changing nothing.
// Any other wait lasts until the lock is free or the user cancels it.
// @return false when the lock cannot be taken at all (the pre-write checks
// are then in charge).
bool LockFolder(int fd, const std::string& folder, bool outOfOrder)
{
    if (const ETry first = TryLock(fd); first != ETry::Held)
        return first == ETry::Taken;
    const auto start = std::chrono::steady_clock::now();
    TLockWaitHook* const hook = Hook();
    if (hook)
        hook->Begin("another program changing " + folder);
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
        const std::string holder = elapsedMs >= kNameHolderAfterMs ? "held by " + HolderOf(fd) : std::string();
        if (outOfOrder && elapsed >= kOutOfOrderWait)
            ThrowLocked(folder, "is locked by another program changing the same design (" + HolderOf(fd) + ")");
        if (hook && hook->Poll(elapsedMs, holder))
            ThrowLocked(folder, "is locked by another program changing the same design (" + HolderOf(fd) +
                                    "), and the wait was cancelled");
        if (const ETry again = TryLock(fd); again != ETry::Held)
            return again == ETry::Taken;
    }
}

// Whether fd is still the folder's lock file: each holder removes it when it
// is done, so a lock taken on a file removed meanwhile guards nothing.
bool IsCurrent(int fd, const std::string& lockFile)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(lockFile.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

TFolderLock::TFolderLock(const std::vector<std::string>& folders)
{
    std::map<TKey, std::pair<std::string, struct stat>> wanted;
    for (const auto& folder : folders) {
        struct stat st;
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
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
        const std::string lockFile = Join(folder, kLockFileName);
        int fd = -1;
        bool taken = false;
        for (;;) {
            std::string why;
            const EOpened opened = OpenLockFile(folder, folderStat, fd, why);
            if (opened == EOpened::NotWritable)
                break; // a folder the user may not write is not written; its reads need no lock
            if (opened == EOpened::Refused || opened == EOpened::OutOfFiles) {
                const std::size_t lockedSoFar = m_held.size();
                Registry().erase(key);
                guard.unlock();
                Release();
                if (opened == EOpened::OutOfFiles)
                    ThrowTooManyFolders(folder, wanted.size(), lockedSoFar);
                ThrowLocked(folder, "cannot be locked: its lock file " + std::string(kLockFileName) + " " + why);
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
            if (!taken || IsCurrent(fd, lockFile))
                break;
            ::close(fd); // its holder removed it meanwhile: the lock is on the file that stands there now
            fd = -1;
        }
        if (fd < 0) {
            Registry().erase(key);
            continue;
        }
        if (taken)
            NameHolder(fd);
        held = {fd, 1, taken ? lockFile : std::string()};
        m_held.push_back(key);
    }
}

TFolderLock::~TFolderLock() { Release(); }

void TFolderLock::Release()
{
    std::lock_guard<std::mutex> guard(RegistryMutex());
    for (const TKey& key : m_held) {
        auto it = Registry().find(key);
        if (it == Registry().end() || --it->second.count > 0)
            continue;
        // Removed while still held, so that no lock file stays in the design
        // (version control would see it); whoever waits on it takes the next.
        if (!it->second.lockFile.empty())
            ::unlink(it->second.lockFile.c_str());
        ::close(it->second.fd); // ends the lock
        Registry().erase(it);
    }
}

std::string LockFolderOf(const std::string& path)
{
    std::string dir = DirName(WriteTarget(path));
    return dir.empty() ? std::string(".") : dir;
}

} // namespace qor::core::detail

void qor::core::gSetLockWaitHook(TLockWaitHook* hook) { detail::Hook() = hook; }
