/*
 * Holds the switches that let a test fail file operations on purpose, plus the path, listing,
 * reading, writing and permission helpers that consult them. Each write, rename, link, removal or
 * folder creation below calls FaultHere just before its system call, so one counter numbers them
 * and a test can make the Nth fail or end the process. Writes go through WriteTemporaryAt, which
 * creates a fresh temporary in a folder descriptor, copies the old mode and group, writes and
 * flushes it. WriteFileAtomic then renames it over the target, while CreateFileExclusiveIn
 * hard-links it only where no file has the name. One atomic counter numbers every temporary,
 * whether made by TemporarySibling or WriteTemporaryAt.
 */
#include "platform/core/FileIo.h"

#include "platform/core/UserWrite.h"
#include "platform/core/steering/SteeredWays.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileFaults.h"
#include "platform/core/FileNotices.h"
#include "platform/core/FolderLock.h"
#include "platform/core/Utils.h"
#include "platform/core/files/DesignFileText.h"

#include "foundation/FileSystem.h"

#include <atomic>
#include <climits>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::core::faults {

namespace {
// Position, counted by gCount, of the operation FaultHere makes fail; set back to 0 once it fires,
// so one arming fails at most one operation.
int gFailAt = 0;
int gActionAt = 0; ///< the kill point at which gAction runs; 0: none
std::function<void()> gAction;
// An errno value, or kKillProcess to end the process instead of failing.
int gFailError = 0;
// Grows on every FaultHere call, armed or not, and on kill points while a kill is armed; zeroed
// only by gFailFileOperationAt.
int gCount = 0;
// Counts down one per undo step; reaching 0 fails that step and leaves the seam off.
int gUndoFailAt = 0;
int gUndoFailError = 0;
// Listings run on the workers: the seam is looked at under a lock, and only
// while it is set.
std::atomic<bool> gListingArmed{false};
// Guards the three values below; gListingArmed only lets an unarmed check skip this lock.
std::mutex gListingMutex;
std::string gListingPath;
int gListingReads = 0;
int gListingError = 0;
// Unlike the listing seam there is no armed flag, so every ACL check takes this lock.
std::mutex gAclMutex;
std::string gAclPath;
int gAclError = 0;
} // namespace

// Zeroing the count makes n relative to now: with n = 3, the third FaultHere call after this one
// fails.
void gFailFileOperationAt(int n, int error)
{
    gFailAt = n;
    gFailError = error;
    gCount = 0;
}

int gFileOperationCount() { return gCount; }

void gRunAtKillPoint(int n, std::function<void()> action)
{
    // With an empty action the countdown is zeroed, so KillPointHere never calls an empty
    // function, which would throw.
    gActionAt = action ? n : 0;
    gAction = std::move(action);
}

void gFailUndoStepAt(int n, int error)
{
    gUndoFailAt = n;
    gUndoFailError = error;
}

void gFailListingOf(const std::string& path, int reads, int error)
{
    const std::lock_guard<std::mutex> lock(gListingMutex);
    gListingPath = path;
    gListingReads = reads;
    gListingError = error;
    gListingArmed = !path.empty();
}

void gFailAclReadOf(const std::string& path, int error)
{
    const std::lock_guard<std::mutex> lock(gAclMutex);
    gAclPath = path;
    gAclError = error;
}

} // namespace qor::core::faults

