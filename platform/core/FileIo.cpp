#include "platform/core/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core::detail {

std::string Join(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

std::string DirName(const std::string& path)
{
    const auto pos = path.rfind('/');
    if (pos == std::string::npos)
        return std::string();
    if (pos == 0)
        return "/";
    return path.substr(0, pos);
}

std::string BaseName(const std::string& path)
{
    const auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string MakeAbsolute(const std::string& path, const std::string& base)
{
    std::string full = (!path.empty() && path[0] == '/') ? path : Join(base, path);
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= full.size()) {
        std::size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool ListDir(const std::string& path, std::vector<TDirEntry>& entries)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        TDirEntry entry;
        entry.name = n;
        if (e->d_type == DT_DIR) {
            entry.isDir = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            entry.isDir = ::stat(Join(path, entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}

bool IsDir(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool ReadFile(const std::string& path, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool ReadFileHead(const std::string& path, std::string& content, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.resize(limit);
    ssize_t n;
    do {
        n = ::read(fd, content.data(), limit);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return false;
    content.resize(static_cast<std::size_t>(n));
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error)
{
    std::string dir = DirName(path);
    if (dir.empty())
        dir = ".";
    std::string temp = Join(dir, "." + BaseName(path) + ".tmp-XXXXXX");
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write in folder '" + dir + "': " + LastErrorText();
        return false;
    }
    struct stat st;
    const bool existed = ::stat(path.c_str(), &st) == 0;
    ::fchmod(fd, existed ? (st.st_mode & 07777) : 0644);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot write '" + path + "': " + LastErrorText();
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        error = "cannot write '" + path + "': " + LastErrorText();
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace '" + path + "': " + LastErrorText();
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path, std::string& error)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = "cannot remove '" + path + "': " + LastErrorText();
    return false;
}

bool MakeDir(const std::string& path, std::string& error)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    error = "cannot make folder '" + path + "': " + LastErrorText();
    return false;
}

bool RemoveTree(const std::string& path, std::string& error)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? true : (error = "cannot remove '" + path + "': " + LastErrorText(), false);
    if (!S_ISDIR(st.st_mode))
        return RemoveFile(path, error);
    std::vector<TDirEntry> entries;
    if (!ListDir(path, entries)) {
        error = "cannot read folder '" + path + "': " + LastErrorText();
        return false;
    }
    bool ok = true;
    for (const auto& e : entries) {
        const std::string child = Join(path, e.name);
        struct stat cst;
        const bool realDir = ::lstat(child.c_str(), &cst) == 0 && S_ISDIR(cst.st_mode);
        if (!(realDir ? RemoveTree(child, error) : RemoveFile(child, error)))
            ok = false;
    }
    if (ok && ::rmdir(path.c_str()) != 0) {
        error = "cannot remove folder '" + path + "': " + LastErrorText();
        ok = false;
    }
    return ok;
}

bool RenamePath(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = "cannot rename '" + from + "' to '" + to + "': " + LastErrorText();
    return false;
}

bool IsWritableByBits(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        gid_t groups[256];
        const int n = ::getgroups(256, groups);
        for (int i = 0; i < n && !inGroup; ++i)
            inGroup = groups[i] == st.st_gid;
    }
    if (inGroup)
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

std::string CurrentUser()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    if (const char* user = std::getenv("USER"))
        return user;
    return std::to_string(::geteuid());
}

std::string OwnerName(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::string();
    if (const passwd* pw = ::getpwuid(st.st_uid))
        return pw->pw_name;
    return std::to_string(st.st_uid);
}

std::string LastErrorText() { return std::strerror(errno); }

std::vector<std::string> SplitLines(const std::string& text, bool* endsWithNewline)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        const bool last = j == std::string::npos;
        if (last)
            j = text.size();
        std::size_t end = j;
        if (end > i && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(i, end - i));
        i = j + 1;
    }
    if (endsWithNewline)
        *endsWithNewline = text.empty() || text.back() == '\n';
    return lines;
}

} // namespace qor::core::detail
