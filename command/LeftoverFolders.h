#pragma once
// Private temporary folders named after the process that made them, so that a
// later run can remove what a killed run left behind, and nothing else.

#include <string>

namespace qor::gui {

/// @brief Makes a new private folder "<prefix><pid>-XXXXXX" in folder (which
/// ends with '/'), the pid being this process's.
/// @return the folder's path, or empty when it could not be made.
std::string gMakeOwnedTempFolder(const std::string& folder, const std::string& prefix);

/// @brief Removes, with everything in them, the folders "<prefix><pid>-..."
/// in folder that belong to this user and whose process has ended. A folder
/// of another user, of a process still running (or one that cannot be
/// told), a symbolic link or a name of another form is left alone.
/// @return how many folders were removed.
int gRemoveLeftoverFolders(const std::string& folder, const std::string& prefix);

} // namespace qor::gui
