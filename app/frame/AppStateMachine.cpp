/*
 * Runs the application's top-level states on Boost.Statechart: Startup, NoLibDefs, Loading,
 * PreparingNewLibDefs and Working. TImpl is the machine and holds the window context; state
 * constructors and reactions reach that context only through Guarded, which logs failures and lets
 * the transition go on. Startup goes to NoLibDefs; NoLibDefs and Working go to Loading on a load
 * event or to PreparingNewLibDefs on a new-file request; Loading goes to Working when loading
 * finishes; PreparingNewLibDefs goes to Working or back to NoLibDefs. TAppStateMachine wraps it,
 * ignores re-entrant events and restarts a machine the library terminated.
 */
#include "app/frame/AppStateMachine.h"

#include "foundation/Format.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/Translate.h"

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>

#include <exception>

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

namespace qor::gui {

namespace {

struct TStartupState;
struct TNoLibDefsState;
struct TLoadingState;
struct TPreparingNewLibDefsState;
struct TWorkingState;

} // namespace

class TAppStateMachine::TImpl : public sc::state_machine<TAppStateMachine::TImpl, TStartupState> {
public:
    explicit TImpl(TStateMachineContext& context) : m_context(context) {}
    TStateMachineContext& Context() const { return m_context; }

    // An action that fails is logged; the transition still happens, so the
    // machine is never left between states.
    template <class Action>
    void Guarded(const char* what, Action action)
    {
        try {
            action();
        } catch (const std::exception& failure) {
            // Standard exceptions are logged with their text; anything else with a fixed text.
            // Either way Guarded returns normally.
            LogFailure(what, failure.what());
        } catch (...) {
            LogFailure(what, "unknown failure");
        }
    }

private:
    void LogFailure(const char* what, const char* why)
    {
        // Logging may itself throw; that is swallowed too, so a failed action can never escape
        // Guarded.
        try {
            m_context.LogError(gFormat(CStringU("%s failed: %s"), what, why));
        } catch (...) {
        }
    }

    TStateMachineContext& m_context;
};

namespace {

using TMachine = TAppStateMachine::TImpl;

void gResetViews(TMachine& machine)
{
    machine.Guarded("clearing the views", [&] { machine.Context().ResetViews(); });
}

void gShowBackstage(TMachine& machine, bool show)
{
    machine.Guarded(show ? "opening the backstage" : "closing the backstage",
                    [&] { machine.Context().ShowBackstage(show); });
}

struct TStartupState : sc::state<TStartupState, TMachine> {
    using reactions = sc::custom_reaction<TOpenedWithoutLibDefsEvent>;
    explicit TStartupState(my_context context) : my_base(context) {}
    sc::result react(const TOpenedWithoutLibDefsEvent&)
    {
        // With no file open the backstage is shown.
        gShowBackstage(outermost_context(), true);
        return transit<TNoLibDefsState>();
    }
};

struct TNoLibDefsState : sc::state<TNoLibDefsState, TMachine> {
    using reactions = mpl::list<sc::custom_reaction<TLoadLibDefsEvent>, sc::custom_reaction<TNewLibDefsRequestedEvent>>;
    explicit TNoLibDefsState(my_context context) : my_base(context) {}
    // Leaving NoLibDefs clears no views; Working clears them before the same two transitions.
    sc::result react(const TLoadLibDefsEvent&) { return transit<TLoadingState>(); }
    sc::result react(const TNewLibDefsRequestedEvent&) { return transit<TPreparingNewLibDefsState>(); }
};

struct TLoadingState : sc::state<TLoadingState, TMachine> {
    using reactions = sc::custom_reaction<TFinishedLoadLibDefsEvent>;

    explicit TLoadingState(my_context context) : my_base(context)
    {
        TMachine& machine = outermost_context();
        TStateMachineContext& window = machine.Context();
        // If BlockGui throws, m_blocker stays null and loading goes on with the window unblocked.
        machine.Guarded("blocking the window", [&] { m_blocker = window.BlockGui(); });
        gShowBackstage(machine, false);
        machine.Guarded("showing the loading notice", [&] {
            const qctrl::TWaitCursor wait;
            // The event that caused this entry; the path shown is empty unless it was a
            // TLoadLibDefsEvent.
            const auto* load = dynamic_cast<const TLoadLibDefsEvent*>(triggering_event());
            window.ShowWaitText(gFormat(qlang::gTranslateU("__$$Translatable$$_Loading library definitions from %s"),
                                        load != nullptr ? load->path : CStringU()));
        });
    }
    // Loading ends in Working whether it succeeded or failed; leaving the state destroys
    // m_blocker.
    sc::result react(const TFinishedLoadLibDefsEvent&) { return transit<TWorkingState>(); }

