// The watchdog that lets the window's loop turn while a command computes:
// its turns come while Tcl runs, a turn can cancel even an endless loop, and
// its thread sleeps while no command runs, while the loop runs anyway, and
// while the command is in a long step of the program's own.
#include "EngineFixture.h"

#include "command/CommandWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using qor::gui::TCommandWatchdog;
using namespace std::chrono_literals;

class CommandWatchdogTest : public EngineTest {};

TEST_F(CommandWatchdogTest, ATurnCancelsAnEndlessLoop)
{
    const char* why = "stopped by the turn";
    TCommandWatchdog watchdog([&] { Tcl_CancelEval(Interp(), Tcl_NewStringObj(why, -1), nullptr, TCL_CANCEL_UNWIND); },
                              20ms);
    watchdog.CommandBegins();
    EXPECT_EQ(Eval("while 1 {}"), TCL_ERROR);
    EXPECT_EQ(Result(), why);
    watchdog.CommandEnds();
    EXPECT_EQ(watchdog.GetTurnCount(), 1u);
}

TEST_F(CommandWatchdogTest, TurnsComeWhileTclRunsAndTheThreadSleepsOtherwise)
{
    int turns = 0;
    TCommandWatchdog watchdog([&turns] { ++turns; }, 20ms);
    watchdog.CommandBegins();
    ASSERT_EQ(Eval("set t [clock milliseconds]; while {[clock milliseconds] - $t < 500} {}"), TCL_OK) << Result();
    EXPECT_GE(turns, 2) << "no turns while Tcl computed";
    watchdog.CommandEnds();
    ASSERT_EQ(Eval("after 1"), TCL_OK); // Tcl takes a mark left over

    const auto marks = [&] { return watchdog.GetMarkCount(); };
    std::uint64_t before = marks();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(marks(), before) << "marks while no command runs";

    watchdog.CommandBegins();
    watchdog.LoopRuns(true);
    before = marks();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(marks(), before) << "marks while the window's loop runs";
    watchdog.LoopRuns(false);

    // Blocked outside Tcl: one mark, then asleep; Tcl reaching it only now
    // brings no turn.
    const int turnsBefore = turns;
    before = marks();
    std::this_thread::sleep_for(900ms);
    EXPECT_EQ(marks(), before + 1);
    ASSERT_EQ(Eval("after 1"), TCL_OK) << Result();
    EXPECT_EQ(turns, turnsBefore) << "a turn for a mark Tcl reached late";
    watchdog.CommandEnds();
}

} // namespace
