#pragma once
/// @file WindowPlacement.h
/// @brief Where the main window opens when no rectangle is stored.

#include <QRect>

namespace qor::gui {

/// @brief Most of the work area (85 % of its width and height), centred.
QRect gFirstStartRect(const QRect& workArea);

} // namespace qor::gui
