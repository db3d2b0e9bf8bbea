#pragma once
/// @file ModelAccess.h
/// @brief Where the program's GUI reaches the design model: the model itself
/// (handed to panes and dialogs in their context) and the few questions the
/// application object asks it.

#include "foundation/CStringU.h"

namespace qor::core {
class TCore;
}

namespace qor::gui {

/// @brief The program's one design model.
qor::core::TCore& gModel();

/// @brief Path of the loaded library definition file; empty when none is loaded.
CStringU gLoadedLibDefsPath();
/// @brief Precise modification-time text of a file, for change detection;
/// empty when it cannot be read.
CStringU gFileTimeText(const CStringU& path);

} // namespace qor::gui
