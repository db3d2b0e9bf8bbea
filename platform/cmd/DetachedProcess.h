#pragma once
// Starting an associated tool as a process of its own: looked up on PATH,
// started with an argument list (no shell in between) and detached, so the
// caller never waits for it to finish.

#include <string>
#include <vector>

namespace qor::cmd {

/// @brief The full path of an executable file called name in the folders of
/// the PATH variable, in their order (an empty PATH entry is the current
/// folder, as the shell takes it).
/// @return an empty text when no folder holds a regular file of that name
/// that the user may execute, or when name is empty or holds a '/'.
std::string gFindExecutableOnPath(const std::string& name);

/// @brief Starts program with the given arguments (argument 0 is the
/// program's path) as a detached process: its own session, standard input
/// from /dev/null, and reaped at once so no zombie remains. Only the start is
/// waited for, never the program's run.
/// @param program full path of an executable (see gFindExecutableOnPath).
/// @param error receives the reason when the start fails.
/// @return true when the program was executed.
bool gStartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

} // namespace qor::cmd
