#pragma once
// Small file-system helpers of the model on native paths (std::string in
// standard UTF-8). Internal to the model library.

#include "foundation/CStringU.h"
#include "foundation/TemporaryNames.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qor::core::detail {

/// @brief A path as the file system takes it.
inline std::string Native(const CStringU& path) { return gToStandardUtf8(path); }
/// @brief A native path as the model keeps it.
inline CStringU FromNative(const std::string& path) { return gFromStandardUtf8(path); }

/// @brief a + "/" + b (no doubled slash).
std::string Join(const std::string& a, const std::string& b);
/// @brief The folder part of a path ("" for a bare name).
std::string DirName(const std::string& path);
/// @brief The last part of a path.
std::string BaseName(const std::string& path);
/// @brief An absolute, cleaned path: relative paths are taken from base;
/// "." and ".." parts and doubled slashes removed (no symbolic links resolved).
std::string MakeAbsolute(const std::string& path, const std::string& base);

struct TDirEntry {
    std::string name;
    bool isDir = false;           ///< a folder, or a link to one
    bool isLink = false;          ///< a symbolic link
    unsigned long long inode = 0; ///< as the listing gave it
};
/// @brief The entries of a folder (without "." and ".."), unsorted.
/// @return false when the folder cannot be read (errno tells why; entries
/// read before a failure part-way are kept).
bool ListDir(const std::string& path, std::vector<TDirEntry>& entries);

bool IsDir(const std::string& path);
bool IsFile(const std::string& path);
bool Exists(const std::string& path);

/// @brief Identity of a file on disk (device and inode).
struct TFileId {
    unsigned long long device = 0, inode = 0;
    bool operator==(const TFileId&) const = default;
};
/// @brief Reads a whole regular file without ever blocking on a pipe or a
/// device: anything else is refused before reading.
/// @return false with a truthful reason in error ("does not exist", "is a
/// folder, not a file", "is not a regular file", or the system's reason).
bool ReadRegularFile(const std::string& path, std::string& content, std::string& error, TFileId* id = nullptr);
/// @brief Opens a regular file for reading without ever blocking on a pipe or
/// a device; st describes the opened file.
/// @return the descriptor, or -1 with the reason in error (as ReadRegularFile).
int OpenRegularFile(const std::string& path, struct stat& st, std::string& error);
/// @brief The bound of anything rewritten by UpdateSharedFile; each kind of
/// design file has its own (platform/core/files).
inline constexpr long long kMaxSharedFileSize = 64LL << 20;
/// @brief Opens a design file (properties, category, order of categories,
/// instances, marks) for reading where other users may write the folder: a
/// symbolic link is followed only where WriteTarget would write through it
/// (the user's own, or the folder owner's in a folder nobody else may
/// write), and only a regular file is opened, without ever blocking on a
/// pipe or a device.
/// @return the descriptor, or -1 with the reason in error ("does not exist",
/// "is a symbolic link, which is not followed for design files", "is not a
/// regular file", "is a folder, not a file", or the system's reason);
/// @p missing tells that nothing of that name exists.
int OpenDesignFile(const std::string& path, struct stat& st, std::string& error, bool* missing = nullptr);
/// @brief Reads a whole design file opened as OpenDesignFile does, refusing
/// one larger than @p limit bytes. @return false with the reason in error.
bool ReadDesignFile(const std::string& path, long long limit, std::string& content, std::string& error,
                    bool* missing = nullptr);
/// @brief Appends what is left to read of fd to content.
/// @return false with errno set: the read's reason, or EFBIG once content
/// would pass limit bytes.
bool AppendUntilEnd(int fd, std::string& content, long long limit = std::numeric_limits<long long>::max());
/// @brief Reads at most limit bytes from the start of a small file (one
/// read, no size query: for the short tag files read per view).
/// @return false when it cannot be read.
bool ReadFileHead(const std::string& path, std::string& content, std::size_t limit = 4096);
/// @brief Writes a file whole or not at all: a temporary file in the same
/// folder, flushed, then a rename over the target and a flush of the folder.
/// A new file takes the user's umask; a replaced one keeps its permission
/// bits and group (FileNotices says when the group cannot be kept). A
/// symbolic link is refused, never written through (a link to a file of the
/// user could be planted by anyone who may write the folder), and so are a
/// read-only file and one that is not a regular file.
/// @return false with the reason in error.
bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error);
/// @brief Gives the new file @p fd the group and permission bits of the
/// file it replaces (@p old), as far as the user may; a notice (FileNotices)
/// says when the group cannot be kept (@p given names the file). A new file
/// (no @p old) keeps what the umask gave it.
void KeepModeAndGroup(int fd, const std::string& given, const struct stat* old);
/// @brief Changes a file that other programs may change too (a library
/// definitions, property, category or instances file): under the lock of its
/// folder it reads the file, asks @p change for the new content made from the
/// current one (@p exists false: there is none; nullopt: nothing to write;
/// it may throw, and nothing is written then), writes it beside and renames
/// it over the file in one step. The file is checked again just before and
/// just after the rename through a descriptor kept to it, so a write of a
/// program that takes no lock and slips in is found: it is put back and the
/// call fails (the caller's change is not made) rather than losing it.
/// @p path itself is changed: a symbolic link there is refused (pass the
/// WriteTarget of a file whose link may be followed); the modes and groups
/// are kept as WriteFileAtomic keeps them.
/// @return false with the reason in error.
bool UpdateSharedFile(const std::string& path,
                      const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
                      std::string& error);
