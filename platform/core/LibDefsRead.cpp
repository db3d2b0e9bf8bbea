// Reading a library definitions file with bounded memory: a file that is
// not one (a disk image, a UTF-16 text, a runaway log) is refused before the
// open design is touched.

#include "platform/core/LibDefsSyntax.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core::detail {

namespace {

std::string SizeText(long long bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

} // namespace

int OpenLibDefsFile(const std::string& path, struct stat& st, std::string& error, const std::vector<TSteerer>* steerers)
{
    // Through a link at its name only where a write would go through it
    // too, and along the rest of its way only where everyone who steers
    // that way (and @p steerers, who named it) may read it: a link someone
    // else could have put on the way may lead to a private file of the
    // user's, whose text must not reach the design.
    const std::string target = std::filesystem::absolute(WriteTarget(path)).string();
    static const std::vector<TSteerer> none;
    const int fd = OpenSteeredFile(target, steerers ? *steerers : none, false, error);
    st = {};
    if (fd < 0) {
        // Links the chain may follow that end in a link again: a loop.
        if (struct stat link; errno == ELOOP && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
                              IsTrustedLink(target, link))
            error = "is a loop of symbolic links";
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        error = folder ? "is a folder, not a file" : "is not a regular file";
        st = {};
        ::close(fd);
        errno = folder ? EISDIR : EINVAL; // callers tell an unreadable file by errno
        return -1;
    }
    return fd;
}

bool ReadLibDefsText(const std::string& path, std::string& content, std::string& error)
{
    struct stat st;
    const int fd = OpenLibDefsFile(path, st, error);
    if (fd < 0)
        return false;
    content.clear();
    const bool read = AppendUntilEnd(fd, content);
    const int readError = errno;
    if (!read)
        error = "cannot be read: " + LastErrorText();
    ::close(fd);
    if (!read)
        errno = readError;
    return read;
}

bool ReadLibDefsFile(const std::string& path, std::string& content, std::string& error, TFileId* id,
                     const std::vector<TSteerer>* steerers)
{
    struct stat st;
    const int fd = OpenLibDefsFile(path, st, error, steerers);
    if (fd < 0)
        return false;
    const auto fail = [&](std::string why) {
        error = std::move(why);
        ::close(fd);
        content.clear();
        content.shrink_to_fit();
        return false;
    };
    const auto tooLarge = [&] {
        return fail("is larger than " + SizeText(kMaxLibDefsFileSize) +
                    ", far too large for a library definitions file");
    };
    if (st.st_size > kMaxLibDefsFileSize)
        return tooLarge();
    if (id)
        *id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    content.clear();
    content.reserve(static_cast<std::size_t>(st.st_size));
    // The size can still grow while reading: the bound holds for what is read.
    char buffer[65536];
    long long lines = 0;
    bool afterCr = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot be read: " + LastErrorText());
        if (n == 0)
            break;
        if (const void* nul = std::memchr(buffer, '\0', static_cast<std::size_t>(n)))
            return fail("holds a NUL byte (at byte " +
                        std::to_string(content.size() + static_cast<const char*>(nul) - buffer) +
                        "): it is binary data or UTF-16 text, not a library definitions file");
        if (static_cast<long long>(content.size()) + n > kMaxLibDefsFileSize)
            return tooLarge();
        // Line ends as the reader splits them: LF, CR LF and a lone CR.
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n' ? !afterCr : c == '\r')
                ++lines;
            afterCr = c == '\r';
        }
        if (lines > kMaxLibDefsLines)
            return fail("has more than " + std::to_string(kMaxLibDefsLines) +
                        " lines, far too many for a library definitions file");
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace qor::core::detail
