#include "platform/core/actions/DescriptorCopy.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FolderLock.h"
#include "platform/core/HeldFolders.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/CopyMode.h"
#include "platform/core/files/InstancesFile.h"
#include "platform/core/files/OwnFiles.h"

#include "foundation/TemporaryNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core::actions {

namespace {

TStagingHook gHook;

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

detail::TFileId IdOf(const struct stat& st)
{
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Closes a descriptor on every way out.
struct TFd {
    int fd = -1;
    explicit TFd(int f) : fd(f) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct TEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

std::vector<TEntry> ListAt(int folderFd, const fs::path& shown)
{
    const int fd = ::dup(folderFd);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        errno = saved;
        ThrowErrno("cannot read the folder", shown);
    }
    ::rewinddir(dir); // the copy shares the offset of a folder read before
    std::vector<TEntry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back({name, entry->d_type});
        errno = 0;
    }
    const int failure = errno;
    ::closedir(dir);
    if (failure != 0) {
        errno = failure;
        ThrowErrno("cannot read the folder", shown);
    }
    return entries;
}

void WriteAll(int fd, const char* data, std::size_t size, const fs::path& shown)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = detail::FaultHere() ? -1 : ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ThrowErrno("cannot copy", shown);
        }
        done += static_cast<std::size_t>(n);
    }
}

class TCopier {
public:
    TCopier(const TCopyRules& rules, fs::path staged)
        : m_rules(rules), m_staged(std::move(staged)), m_umask(gCurrentUmask())
    {}

    // The copy open as @p fd becomes a new file of the user (see CopyMode.h).
    void SetMode(int fd, mode_t source, const fs::path& shown) const
    {
        if (gSetCopiedMode(fd, source, m_umask) != 0)
            ThrowErrno("cannot set the permissions of", shown);
    }