/// @brief UpdateSharedFile of the file named as @p path in the folder open as
/// @p folderFd: every read, temporary, rename and check happens in that
/// folder, whatever its path names meanwhile. The caller holds the folder's
/// lock (LockFolderOf(@p path)); @p path names the file in messages.
bool UpdateSharedFileIn(
    int folderFd, const std::string& path,
    const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
    std::string& error);
/// @brief Writes @p content to a new temporary file in the folder open as
/// @p folderFd (named @p folder in messages), flushed; it has the mode and
/// group of @p old, or the umask's mode for a new file (@p given names the
/// file it is for).
/// @return the temporary's name in that folder, empty on failure (error set).
std::string WriteTemporaryAt(int folderFd, const std::string& folder, const std::string& given,
                             const std::string& content, const struct stat* old, std::string& error);
/// @brief The file a write of @p path changes: @p path itself, or the end of
/// the chain of symbolic links it starts where every link of it can be
/// trusted: it belongs to the user (or root), and only they may put another
/// entry in its place (by the folder's bits and ACL; a sticky folder keeps
/// others' renames out). At the first other link the chain stops, and
/// a write there is refused as a link.
std::string WriteTarget(const std::string& path);
/// @brief Whether the link @p link (as lstat gave @p st) may be followed
/// for a write, by the rule of WriteTarget.
bool IsTrustedLink(const std::string& link, const struct stat& st);
/// @brief An unused hidden name beside @p path, short enough for any folder
/// (it does not grow with the name of @p path).
std::string TemporarySibling(const std::string& path, const char* purpose);
/// @brief Whether @p name is one of our temporary names
/// (".cellarium-<purpose>-<host>-<process id>-<n>", see gParseTemporaryName);
/// @p pid receives the id of the process that made it.
bool IsTemporaryName(const std::string& name, long* pid = nullptr);
/// @brief The purpose in the temporary name of the journal of a change of
/// several files; such a journal is recovered, never removed as a leftover.
inline constexpr const char* kJournalPurpose = "journal";
/// @brief Whether @p name is the temporary name of a journal.
bool IsJournalName(const std::string& name);
/// @brief fsync of the folder that holds @p path.
bool SyncFolderOf(const std::string& path);

/// @brief Flushes the entries of every folder named (each once; missing ones
/// are skipped). Many folders of one file system are flushed by one flush
/// of that file system instead of one each.
void FlushFolders(const std::vector<std::string>& folders);
/// @brief Creates the file named as @p path in the folder open as
/// @p folderFd (whatever that path names meanwhile) with its whole content,
/// only when no file of that name exists, atomically even between users on
/// a shared folder: the content goes to a temporary file that is then
/// linked to the name.
/// @return false with the reason in error; @p existed tells that the name
/// was taken.
bool CreateFileExclusiveIn(int folderFd, const std::string& path, const std::string& content, std::string& error,
                           bool& existed);
/// @brief Removes a file; a missing file counts as removed.
bool RemoveFile(const std::string& path, std::string& error);
/// @brief Makes one folder (its parent must exist).
bool MakeDir(const std::string& path, std::string& error);
/// @brief Removes a folder tree; a missing one counts as removed.
bool RemoveTree(const std::string& path, std::string& error);

/// @brief Whether the permission bits and owner give the current user write
/// permission (the super-user is not treated specially, so a folder marked
/// read-only counts as read-only for everyone).
bool IsWritableByBits(const std::string& path);
/// @brief The same test on a file's owner, group and mode as read already.
bool IsWritableByBits(unsigned owner, unsigned group, unsigned mode);
/// @brief Name of the current user.
std::string CurrentUser();
/// @brief The name of a user id (the number when it has none); names are
/// looked up once per id. Safe on any thread.
std::string UserName(unsigned uid);
/// @brief The name of a group id (the number when it has none).
std::string GroupName(unsigned gid);

/// @brief strerror of an error number, starting in lower case
/// ("no space left on device").
std::string ErrorText(int error);
/// @brief ErrorText of errno.
std::string LastErrorText();

/// @brief Splits text into lines: LF, CR LF and a lone CR each end a line.
/// @param endsWithNewline receives whether the text ended with a line feed.
std::vector<std::string> SplitLines(const std::string& text, bool* endsWithNewline = nullptr);

} // namespace qor::core::detail
