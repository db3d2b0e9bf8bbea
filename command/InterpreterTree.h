#pragma once
/// @file InterpreterTree.h
/// @brief The interpreters a script made under the program's own ("interp
/// create"), which share its fate: cancelled and ended with it.

#include <tcl.h>

#include <string>
#include <vector>

namespace qor::gui {

/// @brief interp and every interpreter under it, interp first. Lists them
/// with Tcl's "interp slaves"; the interpreter's result is kept.
std::vector<Tcl_Interp*> gInterpreterTree(Tcl_Interp* interp);

/// @brief Cancels what interp and every interpreter under it evaluate with
/// Tcl's unwinding cancellation, each with text as its error: a command
/// cancelled inside a child interpreter says why as the main one does.
void gCancelInterpreterTree(Tcl_Interp* interp, const std::string& text);

} // namespace qor::gui
