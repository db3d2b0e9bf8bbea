#pragma once
/// @file ModelAccess.h
/// @brief The few questions the application object asks the design model.

#include "foundation/CStringU.h"

namespace qor::gui {

/// @brief Path of the loaded library definition file; empty when none is loaded.
CStringU gLoadedLibDefsPath();
/// @brief Precise modification-time text of a file, for change detection;
/// empty when it cannot be read.
CStringU gFileTimeText(const CStringU& path);

} // namespace qor::gui
