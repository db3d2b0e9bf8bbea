#pragma once
// The names in a folder held by a descriptor, read straight from the
// descriptor: a directory stream costs a copy of the descriptor, a stat, two
// flag calls and a close per folder, which a walk of thousands of folders
// (a delete of many cells) pays for every one.

#include <string>
#include <vector>

namespace qor {

/// @brief Appends the names in the folder open as @p folderFd ("." and ".."
/// left out) to @p names, from the folder's start whatever was read of it
/// before; only those that may be folders (a folder, or an entry whose kind
/// the file system does not say) when @p foldersOnly. @return false with
/// errno when the folder could not be read to its end.
bool gFolderNamesAt(int folderFd, std::vector<std::string>& names, bool foldersOnly = false);

} // namespace qor
