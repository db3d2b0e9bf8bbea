#include "platform/core/steering/UnheldFolders.h"

#include "platform/core/FileIo.h"
#include "platform/core/TModelError.h"
#include "platform/core/steering/SteeredWays.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core::detail {

namespace {

[[noreturn]] void ThrowErrno(const std::string& path)
{
    throw fs::filesystem_error("cannot read the folder", path, std::error_code(errno, std::generic_category()));
}

// The folder reached (held by a path-only descriptor) opened for use.
int OpenReached(int pathFd, const std::string& path)
{
    const int fd = ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(path);
    return fd;
}

} // namespace

TFd OpenUnheldFolder(const std::string& path)
{
    // Walked name by name as every way is, and judged where it led: a
    // change goes there only when each who steers the way may write there.
    TFd reached;
    int error = 0;
    const TWayVerdict way = JudgeWay(path, {}, &reached, &error);
    if (reached.Get() < 0) {
        errno = error ? error : ENOENT;
        ThrowErrno(path);
    }
    if (way.changeRefused)
        throw TModelError(WaySentence(QuotedPath(path), way.leadsTo, way.by, false, "; nothing was changed"));
    return TFd(OpenReached(reached.Get(), path));
}

} // namespace qor::core::detail
