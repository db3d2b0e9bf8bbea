#include "platform/core/actions/DescriptorCopy.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FolderLock.h"
#include "platform/core/HeldFolders.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/CopyMode.h"
#include "platform/core/files/CategoryFile.h"
#include "platform/core/files/InstancesFile.h"
#include "platform/core/files/OwnFiles.h"
#include "platform/core/files/PropertiesFile.h"
#include "platform/core/files/TopCategoriesFile.h"
#include "platform/core/steering/SteeredWays.h"

#include "foundation/FolderStack.h"
#include "foundation/MessageQuote.h"
#include "foundation/TemporaryNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qor::core::actions {

namespace {

TStagingHook gHook;

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// A path for messages, made only when one is needed: deep in a planted tree
// it is long, and a path made for every entry would cost the square of the depth.
class TShown {
public:
    TShown(const fs::path& path) : m_make([&path] { return path; }) {}
    template <class TMake>
    requires std::is_invocable_r_v<fs::path, TMake> TShown(TMake make) : m_make(std::move(make)) {}
    fs::path operator()() const { return m_make(); }

private:
    std::function<fs::path()> m_make;
};

[[noreturn]] void ThrowErrno(const char* what, const TShown& shown)
{
    const int error = errno;
    throw fs::filesystem_error(what, shown(), std::error_code(error, std::generic_category()));
}

detail::TFileId IdOf(const struct stat& st)
{
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

struct TEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

std::vector<TEntry> ListAt(int folderFd, const TShown& shown)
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

void WriteAll(int fd, const char* data, std::size_t size, const TShown& shown)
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

// The kind of the design file @p name, or none: property and instances
// files anywhere, category files in a library folder.
const files::TFileKind* DesignKind(const std::string& name, bool inLibraryFolder)
{
    if (name == files::properties::kName)
        return &files::properties::kKind;
    if (name == files::instances::kName)
        return &files::instances::kKind;
    if (inLibraryFolder && name == files::top_categories::kName)
        return &files::top_categories::kKind;
    if (inLibraryFolder && files::category::IsFileName(name))
        return &files::category::kKind;
    return nullptr;
}

class TCopier {
public:
    TCopier(const TCopyRules& rules, fs::path staged)
        : m_rules(rules), m_staged(std::move(staged)), m_umask(gCurrentUmask())
    {}

    // The copy open as @p fd becomes a new file of the user (see CopyMode.h).
    // A folder its source closed to all but its owner, where the umask would
    // have let others read it, stays closed: sharing undoes the umask, never
    // the user's own closing of a folder.
    void SetMode(int fd, mode_t source, const TShown& shown) const
    {
        // A file made in a folder with a default ACL was created with its
        // source's bits, which the kernel applied to that ACL as open does.
        struct stat made;
        if (m_share.defaultAcl && ::fstat(fd, &made) == 0 && !S_ISDIR(made.st_mode))
            return;
        constexpr mode_t kOthersRead = S_IRGRP | S_IROTH;
        const bool closed = (source & kOthersRead) == 0 && (m_umask & kOthersRead) != kOthersRead;
        if (gSetCopiedMode(fd, source, m_umask) != 0 || (!closed && gShareMadeFolder(fd, m_share) != 0))
            ThrowErrno("cannot set the permissions of", shown);
    }

    // Copies the entry @p name of the folder @p fromFd that is not a folder
    // (as @p type tells, or as found) into the folder @p toFd as @p toName.
    // @return false when it is a folder after all: nothing was done.
    // @p inLibraryFolder: the entry is in the folder of a library copied.
    bool CopyNonFolder(int fromFd, const std::string& name, unsigned char type, const TShown& from, int toFd,
                       const std::string& toName, const TShown& to, bool inLibraryFolder = false)
    {
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fromFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                ThrowErrno("cannot read", from);
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_DIR)
            return false;
        if (type == DT_LNK)
            CopyLink(fromFd, name, from, toFd, toName, to);
        else if (type == DT_REG)
            CopyFile(fromFd, name, from, toFd, toName, to, inLibraryFolder);
        else
            throw fs::filesystem_error("cannot copy what is not a file, folder or link", from(),
                                       std::make_error_code(std::errc::not_supported));
        return true;
    }

    // Fills the folder @p toFd with everything in the folder @p fromFd. The
    // walk keeps one level of names per folder and only a few folders open
    // (see FolderStack.h): a tree that a member planted as deep as the file
    // system allows is copied in memory that grows with its depth only.
    void CopyEntries(int fromFd, const fs::path& from, int toFd, const fs::path& to)
    {
        TFolderStack source(fromFd), copy(toFd);
        if (source.Top() < 0 || copy.Top() < 0)
            ThrowErrno("cannot copy", from);
        struct TLevel {
            std::vector<TEntry> entries;
            std::size_t next = 0;
            mode_t mode = 0; ///< of the source folder
        };
        const auto fromAt = [&](const std::string& name) {
            return TShown([&source, &from, name] { return from / source.Path(name); });
        };
        const auto toAt = [&](const std::string& name) {
            return TShown([&copy, &to, name] { return to / copy.Path(name); });
        };
        std::vector<TLevel> levels;
        levels.push_back({ListAt(source.Top(), from), 0, 0});
        for (;;) {
            TLevel& level = levels.back();
            if (level.next == level.entries.size()) {
                if (levels.size() == 1)
                    return;
                SetMode(copy.Top(), level.mode, toAt({}));
                levels.pop_back();
                if (!source.Pop())
                    ThrowErrno("cannot read the folder", fromAt({}));
                if (!copy.Pop())
                    staging::ThrowReplaced(to / copy.Path());
                continue;
            }
            const TEntry entry = level.entries[level.next++];
            if (files::StaysBehindOnCopy(entry.name))
                continue;
            if (levels.size() == 1 &&
                std::find(m_rules.leaveOut.begin(), m_rules.leaveOut.end(), entry.name) != m_rules.leaveOut.end())
                continue;
            if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) {
                CopyNonFolder(source.Top(), entry.name, entry.type, fromAt(entry.name), copy.Top(), entry.name,
                              toAt(entry.name), levels.size() == 1 && m_rules.libraryFolder);
                continue;
            }
            detail::TFd folder(
                ::openat(source.Top(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.Get() < 0 && (errno == ENOTDIR || errno == ELOOP) &&
                CopyNonFolder(source.Top(), entry.name, DT_UNKNOWN, fromAt(entry.name), copy.Top(), entry.name,
                              toAt(entry.name), levels.size() == 1 && m_rules.libraryFolder))
                continue; // not a folder (any longer)
            struct stat st;
            if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0)
                ThrowErrno("cannot read the folder", fromAt(entry.name));
            RequireReadable(folder.Get(), st, fromAt(entry.name));
            // Writable for us only while it is filled; its own bits once complete.
            if (detail::FaultHere() || ::mkdirat(copy.Top(), entry.name.c_str(), 0700) != 0)
                ThrowErrno("cannot create the folder", toAt(entry.name));
            const int made = OpenMade(copy.Top(), entry.name, toAt(entry.name));
            TLevel inner{{}, 0, st.st_mode};
            try {
                inner.entries = ListAt(folder.Get(), fromAt(entry.name));
            } catch (...) {
                ::close(made);
                throw;
            }
            source.Push(entry.name, folder.Release());
            copy.Push(entry.name, made);
            levels.push_back(std::move(inner));
        }
    }

    // Opens a folder made in @p folderFd as @p name, checked to be the one
    // made: ours and not a link (another user cannot make a folder of ours).
    static int OpenMade(int folderFd, const std::string& name, const TShown& shown)
    {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink <= 2)
            return fd;
        if (fd >= 0)
            ::close(fd);
        staging::ThrowReplaced(shown());
    }

