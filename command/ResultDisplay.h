#pragma once
// How the result of a command run through the log is shown.

namespace qor::gui {

/// @brief The result-display mode of a command run: hidden, neither shown nor
/// logged; logged when not empty (as an error for TCL_ERROR); shown, logged
/// and first shown in a message box (OK and Cancel).
enum TResultDisplay : int { eResultHidden = 0, eResultLogged = 1, eResultShown = 2 };

} // namespace qor::gui
