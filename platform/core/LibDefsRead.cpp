// Reading a library definitions file with bounded memory: a file that is
// not one (a disk image, a UTF-16 text, a runaway log) is refused before the
// open design is touched.

#include "platform/core/LibDefsSyntax.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core::detail {

namespace {

std::string SizeText(long long bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

} // namespace

bool ReadLibDefsFile(const std::string& path, std::string& content, std::string& error, TFileId* id)
{
    struct stat st;
    const int fd = OpenRegularFile(path, st, error);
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
