#pragma once
// A change interrupted after it removed a managed folder is completed by the
// next open; svn still holds the folder then. The recovery tells svn, so that
// the next commit takes the folder out of the repository as the change's own
// end would have.

#include <string>
#include <vector>

namespace qvcs::svn {

/// @brief Of the removed paths, those svn holds as missing are scheduled for
/// deletion. @return what the user is told (nothing when none was versioned).
std::vector<std::string> gScheduleRecoveredDeletions(const std::vector<std::string>& removed);

/// @brief Installs gScheduleRecoveredDeletions as the model's recovery hook.
void gInstallRecoveredDeletionsHook();

} // namespace qvcs::svn
