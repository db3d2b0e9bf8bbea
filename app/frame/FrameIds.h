#pragma once
/// @file FrameIds.h
/// @brief Ids of the main frame's docking panes and status indicators. A
/// pane id is also its object name (in decimal), so tests and scripts find
/// the pane, and the key of its shown state in the frame's command-state map
/// (whose other keys are command ids, CommandIds.h).

namespace qor::gui {

constexpr unsigned cPaneLibraries = 206;   ///< "Available Libraries", docked left
constexpr unsigned cPaneCategories = 207;  ///< "Categories", a tab beside 206
constexpr unsigned cPaneCommandLine = 209; ///< "Command Line", docked bottom
constexpr unsigned cPaneProperties = 210;  ///< "Properties", docked right

constexpr unsigned cIndicatorPrimaryVc = 1051; ///< status bar: primary version control
constexpr unsigned cIndicatorSpacer = 1124;    ///< status bar: spacer
constexpr unsigned cIndicatorSelection = 1048; ///< status bar: selection count

/// @brief Docking-pane notification: the user closed the pane.
constexpr int cPaneNotifyClosed = 3;

} // namespace qor::gui