    void Hook() const
    {
        if (gHook)
            gHook(m_staged, m_files);
    }

    // Reads only what every one of @p readers may read (a library reached
    // through a link that others steer): nothing private of the user's
    // goes into the copy through it.
    void ReadOnlyWhereAllMay(std::vector<detail::TSteerer> readers) { m_readers = std::move(readers); }

    // Everything the copy makes is the user's alone to read: shared with
    // nobody, whatever the folder it is made in shares.
    void MakePrivate()
    {
        m_umask |= 077;
        m_share = TFolderShare();
    }
    // Shares every folder of the copy as @p share tells (of the folder it is made in).
    void ShareAs(const TFolderShare& share) { m_share = share; }

    // Judged on the entry open as @p fd (its @p st): by its ACL too, for
    // the group class of its bits shows only the ACL's mask.
    void RequireReadable(int fd, const struct stat& st, const TShown& from) const
    {
        if (m_readers.empty())
            return;
        const std::string held = "/proc/self/fd/" + std::to_string(fd);
        for (const detail::TSteerer& reader : m_readers)
            if (!detail::MayReadEntry(reader, st, &held))
                Refuse(from, {}, reader);
    }

    // The folder open as @p fd is reached by the readers too: they may pass
    // every folder above it (a private file in an open folder of a closed
    // home is no one else's to read). Each folder above is taken from the
    // one below it, as a descriptor, never by a path that a member who may
    // rename a folder on it could swap meanwhile.
    void RequireReachable(int fd, const TShown& from) const
    {
        if (m_readers.empty())
            return;
        std::string real(PATH_MAX, '\0');
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), real.data(), real.size());
        real.resize(n > 0 && static_cast<std::size_t>(n) < real.size() ? static_cast<std::size_t>(n) : 0);
        detail::TFd at(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (at.Get() < 0 || ::fstat(at.Get(), &st) != 0)
            ThrowErrno("cannot read the folder", from);
        for (;;) {
            const std::string name = "/proc/self/fd/" + std::to_string(at.Get());
            for (const detail::TSteerer& reader : m_readers)
                if (!detail::MayPassFolder(reader, st, &name))
                    Refuse(from, real, reader);
            detail::TFd up(::openat(at.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            struct stat upSt;
            if (up.Get() < 0 || ::fstat(up.Get(), &upSt) != 0)
                ThrowErrno("cannot read the folder", from);
            if (upSt.st_dev == st.st_dev && upSt.st_ino == st.st_ino)
                break; // the root is its own parent
            at = std::move(up);
            st = upSt;
        }
    }

private:
    [[noreturn]] static void Refuse(const TShown& from, const std::string& leadsTo, const detail::TSteerer& by)
    {
        throw TModelError(detail::WaySentence(detail::QuotedPath(from().string()), leadsTo, by, true,
                                              ": nothing is copied out of it; nothing was changed"));
    }

    void CopyLink(int fromFd, const std::string& name, const TShown& from, int toFd, const std::string& toName,
                  const TShown& to)
    {
        if (m_rules.instances && name == files::instances::kName)
            throw fs::filesystem_error("is a symbolic link, which is not followed for design files", from(),
                                       std::make_error_code(std::errc::invalid_argument));
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(fromFd, name.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            ThrowErrno("cannot read the link", from);
        target.resize(static_cast<std::size_t>(n));
        // Put there by anyone since the open, it would be the user's own
        // link at the next open, wherever it leads.
        if (detail::LeadsOutsideDesign(to(), target))
            throw TModelError(
                gFromStandardUtf8(gQuotePathForMessage(from().string()) + " is a link leading outside the design (to " +
                                  gQuotePathForMessage(target) + "): a copy makes no such link; nothing was changed"));
        if (detail::FaultHere() || ::symlinkat(target.c_str(), toFd, toName.c_str()) != 0)
            ThrowErrno("cannot copy the link", from);
    }

    void CopyFile(int fromFd, const std::string& name, const TShown& from, int toFd, const std::string& toName,
                  const TShown& to, bool inLibraryFolder)
    {
        // Never blocking: a pipe in the source is refused, not waited on.
        detail::TFd in(::openat(fromFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (in.Get() < 0 && errno == ELOOP)
            return CopyLink(fromFd, name, from, toFd, toName, to); // became a link since listed
        if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0)
            ThrowErrno("cannot read", from);
        if (!S_ISREG(st.st_mode))
            throw fs::filesystem_error("cannot copy what is not a file, folder or link", from(),
                                       std::make_error_code(std::errc::not_supported));
        RequireReadable(in.Get(), st, from);
        std::optional<std::string> text;
        const files::TFileKind* kind = DesignKind(name, inLibraryFolder);
        // One past its bound is copied as it is: the model never reads it.
        const bool rewrite = m_rules.instances && name == files::instances::kName;
        if (kind && (rewrite || st.st_size <= kind->maxSize)) {
            std::string old;
            if (!detail::AppendUntilEnd(in.Get(), old, kind->maxSize))
                ThrowErrno("cannot read", from);
            // Both sides of a conflict would reach the copy as one design.
            if (const long long line = files::ConflictLine(old))
                throw TModelError(gFromStandardUtf8(files::ConflictText(from().string(), line) +
                                                    "; resolve the conflict in the file first"));
            text = rewrite ? m_rules.instances(old) : std::nullopt;
            if (!text)
                text = std::move(old);
            text = files::Bounded(files::instances::kKind, to().string(), std::move(*text));
        }
        detail::TFd out(detail::FaultHere()
                            ? -1
                            : ::openat(toFd, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                       m_share.defaultAcl ? st.st_mode & 0777 : 0600));
        if (out.Get() < 0)
            ThrowErrno("cannot create the file", to);
        if (text) {
            WriteAll(out.Get(), text->data(), text->size(), from);
        } else {
            std::vector<char> buffer(1 << 16);
            for (;;) {
                const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    ThrowErrno("cannot read", from);
                if (n == 0)
                    break;
                WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n), from);
            }
        }
        SetMode(out.Get(), st.st_mode, to);
        const int fd = out.Release();
        if (::close(fd) != 0)
            ThrowErrno("cannot copy", from);
        ++m_files;
        Hook();
    }

    const TCopyRules& m_rules;
    std::vector<detail::TSteerer> m_readers;
    fs::path m_staged;
    mode_t m_umask;
    TFolderShare m_share; ///< of the folder the copy is made in
    int m_files = 0;
};

// The steerers of the links on the way from the folder of the library
// holding @p from (its lstat @p st) down to @p from, that library's own link
// included: a library, cell or view link that others steer may lead a copy
// into a folder of the user's that they may read, holding what they may not.
std::vector<detail::TSteerer> LinkSteerersBelowLibrary(const fs::path& from, const struct stat& st)
{
    const fs::path path = fs::absolute(from).lexically_normal();
    std::string below;
    if (!detail::LibraryHolding(path.string(), below))
        return {};
    std::vector<detail::TSteerer> steerers;
    fs::path step = path;
    struct stat look = st;
    for (std::size_t left = below.empty() ? 0 : std::count(below.begin(), below.end(), '/') + 1;;) {
        if (S_ISLNK(look.st_mode)) {
            std::error_code error;
            const fs::path parent = fs::canonical(step.parent_path(), error);
            struct stat folder;
            if (error)
                errno = error.value();
            if (error || ::stat(parent.c_str(), &folder) != 0)
                ThrowErrno("cannot read the folder", step.parent_path());
            detail::AddLinkSteerers(step.string(), parent.string(), look, folder, steerers);
        }
        if (left-- == 0)
            return steerers;
        step = step.parent_path();
        if (::lstat(step.c_str(), &look) != 0)
            ThrowErrno("cannot read", step);
    }
}

} // namespace

