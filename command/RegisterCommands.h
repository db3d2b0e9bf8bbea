#pragma once
// Registration of the command set.

#include "command/WindowCommands.h"

namespace qor::gui {

/// @brief Hands one object of every command class, in the fixed order of the
/// command set, to the registry (which must exist). Runs once, as the last
/// step of the Tcl set-up.
/// @param windows where the `window` commands find the window (none: they
/// report that its parts are not available)
/// @throws what the registry throws (a command registered twice).
void gRegisterCommands(const TWindowsSource& windows = {});

} // namespace qor::gui
