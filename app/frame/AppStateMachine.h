#pragma once
/// @file AppStateMachine.h
/// @brief The application state machine: whether a library definition file
/// is open, being loaded, being created or absent. It decides when the GUI is
/// blocked, when the backstage opens or closes and when the views are cleared.
///
///   Startup  --OpenedWithoutLibDefs / open backstage-->  NoLibDefs
///   NoLibDefs --LoadLibDefs--> Loading      --NewLibDefsRequested--> PreparingNewLibDefs
///   Loading  --FinishedLoadLibDefs--> Working
///   PreparingNewLibDefs --NewLibDefsReady / close backstage--> Working
///   PreparingNewLibDefs --NewLibDefsFailed--> NoLibDefs
///   Working  --LoadLibDefs / reset views--> Loading
///   Working  --NewLibDefsRequested / reset views--> PreparingNewLibDefs
/// Any other event is dropped. Loading blocks the GUI (TGuiBlocker) for its
/// whole life and shows "Loading library definitions from %s"; entering
/// PreparingNewLibDefs resets the views.
///
/// The machine is owned by the application object and terminated (active
/// state exited, so a loading state's blocker is released) before the main
/// frame goes. An exception in an action is caught and logged: the machine
/// always stays in a state.

#include "app/frame/AppStateEvents.h"

#include <memory>
#include <string>

namespace qctrl {
class TGuiBlocker;
}

namespace qor::gui {

/// @brief What the states do to the window. The application gives the main
/// frame's side; tests give a recording fake.
class TStateMachineContext {
public:
    virtual ~TStateMachineContext() = default;
    virtual void ResetViews() = 0;
    /// @brief Opens (true) or closes the backstage view.
    virtual void ShowBackstage(bool show) = 0;
    /// @brief Blocks the GUI until the returned blocker is destroyed.
    virtual std::unique_ptr<qctrl::TGuiBlocker> BlockGui() = 0;
    /// @brief Shows a wait text (a qctrl::TWaitMessage broadcast).
    virtual void ShowWaitText(const CStringU& text) = 0;
    /// @brief Writes an error of the machine's own to the log.
    virtual void LogError(const CStringU& text) = 0;
};

enum class TAppState { eNone, eStartup, eNoLibDefs, eLoading, ePreparingNewLibDefs, eWorking };

/// @brief Name of a state for logs and tests ("Startup", "Loading", ...).
const char* gStateName(TAppState state);

class TAppStateMachine {
public:
    explicit TAppStateMachine(TStateMachineContext& context);
    /// @brief Terminates the machine when it still runs.
    ~TAppStateMachine();
    TAppStateMachine(const TAppStateMachine&) = delete;
    TAppStateMachine& operator=(const TAppStateMachine&) = delete;

    /// @brief Enters Startup. Once; later calls do nothing.
    void Initiate();
    /// @brief Processes one event to completion (reaction, exit, entry).
    /// Ignored before Initiate and after Terminate, and while another event
    /// is being processed (the machine is not re-entrant).
    void ProcessEvent(const boost::statechart::event_base& event);
    /// @brief Exits the active state; the machine has no state afterwards.
    void Terminate();

    TAppState GetState() const;
    TStateMachineContext& GetContext() const { return m_context; }

    class TImpl; ///< the Boost machine; its states live in the source file

private:
    TStateMachineContext& m_context;
    std::unique_ptr<TImpl> m_impl;
    bool m_processing = false;
    bool m_initiated = false;
};

} // namespace qor::gui
