#include "platform/cmd/DetachedProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor::cmd {

namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

/// Reads the whole pipe; the child writes an errno there only when exec fails.
int readExecError(int fd)
{
    int code = 0;
    std::size_t got = 0;
    char* bytes = reinterpret_cast<char*>(&code);
    while (got < sizeof code) {
        const ssize_t n = ::read(fd, bytes + got, sizeof code - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got == sizeof code ? code : 0;
}

} // namespace

std::string gFindExecutableOnPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

bool gStartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& error)
{
    // Everything the children need is prepared before fork: after fork only
    // async-signal-safe calls are made.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (argv.size() == 1) {
        error = "no program to start";
        return false;
    }

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // First child: start the tool in a session of its own and leave, so
        // the tool is adopted by init and reaped there.
        ::close(report[0]);
        ::setsid();
        const pid_t tool = ::fork();
        if (tool < 0) {
            const int code = errno;
            (void)!::write(report[1], &code, sizeof code);
            ::_exit(1);
        }
        if (tool == 0) {
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                ::dup2(devNull, STDIN_FILENO);
                if (devNull != STDIN_FILENO)
                    ::close(devNull);
            }
            ::execv(program.c_str(), argv.data());
            const int code = errno;
            (void)!::write(report[1], &code, sizeof code);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes when the tool has exec'ed (close-on-exec) or failed.
    const int code = readExecError(report[0]);
    ::close(report[0]);
    if (code != 0) {
        error = std::strerror(code);
        return false;
    }
    return true;
}

} // namespace qor::cmd
