#pragma once
/// @file BlockingCommands.h
/// @brief The Tcl commands that would block the window thread in C ("after
/// ms", "gets" on a blocking channel, "exec", a Thread worker's
/// "thread::send" without -async) wait through a loop instead, which keeps
/// the window painted and lets the user cancel the command.
///
/// Their results and errors stay those of Tcl's own commands: "after 200"
/// still waits 200 ms and returns "", "gets" returns the line, "exec" its
/// output or its error, "thread::send" the worker's result, error, errorInfo
/// and errorCode. Tcl's timers and channel handlers are not served
/// meanwhile, as in tclsh; while "thread::send" waits, what other workers
/// send to this thread runs. Without a loop that can wait now, Tcl's own
/// commands run.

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
    /// @brief Whether waits go through the loop now (a command runs).
    virtual bool CanWait() const = 0;
    /// @brief Runs the loop until fd (when >= 0) shows events (POLLIN,
    /// POLLOUT), ms pass (when >= 0) or the command is cancelled. The
    /// thread's wake descriptor (TTclNotifier) stands for another thread's
    /// alert.
    virtual TEnd WaitFor(int fd, short events, int ms) = 0;
};

/// @brief The loop the commands wait through; null: Tcl's own commands run.
void gSetCommandWaitLoop(TCommandWaitLoop* loop);
TCommandWaitLoop* gGetCommandWaitLoop();

/// @brief Wraps "after", "gets", "chan gets" and "exec" of interp, and
/// "thread::send" once "package require" has loaded it; what the wrappers do
/// not take on (another form, a channel without a descriptor) goes to Tcl's
/// own command. Call once per interpreter.
void gWrapBlockingCommands(Tcl_Interp* interp);

} // namespace qor::gui
