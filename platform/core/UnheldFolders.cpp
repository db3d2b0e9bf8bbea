#include "platform/core/UnheldFolders.h"

#include "platform/core/FileIo.h"
#include "platform/core/SteeredWays.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core::detail {

namespace {

// As the kernel's own bound on links in one lookup.
constexpr int kMaxLinks = 40;

[[noreturn]] void ThrowErrno(const std::string& path)
{
    throw fs::filesystem_error("cannot read the folder", path, std::error_code(errno, std::generic_category()));
}

bool IsInside(const std::string& inner, const std::string& outer)
{
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              (outer == "/" || inner[outer.size()] == '/'));
}

std::string Clean(const std::string& path)
{
    std::string text = fs::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// What the folder open as @p fd is now named, for messages.
std::string NameOf(int fd)
{
    std::string name(PATH_MAX, '\0');
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name.data(), name.size());
    name.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return name;
}

class TWalk {
public:
    explicit TWalk(std::string path) : m_path(std::move(path)) {}

    // Goes from the folder open as @p fd along @p rest; @p fd becomes the folder reached.
    void Along(int& fd, const std::string& rest, const std::string& reached)
    {
        std::string at = reached;
        for (std::size_t start = 0; start <= rest.size();) {
            std::size_t end = rest.find('/', start);
            if (end == std::string::npos)
                end = rest.size();
            const std::string name = rest.substr(start, end - start);
            start = end + 1;
            if (name.empty() || name == ".")
                continue;
            at = at == "/" ? "/" + name : at + "/" + name;
            // Passing through needs search permission only (a 0711 home).
            int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && (errno == ELOOP || errno == ENOTDIR))
                next = Follow(fd, name, at);
            if (next < 0)
                ThrowErrno(m_path);
            ::close(fd);
            fd = next;
        }
    }

    const std::vector<TSteerer>& Steerers() const { return m_steerers; }

private:
    // The folder the link @p name in the folder @p fd leads to, its way
    // walked as any other; -1 with errno when @p name is no link.
    int Follow(int fd, const std::string& name, const std::string& at)
    {
        const int failure = errno;
        struct stat link, folder;
        if (::fstatat(fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
            ::fstat(fd, &folder) != 0) {
            errno = failure;
            return -1;
        }
        if (++m_links > kMaxLinks) {
            errno = ELOOP;
            return -1;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(fd, name.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return -1;
        target.resize(static_cast<std::size_t>(n));
        AddLinkSteerers(at, NameOf(fd), link, folder, m_steerers);
        int next = target.front() == '/' ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : ::dup(fd);
        if (next < 0)
            return -1;
        try {
            Along(next, target, target.front() == '/' ? "/" : fs::path(at).parent_path().string());
        } catch (...) {
            ::close(next);
            throw;
        }
        return next;
    }

    std::string m_path;
    std::vector<TSteerer> m_steerers;
    int m_links = 0;
};

} // namespace

namespace {

// The folder reached (held by a path-only descriptor) opened for use; the
// path-only one is closed.
int OpenReached(int pathFd, const std::string& path)
{
    const int fd = ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int failure = errno;
    ::close(pathFd);
    if (fd < 0) {
        errno = failure;
        ThrowErrno(path);
    }
    return fd;
}

} // namespace

TFd OpenUnheldFolder(const std::string& path)
{
    // The definitions file's folder is taken as the user opened it.
    std::string start = "/";
    if (const auto libDefs = TCore::GetInstance().GetLibDefs()) {
        const std::string folder = Clean(DirName(Native(libDefs->GetPath())));
        if (!folder.empty() && folder.front() == '/' && IsInside(path, folder))
            start = folder;
    }
    int fd = ::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(path);
    TWalk walk(path);
    try {
        walk.Along(fd, path.substr(start.size()), start);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (walk.Steerers().empty())
        return TFd(OpenReached(fd, path));
    // Judged where the way led, as every way is: a change goes there only
    // when each who steers the way could have gone there.
    const TWayVerdict way = JudgeReached(NameOf(fd), walk.Steerers());
    if (way.changeRefused) {
        ::close(fd);
        throw TModelError(WaySentence(QuotedPath(path), way.leadsTo, way.by, false, "; nothing was changed"));
    }
    return TFd(OpenReached(fd, path));
}

} // namespace qor::core::detail
