#pragma once
/// @file ExitCommand.h
/// @brief The program's "exit ?returnCode?" Tcl command: closes the
/// application in order instead of ending the process on the spot.
///
/// It records the code, asks the application to shut down, and unwinds the
/// running evaluation (not catchable), so nothing after it in a script or
/// procedure runs, just as with Tcl's own exit. The interpreter stays alive
/// but refuses every later evaluation with the same message, since the
/// program is shutting down; the application deletes it after the evaluation
/// has ended.

#include <tcl.h>

#include <functional>

namespace qor::gui {

/// @brief Receives the exit code when a script calls exit.
using TExitRequest = std::function<void(int code)>;

/// @brief Replaces the interpreter's "exit" with the program's own. When the
/// command set's registry serves interp, exit is declared there too, so that
/// "help" lists and describes it and "exit -help" gives its help.
/// @param onExit called once per exit call, before the evaluation unwinds;
/// kept until the command is deleted with the interpreter.
/// @return false when the command could not be created.
bool gRegisterExitCommand(Tcl_Interp* interp, TExitRequest onExit);

} // namespace qor::gui
