#pragma once
/// @file BlockingCommands.h
/// @brief The Tcl commands that would block the window thread in C ("after
/// ms", "gets" on a blocking channel, "exec") wait through a loop instead,
/// which keeps the window painted and lets the user cancel the command.
///
/// Their results and errors stay those of Tcl's own commands: "after 200"
/// still waits 200 ms and returns "", "gets" returns the line, "exec" its
/// output or its error. Tcl's events are not served meanwhile, as in tclsh.
/// Without a loop set (no window), Tcl's own commands run.

#include <tcl.h>

namespace qor::gui {

/// @brief The window's loop, run while a command waits. Every call comes on
/// the window thread, from inside a command.
class TCommandWaitLoop {
public:
    enum TEnd {
        eReady,    ///< the descriptor shows the events
        eTimedOut, ///< the time passed
        eCancelled ///< the user cancelled the command (Tcl_CancelEval was called)
    };
    virtual ~TCommandWaitLoop() = default;
    /// @brief Runs the loop until fd (when >= 0) shows events (POLLIN,
    /// POLLOUT), ms pass (when >= 0) or the command is cancelled.
    virtual TEnd WaitFor(int fd, short events, int ms) = 0;
};

/// @brief The loop the commands wait through; null: Tcl's own commands run.
void gSetCommandWaitLoop(TCommandWaitLoop* loop);
TCommandWaitLoop* gGetCommandWaitLoop();

/// @brief Wraps "after", "gets", "chan gets" and "exec" of interp; what the
/// wrappers do not take on (another form, a channel without a descriptor) goes
/// to Tcl's own command. Call once per interpreter.
void gWrapBlockingCommands(Tcl_Interp* interp);

} // namespace qor::gui
