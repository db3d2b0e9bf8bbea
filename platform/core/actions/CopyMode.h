#pragma once
// The permission bits of a copy. A copy is a new file of the user who makes
// it, whoever owned the source: never set-user-ID, set-group-ID or sticky,
// and never more open than the user's umask allows. Execute bits follow the
// source. Every copy sets its mode here and nowhere else.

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

/// @brief The umask of this process, read without changing it (another
/// thread never sees a passing value).
mode_t gCurrentUmask();

} // namespace qor::core::actions
