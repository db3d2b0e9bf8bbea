#include "foundation/TemporaryNames.h"

#include "foundation/FolderStack.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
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

bool gIsProcessGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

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
void OpenOwnFolderForRemoval(int folderFd, const std::string& name)
{
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(folderFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

} // namespace

namespace {

// The names in the folder open as @p folderFd, "." and ".." left out.
bool NamesIn(int folderFd, std::vector<std::string>& names)
{
    const int fd = ::dup(folderFd);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::rewinddir(dir); // the copy shares the offset of a folder read before
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..")
            names.push_back(child);
        errno = 0;
    }
    const int failure = errno;
    ::closedir(dir);
    errno = failure;
    return failure == 0;
}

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
        OpenOwnFolderForRemoval(folderFd, name);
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

namespace {

// Whether the entry is the user's own: another user's temporary is never
// removed, whatever its name says.
bool IsOwnEntry(int folderFd, const std::string& name, bool fileOnly)
{
    struct stat st;
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == ::geteuid() &&
           (!fileOnly || S_ISREG(st.st_mode));
}

} // namespace

void gRemoveDeadTemporaries(const std::string& folder, const char* onlyPurpose)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        TTemporaryName parts;
        const std::string name = entry->d_name;
        if (gParseTemporaryName(name, &parts) &&
            (onlyPurpose ? parts.purpose == onlyPurpose : gIsStagedPurpose(parts.purpose)) &&
            gIsOwnDeadTemporary(name) && IsOwnEntry(::dirfd(dir), name, false))
            names.push_back(name);
    }
    for (const std::string& name : names)
        gRemoveTreeAt(::dirfd(dir), name);
    ::closedir(dir);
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
    const bool removed = IsOwnEntry(fd, name, true) && ::unlinkat(fd, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

} // namespace qor