    std::unique_ptr<qctrl::TGuiBlocker> m_blocker; ///< released on exit, which unblocks the window
};

struct TPreparingNewLibDefsState : sc::state<TPreparingNewLibDefsState, TMachine> {
    using reactions =
        mpl::list<sc::custom_reaction<TNewLibDefsReadyEvent>, sc::custom_reaction<TNewLibDefsFailedEvent>>;
    // Entering clears the views; coming from Working, they have already been cleared once in its
    // reaction.
    explicit TPreparingNewLibDefsState(my_context context) : my_base(context) { gResetViews(outermost_context()); }
    sc::result react(const TNewLibDefsReadyEvent&)
    {
        gShowBackstage(outermost_context(), false);
        return transit<TWorkingState>();
    }
    // A failed creation returns to NoLibDefs; the backstage is not touched here.
    sc::result react(const TNewLibDefsFailedEvent&) { return transit<TNoLibDefsState>(); }
};

struct TWorkingState : sc::state<TWorkingState, TMachine> {
    using reactions = mpl::list<sc::custom_reaction<TLoadLibDefsEvent>, sc::custom_reaction<TNewLibDefsRequestedEvent>>;
    explicit TWorkingState(my_context context) : my_base(context) {}
    sc::result react(const TLoadLibDefsEvent&)
    {
        gResetViews(outermost_context());
        return transit<TLoadingState>();
    }
    sc::result react(const TNewLibDefsRequestedEvent&)
    {
        gResetViews(outermost_context());
        return transit<TPreparingNewLibDefsState>();
    }
};

} // namespace

// eNone and any value not listed give "None".
const char* gStateName(TAppState state)
{
    switch (state) {
    case TAppState::eStartup:
        return "Startup";
    case TAppState::eNoLibDefs:
        return "NoLibDefs";
    case TAppState::eLoading:
        return "Loading";
    case TAppState::ePreparingNewLibDefs:
        return "PreparingNewLibDefs";
    case TAppState::eWorking:
        return "Working";
    case TAppState::eNone:
        break;
    }
    return "None";
}

TAppStateMachine::TAppStateMachine(TStateMachineContext& context)
    : m_context(context), m_impl(std::make_unique<TImpl>(context))
{}

// Terminating exits the active state, which also releases a Loading state's blocker.
TAppStateMachine::~TAppStateMachine() { Terminate(); }

void TAppStateMachine::Initiate()
{
    // Runs at most once, and only on a machine that has not started yet.
    if (!m_impl->terminated() || m_initiated)
        return;
    m_initiated = true;
    m_impl->initiate();
}

void TAppStateMachine::ProcessEvent(const boost::statechart::event_base& event)
{
    // An event sent while another is being processed, or after termination, is dropped rather than
    // queued.
    if (m_processing || m_impl->terminated())
        return;
    m_processing = true;
    try {
        m_impl->process_event(event);
    } catch (...) {
        // Every action guards itself; what reaches here came from the library.
        // A machine the library terminated starts again without a file.
        m_context.LogError(CStringU("the application state machine failed and starts again"));
        // The restart enters Startup and then moves to NoLibDefs, which shows the backstage again.
        if (m_impl->terminated()) {
            m_impl->initiate();
            m_impl->process_event(TOpenedWithoutLibDefsEvent());
        }
    }
    // Cleared after processing or recovery, so the next event is accepted.
    m_processing = false;
}

void TAppStateMachine::Terminate()
{
    // After a restart the machine may be running again; it is terminated only when still active.
    if (m_impl && !m_impl->terminated())
        m_impl->terminate();
}

TAppState TAppStateMachine::GetState() const
{
    if (m_impl->terminated())
        return TAppState::eNone;
    if (m_impl->state_cast<const TStartupState*>() != nullptr)
        return TAppState::eStartup;
    if (m_impl->state_cast<const TNoLibDefsState*>() != nullptr)
        return TAppState::eNoLibDefs;
    if (m_impl->state_cast<const TLoadingState*>() != nullptr)
        return TAppState::eLoading;
    if (m_impl->state_cast<const TPreparingNewLibDefsState*>() != nullptr)
        return TAppState::ePreparingNewLibDefs;
    // Any state not matched above is Working, the last of the five.
    return TAppState::eWorking;
}

} // namespace qor::gui
