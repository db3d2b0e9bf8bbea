#pragma once
/// @file TclEventPump.h
/// @brief Serves Tcl's own events (timers of "after", handlers of
/// "fileevent", idle callbacks) from the program's event loop, so scripts
/// run them as in any Tcl console, and wakes the loop only when Tcl has
/// something due.
///
/// The pump is Tcl's notifier on the window's thread: Tcl names the time of
/// its next timer (a single-shot timer waits for it) and the descriptors its
/// channels watch (a socket notifier watches each). With no timer and nothing
/// ready the loop sleeps. While a command runs, Tcl serves itself ("vwait",
/// "update") and waits on the same descriptors with poll(); window input,
/// hand-overs and notices then still wait for the command to end, because
/// Tcl's wait does not run Qt's loop.

#include <QObject>
#include <QTimer>

#include <tcl.h>

#include <functional>
#include <map>
#include <memory>

namespace qor::gui {

class TCommandEngine;

class TTclEventPump : public QObject {
public:
    /// @brief Becomes Tcl's notifier for the window's thread (the thread that
    /// makes it), until it is destroyed; make it before the first script runs.
    /// @param engine runs the events (not owned; must outlive the pump)
    /// @param mustWait true while Tcl's events must wait (a modal dialog is
    /// open, the program is ending); may be empty
    TTclEventPump(TCommandEngine& engine, std::function<bool()> mustWait, QObject* parent = nullptr);
    /// @brief Hands Tcl its own notifier back.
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

    /// @brief How many passes ran, for tests that count wake-ups.
    int GetServeCount() const { return m_serves; }

private:
    struct TFileHandler;

    // Tcl's notifier hooks, forwarded to the pump alive.
    static void HookSetTimer(const Tcl_Time* time);
    static int HookWaitForEvent(const Tcl_Time* time);
    static void HookCreateFileHandler(int fd, int mask, Tcl_FileProc* proc, ClientData data);
    static void HookDeleteFileHandler(int fd);
    static void HookServiceMode(int mode);
    static int FileEventProc(Tcl_Event* event, int flags);

    void SetTimer(const Tcl_Time* time);
    int WaitForEvent(const Tcl_Time* time);
    void CreateFileHandler(int fd, int mask, Tcl_FileProc* proc, ClientData data);
    void DeleteFileHandler(int fd);
    /// Marks conditions of fd as ready and queues one Tcl event for them.
    void MarkReady(TFileHandler& handler, int mask);
    /// Runs the handler of a queued event: the conditions seen since.
    void RunFileEvent(int fd);
    void WatchAgain(TFileHandler& handler);
    void OnLoopWaits();

    TCommandEngine& m_engine;
    std::function<bool()> m_mustWait;
    std::function<void()> m_onServed;
    QTimer m_tclTimer;    ///< Tcl's next timer or idle callback
    QTimer m_serviceSoon; ///< a descriptor is ready, or waiting work may go on
    bool m_running = false;
    bool m_waiting = false; ///< a pass was due while Tcl's events had to wait
    int m_serves = 0;
    std::map<int, std::unique_ptr<TFileHandler>> m_files;
};

} // namespace qor::gui
