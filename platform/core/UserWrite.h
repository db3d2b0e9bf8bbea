#pragma once
// Whether the user may write a file or folder: its permission bits, and its
// ACL where the bits alone say no.

#include <string>
#include <sys/stat.h>

namespace qor::core::detail {

/// @brief As IsWritableByBits on @p st, the lstat of @p name in the folder
/// @p folderFd (AT_FDCWD: @p name is a path), and by the file's ACL where
/// its group class allows a write that the bits do not give the user (a
/// team sharing through named groups).
bool IsWritableByUserAt(int folderFd, const std::string& name, const struct stat& st);

} // namespace qor::core::detail
