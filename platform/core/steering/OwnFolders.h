#pragma once
// The user's own folders (only the user may write them) met standing in a
// folder others may write. Others cannot move such a folder to another
// parent, but may exchange its name with another's there: the identity of
// each, as last seen, is kept in the user's own state folder beside the
// journals, shared by the user's programs on every host, so that a folder
// standing at a known name is the one the user last had there. The identity
// is the inode and, where the file system keeps one, the birth time; never
// the device, which a remount or an automount changes.

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qor::core::detail {

/// @brief The identity of a folder: its inode and birth time (none: the file
/// system keeps none).
struct TOwnFolderMark {
    unsigned long long inode = 0;
    long long bornSeconds = 0;
    unsigned bornNanoseconds = 0;
    bool born = false;
};

/// @brief Looks at the name @p name of the folder open as @p folderFd, not
/// following a link, as fstatat would (one call), with its identity too.
bool LookAtName(int folderFd, const char* name, struct stat& st, TOwnFolderMark& mark);

/// @brief Whether the folder @p path (absolute, links resolved), of the
/// identity @p mark, is the one the user last had there. A name met for the
/// first time is taken as it stands and noted (written at
/// gWriteOwnFoldersMet). The record is the one gReadOwnFoldersAfresh read.
bool IsOwnFolderAsLastSeen(const std::string& path, const TOwnFolderMark& mark);

/// @brief Notes the folder of inode @p inode the program made, copied or
/// moved to @p made (absolute) as the user's own folder there, where it is
/// one (only the user may write it; others may write the folder holding it),
/// or where another folder stands there now.
void NoteOwnFolder(const std::string& made, unsigned long long inode);
/// @brief NoteOwnFolder for each of @p made (path, inode), written at once.
void NoteOwnFolders(const std::vector<std::pair<std::string, unsigned long long>>& made);

/// @brief Forgets the folders the program removed or moved away from
/// @p emptied (absolute), and what it knew below them: a folder the user
/// makes at such a name later is met there for the first time.
void ForgetOwnFolders(const std::vector<std::string>& emptied);

/// @brief Writes the names met for the first time since the last write.
/// Never within a judgement (the store's checks judge ways).
void gWriteOwnFoldersMet();

/// @brief Reads the record afresh (at an open, before its judgements).
/// Never within a judgement.
void gReadOwnFoldersAfresh();

/// @brief The record's path, for the way out named where a folder was
/// replaced ("" when there is no safe state folder).
std::string OwnFoldersRecordPath();

} // namespace qor::core::detail
