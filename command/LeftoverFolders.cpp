/*
 * Makes temporary folders whose names carry this process's id, and later removes such folders left
 * behind by processes that have ended. gMakeOwnedTempFolder lets mkdtemp fill in the X's.
 * gRemoveLeftoverFolders reads the pid back with gCreatorOf and removes a folder only when it is a
 * real directory owned by this user and its process is certainly gone.
 */
#include "command/LeftoverFolders.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qor::gui {

namespace {

// The process id in "<pid>-rest", or 0 when the name is not of that form.
pid_t gCreatorOf(const std::string& rest)
{
    // The pid part must be one to ten digits before the first dash. For example, "123-ab" gives
    // 123, while "-ab", "12x-ab" and "ab" give 0.
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10)
        return 0;
    long value = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        value = value * 10 + (rest[i] - '0');
    }
    return value > 0 && value <= 0x7FFFFFFF ? static_cast<pid_t>(value) : 0;
}

// Only a process that is certainly gone counts as gone: EPERM means it runs
// under another user.
bool gHasEnded(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

std::string gMakeOwnedTempFolder(const std::string& folder, const std::string& prefix)
{
    std::string pattern = folder + prefix + std::to_string(::getpid()) + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

int gRemoveLeftoverFolders(const std::string& folder, const std::string& prefix)
{
    int removed = 0;
    std::error_code error;
    // If the folder cannot be opened, error is set and the loop runs zero times, returning 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const pid_t creator = gCreatorOf(name.substr(prefix.size()));
        if (creator == 0)
            continue;
        struct stat info {};
        // lstat is used rather than stat so that a symbolic link is never treated as a folder. The
        // owner must also be the effective user.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (!gHasEnded(creator))
            continue;
        std::error_code ignored;
        // A folder counts as removed only when remove_all reports neither its failure value nor an
        // error.
        if (std::filesystem::remove_all(entry.path(), ignored) != static_cast<std::uintmax_t>(-1) && !ignored)
            ++removed;
    }
    return removed;
}

} // namespace qor::gui
