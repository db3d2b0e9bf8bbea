// Rewriting a file that other programs may change too, inside one folder
// held open: the read, the new content beside it, the checks and the rename
// all happen relative to that folder's descriptor.

#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/UserWrite.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileFaults.h"
#include "platform/core/FolderLock.h"
#include "platform/core/Utils.h"
#include "platform/core/files/DesignFileText.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qor::core::detail {

namespace {

// The whole content behind a descriptor, from its start.
bool ReadAllAt(int fd, std::string& content)
{
    content.clear();
    return ::lseek(fd, 0, SEEK_SET) == 0 && AppendUntilEnd(fd, content);
}

int OpenFileIn(int folderFd, const std::string& name)
{
    return ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
}

// A rename in the folder that fails when the target exists (another program made it).
int RenameNoReplaceIn(int folderFd, const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    struct stat st;
    if (::fstatat(folderFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folderFd, from.c_str(), folderFd, to.c_str());
}

/// Waits until no process holds the file of fd open for writing, at most
/// about a second. A program that opened the file before it was replaced may
/// still be about to write into it; once it has closed it, what it wrote can
/// be seen. A read lease is refused exactly while a writer holds the file;
/// where leases cannot be taken (a file of another owner, a file system
/// without them) this cannot be known and nothing waits. The file is already
/// replaced, so nobody can open it anew by its name while the lease is held.
void WaitForWritersToClose(int fd)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            return;
        }
        if (errno != EAGAIN)
            return;
        ::usleep(1000);
    }
}

/// After @p placed was renamed over the file @p name: once every program
/// that had the replaced file (@p replaced) open for writing has closed it,
/// whether that file still holds @p expected. If a write slipped into it, the
/// change is given up: the replaced file's content goes back in place,
/// followed by what was appended meanwhile to the file that replaced it; the
/// file so replaced is checked in turn, and what is appended to it late is
/// added at the end.
/// @return whether the replaced file was left as expected, so the new content
/// stands; false when late writes were put back in its place.
bool KeepLateWrites(int folderFd, const std::string& folder, const std::string& given, const std::string& name,
                    TFd replaced, std::string expected, std::string placed, const struct stat& old)
{
    for (int round = 0; round < 16; ++round) {
        WaitForWritersToClose(replaced.Get());
        std::string now;
        if (!ReadAllAt(replaced.Get(), now))
            return false;
        if (now == expected)
            return round == 0;
        TFd there{OpenFileIn(folderFd, name)};
        std::string standing;
        // What stands there no longer starts with what was placed: another
        // program replaced it whole, and that is left as it is.
        if (there.Get() < 0 || !ReadAllAt(there.Get(), standing) || standing.compare(0, placed.size(), placed) != 0)
            return false;
        std::string back;
        if (round == 0)
            back = now + standing.substr(placed.size());
        else if (now.compare(0, expected.size(), expected) == 0)
            back = standing + now.substr(expected.size());
        else
            return false; // rewritten rather than appended to: nothing to add
        std::string ignored;
        const std::string temp = WriteTemporaryAt(folderFd, folder, given, back, &old, ignored);
        if (temp.empty())
            return false;
        if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) {
            ::unlinkat(folderFd, temp.c_str(), 0);
            return false;
        }
        replaced = std::move(there);
        expected = std::move(standing);
        placed = std::move(back);
    }
    return false;
}

} // namespace

bool UpdateSharedFileIn(
    int folderFd, const std::string& given,
    const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
    std::string& error)
{
    const std::string name = BaseName(given);
    std::string folder = DirName(given);
    if (folder.empty())
        folder = ".";
    // The descriptor stays on the file this write replaces: after the rename
    // the name is the new file's, the descriptor still the old one's. A link
    // is never followed: anyone who may write the folder could have put it.
    TFd old{OpenFileIn(folderFd, name)};
    const bool exists = old.Get() >= 0;
    if (!exists && errno == ELOOP) {
        error = "cannot write " + gQuotePathForMessage(given) + ": it is a symbolic link, which is not written through";
        return false;
    }
    if (!exists && errno != ENOENT) {
        error = "cannot read " + gQuotePathForMessage(given) + ": " + LastErrorText();
        return false;
    }
    struct stat st {};
    std::string current;
    if (exists) {
        if (::fstat(old.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "cannot write " + gQuotePathForMessage(given) + ": it is not a regular file";
            return false;
        }
        if (st.st_size > kMaxSharedFileSize) {
            error = "cannot change " + gQuotePathForMessage(given) + ": it is larger than " +
                    std::to_string(kMaxSharedFileSize >> 20) + " MiB, far too large for this kind of file";
            return false;
        }
        if (!ReadAllAt(old.Get(), current)) {
            error = "cannot read " + gQuotePathForMessage(given) + ": " + LastErrorText();
            return false;
        }
    }
    // A file an update left in conflict holds both sides: a change made
    // from it would send the conflict markers to every colleague.
    if (const long long marker = exists ? utils::gConflictMarkerLine(current) : 0) {
        error = files::ConflictRefusal(given, marker);
        return false;
    }
    const std::optional<std::string> content = change(current, exists);
    if (!content)
        return true;
    if (exists && !IsWritableByUserAt(folderFd, name, st)) {
        error = "cannot write " + gQuotePathForMessage(given) + ": the file is read-only";
        return false;
    }
    const std::string temp = WriteTemporaryAt(folderFd, folder, given, *content, exists ? &st : nullptr, error);
    if (temp.empty())
        return false;
    const std::string changedText = gQuotePathForMessage(given) +
                                    " was changed on disk by another program while it was being rewritten; "
                                    "that change is kept and this one was not made";
    // Right before the rename: still what the change was made from?
    std::string now;
    if (exists && (!ReadAllAt(old.Get(), now) || now != current)) {
        ::unlinkat(folderFd, temp.c_str(), 0);
        error = changedText;
        return false;
    }
    if (FaultHere() || (exists ? ::renameat(folderFd, temp.c_str(), folderFd, name.c_str())
                               : RenameNoReplaceIn(folderFd, temp, name)) != 0) {
        error = errno == EEXIST && !exists ? changedText
                                           : "cannot replace " + gQuotePathForMessage(given) + ": " + LastErrorText();
        ::unlinkat(folderFd, temp.c_str(), 0);
        return false;
    }
    const bool kept = !exists || KeepLateWrites(folderFd, folder, given, name, std::move(old), current, *content, st);
    ::fsync(folderFd); // the file is in place: a folder that cannot be flushed fails nothing
    if (!kept)
        error = changedText;
    return kept;
}

bool UpdateSharedFile(const std::string& given,
                      const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
                      std::string& error)
{
    TFolderLock lock(LockFolderOf(given));
    std::string folder = DirName(given);
    if (folder.empty())
        folder = ".";
    const TFd folderFd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folderFd.Get() < 0) {
        error = "cannot write in folder " + gQuotePathForMessage(folder) + ": " + LastErrorText();
        return false;
    }
    return UpdateSharedFileIn(folderFd.Get(), given, change, error);
}

} // namespace qor::core::detail
