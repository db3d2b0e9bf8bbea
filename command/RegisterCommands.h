#pragma once
// Registration of the command set.

namespace qor::gui {

/// @brief Hands one object of every command class, in the fixed order of the
/// command set, to the registry (which must exist). Runs once, as the last
/// step of the Tcl set-up.
/// @throws what the registry throws (a command registered twice).
void gRegisterCommands();

} // namespace qor::gui
