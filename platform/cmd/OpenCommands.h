#pragma once
// Opening objects in their associated tools (see AppLauncher.h):
//
//   view open -views {{lib cell view} ...}
//   dmfile open [-libfiles {{lib file} ...}] [-cellfiles {{lib cell file} ...}]
//               [-viewfiles {{lib cell view file} ...}]
//
// Every object is looked up first; when one is missing, has no associated
// tool or its tool is not on PATH, nothing is started and the error names it.
// The tools run detached; the commands return an empty result.

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers "view open" (last of the view verbs).
void gRegisterViewOpenCommand(TCommandRegistry& registry);
/// @brief Registers the dmfile verbs of this issue: "dmfile open".
void gRegisterDmFileCommands(TCommandRegistry& registry);

} // namespace qor::cmd
