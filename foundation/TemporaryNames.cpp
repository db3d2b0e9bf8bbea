#include "foundation/TemporaryNames.h"

#include "foundation/FolderNames.h"
#include "foundation/FolderStack.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qor {

namespace {

const std::string kPrefix = ".cellarium-";

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.size() < 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsLetters(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

} // namespace

namespace {

std::string ComputeHostTag()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        std::snprintf(name, sizeof name, "host");
    std::string host(name);
    if (host.size() > 64)
        host.resize(64);
    for (char& c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'))
            c = '_';
    // Process numbers are only unique within one PID namespace.
    struct stat st;
    if (::stat("/proc/self/ns/pid", &st) == 0) {
        char ns[32];
        std::snprintf(ns, sizeof ns, "_%llx", static_cast<unsigned long long>(st.st_ino));
        host += ns;
    }
    return host;
}

} // namespace

const std::string& gHostTag()
{
    // Computed again in a child process, which may live in a namespace of its own.
    static thread_local pid_t computedIn = 0;
    static thread_local std::string tag;
    const pid_t self = ::getpid();
    if (computedIn != self) {
        tag = ComputeHostTag();
        computedIn = self;
    }
    return tag;
}

std::string gTemporaryName(const char* purpose, unsigned long n)
{
    return kPrefix + purpose + "-" + gHostTag() + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
}

bool gParseTemporaryName(const std::string& name, TTemporaryName* parts)
{
    if (name.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    std::vector<std::string> fields;
    for (std::size_t i = kPrefix.size();;) {
        const std::size_t dash = name.find('-', i);
        fields.push_back(name.substr(i, dash == std::string::npos ? std::string::npos : dash - i));
        if (dash == std::string::npos)
            break;
        i = dash + 1;
    }
    TTemporaryName found;
    const std::size_t n = fields.size();
    if (n < 2 || !IsDigits(fields[n - 1]) || !IsDigits(fields[n - 2]))
        return false;
    found.pid = std::stol(fields[n - 2]);
    if (n == 4 && IsLetters(fields[0]) && !fields[1].empty() &&
        fields[1].find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._") ==
            std::string::npos) {
        found.purpose = fields[0];
        found.host = fields[1];
    } else if (n == 3 && IsLetters(fields[0])) {
        found.purpose = fields[0];
    } else if (n != 2) {
        return false;
    }
    if (parts)
        *parts = found;
    return true;
}

bool gIsProcessGone(long pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    // A zombie has ended, only not yet been reaped by its parent: its files
    // and locks are gone already, and it writes nothing more.
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
    const std::string stat(text, static_cast<std::size_t>(n));
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || (stat[close + 2] != 'Z' && stat[close + 2] != 'X'))
        return false;
    // A leader whose own thread ended shows Z while its other threads still
    // run: the process has ended only when it has no thread left but that.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 0; i < 18 && fields >> field; ++i) {
    }
    return !fields || field == "1";
}

bool gIsOwnDeadTemporary(const std::string& name)
{
    TTemporaryName parts;
    return gParseTemporaryName(name, &parts) && parts.host == gHostTag() && gIsProcessGone(parts.pid);
}

} // namespace qor