namespace qor::core::detail {

// Matches the path as an exact string, so callers must pass it in the same absolute, resolved
// form; it never disarms, so every read of that path fails until turned off.
bool AclReadFaultHere(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(faults::gAclMutex);
    if (faults::gAclPath.empty() || path != faults::gAclPath)
        return false;
    errno = faults::gAclError;
    return true;
}

bool FaultHere()
{
    // Counted even while off, so gFileOperationCount shows how many operations a run made and a
    // test can then aim at any of them.
    ++faults::gCount;
    if (faults::gFailAt > 0 && faults::gCount == faults::gFailAt) {
        faults::gFailAt = 0;
        // SIGKILL cannot be caught, so the lines after this are never reached when the process is
        // to end.
        if (faults::gFailError == faults::kKillProcess)
            ::kill(::getpid(), SIGKILL);
        errno = faults::gFailError;
        return true;
    }
    return false;
}

void KillPointHere()
{
    // The countdown runs on every call: with n = 2 the action runs at the second kill point from
    // now.
    if (faults::gActionAt > 0 && --faults::gActionAt == 0) {
        // Moved out and cleared before the call, so an action that arms a new one through
        // gRunAtKillPoint is not wiped out afterwards.
        const std::function<void()> action = std::move(faults::gAction);
        faults::gAction = nullptr;
        action();
    }
    // Counted only while the seam is to end the process: as an error it would
    // make a step fail whose failure the caller rightly ignores.
    if (faults::gFailAt > 0 && faults::gFailError == faults::kKillProcess)
        FaultHere();
}

bool ListingFaultHere(const std::string& path, int reads)
{
    // Relaxed load is only a fast exit; the decision is taken again under the lock, so a seam
    // turned off meanwhile just fails its path match.
    if (!faults::gListingArmed.load(std::memory_order_relaxed))
        return false;
    const std::lock_guard<std::mutex> lock(faults::gListingMutex);
    // With reads = 2, batches 0 and 1 are read normally and the call for batch 2 fails; every
    // later listing of the path fails too.
    if (path != faults::gListingPath || reads < faults::gListingReads)
        return false;
    errno = faults::gListingError;
    return true;
}

bool UndoFaultHere()
{
    // With n = 2 the first call takes it to 1 and passes, the second to 0 and fails; at 0 it stays
    // off.
    if (faults::gUndoFailAt <= 0 || --faults::gUndoFailAt > 0)
        return false;
    errno = faults::gUndoFailError;
    return true;
}

// Adds no second slash when a already ends in one ("/" and "x" give "/x"), and an empty a yields b
// unchanged.
std::string Join(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

// "a/b/c" gives "a/b", "/x" gives "/", and a bare name gives "", which callers replace by ".".
std::string DirName(const std::string& path)
{
    const auto pos = path.rfind('/');
    if (pos == std::string::npos)
        return std::string();
    if (pos == 0)
        return "/";
    return path.substr(0, pos);
}

// A path ending in a slash yields an empty name.
std::string BaseName(const std::string& path)
{
    const auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Purely by text, no links looked at: "../c" against base "/a/b" gives "/a/c"; ".." above the root
// is dropped, and an empty result becomes "/".
std::string MakeAbsolute(const std::string& path, const std::string& base)
{
    std::string full = (!path.empty() && path[0] == '/') ? path : Join(base, path);
    std::vector<std::string> parts;
    std::size_t i = 0;
    // The <= lets the last component, which has no slash after it, be taken; empty parts from
    // doubled or trailing slashes are skipped.
    while (i <= full.size()) {
        std::size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

// Appends to entries without clearing them; on failure returns false with errno from the failing
// call, and entries already appended stay.
bool ListDir(const std::string& path, std::vector<TDirEntry>& entries)
{
    // Opened as a directory stream opens it, but read straight into a buffer
    // on the stack: a stream costs a stat and a 32 KiB allocation per
    // folder, and an open reads tens of thousands of folders on many threads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Aligned for the 64-bit fields of the dirent64 records that getdents64 packs into it.
    alignas(8) char buffer[32768];
    for (int reads = 0;; ++reads) {
        // The batch index lets the seam fail a listing after a chosen number of batches; an
        // injected failure goes through the same error path as a real one.
        const ssize_t n = ListingFaultHere(path, reads) ? -1 : ::getdents64(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        // Each record gives its own length in d_reclen; advancing before the name checks keeps the
        // skip below from looping on one record.
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            TDirEntry entry;
            entry.name = name;
            entry.inode = e->d_ino;
            if (e->d_type == DT_DIR) {
                entry.isDir = true;
            } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat st {};
                const bool seen = e->d_type == DT_LNK || ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
                entry.isLink = e->d_type == DT_LNK || (seen && S_ISLNK(st.st_mode));
                if (entry.isLink)
                    entry.isDir = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
                else
                    entry.isDir = seen && S_ISDIR(st.st_mode);
            }
            entries.push_back(std::move(entry));
        }
    }
    ::close(fd);
    return true;
}

// Both follow links; Exists uses lstat so that a link whose target is gone still counts as
// existing.
bool IsDir(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// Leaves errno as the failed read set it, for the caller's message.
} // namespace

// The size check comes before appending, so content never exceeds limit: with limit 100, 90 bytes
// held and a 20-byte read, it fails with EFBIG and still holds 90.
bool AppendUntilEnd(int fd, std::string& content, long long limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (static_cast<long long>(content.size()) + n > limit) {
            errno = EFBIG;
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

int OpenRegularFile(const std::string& path, struct stat& st, std::string& error)
{
    // Messages omit the path, which callers put in front of them.
    if (::stat(path.c_str(), &st) != 0) {
        error = errno == ENOENT ? "does not exist" : "cannot be read: " + LastErrorText();
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a file";
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        return -1;
    }
    // Non-blocking: a file swapped for a pipe after the check still cannot hang us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot be read: " + LastErrorText();
        return -1;
    }
    // Checked again on the open descriptor because the path may have been swapped between stat and
    // open; st then describes the file actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "is not a regular file";
        return -1;
    }
    return fd;
}

bool ReadRegularFile(const std::string& path, std::string& content, std::string& error, TFileId* id)
{
    struct stat st;
    const int fd = OpenRegularFile(path, st, error);
    if (fd < 0)
        return false;
    // The device and inode come from the opened descriptor, so they name the file whose bytes are
    // read.
    if (id)
        *id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    // Cleared only once the file is open: on an open failure content keeps what it held.
    content.clear();
    content.reserve(static_cast<std::size_t>(st.st_size));
    const bool read = AppendUntilEnd(fd, content);
    if (!read)
        error = "cannot be read: " + LastErrorText();
    ::close(fd);
    return read;
}

int OpenDesignFile(const std::string& path, struct stat& st, std::string& error, bool* missing)
{
    if (missing)
        *missing = false;
    // Never blocking, and through a link only where the link is trusted (the
    // user's own, or the folder owner's where nobody else may write): a FIFO
    // or a link planted by another user in a shared folder is refused, not
    // waited on or followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    // O_NOFOLLOW makes a link fail with ELOOP; the link is then followed only as far as
    // WriteTarget accepts it, and errno is set back to ELOOP because its lookups may have changed
    // it.
    if (fd < 0 && errno == ELOOP) {
        const std::string target = WriteTarget(path);
        if (target != path)
            fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        else
            errno = ELOOP;
    }
    if (fd < 0) {
        if (errno == ENOENT) {
            if (missing)
                *missing = true;
            error = "does not exist";
        } else if (errno == ELOOP) {
            error = "is a symbolic link, which is not followed for design files";
        } else {
            error = "cannot be read: " + LastErrorText();
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadDesignFile(const std::string& path, long long limit, std::string& content, std::string& error, bool* missing)
{
    content.clear();
    struct stat st {};
    const int fd = OpenDesignFile(path, st, error, missing);
    if (fd < 0)
        return false;
    // Limits of 1 MiB or more are shown in whole MiB, rounded down: 5242880 gives "5 MiB", 1500000
    // gives "1 MiB", 1000 gives "1000 bytes"; the buffer is released so a refused file keeps no
    // memory.
    const auto tooLarge = [&] {
        error = "is larger than " +
                (limit >= (1LL << 20) ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") +
                ", far too large for this kind of file";
        ::close(fd);
        content.clear();
        content.shrink_to_fit();
        return false;
    };
    // Fails at once on the stated size without reading anything.
    if (st.st_size > limit)
        return tooLarge();
    content.reserve(static_cast<std::size_t>(st.st_size));
    // The file can still grow while it is read: the bound holds for what is read.
    if (!AppendUntilEnd(fd, content, limit)) {
        if (errno == EFBIG)
            return tooLarge();
        error = "cannot be read: " + LastErrorText();
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool ReadFileHead(const std::string& path, std::string& content, std::size_t limit)
{
    // Non-blocking: a FIFO in its place reads as empty instead of hanging.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A single read: the result holds at most limit bytes, and may be fewer than the file has; on
    // success content is cut to exactly what was read.
    content.resize(limit);
    ssize_t n;
    do {
        n = ::read(fd, content.data(), limit);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return false;
    content.resize(static_cast<std::size_t>(n));
    return true;
}

bool IsTrustedLink(const std::string& link, const struct stat& st)
{
    // A link another account made steers, even in that account's own folder;
    // the user's own (or root's) only where nobody else could have put it.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    // A link named without a folder is judged by the current folder.
    std::string dir = DirName(link);
    struct stat folder;
    if (::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0)
        return false;
    return OnlyHarmlessMayReplace(dir.empty() ? "." : dir, folder, &st);
}

std::string WriteTarget(const std::string& path)
{
    // A link (a shared lib.defs, say) is written through to the file it
    // names, so the link stays; but only a link that nobody else could have
    // put there.
    std::string target = path;
    // Follows at most 40 links and stops at the first path that is missing, is no link, or is an
    // untrusted link, returning that path rather than failing.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !IsTrustedLink(target, st))
            return target;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0)
            return target;
        link.resize(static_cast<std::size_t>(n));
        // A relative target is resolved against the link's own folder: "/p/lib.defs" pointing to
        // "../shared/lib.defs" gives "/shared/lib.defs".
        target = link[0] == '/' ? link : MakeAbsolute(link, DirName(target));
    }
    return target;
}

namespace {
// One count for every temporary this process names, whichever way.
std::atomic<unsigned long> gTemporaryCount{0};
} // namespace

std::string TemporarySibling(const std::string& path, const char* purpose)
{
    // Short and fixed: derived names never exceed the file-name limit,
    // whatever the length of the name they stand beside.
    auto& counter = gTemporaryCount;
    std::string dir = DirName(path);
    if (dir.empty())
        dir = ".";
    for (;;) {
        // Each candidate takes a fresh counter value; the loop ends at the first name nothing
        // stands at, but does not create it.
        std::string candidate = Join(dir, gTemporaryName(purpose, counter++));
        if (!Exists(candidate))
            return candidate;
    }
}

bool IsTemporaryName(const std::string& name, long* pid)
{
    TTemporaryName parts;
    if (!gParseTemporaryName(name, &parts))
        return false;
    if (pid)
        *pid = parts.pid;
    return true;
}

bool IsJournalName(const std::string& name)
{
    // Built once; compare with a length works even on names shorter than the prefix, which simply
    // fail to match.
    static const std::string prefix = std::string(".cellarium-") + kJournalPurpose + "-";
    return name.compare(0, prefix.size(), prefix) == 0;
}

bool SyncFolderOf(const std::string& path)
{
    std::string dir = DirName(path);
    if (dir.empty())
        dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL is taken as success, as fsync gives it where a file system cannot flush a folder.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

void FlushFolders(const std::vector<std::string>& folders)
{
    // Beyond this many folders of one file system, one flush of all of it costs less.
    constexpr std::size_t kFoldersOneByOne = 32;
    std::map<unsigned long long, std::vector<std::string>> byDevice;
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        struct stat st;
        // Duplicates, empty entries and anything not a folder are dropped before grouping by
        // device.
        if (!folder.empty() && seen.insert(folder).second && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            byDevice[static_cast<unsigned long long>(st.st_dev)].push_back(folder);
    }
    for (const auto& [device, named] : byDevice) {
        if (named.size() <= kFoldersOneByOne) {
            for (const std::string& folder : named)
                SyncFolderOf(Join(folder, "x"));
            continue;
        }
        // One syncfs through any folder of the device flushes that whole file system.
        const int fd = ::open(named.front().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
}

void KeepModeAndGroup(int fd, const std::string& given, const struct stat* old)
{
    if (!old)
        return;
    struct stat made;
    // Passing -1 as owner changes the group only; a failure leaves the file working but with
    // another group, so it is reported, not returned.
    if (::fstat(fd, &made) == 0 && made.st_gid != old->st_gid && ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0)
        AddFileNotice(gQuotePathForMessage(given) + " could not keep its group (" + std::to_string(old->st_gid) +
                      "): the user is not a member of it, so the rewritten file has the user's own group");
    // After the group: changing it may clear the set-group-ID bit.
    ::fchmod(fd, old->st_mode & 07777);
}

// Returns the temporary's name relative to folderFd, or an empty string with error set and nothing
// left behind.
std::string WriteTemporaryAt(int folderFd, const std::string& folder, const std::string& given,
                             const std::string& content, const struct stat* old, std::string& error)
{
    std::string temp;
    int fd = -1;
    for (;;) {
        temp = gTemporaryName("write", gTemporaryCount++);
        // An existing name only makes it try the next count; O_EXCL and O_NOFOLLOW mean a file or
        // link already there is never opened, and one counted operation is spent per attempt.
        fd = FaultHere() ? -1
                         : ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                    old ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot write in folder " + gQuotePathForMessage(folder) + ": " + LastErrorText();
        return std::string();
    }
    KeepModeAndGroup(fd, given, old);
    auto fail = [&](const char* what) {
        error = std::string(what) + " " + gQuotePathForMessage(given) + ": " + LastErrorText();
        // errno is kept across the close and unlink so the caller sees the write's own error.
        const int saved = errno;
        ::close(fd);
        ::unlinkat(folderFd, temp.c_str(), 0);
        errno = saved;
        return std::string();
    };
    std::size_t done = 0;
    while (done < content.size()) {
        // Each write call counts as one operation, so a large content can be failed half-way.
        if (FaultHere())
            return fail("cannot write");
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the caller renames it, so the rename never publishes a name whose data is not
    // yet on disk.
    if (::fsync(fd) != 0)
        return fail("cannot write");
    if (::close(fd) != 0) {
        error = "cannot write " + gQuotePathForMessage(given) + ": " + LastErrorText();
        ::unlinkat(folderFd, temp.c_str(), 0);
        return std::string();
    }
    return temp;
}

namespace {

int OpenFolderOf(const std::string& path)
{
    const std::string dir = DirName(path);
    return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

// Counted operations for a one-write content are: 1 creating the temporary, 2 the write, 3 the
// rename; empty content skips the write, making the rename number 2.
bool WriteFileAtomic(const std::string& given, const std::string& content, std::string& error)
{
    // Everything happens in the folder opened once: a folder renamed or
    // swapped for a link meanwhile is not written into.
    std::string dir = DirName(given);
    if (dir.empty())
        dir = ".";
    const int folderFd = OpenFolderOf(given);
    if (folderFd < 0) {
        error = "cannot write in folder " + gQuotePathForMessage(dir) + ": " + LastErrorText();
        return false;
    }
    const std::string name = BaseName(given);
    struct stat st;
    // Looked up without following, so a link in place is seen as a link and refused below.
    const bool existed = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    auto refuse = [&](const std::string& why) {
        error = "cannot write " + gQuotePathForMessage(given) + ": " + why;
        ::close(folderFd);
        return false;
    };
    if (existed && S_ISLNK(st.st_mode))
        return refuse("it is a symbolic link, which is not written through");
    if (existed && !S_ISREG(st.st_mode))
        return refuse("it is not a regular file");
    // The name is checked inside the opened folder, the same one the rename writes into.
    if (existed && !IsWritableByUserAt(folderFd, BaseName(given), st))
        return refuse("the file is read-only");
    const std::string temp = WriteTemporaryAt(folderFd, dir, given, content, existed ? &st : nullptr, error);
    if (temp.empty()) {
        ::close(folderFd);
        return false;
    }
    // The rename replaces the old file in one step, so readers see the old content or the new,
    // never a part; on failure the temporary is removed.
    if (FaultHere() || ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) {
        error = "cannot replace " + gQuotePathForMessage(given) + ": " + LastErrorText();
        ::unlinkat(folderFd, temp.c_str(), 0);
        ::close(folderFd);
        return false;
    }
    ::fsync(folderFd); // the file is in place: a folder that cannot be flushed fails nothing
    ::close(folderFd);
    return true;
}

// folderFd must be the folder of path, as only its base name is used; the caller keeps ownership
// of the descriptor.
bool CreateFileExclusiveIn(int folderFd, const std::string& path, const std::string& content, std::string& error,
                           bool& existed)
{
    existed = false;
    std::string folder = DirName(path);
    if (folder.empty())
        folder = ".";
    const std::string temp = WriteTemporaryAt(folderFd, folder, path, content, nullptr, error);
    if (temp.empty())
        return false;
    const std::string name = BaseName(path);
    // Unlike rename, linkat fails with EEXIST instead of replacing, which makes the creation
    // exclusive while the content is already complete.
    const bool linked = !FaultHere() && ::linkat(folderFd, temp.c_str(), folderFd, name.c_str(), 0) == 0;
    // Saved before the unlink below, which runs whether or not the link was made and may change
    // errno.
    const int saved = errno;
    ::unlinkat(folderFd, temp.c_str(), 0);
    if (linked) {
        ::fsync(folderFd);
        return true;
    }
    // existed tells the caller only that the name was taken, as opposed to any other failure.
    existed = saved == EEXIST;
    error = "cannot write " + gQuotePathForMessage(path) + ": " + ErrorText(saved);
    return false;
}

bool RemoveFile(const std::string& path, std::string& error)
{
    // A file already gone counts as removed, also when the error comes from the seam.
    if ((!FaultHere() && ::unlink(path.c_str()) == 0) || errno == ENOENT)
        return true;
    error = "cannot remove " + gQuotePathForMessage(path) + ": " + LastErrorText();
    return false;
}

bool MakeDir(const std::string& path, std::string& error)
{
    // Mode 0777 is reduced by the umask; an existing folder fails with EEXIST.
    if (!FaultHere() && ::mkdir(path.c_str(), 0777) == 0)
        return true;
    error = "cannot make folder " + gQuotePathForMessage(path) + ": " + LastErrorText();
    return false;
}

bool RemoveTree(const std::string& path, std::string& error)
{
    struct stat st;
    // lstat, so a link to a folder is removed as a file and its target is left alone; a missing
    // path counts as removed.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT
                   ? true
                   : (error = "cannot remove " + gQuotePathForMessage(path) + ": " + LastErrorText(), false);
    if (!S_ISDIR(st.st_mode))
        return RemoveFile(path, error);
    // Walked through folder descriptors: a folder that another user swaps
    // for a link meanwhile is never walked into.
    std::string dir = DirName(path);
    if (dir.empty())
        dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TRemoveFailure failure;
    // The whole walk spends one counted operation here; a failed open reports open's own errno.
    if (fd < 0 || FaultHere())
        failure = {BaseName(path), errno};
    else
        gRemoveTreeAt(fd, BaseName(path), &failure);
    if (fd >= 0)
        ::close(fd);
    // A zero error in failure is what marks the walk as complete.
    if (failure.error == 0)
        return true;
    // The message names the entry that could not be removed, not only the top of the tree.
    error = "cannot remove " + gQuotePathForMessage(Join(dir, failure.name)) + ": " + ErrorText(failure.error);
    return false;
}

// Follows links; with AT_FDCWD the full path serves as the name for the check.
bool IsWritableByBits(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return IsWritableByUserAt(AT_FDCWD, path, st);
}

bool IsWritableByUserAt(int folderFd, const std::string& name, const struct stat& st)
{
    if (IsWritableByBits(st.st_uid, st.st_gid, st.st_mode))
        return true;
    // With an ACL the group bits are its mask: a named entry may give the
    // write they show. The kernel tells; the super-user stays bound by bits.
    if (st.st_uid == ::geteuid() || ::geteuid() == 0 || (st.st_mode & S_IWGRP) == 0 || S_ISLNK(st.st_mode))
        return false;
    return ::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// Only the first class that applies decides, as the kernel does: an owner with mode 0022 gets
// false even though group and others may write.
bool IsWritableByBits(unsigned owner, unsigned group, unsigned mode)
{
    if (owner == ::geteuid())
        return (mode & S_IWUSR) != 0;
    bool inGroup = group == ::getegid();
    if (!inGroup) {
        // Asked with 0 first to learn the count of supplementary groups, then filled.
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
        const int n = count > 0 ? ::getgroups(count, groups.data()) : 0;
        for (int i = 0; i < n && !inGroup; ++i)
            inGroup = groups[i] == group;
    }
    if (inGroup)
        return (mode & S_IWGRP) != 0;
    return (mode & S_IWOTH) != 0;
}

std::string CurrentUser()
{
    // Falls back to the USER variable, then to the numeric id, so an empty name is never returned.
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    if (const char* user = std::getenv("USER"))
        return user;
    return std::to_string(::geteuid());
}

std::string UserName(unsigned uid)
{
    // The user database is read at most once per id: tables ask for the
    // owner of every row, from several threads.
    static std::mutex mutex;
    static std::unordered_map<unsigned, std::string> names;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = names.find(uid);
    if (found != names.end())
        return found->second;
    std::string name = std::to_string(uid);
    passwd entry;
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    // Any lookup failure, including a buffer too small, leaves the numeric name, which is cached
    // too, so an unknown id is never looked up twice.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        name = result->pw_name;
    return names.emplace(uid, std::move(name)).first->second;
}

// Unlike UserName it is not cached, so every call reads the group database.
std::string GroupName(unsigned gid)
{
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        return result->gr_name;
    return std::to_string(gid);
}

std::string ErrorText(int error) { return gGetErrorReason(error); }

// Reads errno when called, so it must run before anything else changes errno; this is why callers
// above save it around close and unlink.
std::string LastErrorText() { return ErrorText(errno); }

// "\r\n", "\r" and "\n" each end a line: "a\r\nb\n" gives "a" and "b", "a\n\nb" gives "a", "" and
// "b", and a trailing terminator adds no empty last line.
std::vector<std::string> SplitLines(const std::string& text, bool* endsWithNewline)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos)
            j = text.size();
        lines.push_back(text.substr(i, j - i));
        i = j + ((j + 1 < text.size() && text[j] == '\r' && text[j + 1] == '\n') ? 2 : 1);
    }
    // Empty text yields no lines yet reports true, as if it ended with a newline.
    if (endsWithNewline)
        *endsWithNewline = text.empty() || text.back() == '\n' || text.back() == '\r';
    return lines;
}

} // namespace qor::core::detail
