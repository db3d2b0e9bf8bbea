#pragma once
// Folders a change reaches outside every library: the definitions file's
// folder, the folders above libraries (where a new library is made), and
// folders the user names elsewhere. The design's folders are shared, so a
// member may swap such a folder for a link to the user's home after the
// open. Such a folder is reached by descriptor, name by name from the root,
// as every way is walked, and a change goes there only when each who steers
// its way may write the folder reached (see SteeredWays.h).

#include "platform/core/OwnedFd.h"

#include <string>

namespace qor::core::detail {

/// @brief Opens the folder @p path (absolute, clean) of no library.
/// @return the folder's descriptor.
/// Failure: TModelError when a link on the way is steered by someone who
/// could not have written the folder it leads to (nothing was done);
/// std::filesystem::filesystem_error when a folder cannot be opened.
TFd OpenUnheldFolder(const std::string& path);

} // namespace qor::core::detail
