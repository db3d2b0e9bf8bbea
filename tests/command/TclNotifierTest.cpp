// The program's Tcl notifier without a window: every thread that runs Tcl
// waits on its own descriptors and timers and is woken by another thread's
// alert, as with Tcl's own notifier. Here the main thread waits in "vwait"
// while a worker of Tcl's Thread package reads a pipe of its own, or its
// timer fires, and answers.
#include "EngineFixture.h"

#include "command/TclNotifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using qor::gui::TTclNotifier;

class TclNotifierTest : public EngineTest {};

TEST_F(TclNotifierTest, WorkersWaitOnTheirOwnChannelsAndWakeTheMainThread)
{
    ASSERT_TRUE(TTclNotifier::IsInstalled());
    ASSERT_EQ(Eval("package require Thread"), TCL_OK) << Result();
    ASSERT_EQ(Eval("set ::worker [thread::create {thread::wait}]"), TCL_OK) << Result();

    // A worker at rest waits; it does not spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint64_t waits = TTclNotifier::GetWaitCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(TTclNotifier::GetWaitCount() - waits, 2u);

    // The worker's pipe handler runs in the worker; its answer ends the main
    // thread's wait, which has nothing else to wake it.
    ASSERT_EQ(Eval("thread::send -async $::worker [list apply {{main} {\n"
                   "    set ch [open {|echo from the worker} r]\n"
                   "    fileevent $ch readable [list apply {{ch main} {\n"
                   "        set line [gets $ch]; close $ch\n"
                   "        thread::send -async $main [list set ::line $line]\n"
                   "    }} $ch $main]\n"
                   "}} [thread::id]]\n"
                   "set ::giveUp [after 10000 {set ::line {no answer}}]\n"
                   "vwait ::line\n"
                   "after cancel $::giveUp\n"
                   "set ::line"),
              TCL_OK)
        << Result();
    EXPECT_EQ(Result(), "from the worker");

    // A worker's timer wakes it in time.
    ASSERT_EQ(Eval("thread::send -async $::worker [list after 50 [list thread::send -async [thread::id] {set ::timer "
                   "fired}]]\n"
                   "set ::giveUp [after 10000 {set ::timer {never fired}}]\n"
                   "vwait ::timer\n"
                   "after cancel $::giveUp\n"
                   "set ::timer"),
              TCL_OK)
        << Result();
    EXPECT_EQ(Result(), "fired");

    // A synchronous send waits for the answer the same way.
    ASSERT_EQ(Eval("thread::send $::worker {after 50; expr {6 * 7}}"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "42");
    ASSERT_EQ(Eval("thread::release $::worker"), TCL_OK) << Result();
}

} // namespace
