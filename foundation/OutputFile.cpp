#include "foundation/OutputFile.h"

#include "foundation/FileSystem.h"
#include "foundation/TemporaryNames.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Deeper chains of links are a loop or a mistake.
constexpr int kMaxLinkHops = 40;

std::string Folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t Umask()
{
    // Read without a window in which another thread would see umask 0.
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(value);
            }
        }
        std::fclose(f);
    }
    return 022;
}

// In a folder others may write (a design team's group-writable folder as
// much as a sticky one) a link is followed only when it is the user's own:
// any other writer may have planted it, the folder's owner included, who is
// just one more member of the team there. Only where nobody but its owner
// may write does the folder's content speak for its owner.
bool IsPlantedLink(const struct stat& link, const std::string& folder)
{
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return true;
    const bool shared = (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return shared && link.st_uid != ::geteuid();
}

const char* const kPlantedLinkReason = "a symbolic link that is not yours, in a shared folder (others may write "
                                       "it), and is not followed";

std::string JoinName(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Walks the folder path as the kernel will, component by component, into
// every link met on the way (the user's own link may lead into a shared
// folder where the next one was planted). @return the first planted link,
// empty when there is none.
std::string PlantedLinkOnTheWay(const std::string& folder)
{
    std::vector<std::string> pending; // components still to walk, the next one last
    const auto push = [&](const std::string& path) {
        std::vector<std::string> parts;
        for (std::size_t i = 0; i <= path.size();) {
            const std::size_t j = std::min(path.find('/', i), path.size());
            if (j > i)
                parts.push_back(path.substr(i, j - i));
            i = j + 1;
        }
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    std::string at = "/";
    if (folder.empty() || folder[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        at = cwd ? cwd : "/";
        std::free(cwd);
    }
    push(folder);
    for (int hops = 0; !pending.empty();) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            at = Folder(at);
            continue;
        }
        const std::string next = JoinName(at, part);
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0)
            return std::string(); // the later checks say what is missing
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        if (IsPlantedLink(st, at))
            return next;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(next.c_str(), link.data(), link.size());
        if (n <= 0 || ++hops > kMaxLinkHops)
            return std::string();
        link.resize(static_cast<std::size_t>(n));
        if (link[0] == '/')
            at = "/";
        push(link);
    }
    return std::string();
}

} // namespace

bool gResolveOutputTarget(const CStringU& given, TOutputTarget& target, CStringU& reason, int* code)
{
    const auto refuse = [&](const std::string& why, int error = 0) {
        reason = gFromStandardUtf8(why);
        if (code)
            *code = error;
        return false;
    };
    const auto refuseErrno = [&](const std::string& before, int error) {
        return refuse(before + gGetErrorReason(error), error);
    };
    std::string path = given.GetNativePath();
    if (path.empty())
        return refuse("no file name given");
    if (path.back() == '/')
        return refuse("it names a folder, not a file");

    bool viaLink = false;
    struct stat st {};
    for (int hops = 0;; ++hops) {
        if (hops > kMaxLinkHops)
            return refuse("too many levels of symbolic links");
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return refuseErrno("", errno);
            if (viaLink)
                return refuse("it is a symbolic link to '" + path + "', which does not exist");
            target.exists = false;
            target.mode = 0666 & ~Umask();
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISDIR(st.st_mode))
                return refuse("it is a folder, not a file");
            if (!S_ISREG(st.st_mode))
                return refuse("it is not a regular file (a pipe, a device or a socket)");
            if (st.st_uid != ::geteuid())
                return refuse("the file belongs to another user");
            if (!(st.st_mode & S_IWUSR))
                return refuse("the file is read-only");
            if (st.st_nlink > 1)
                return refuse("the file has other hard links, which replacing it would separate");
            target.exists = true;
            target.mode = st.st_mode & 07777;
            target.group = st.st_gid;
            break;
        }
        const std::string folder = Folder(path);
        if (IsPlantedLink(st, folder))
            return refuse(std::string("it is ") + kPlantedLinkReason);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0)
            return refuseErrno("", n < 0 ? errno : EINVAL);
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : (folder == "/" ? "/" : folder + "/") + link;
        viaLink = true;
    }

    // The folders on the way obey the same rule as the file's own link.
    const std::string folder = Folder(path);
    if (const std::string planted = PlantedLinkOnTheWay(folder); !planted.empty())
        return refuse("the folder '" + planted + "' is " + kPlantedLinkReason);
    // The folder by its real name, so that the rename lands where it was checked.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return refuseErrno("folder '" + folder + "': ", errno);
    const std::string realFolder = real;
    std::free(real);
    struct stat dir {};
    if (::stat(realFolder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        return refuseErrno("'" + folder + "': ", ENOTDIR);
    // A whole write needs a temporary file beside the target.
    if (::access(realFolder.c_str(), W_OK | X_OK) != 0)
        return refuse("no new file can be made in folder '" + realFolder + "' (" + gGetErrorReason(errno) +
                      "), so the file cannot be replaced whole");
    target.path = (realFolder == "/" ? "" : realFolder) + "/" + Name(path);
    return true;
}

int gCreateTemporaryIn(const std::string& folder, std::string& name)
{
    // Short and fixed: a 255-byte file name still leaves room for it.
    static std::atomic<unsigned> counter{0};
    for (int tries = 0; tries < 100; ++tries) {
        name = (folder == "/" ? "" : folder) + "/" + qor::gTemporaryName("out", counter++);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool gWriteOutputTarget(const TOutputTarget& target, const std::string& bytes, CStringU& error)
{
    const auto fail = [&](const char* step, int code) {
        error = gFromStandardUtf8(std::string(step) + " '" + target.path + "': " + gGetErrorReason(code));
        return false;
    };
    // What a killed dump of this user on this host left in the same folder
    // goes first; nothing else, whoever's change left it.
    qor::gRemoveDeadTemporaries(Folder(target.path), "out");
    std::string temporary;
    const int fd = gCreateTemporaryIn(Folder(target.path), temporary);
    if (fd < 0)
        return fail("cannot make a temporary file beside", errno);
    const auto abandon = [&](const char* step, int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(step, code);
    };
    // The replaced file's group stays where the user may give it (a member
    // of it); the permission bits after it, as a change of group may clear some.
    if (target.exists)
        (void)!::fchown(fd, static_cast<uid_t>(-1), target.group);
    if (::fchmod(fd, target.mode) != 0)
        return abandon("cannot set the permissions for", errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon("cannot write", n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return abandon("cannot write", errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail("cannot write", code);
    }
    if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail("cannot replace", code);
    }
    const int dir = ::open(Folder(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
