#pragma once
/// @file TclNotifier.h
/// @brief The program's Tcl notifier, for every thread that runs Tcl.
///
/// Each thread that runs Tcl (the window's, and the workers of Tcl's Thread
/// package) has a notifier of its own: it keeps the thread's file handlers,
/// waits with poll() on their descriptors and on a wake-up descriptor, and is
/// woken by Tcl's alert (Tcl_ThreadAlert, a worker's answer) from any thread,
/// as Tcl's own notifier is. A thread whose events another loop serves (the
/// window's, by Qt's event loop) attaches a TTclNotifierLoop: that loop is then
/// told of Tcl's next timer and of the descriptors to watch, and does Tcl's
/// waiting itself.
///
/// Tcl's notifier hooks are process-wide: once installed they stay, also
/// while the process ends (a worker may still wait in them then), and they
/// touch nothing that static destruction takes away.

#include <tcl.h>

#include <cstdint>

namespace qor::gui {

/// @brief A loop that serves Tcl's events of its thread. Every call comes on
/// that thread.
class TTclNotifierLoop {
public:
    virtual ~TTclNotifierLoop() = default;
    /// @brief Tcl's next timer is due after time; null: no timer.
    virtual void SetTimer(const Tcl_Time* time) = 0;
    /// @brief Tcl waits for conditions (TCL_READABLE, ...) on fd; 0 while
    /// Tcl has yet to serve what was seen on it.
    virtual void Watch(int fd, int conditions) = 0;
    /// @brief fd has no handler any more.
    virtual void Forget(int fd) = 0;
    /// @brief Tcl waits for an event for at most time (null: as long as it
    /// takes; Tcl's wait on its own thread, "vwait" inside a command).
    /// @return 1 when conditions of descriptors were found and queued, 0
    /// otherwise (the time passed, an alert came, the wait was cut short).
    virtual int Wait(const Tcl_Time* time) = 0;
};

/// @brief The notifier's parts that a loop or a test needs; every function
/// acts on the calling thread's notifier.
class TTclNotifier {
public:
    /// @brief Becomes Tcl's notifier for the process. Call before the first
    /// Tcl call that sets up Tcl's own (Tcl_FindExecutable,
    /// Tcl_CreateInterp); a thread whose notifier Tcl made before keeps
    /// working but cannot be alerted. Further calls do nothing.
    static void Install();
    static bool IsInstalled();

    /// @brief Attaches loop to the calling thread's notifier, in place of
    /// any other; the loop is told of the descriptors watched now. The loop
    /// must stay alive until it is detached; the notifier then waits itself
    /// again.
    static void Attach(TTclNotifierLoop* loop);
    /// @brief Detaches loop when it is the one attached to the calling
    /// thread's notifier; another loop stays.
    static void Detach(TTclNotifierLoop* loop);
    /// @brief The descriptor that turns readable when another thread alerts
    /// the calling thread's notifier; -1 when it has none.
    static int GetWakeDescriptor();
    /// @brief Takes the alert (reads the wake descriptor). @return whether
    /// there was one.
    static bool TakeAlert();
    /// @brief Conditions seen on fd: queues one Tcl event that runs its
    /// handler, unless one is queued already.
    static void MarkReady(int fd, int conditions);
    /// @brief The conditions Tcl has a handler for on fd (TCL_WRITABLE while
    /// a non-blocking channel holds output it could not write yet); 0 when
    /// none.
    static int GetHandledConditions(int fd);
    /// @brief Waits as Tcl's own notifier does: poll() on the thread's
    /// descriptors and its wake descriptor for at most time (null: without
    /// end). @return 1 when conditions were found and queued or an alert
    /// was taken (another thread queued an event), else 0.
    static int PollWait(const Tcl_Time* time);
    /// @brief How many waits all threads began (for tests that tell a
    /// sleeping thread from a spinning one).
    static std::uint64_t GetWaitCount();
    /// @brief Milliseconds of a Tcl time, rounded up, clamped to [0, INT_MAX].
    static int ToMilliseconds(const Tcl_Time& time);
};

} // namespace qor::gui
