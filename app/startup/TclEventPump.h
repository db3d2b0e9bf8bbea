#pragma once
/// @file TclEventPump.h
/// @brief Serves Tcl's own event queue from the program's event loop, so the
/// scripts of "after" and "fileevent" run as in any Tcl console.
///
/// Tcl runs its events only when someone asks it to. While no command runs,
/// a short timer of the Qt loop asks it for whatever is ready, without
/// waiting. While a command runs, Tcl serves itself ("vwait", "update") and
/// the pump stays out of the way; window input, hand-overs and notices then
/// still wait for the command to end, because Tcl's wait does not run Qt's loop.

#include <QObject>
#include <QTimer>

#include <functional>

namespace qor::gui {

class TCommandEngine;

class TTclEventPump : public QObject {
public:
    /// @param engine runs the events (not owned; must outlive the pump)
    /// @param mustWait true while Tcl's events must wait (a modal dialog is
    /// open, the program is ending); may be empty
    TTclEventPump(TCommandEngine& engine, std::function<bool()> mustWait, QObject* parent = nullptr);

    /// @brief Starts serving from the event loop; Stop ends it.
    void Start();
    void Stop();
    /// @brief One turn: the ready events, at most a bounded number of them.
    void ServeReadyEvents();

private:
    TCommandEngine& m_engine;
    std::function<bool()> m_mustWait;
    QTimer m_timer;
};

} // namespace qor::gui
