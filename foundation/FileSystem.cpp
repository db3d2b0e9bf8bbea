/*
 * Wraps POSIX calls for the file-system helpers: paths go through GetNativePath, results come back
 * as bools, and errno values become texts through strerror_r. gCreateDirectories walks the path
 * prefix by prefix, making each missing folder, and stops at the first one that fails. Its result
 * is decided only by whether the full path exists afterwards.
 */
#include "foundation/FileSystem.h"

#include "foundation/Format.h"
#include "foundation/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool Stat(const CStringU& path, struct stat& st)
{
    const std::string native = path.GetNativePath();
    // An empty native path counts as a failure without calling stat.
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

bool Exists(const CStringU& path)
{
    const std::string native = path.GetNativePath();
    return !native.empty() && ::access(native.c_str(), F_OK) == 0;
}

} // namespace

CStringU gGetTempPath()
{
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset.
    std::string path = (dir && *dir) ? dir : "/tmp";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return CStringU();
    if (path.back() != '/')
        path.push_back('/');
    return gFromNativePath(path);
}

CStringU gGetModuleDirectory()
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A result that fills the whole buffer may be cut short, so it counts as failure like an
    // error.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return CStringU();
    buffer.resize(static_cast<std::size_t>(n));
    return gGetDirectory(gFromNativePath(buffer));
}

CStringU gGetErrorText(int errorCode)
{
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be in buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return gFromStandardUtf8(text ? text : "");
}

std::string gGetErrorReason(int errorCode)
{
    std::string text = gToStandardUtf8(gGetErrorText(errorCode));
    // Only a capital that starts a word: "EOF" or "I/O" stay as they are.
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

CStringU gGetLastErrorText(const CStringU& message, int* code)
{
    const int error = errno;
    if (code)
        *code = error;
    CStringU text = message;
    const CStringU system = gGetErrorText(error);
    // The newline only separates two present parts; either alone comes back unchanged.
    if (!text.IsEmpty() && !system.IsEmpty())
        text += "\n";
    text.Append(system);
    return text;
}

bool gDirectoryExists(const CStringU& path)
{
    struct stat st {};
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool gFileExists(const CStringU& path)
{
    struct stat st {};
    // Regular files, links to them, FIFOs and sockets count; directories and character or block
    // devices do not.
    return Stat(path, st) && !S_ISDIR(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

bool gCreateDirectories(const CStringU& path, CStringU* errorText)
{
    if (Exists(path))
        return true;
    const std::string_view content = path.GetContent();
    const auto size = static_cast<std::int64_t>(content.size());
    // The root '/' is never created.
    std::int64_t from = (size > 0 && content[0] == '/') ? 1 : 0;
    while (from <= size) {
        // Each pass takes the prefix up to the next separator: for "/a/b" first "/a", then "/a/b",
        // where the offset reaches the end and the loop stops.
        const TUtf8Position sep = gFindNextSeparator(path, TUtf8Position{from, &path});
        const CStringU prefix = gLeftBytes(path, sep.offset);
        CStringU error;
        if (!prefix.IsEmpty()) {
            if (!Exists(prefix)) {
                // EEXIST is not a failure, since the folder may have appeared between the check
                // and mkdir.
                if (::mkdir(prefix.GetNativePath().c_str(), 0777) != 0 && errno != EEXIST)
                    error = gGetErrorText(errno);
            } else if (!gDirectoryExists(prefix)) {
                error = gFormat("\nFile with the name \"%s\" already exists.\n", prefix);
            }
        }
        if (!error.IsEmpty()) {
            // Newlines become spaces so the text stays one line.
            error.ReplaceChar(u'\n', u' ');
            error.ReplaceChar(u'\r', u' ');
            if (errorText)
                *errorText = error;
            break;
        }
        if (sep.offset >= size)
            break;
        from = sep.offset + 1;
    }
    // Existence decides the result, so a path that already stands as a file also returns true.
    return Exists(path);
}