void gSetStagingHook(TStagingHook hook) { gHook = std::move(hook); }

namespace staging {

void ThrowReplaced(const fs::path& shown)
{
    throw TModelError(gFromStandardUtf8(
        "the folder " + gQuotePathForMessage(shown.string()) +
        " that this change was filling was moved away or replaced by another user or program meanwhile; "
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
    copier.ShareAs(gFolderShareOf(folderFd));
    // The source is reached as the design was opened: a library folder
    // replaced since, or a link put below one, is never read from.
    // Read only where every steerer of its way could have read it: nothing
    // private goes into a shared design.
    detail::CheckHeldPath(from, detail::EHeldFor::Read);
    if (detail::CopiedPrivately(from))
        copier.MakePrivate();
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        ThrowErrno("cannot read", from);
    // A folder that is a link is copied as the folder it leads to (accepted
    // at the open, or refused as replaced since): a second name for the same
    // folder is no copy. Through a library, cell or view link that others
    // steer, only what they may all read is copied, entry by entry.
    struct stat reached;
    const bool linkedFolder = S_ISLNK(st.st_mode) && ::stat(from.c_str(), &reached) == 0 && S_ISDIR(reached.st_mode);
    std::optional<detail::TWayLooks> looks;
    if (std::vector<detail::TSteerer> steerers = LinkSteerersBelowLibrary(from, st); !steerers.empty()) {
        std::error_code error;
        const fs::path real = fs::canonical(from, error);
        if (error) {
            errno = error.value();
            ThrowErrno("cannot read", from);
        }
        if (auto readers = detail::ReadersOf(steerers, real.string()); !readers.empty()) {
            looks.emplace(); // what the readers are looked up by, once for the whole copy
            copier.ReadOnlyWhereAllMay(std::move(readers));
        }
    }
    if (!S_ISDIR(st.st_mode) && !linkedFolder) {
        // A link or a file: one name, made whole.
        const detail::TFd source(detail::OpenHeldFolder(from.parent_path().empty() ? fs::path(".") : from.parent_path(),
                                                        nullptr, detail::EHeldFor::Read));
        if (!copier.CopyNonFolder(source.Get(), from.filename().string(), DT_UNKNOWN, from, folderFd, name, shown))
            throw fs::filesystem_error("cannot copy", from, std::make_error_code(std::errc::is_a_directory));
        const detail::TFileId copied = IdAt(folderFd, name);
        if (rules.made) {
            try {
                rules.made(copied);
            } catch (...) {
                RemoveMadeAt(folderFd, name, copied);
                throw;
            }
        }
        return copied;
    }
    const detail::TFd source(detail::OpenHeldFolder(from, nullptr, detail::EHeldFor::Read));
    if (::fstat(source.Get(), &st) != 0)
        ThrowErrno("cannot read the folder", from);
    copier.RequireReachable(source.Get(), from);
    copier.RequireReadable(source.Get(), st, from);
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
        if (rules.made)
            rules.made(id);
        copier.Hook();
        copier.CopyEntries(source.Get(), from, made, shown);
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

void NotePlaced(const fs::path& placed)
{
    if (gHook)
        gHook(placed, 0);
}

detail::TFileId MakeFolderAt(int folderFd, const std::string& name, const fs::path& shown)
{
    const TFolderShare share = gFolderShareOf(folderFd);
    if (detail::FaultHere() || ::mkdirat(folderFd, name.c_str(), 0777) != 0)
        ThrowErrno("cannot create the folder", shown);
    const detail::TFd made(TCopier::OpenMade(folderFd, name, shown));
    if (share.setGroup)
        (void)gShareMadeFolder(made.Get(), share); // the user's own folder, just made
    struct stat st;
    ::fstat(made.Get(), &st);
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
        entries = ListAt(folderFd, fs::path("."));
    } catch (...) {
        return;
    }
    for (const TEntry& entry : entries)
        if (IdAt(folderFd, entry.name).inode == id.inode && removeIfMine(entry.name))
            return;
}

} // namespace staging

} // namespace qor::core::actions
