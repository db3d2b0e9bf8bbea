#pragma once
/// @file WorkerExit.h
/// @brief Tcl's own "exit" called in a worker thread (the Thread package)
/// ends the program in order from the window thread, with the worker's code,
/// instead of ending the process under the window thread's feet.

#include <functional>

namespace qor::gui {

/// @brief Receives, on the window thread, the code a worker gave to exit.
using TWorkerExitHandler = std::function<void(int code)>;

/// @brief From now on a worker's exit calls atOnce on the worker (it must be
/// safe there: it may only note the request), hands its code to
/// onWindowThread on the calling (window) thread, and ends the worker's
/// thread: a synchronous "thread::send" to it is told the thread died.
/// Empty handlers give Tcl's own exit back to workers. On the window thread
/// itself (the "exit" of an interpreter made with "interp create") Tcl's own
/// exit stays.
void gSetWorkerExitHandlers(TWorkerExitHandler atOnce, TWorkerExitHandler onWindowThread);

} // namespace qor::gui
