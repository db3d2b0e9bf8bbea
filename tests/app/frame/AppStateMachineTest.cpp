// The application state machine: every state against every event, dropped
// events included; the loading state's blocker; failing actions; termination.
#include "app/frame/AppStateMachine.h"

#include "platform/ctrl/GuiBlocker.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::gui {
namespace {

// Records every context call as a string, in order, and logged errors apart from them. failReset
// makes ResetViews throw after its call is recorded.
class TRecordingContext : public TStateMachineContext {
public:
    void ResetViews() override
    {
        calls.push_back("reset");
        if (failReset)
            throw std::runtime_error("views are gone");
    }
    void ShowBackstage(bool show) override { calls.push_back(show ? "backstage open" : "backstage close"); }
    std::unique_ptr<qctrl::TGuiBlocker> BlockGui() override
    {
        calls.push_back("block");
        // Returns a real blocker, so TGuiBlocker::GetActiveCount reflects what the machine holds.
        return std::make_unique<qctrl::TGuiBlocker>();
    }
    void ShowWaitText(const CStringU& text) override { calls.push_back("wait " + text.GetBytes()); }
    void LogError(const CStringU& text) override { errors.push_back(text.GetBytes()); }

    std::vector<std::string> calls;
    std::vector<std::string> errors;
    bool failReset = false;
};

using TEventSender = std::function<void(TAppStateMachine&)>;

struct TNamedEvent {
    const char* name;
    TEventSender send;
};

// The list is built once as a function-local static; each name serves gSend and the trace label.
const std::vector<TNamedEvent>& gEvents()
{
    static const std::vector<TNamedEvent> events = {
        {"OpenedWithoutLibDefs", [](TAppStateMachine& m) { m.ProcessEvent(TOpenedWithoutLibDefsEvent()); }},
        {"LoadLibDefs", [](TAppStateMachine& m) { m.ProcessEvent(TLoadLibDefsEvent(CStringU("/d/Lib.defs"))); }},
        {"FinishedLoadLibDefs", [](TAppStateMachine& m) { m.ProcessEvent(TFinishedLoadLibDefsEvent()); }},
        {"NewLibDefsRequested",
         [](TAppStateMachine& m) { m.ProcessEvent(TNewLibDefsRequestedEvent(CStringU("/d/new.defs"))); }},
        {"NewLibDefsFailed", [](TAppStateMachine& m) { m.ProcessEvent(TNewLibDefsFailedEvent()); }},
        {"NewLibDefsReady", [](TAppStateMachine& m) { m.ProcessEvent(TNewLibDefsReadyEvent()); }},
    };
    return events;
}

void gSend(TAppStateMachine& machine, const char* name)
{
    // Every event with a matching name is sent; a name that matches none sends nothing.
    for (const TNamedEvent& event : gEvents())
        if (std::string(event.name) == name)
            event.send(machine);
}

// Brings a fresh machine into a state by the shortest path.
void gReach(TAppStateMachine& machine, TAppState state)
{
    // The shortest paths are: Initiate gives Startup, and OpenedWithoutLibDefs then gives
    // NoLibDefs. Adding LoadLibDefs gives Loading, and FinishedLoadLibDefs after it gives Working.
    // NewLibDefsRequested from NoLibDefs gives PreparingNewLibDefs.
    machine.Initiate();
    if (state == TAppState::eStartup)
        return;
    gSend(machine, "OpenedWithoutLibDefs");
    if (state == TAppState::eLoading || state == TAppState::eWorking)
        gSend(machine, "LoadLibDefs");
    if (state == TAppState::eWorking)
        gSend(machine, "FinishedLoadLibDefs");
    if (state == TAppState::ePreparingNewLibDefs)
        gSend(machine, "NewLibDefsRequested");
}

struct TTransition {
    TAppState from;
    const char* event;
    TAppState to;
    std::vector<std::string> calls;
};

// ShowWaitText records this string for the load of /d/Lib.defs.
const std::string cLoadingText = "wait Loading library definitions from /d/Lib.defs";

std::vector<TTransition> gHandledTransitions()
{
    using S = TAppState;
    // These are the only handled state and event pairs, each with its target and its exact calls
    // in order. For example, Working plus LoadLibDefs records reset, block, backstage close and
    // the wait text. Working plus NewLibDefsRequested records reset twice.
    return {
        {S::eStartup, "OpenedWithoutLibDefs", S::eNoLibDefs, {"backstage open"}},
        {S::eNoLibDefs, "LoadLibDefs", S::eLoading, {"block", "backstage close", cLoadingText}},
        {S::eNoLibDefs, "NewLibDefsRequested", S::ePreparingNewLibDefs, {"reset"}},
        {S::eLoading, "FinishedLoadLibDefs", S::eWorking, {}},
        {S::ePreparingNewLibDefs, "NewLibDefsReady", S::eWorking, {"backstage close"}},
        {S::ePreparingNewLibDefs, "NewLibDefsFailed", S::eNoLibDefs, {}},
        {S::eWorking, "LoadLibDefs", S::eLoading, {"reset", "block", "backstage close", cLoadingText}},
        {S::eWorking, "NewLibDefsRequested", S::ePreparingNewLibDefs, {"reset", "reset"}},
    };
}

TEST(AppStateMachineTest, EveryStateAgainstEveryEvent)
{
    const TAppState states[] = {TAppState::eStartup, TAppState::eNoLibDefs, TAppState::eLoading,
                                TAppState::ePreparingNewLibDefs, TAppState::eWorking};
    for (TAppState state : states) {
        for (const TNamedEvent& event : gEvents()) {
            SCOPED_TRACE(std::string(gStateName(state)) + " + " + event.name);
            TRecordingContext context;
            TAppStateMachine machine(context);
            gReach(machine, state);
            ASSERT_EQ(machine.GetState(), state);
            // The calls made while reaching the state are dropped so that only the event's own
            // calls are compared.
            context.calls.clear();

            // A pair missing from the table must leave the state unchanged and record no calls.
            TTransition expected{state, event.name, state, {}}; // not handled: dropped, nothing happens
            for (const TTransition& transition : gHandledTransitions())
                if (transition.from == state && std::string(transition.event) == event.name)
                    expected = transition;
            event.send(machine);

            EXPECT_EQ(machine.GetState(), expected.to);
            EXPECT_EQ(context.calls, expected.calls);
            // The window is blocked exactly while the machine is loading.
            EXPECT_EQ(qctrl::TGuiBlocker::GetActiveCount(), expected.to == TAppState::eLoading ? 1 : 0);
            EXPECT_TRUE(context.errors.empty());
        }
    }
    // Each machine was destroyed at the end of its round, and none left a blocker behind.
    EXPECT_EQ(qctrl::TGuiBlocker::GetActiveCount(), 0);
}

TEST(AppStateMachineTest, EventsBeforeInitiateAndAfterTerminateAreIgnored)
{
    TRecordingContext context;
    TAppStateMachine machine(context);
    gSend(machine, "OpenedWithoutLibDefs");
    // Before Initiate the machine reports eNone and ignores events; after Terminate it is back to
    // eNone and ignores them again.
    EXPECT_EQ(machine.GetState(), TAppState::eNone);
    machine.Initiate();
    EXPECT_EQ(machine.GetState(), TAppState::eStartup);
    machine.Terminate();
    gSend(machine, "OpenedWithoutLibDefs");
    EXPECT_EQ(machine.GetState(), TAppState::eNone);
    EXPECT_TRUE(context.calls.empty());
}

TEST(AppStateMachineTest, TerminatingWhileLoadingReleasesTheBlocker)
{
    TRecordingContext context;
    {
        TAppStateMachine machine(context);
        gReach(machine, TAppState::eLoading);
        EXPECT_EQ(qctrl::TGuiBlocker::GetActiveCount(), 1);
    } // the destructor terminates
    EXPECT_EQ(qctrl::TGuiBlocker::GetActiveCount(), 0);
}

TEST(AppStateMachineTest, AFailingActionIsLoggedAndTheMachineStillMovesOn)
{
    TRecordingContext context;
    TAppStateMachine machine(context);
    gReach(machine, TAppState::eWorking);
    // The failure is switched on only after reaching Working, so only the reset done by
    // LoadLibDefs throws. Its message is logged once and the move to Loading still happens.
    // FinishedLoadLibDefs then leaves Loading and releases the blocker.
    context.failReset = true;
    gSend(machine, "LoadLibDefs");
    EXPECT_EQ(machine.GetState(), TAppState::eLoading);
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_NE(context.errors[0].find("views are gone"), std::string::npos);
    gSend(machine, "FinishedLoadLibDefs");
    EXPECT_EQ(machine.GetState(), TAppState::eWorking);
    EXPECT_EQ(qctrl::TGuiBlocker::GetActiveCount(), 0);
}

} // namespace
} // namespace qor::gui
