#pragma once
/// @file CommandWatchdog.h
/// @brief Lets the window's loop take a turn now and then while a command
/// computes (a busy loop, a long script): a watchdog thread marks a Tcl
/// asynchronous handler, which Tcl runs on the window thread at its next safe
/// point between commands; the handler runs the turn. Escape pressed in a
/// turn cancels the command there (Tcl_CancelEval), however it loops.
///
/// The thread sleeps while no command runs, while the window's loop runs
/// anyway (a command's wait through the loop), and from its mark until Tcl
/// has run the handler (a command inside a box, or blocked in C). A mark Tcl
/// reaches only long after found the thread in a long step of the program's
/// own (a Subversion run), which keeps the window as it wants: no turn then.

#include <tcl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qor::gui {

class TCommandWatchdog {
public:
    /// @param turn runs on the window thread, inside the command, every
    /// interval while the command runs without the loop
    TCommandWatchdog(std::function<void()> turn, std::chrono::milliseconds interval);
    /// @brief Stops the thread; call on the window thread.
    ~TCommandWatchdog();
    TCommandWatchdog(const TCommandWatchdog&) = delete;
    TCommandWatchdog& operator=(const TCommandWatchdog&) = delete;

    /// @brief A command begins (the first turn comes one interval later) or
    /// ends. Window thread only; Tcl must be set up.
    void CommandBegins();
    void CommandEnds();
    /// @brief The window's loop runs (or stops running) inside the command:
    /// no turn is due meanwhile. Nests.
    void LoopRuns(bool runs);

    /// @brief How many turns ran, and how often the thread marked the
    /// handler, for tests that tell a sleeping watchdog from a busy one.
    std::uint64_t GetTurnCount() const { return m_turns; }
    std::uint64_t GetMarkCount() const { return m_marks; }

private:
    static int AsyncProc(ClientData data, Tcl_Interp* interp, int code);
    void Watch();
    /// Changes the state under the lock; the thread starts its interval again.
    template <typename TChange>
    void Change(TChange change);

    std::function<void()> m_turn;
    std::chrono::milliseconds m_interval;
    Tcl_AsyncHandler m_handler = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_running = false; ///< a command runs
    bool m_marked = false;  ///< the handler is marked and has not run yet
    std::chrono::steady_clock::time_point m_markedAt;
    int m_loopRuns = 0; ///< the window's loop runs inside the command (nested)
    bool m_quit = false;
    std::uint64_t m_generation = 0; ///< counts the changes of state
    bool m_inTurn = false;
    std::uint64_t m_turns = 0;
    std::atomic<std::uint64_t> m_marks{0};
};

} // namespace qor::gui
