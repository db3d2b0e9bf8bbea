#pragma once
// The permission bits of a copy. A copy is a new file of the user who makes
// it, whoever owned the source: never set-user-ID, set-group-ID or sticky,
// and never more open than the user's umask allows. Execute bits follow the
// source. Every copy sets its mode here and nowhere else. A folder made in
// a folder a team shares is shared as that folder shares what is made in
// it: by its default ACL as mkdir applies it (a file as open applies it to
// its source's bits), or, in a set-group-ID folder the group may write,
// with the group's bits there. A folder whose source
// none but its owner may read, where the umask would have let others read
// it, is copied closed, wherever it is made.

#include <sys/types.h>

namespace qor::core::actions {

/// @brief The mode of a copy of something whose mode is @p source, for a
/// user with the umask @p umask: @p source & 0777 & ~@p umask.
mode_t gCopiedMode(mode_t source, mode_t umask);

/// @brief Gives the copy open as @p fd the mode gCopiedMode tells. A folder
/// keeps the set-group-ID bit the kernel gave it when it was made in a
/// set-group-ID folder, so that what is made in it later takes that group.
/// @return 0, or -1 with errno set.
int gSetCopiedMode(int fd, mode_t source, mode_t umask);

/// @brief How the folder open as @p parentFd shares what is made in it.
struct TFolderShare {
    bool defaultAcl = false; ///< it has a default ACL
    bool setGroup = false;   ///< set-group-ID, and its group may write it
    gid_t group = 0;         ///< its group
    mode_t groupBits = 0;    ///< that group's bits there
};
TFolderShare gFolderShareOf(int parentFd);

/// @brief Shares the folder open as @p fd, made in a folder shared as
/// @p share, as that folder shares: its access ACL the default ACL it took
/// (what mkdir gives), or the group's bits where it kept the group of a
/// set-group-ID folder. Anything but a folder is left as it is.
/// @return 0, or -1 with errno set.
int gShareMadeFolder(int fd, const TFolderShare& share);

/// @brief The umask of this process, read without changing it (another
/// thread never sees a passing value).
mode_t gCurrentUmask();

} // namespace qor::core::actions
