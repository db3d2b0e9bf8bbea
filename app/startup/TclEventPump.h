#pragma once
/// @file TclEventPump.h
/// @brief Serves Tcl's own events (timers of "after", handlers of
/// "fileevent", idle callbacks, the answers of Tcl's worker threads) from the
/// program's event loop, so scripts run them as in any Tcl console, and wakes
/// the loop only when Tcl has something due.
///
/// The pump is the loop of the window thread's Tcl notifier (TTclNotifier):
/// Tcl names the time of its next timer (a single-shot timer waits for it)
/// and the descriptors its channels watch (a socket notifier watches each);
/// another thread's alert turns the notifier's wake descriptor readable,
/// which a socket notifier watches too. With no timer and nothing ready the
/// loop sleeps.
///
/// While a command runs, Tcl serves itself ("vwait", "update"). When it waits
/// ("vwait" with nothing due yet) the pump runs the window's loop meanwhile:
/// the window keeps painting, while input, hand-overs and notices still wait
/// for the command to end. Escape, or closing the main window, cancels the
/// waiting command with Tcl's own script cancellation; the window then
/// closes once the command has unwound.
///
/// A command that would block the thread in C waits through the loop too
/// (TCommandWaitLoop: "after ms", "gets", "read", "exec", ...), and one that computes lets
/// the loop take a turn now and then (TCommandWatchdog), with the same input
/// rules; after a moment the status bar says what runs.

#include "command/BlockingCommands.h"
#include "command/TclNotifier.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <tcl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
class QWidget;

namespace qor::gui {

class TCommandEngine;
class TCommandWatchdog;

class TTclEventPump : public QObject, private TTclNotifierLoop, private TCommandWaitLoop {
public:
    /// @brief Attaches to the Tcl notifier of the window's thread (the thread
    /// that makes it), until it is destroyed; make it before the first script
    /// runs.
    /// @param engine runs the events (not owned; must outlive the pump)
    /// @param mustWait true while Tcl's events must wait (a modal dialog is
    /// open, the program is ending); may be empty
    TTclEventPump(TCommandEngine& engine, std::function<bool()> mustWait, QObject* parent = nullptr);
    /// @brief Detaches: the thread's notifier waits by itself again.
    ~TTclEventPump() override;
    TTclEventPump(const TTclEventPump&) = delete;
    TTclEventPump& operator=(const TTclEventPump&) = delete;

    /// @brief Starts serving from the event loop; Stop ends it (Tcl's events
    /// then wait, and a script's own "vwait" still serves them).
    void Start();
    void Stop();
    /// @brief Called after a pass that ran something: scripts may have
    /// changed what the window shows.
    void SetServedHandler(std::function<void()> handler) { m_onServed = std::move(handler); }

    /// @brief One pass over the events that are ready now, unless they must
    /// wait (then the loop's next wait looks again).
    void Serve();

    /// @brief Cancels the running command as "exit" does, with text as the
    /// error it unwinds with, and ends its wait if it waits.
    void CancelCommand(const std::string& text);

    /// @brief How many passes ran, for tests that count wake-ups.
    int GetServeCount() const { return m_serves; }

    /// @brief The error text of a waiting command cancelled by Escape, and
    /// by closing the main window.
    static const char* const mfcsCancelledByEscape;
    static const char* const mfcsCancelledByClose;

private:
    struct TDescriptor;
    struct TWait;
    class TWaitInput;

    // TTclNotifierLoop
    void SetTimer(const Tcl_Time* time) override;
    void Watch(int fd, int conditions) override;
    void Forget(int fd) override;
    int Wait(const Tcl_Time* time) override;

    // TCommandWaitLoop
    bool CanWait() const override;
    TEnd WaitFor(int fd, short events, int ms) override;

    /// A command computes: the loop takes one turn, input swallowed.
    void Turn();
    void OnCommand(bool begins);
    void SayWhatRuns();
    /// Runs the loop until the wait ends; the user's input but Escape and
    /// close is swallowed.
    void RunLoopUntilEnded(TWait& wait);

    void OnLoopWaits();
    void OnAlert();
    /// Ends the wait and cancels the command that waits; closing: the window
    /// whose close did it, closed again once the command has ended.
    void CancelWait(const char* why, QWidget* closing);

    TCommandEngine& m_engine;
    std::function<bool()> m_mustWait;
    std::function<void()> m_onServed;
    QTimer m_tclTimer;                 ///< Tcl's next timer or idle callback
    QTimer m_serviceSoon;              ///< a descriptor is ready, or waiting work may go on
    QSocketNotifier* m_wake = nullptr; ///< another thread alerted Tcl
    bool m_running = false;
    bool m_waiting = false; ///< a pass was due while Tcl's events had to wait
    int m_serves = 0;
    TWait* m_wait = nullptr; ///< the innermost wait of a command, if any
    std::unique_ptr<TCommandWatchdog> m_watchdog;
    QTimer m_sayWhatRuns; ///< a command has run a moment: the status bar says so
    bool m_saidWhatRuns = false;
    QPointer<QWidget> m_closeAfterCommand; ///< a close that cancelled a command
    std::map<int, std::unique_ptr<TDescriptor>> m_descriptors;
};

} // namespace qor::gui