    // Copies the entry @p name of the folder @p fromFd into the folder @p toFd as @p toName.
    void CopyEntry(int fromFd, const std::string& name, unsigned char type, const fs::path& from, int toFd,
                   const std::string& toName, const fs::path& to)
    {
        if (type == DT_LNK)
            return CopyLink(fromFd, name, from, toFd, toName, to);
        if (type == DT_DIR)
            return CopyFolder(fromFd, name, from, toFd, toName, to);
        if (type == DT_REG)
            return CopyFile(fromFd, name, from, toFd, toName, to);
        struct stat st;
        if (::fstatat(fromFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowErrno("cannot read", from);
        if (S_ISLNK(st.st_mode))
            return CopyLink(fromFd, name, from, toFd, toName, to);
        if (S_ISDIR(st.st_mode))
            return CopyFolder(fromFd, name, from, toFd, toName, to);
        if (S_ISREG(st.st_mode))
            return CopyFile(fromFd, name, from, toFd, toName, to);
        throw fs::filesystem_error("cannot copy what is not a file, folder or link", from,
                                   std::make_error_code(std::errc::not_supported));
    }

    // Fills the folder @p toFd with the entries of the folder @p fromFd.
    void CopyEntries(int fromFd, const fs::path& from, int toFd, const fs::path& to, bool top)
    {
        for (const TEntry& entry : ListAt(fromFd, from)) {
            if (files::StaysBehindOnCopy(entry.name))
                continue;
            if (top &&
                std::find(m_rules.leaveOut.begin(), m_rules.leaveOut.end(), entry.name) != m_rules.leaveOut.end())
                continue;
            CopyEntry(fromFd, entry.name, entry.type, from / entry.name, toFd, entry.name, to / entry.name);
        }
    }

    // Opens a folder made in @p folderFd as @p name, checked to be the one
    // made: ours and not a link (another user cannot make a folder of ours).
    static int OpenMade(int folderFd, const std::string& name, const fs::path& shown)
    {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink <= 2)
            return fd;
        if (fd >= 0)
            ::close(fd);
        staging::ThrowReplaced(shown);
    }

    void Hook() const
    {
        if (gHook)
            gHook(m_staged, m_files);
    }

private:
    void CopyLink(int fromFd, const std::string& name, const fs::path& from, int toFd, const std::string& toName,
                  const fs::path& to)
    {
        if (m_rules.instances && name == files::instances::kName)
            throw fs::filesystem_error("is a symbolic link, which is not followed for design files", from,
                                       std::make_error_code(std::errc::invalid_argument));
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(fromFd, name.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            ThrowErrno("cannot read the link", from);
        target.resize(static_cast<std::size_t>(n));
        // Put there by anyone since the open, it would be the user's own
        // link at the next open, wherever it leads.
        if (detail::LeadsOutsideDesign(to, target))
            throw TModelError(gFromStandardUtf8("'" + from.string() + "' is a link leading outside the design (to '" +
                                                target + "'): a copy makes no such link; nothing was changed"));
        if (detail::FaultHere() || ::symlinkat(target.c_str(), toFd, toName.c_str()) != 0)
            ThrowErrno("cannot copy the link", from);
    }

    void CopyFolder(int fromFd, const std::string& name, const fs::path& from, int toFd, const std::string& toName,
                    const fs::path& to)
    {
        TFd source(::openat(fromFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (source.fd < 0 || ::fstat(source.fd, &st) != 0)
            ThrowErrno("cannot read the folder", from);
        // Writable for us only while it is filled; its own bits once complete.
        if (detail::FaultHere() || ::mkdirat(toFd, toName.c_str(), 0700) != 0)
            ThrowErrno("cannot create the folder", to);
        TFd made(OpenMade(toFd, toName, to));
        CopyEntries(source.fd, from, made.fd, to, false);
        SetMode(made.fd, st.st_mode, to);
    }

    void CopyFile(int fromFd, const std::string& name, const fs::path& from, int toFd, const std::string& toName,
                  const fs::path& to)
    {
        // Never blocking: a pipe in the source is refused, not waited on.
        TFd in(::openat(fromFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (in.fd < 0 && errno == ELOOP)
            return CopyLink(fromFd, name, from, toFd, toName, to); // became a link since listed
        if (in.fd < 0 || ::fstat(in.fd, &st) != 0)
            ThrowErrno("cannot read", from);
        if (!S_ISREG(st.st_mode))
            throw fs::filesystem_error("cannot copy what is not a file, folder or link", from,
                                       std::make_error_code(std::errc::not_supported));
        std::optional<std::string> text;
        if (m_rules.instances && name == files::instances::kName) {
            std::string old;
            if (!detail::AppendUntilEnd(in.fd, old, files::instances::kKind.maxSize))
                ThrowErrno("cannot read", from);
            text = m_rules.instances(old);
            if (!text)
                text = std::move(old);
        }
        TFd out(detail::FaultHere()
                    ? -1
                    : ::openat(toFd, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0)
            ThrowErrno("cannot create the file", to);
        if (text) {
            WriteAll(out.fd, text->data(), text->size(), from);
        } else {
            std::vector<char> buffer(1 << 16);
            for (;;) {
                const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    ThrowErrno("cannot read", from);
                if (n == 0)
                    break;
                WriteAll(out.fd, buffer.data(), static_cast<std::size_t>(n), from);
            }
        }
        SetMode(out.fd, st.st_mode, to);
        const int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0)
            ThrowErrno("cannot copy", from);
        ++m_files;
        Hook();
    }

    const TCopyRules& m_rules;
    fs::path m_staged;
    mode_t m_umask;
    int m_files = 0;
};

} // namespace

void gSetStagingHook(TStagingHook hook) { gHook = std::move(hook); }

namespace staging {

void ThrowReplaced(const fs::path& shown)
{
    throw TModelError(gFromStandardUtf8(
        "the folder '" + shown.string() +
        "' that this change was filling was moved away or replaced by another user or program meanwhile; "
        "the change stopped there and removed what it had made"));
}

int OpenFolder(const fs::path& path, detail::TFileId* id)
{
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || (id && ::fstat(fd, &st) != 0)) {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        errno = saved;
        ThrowErrno("cannot read the folder", path);
    }
    if (id)
        *id = IdOf(st);
    return fd;
}

int OpenSameFolder(const fs::path& path, const detail::TFileId& id)
{
    detail::TFileId now;
    const int fd = OpenFolder(path, &now);
    if (now == id)
        return fd;
    ::close(fd);
    ThrowReplaced(path);
}

detail::TFileId IdAt(int folderFd, const std::string& name)
{
    struct stat st;
    if (folderFd < 0 || name.empty() || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return IdOf(st);
}

detail::TFileId CopyTreeAt(const fs::path& from, int folderFd, const std::string& name, const fs::path& shown,
                           const TCopyRules& rules)
{
    TCopier copier(rules, shown);
    // The source is reached as the design was opened: a library folder
    // replaced since, or a link put below one, is never read from.
    // Read only where every steerer of its way could have read it: nothing
    // private goes into a shared design.
    detail::CheckHeldPath(from, detail::EHeldFor::Read);
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        ThrowErrno("cannot read", from);
    // A folder that is a link is copied as a folder: accepted at the open,
    // or refused as replaced since.
    struct stat reached;
    const bool linkedFolder = S_ISLNK(st.st_mode) && ::stat(from.c_str(), &reached) == 0 && S_ISDIR(reached.st_mode);
    if (!S_ISDIR(st.st_mode) && !linkedFolder) {
        // A link or a file: one name, made whole.
        const TFd source(detail::OpenHeldFolder(from.parent_path().empty() ? fs::path(".") : from.parent_path(),
                                                nullptr, detail::EHeldFor::Read));
        copier.CopyEntry(source.fd, from.filename().string(), DT_UNKNOWN, from, folderFd, name, shown);
        return IdAt(folderFd, name);
    }
    const TFd source(detail::OpenHeldFolder(from, nullptr, detail::EHeldFor::Read));
    if (::fstat(source.fd, &st) != 0)
        ThrowErrno("cannot read the folder", from);
    if (detail::FaultHere() || ::mkdirat(folderFd, name.c_str(), 0700) != 0)
        ThrowErrno("cannot create the folder", shown);
    // Not yet opened, another user may have put something else there: only
    // a folder of ours, just made, is taken.
    detail::TFileId id;
    int made = -1;
    try {
        made = TCopier::OpenMade(folderFd, name, shown);
        struct stat mine;
        ::fstat(made, &mine);
        id = IdOf(mine);
        copier.Hook();
        copier.CopyEntries(source.fd, from, made, shown, true);
        copier.SetMode(made, st.st_mode, shown);
        if (IdAt(folderFd, name) != id)
            ThrowReplaced(shown);
    } catch (...) {
        if (made >= 0) {
            ::close(made);
            RemoveMadeAt(folderFd, name, id);
        }
        throw;
    }
    ::close(made);
    return id;
}

detail::TFileId MakeFolderAt(int folderFd, const std::string& name, const fs::path& shown)
{
    if (detail::FaultHere() || ::mkdirat(folderFd, name.c_str(), 0777) != 0)
        ThrowErrno("cannot create the folder", shown);
    const TFd made(TCopier::OpenMade(folderFd, name, shown));
    struct stat st;
    ::fstat(made.fd, &st);
    if (gHook)
        gHook(shown, 0);
    return IdOf(st);
}

void RemoveMadeAt(int folderFd, const std::string& name, const detail::TFileId& id, bool onlyEmpty) noexcept
{
    if (folderFd < 0 || id == detail::TFileId{})
        return;
    const auto removeIfMine = [&](const std::string& at) {
        const int fd = ::openat(folderFd, at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && IdOf(st) == id) {
            // Emptied through its own descriptor: only what is in it goes.
            if (!onlyEmpty)
                gEmptyFolderAt(fd);
            ::close(fd);
            ::unlinkat(folderFd, at.c_str(), AT_REMOVEDIR);
            return true;
        }
        if (fd >= 0)
            ::close(fd);
        if (IdAt(folderFd, at) == id) { // a link or a file made as it is
            ::unlinkat(folderFd, at.c_str(), 0);
            return true;
        }
        return false;
    };
    if (removeIfMine(name))
        return;
    // Renamed within the folder by someone else: found by its inode.
    std::vector<TEntry> entries;
    try {
        entries = ListAt(folderFd, ".");
    } catch (...) {
        return;
    }
    for (const TEntry& entry : entries)
        if (IdAt(folderFd, entry.name).inode == id.inode && removeIfMine(entry.name))
            return;
}

} // namespace staging

} // namespace qor::core::actions
