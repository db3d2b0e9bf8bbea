#pragma once
// Folders that the recovery of an interrupted change removed when it
// completed the change. What the model cannot do itself (telling version
// control that a managed folder is gone) a layer above does through a hook.

#include <functional>
#include <string>
#include <vector>

namespace qor::core::actions::recovered {

/// @brief Called with the absolute paths of the folders and files that a
/// completed recovery removed; returns sentences for the user (empty when
/// there is nothing to say). Runs on the thread of the recovery.
using TRemovalHook = std::function<std::vector<std::string>(const std::vector<std::string>& removed)>;

/// @brief Installs @p hook (an empty one removes it).
void SetRemovalHook(TRemovalHook hook);

/// @brief Hands @p removed to the hook; its sentences, or none without one.
std::vector<std::string> AfterRemovals(const std::vector<std::string>& removed);

} // namespace qor::core::actions::recovered
