// Tcl's own events in the program: timers of "after", idle callbacks and
// "fileevent" handlers run from the event loop when no command runs, and a
// command's own "vwait" and "update" serve them too; between them the loop
// sleeps, however far off Tcl's next timer is.
#include "AppTestSupport.h"

#include "command/CommandEngine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <tcl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qor::gui::test {
namespace {

class TclEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
    }

    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }
    std::string Var(const char* name) const
    {
        const char* value = Tcl_GetVar(m_app->GetEngine()->GetInterp(), name, TCL_GLOBAL_ONLY);
        return value ? value : "";
    }
    static bool Pump(int ms, const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
};

// From the loop: a timer, an idle callback and a pipe's handler all run, the
// timer not before its time.
TEST_F(TclEventsTest, TimersIdleCallbacksAndFileHandlersRunFromTheLoop)
{
    ASSERT_EQ(Run("set ::t0 [clock milliseconds]\n"
                  "after 150 {lappend ::seen timer; set ::late [expr {[clock milliseconds] - $::t0}]}\n"
                  "after idle {lappend ::seen idle}\n"
                  "set ch [open {|echo piped} r]\n"
                  "fileevent $ch readable [list apply {{ch} {\n"
                  "    if {[gets $ch line] >= 0} {lappend ::seen $line} elseif {[eof $ch]} {close $ch}\n"
                  "}} $ch]"),
              TCL_OK);
    EXPECT_EQ(Var("seen"), "") << "ran inside the command that set them";
    ASSERT_TRUE(Pump(3000, [&] { return Var("seen").size() == std::string("idle piped timer").size(); }))
        << Var("seen");
    for (const char* word : {"idle", "piped", "timer"})
        EXPECT_NE(Var("seen").find(word), std::string::npos) << word;
    EXPECT_GE(std::stoi(Var("late")), 150);
    ASSERT_EQ(Run("after 0 {set ::chained [after 20 {set ::second 1}]}"), TCL_OK);
    EXPECT_TRUE(Pump(3000, [&] { return Var("second") == "1"; })) << "a timer set by a timer's script";
}

// Inside a command Tcl waits itself: vwait on a pipe's handler and on a
// timer, update for what is ready.
TEST_F(TclEventsTest, VwaitAndUpdateServeTclInsideACommand)
{
    ASSERT_EQ(Run("set ch [open {|echo waited} r]\n"
                  "fileevent $ch readable [list apply {{ch} {set ::got [gets $ch]; close $ch}} $ch]\n"
                  "vwait ::got"),
              TCL_OK);
    EXPECT_EQ(Var("got"), "waited");
    ASSERT_EQ(Run("after 30 {set ::t 1}; vwait ::t"), TCL_OK);
    EXPECT_EQ(Var("t"), "1");
    ASSERT_EQ(Run("after idle {set ::u idle}; update; set ::updated $::u"), TCL_OK);
    EXPECT_EQ(Var("updated"), "idle");
    ASSERT_EQ(Run("after 0 {set ::z 1}; after 50; update; set ::updatedTimer $::z"), TCL_OK);
    EXPECT_EQ(Var("updatedTimer"), "1");
}

// With timers far off and a channel watched that stays quiet, the loop sleeps:
// Tcl is served when something is due, not on a clock.
TEST_F(TclEventsTest, TheLoopSleepsUntilTclHasSomethingDue)
{
    ASSERT_EQ(Run("after 600000 {set ::never 1}\n"
                  "set ::quiet [open {|sleep 30} r]\n"
                  "fileevent $::quiet readable {set ::woke 1}\n"
                  "after 700 {set ::due 1}"),
              TCL_OK);
    Pump(200, [] { return false; });
    int waits = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection counting =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&waits] { ++waits; });
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    EXPECT_EQ(Var("due"), "1");
    EXPECT_EQ(Var("woke"), "");
    // The timer at 700 ms, the one that ends the wait, and what they set off
    // (the commands' states and their repaint); a clock would wake it 100 times.
    EXPECT_LE(waits, 10);
    ASSERT_EQ(Run("fileevent $::quiet readable {}; exec kill [pid $::quiet]; catch {close $::quiet}"), TCL_OK);
}

} // namespace
} // namespace qor::gui::test