namespace qor {

namespace {

bool Failed(TRemoveFailure* failure, const std::string& name)
{
    if (failure && failure->error == 0)
        *failure = {name, errno != 0 ? errno : EIO};
    return false;
}

// A folder of the user's own that the user shut (no read, write or search
// permission for its owner) is opened for its owner on the way, as the owner
// may; a link is never followed, another user's folder is left as it is.
// @p st is the entry as just looked at, when the caller has it.
void OpenOwnFolderForRemoval(int folderFd, const std::string& name, const struct stat* looked = nullptr)
{
    struct stat st;
    if (looked)
        st = *looked;
    else if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid())
        ::fchmodat(folderFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

} // namespace

namespace {

// The names in the folder open as @p folderFd, "." and ".." left out.
bool NamesIn(int folderFd, std::vector<std::string>& names) { return gFolderNamesAt(folderFd, names); }

// Removes @p names of the folder open as @p folderFd and everything below
// them. The walk goes down and back up through folder descriptors, one
// level of names each (see FolderStack.h), so a tree of any depth is
// removed in memory that grows with its depth only.
bool RemoveNamesAt(int folderFd, std::vector<std::string> names, TRemoveFailure* failure)
{
    TFolderStack stack(folderFd);
    if (stack.Top() < 0)
        return Failed(failure, ".");
    bool ok = true;
    const auto fail = [&](const std::string& name) {
        ok = false;
        Failed(failure, stack.Path(name));
    };
    struct TLevel {
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<TLevel> levels;
    levels.push_back({std::move(names), 0});
    for (;;) {
        TLevel& level = levels.back();
        if (level.next == level.names.size()) {
            if (levels.size() == 1)
                return ok;
            levels.pop_back();
            const std::string name = stack.Name();
            if (!stack.Pop()) {
                // Moved away meanwhile: what is left there is not reached again.
                Failed(failure, stack.Path());
                return false;
            }
            if (::unlinkat(stack.Top(), name.c_str(), AT_REMOVEDIR) != 0)
                fail(name);
            continue;
        }
        const std::string child = level.names[level.next++];
        const int top = stack.Top();
        if (::unlinkat(top, child.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            fail(child);
            continue;
        }
        OpenOwnFolderForRemoval(top, child);
        const int fd = ::openat(top, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(child);
            continue;
        }
        TLevel inner;
        if (!NamesIn(fd, inner.names))
            fail(child + "/.");
        stack.Push(child, fd);
        levels.push_back(std::move(inner));
    }
}

} // namespace

bool gRemoveTreeAt(int folderFd, const std::string& name, TRemoveFailure* failure)
{
    return RemoveNamesAt(folderFd, {name}, failure);
}

bool gEmptyFolderAt(int folderFd, TRemoveFailure* failure)
{
    std::vector<std::string> names;
    if (!NamesIn(folderFd, names))
        return Failed(failure, ".");
    return RemoveNamesAt(folderFd, std::move(names), failure);
}

namespace {

// Puts the entry @p from of the folder @p fromFd back at @p to in @p toFd,
// never over whatever holds that name now. @return whether it went back.
bool PutBack(int fromFd, const char* from, int toFd, const std::string& to)
{
    if (::renameat2(fromFd, from, toFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename (NFS): a second name, then the first goes.
    struct stat st;
    return ::fstatat(fromFd, from, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
           ::linkat(fromFd, from, toFd, to.c_str(), 0) == 0 && ::unlinkat(fromFd, from, 0) == 0;
}

std::function<void(int, const std::string&)>& HiddenNameHook()
{
    static std::function<void(int, const std::string&)> hook;
    return hook;
}

// Removes the entry @p name (no folder when looked at) of the folder
// @p folderFd when it is the one @p isIt accepts. Between a look at a name
// and the unlink of it, another user who may change the folder could put a
// file of the user's there; so the entry is first moved into a folder this
// program makes beside it (0700: nobody else can change what a name there
// holds), looked at there and unlinked there. Anything else moved in gets
// its name back; when that name was taken again meanwhile, it stays whole
// in the hidden folder, which the failure names.
template <class TIsIt>
ERemovedIfSame RemoveNonFolderIfSame(int folderFd, const std::string& name, const TIsIt& isIt, TRemoveFailure* failure)
{
    static std::atomic<unsigned long> next{0};
    std::string room;
    for (int tries = 0; room.empty() && tries < 64; ++tries) {
        room = gTemporaryName("removed", next++);
        if (::mkdirat(folderFd, room.c_str(), 0700) != 0) {
            if (errno != EEXIST)
                return Failed(failure, name), ERemovedIfSame::Stayed;
            room.clear();
        }
    }
    if (room.empty())
        return Failed(failure, name), ERemovedIfSame::Stayed;
    const int roomFd = ::openat(folderFd, room.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat roomStat;
    if (roomFd < 0 || ::fstat(roomFd, &roomStat) != 0 || roomStat.st_uid != ::geteuid() ||
        (roomStat.st_mode & 077) != 0) {
        if (roomFd >= 0)
            ::close(roomFd);
        return Failed(failure, name), ERemovedIfSame::Stayed;
    }
    gHiddenNameGiven(folderFd, room);
    constexpr const char* kEntry = "entry";
    ERemovedIfSame result = ERemovedIfSame::NotTheSame;
    bool roomHoldsIt = false;
    struct stat st;
    if (::renameat(folderFd, name.c_str(), roomFd, kEntry) != 0) {
        // Gone from the name meanwhile: nothing of it is removed here.
        if (errno != ENOENT) {
            Failed(failure, name);
            result = ERemovedIfSame::Stayed;
        }
    } else if (::fstatat(roomFd, kEntry, &st, AT_SYMLINK_NOFOLLOW) == 0 && isIt(st)) {
        if (::unlinkat(roomFd, kEntry, 0) == 0) {
            result = ERemovedIfSame::Removed;
        } else {
            Failed(failure, name);
            result = ERemovedIfSame::Stayed;
            roomHoldsIt = !PutBack(roomFd, kEntry, folderFd, name);
        }
    } else if (!PutBack(roomFd, kEntry, folderFd, name)) {
        errno = EEXIST;
        Failed(failure, room + "/" + kEntry);
        result = ERemovedIfSame::Stayed;
        roomHoldsIt = true;
    }
    // The room goes by its name only while that name still holds it (and
    // only empty: at most an empty folder given that name in the moment
    // between the look and the removal).
    struct stat now;
    if (!roomHoldsIt && ::fstatat(folderFd, room.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (now.st_dev == roomStat.st_dev && now.st_ino == roomStat.st_ino) {
            ::unlinkat(folderFd, room.c_str(), AT_REMOVEDIR);
        } else if (result != ERemovedIfSame::Stayed) {
            // Another program gave the room's hidden name to something else
            // (perhaps a folder of the user's): it stays, and is named.
            if (failure)
                *failure = {room, EEXIST};
            result = ERemovedIfSame::RoomTaken;
        }
    }
    ::close(roomFd);
    return result;
}

} // namespace

void gSetHiddenNameHook(std::function<void(int folderFd, const std::string& name)> hook)
{
    HiddenNameHook() = std::move(hook);
}

void gHiddenNameGiven(int folderFd, const std::string& name)
{
    if (HiddenNameHook())
        HiddenNameHook()(folderFd, name);
}

ERemovedIfSame gRemoveTreeIfSameAt(int folderFd, const std::string& name, unsigned long long device,
                                   unsigned long long inode, TRemoveFailure* failure)
{
    const auto isIt = [&](const struct stat& st) {
        return static_cast<unsigned long long>(st.st_dev) == device &&
               static_cast<unsigned long long>(st.st_ino) == inode;
    };
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ERemovedIfSame::Removed : (Failed(failure, name), ERemovedIfSame::Stayed);
    if (!isIt(st))
        return ERemovedIfSame::NotTheSame;
    if (S_ISDIR(st.st_mode)) {
        OpenOwnFolderForRemoval(folderFd, name, &st);
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened;
        if (fd < 0)
            return errno == ENOENT ? ERemovedIfSame::NotTheSame : (Failed(failure, name), ERemovedIfSame::Stayed);
        if (::fstat(fd, &opened) != 0 || !isIt(opened)) {
            ::close(fd);
            return ERemovedIfSame::NotTheSame;
        }
        TRemoveFailure inner;
        const bool emptied = gEmptyFolderAt(fd, &inner);
        ::close(fd);
        if (!emptied) {
            if (failure && failure->error == 0)
                *failure = {name + "/" + inner.name, inner.error};
            return ERemovedIfSame::Stayed;
        }
    }
    // The look right before the removal: a name that another program gave
    // to something else meanwhile keeps it.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isIt(st))
        return ERemovedIfSame::NotTheSame;
    // Where another user may rename entries, a file is unlinked only where
    // nobody else can give its name to something else.
    struct stat folder;
    const bool onlyMine = ::fstat(folderFd, &folder) == 0 && gIsFolderOnlyMine(folder);
    if (!S_ISDIR(st.st_mode) && !onlyMine)
        return RemoveNonFolderIfSame(folderFd, name, isIt, failure);
    if (::unlinkat(folderFd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
        return ERemovedIfSame::Removed;
    // Given to something else between the look and the removal (a folder
    // with something in it, or an entry of another kind), which stays.
    const int error = errno;
    if (error == EISDIR || error == ENOTDIR ||
        ((error == ENOTEMPTY || error == EEXIST) &&
         (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isIt(st))))
        return ERemovedIfSame::NotTheSame;
    errno = error;
    Failed(failure, name);
    return ERemovedIfSame::Stayed;
}

bool gIsStagedPurpose(const std::string& purpose)
{
    for (const char* staged : {"write", "copy", "new", "mark", "out"})
        if (purpose == staged)
            return true;
    return false;
}

bool gIsFolderOnlyMine(const struct stat& folder)
{
    return S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::string> gRemoveDeadTemporaries(const std::string& folder, const char* onlyPurpose)
{
    std::vector<std::string> stayed;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return stayed;
    // The folder is judged as opened: whichever folder the path led to,
    // its own owner and bits say who could have named what is in it.
    struct stat folderStat;
    std::vector<std::string> names;
    const bool listed = ::fstat(fd, &folderStat) == 0 && NamesIn(fd, names);
    const bool onlyMine = listed && gIsFolderOnlyMine(folderStat);
    for (const std::string& name : names) {
        TTemporaryName parts;
        struct stat st;
        if (!gParseTemporaryName(name, &parts) ||
            !(onlyPurpose ? parts.purpose == onlyPurpose : gIsStagedPurpose(parts.purpose)) ||
            !gIsOwnDeadTemporary(name) || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_uid != ::geteuid())
            continue;
        // Another user may have renamed a cell or file of the user's to this
        // name: there its owner and name prove nothing, and it stays.
        if (!onlyMine) {
            stayed.push_back(folder.empty() ? name : folder + "/" + name);
            continue;
        }
        gRemoveTreeIfSameAt(fd, name, static_cast<unsigned long long>(st.st_dev),
                            static_cast<unsigned long long>(st.st_ino));
    }
    ::close(fd);
    return stayed;
}

bool gRemoveEndedWriteTemporary(const std::string& folder, const std::string& name)
{
    static const std::string prefix = kPrefix + "write-";
    TTemporaryName parts;
    if (name.compare(0, prefix.size(), prefix) != 0 || !gParseTemporaryName(name, &parts) || parts.purpose != "write" ||
        !gIsOwnDeadTemporary(name))
        return false;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat folderStat;
    struct stat st;
    const bool removed = ::fstat(fd, &folderStat) == 0 && gIsFolderOnlyMine(folderStat) &&
                         ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                         st.st_uid == ::geteuid() &&
                         gRemoveTreeIfSameAt(fd, name, static_cast<unsigned long long>(st.st_dev),
                                             static_cast<unsigned long long>(st.st_ino)) == ERemovedIfSame::Removed;
    ::close(fd);
    return removed;
}

} // namespace qor
