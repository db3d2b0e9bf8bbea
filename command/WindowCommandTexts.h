#pragma once
// Texts of the window command that the frame runs for its own buttons, so a
// script can do the same.

#include "foundation/CStringU.h"

namespace qor::gui {

/// @brief "window setflag -showfiles" or "window setflag -hidefiles".
CStringU gBuildWindowSetFlagCommand(bool showFiles);

} // namespace qor::gui
