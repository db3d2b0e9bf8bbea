#pragma once
/// @file ResourceInit.h
/// @brief Makes the program's pictures (":/icons/...") available; a static
/// library's resources are registered only when asked for.

namespace qor::gui {

/// @brief Registers the icon resources once; later calls do nothing.
void gInitResources();

} // namespace qor::gui
