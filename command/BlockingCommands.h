#pragma once
/// @file BlockingCommands.h
/// @brief The Tcl commands that would block the window thread in C ("after
/// ms", "gets" and "read" on a blocking channel, "puts", "flush" and "close"
/// of a blocking command pipeline, "exec", a Thread worker's "thread::send"
/// without -async, "tpool::wait") wait through a loop instead, which keeps
/// the window painted and lets the user cancel the command. The interpreters
/// made under a wrapped one ("interp create") are wrapped too.
///
/// Their results and errors stay those of Tcl's own commands: "after 200"
/// still waits 200 ms and returns "", "gets" returns the line, "read" what
/// it read, "close" the pipeline's status and what it wrote to stderr,
/// "exec" its output or its error, "thread::send" the worker's result,
/// error, errorInfo and errorCode. Tcl's timers and channel handlers are not
/// served meanwhile, as in tclsh, but for "tpool::wait", which serves them as
/// tclsh's does; while "thread::send" waits, what other workers send to this
/// thread runs. Without a loop that can wait now, Tcl's own commands run.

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

/// @brief Wraps "after", "gets", "read", "puts", "flush", "close" (and their
/// "chan" forms), "exec" and "interp" of interp, and "thread::send" and
/// "tpool::wait" once "package require" has loaded them; what the wrappers
/// do not take on (another form, a channel without a descriptor, a channel
/// that is no bare pipeline) goes to Tcl's own command. Call once per
/// interpreter.
void gWrapBlockingCommands(Tcl_Interp* interp);

} // namespace qor::gui
