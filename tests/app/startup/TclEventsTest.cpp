// Tcl's own events in the program: timers of "after", idle callbacks,
// "fileevent" handlers and the answers of Tcl's worker threads run from the
// event loop when no command runs, and a command's own "vwait" and "update"
// serve them too; between them the loop sleeps, however far off Tcl's next
// timer is. A command that waits keeps the window painted, and Escape or
// closing the window cancels it.
#include "AppTestSupport.h"
#include "tests/foundation/Typing.h"

#include "app/frame/CommandInput.h"
#include "app/frame/MainFrame.h"
#include "app/startup/TclEventPump.h"
#include "command/CommandEngine.h"
#include "command/TclNotifier.h"
#include "platform/ctrl/Translate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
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

// Tcl's worker threads (the Thread package, as in tclsh): an answer to
// "thread::send -async" arrives with nothing else due, also to a command's
// "vwait"; a worker in "thread::wait" sleeps and gets its file events.
TEST_F(TclEventsTest, WorkerThreadsAnswerAndSleepAsInTclsh)
{
    ASSERT_EQ(Run("package require Thread\n"
                  "set ::worker [thread::create {thread::wait}]\n"
                  "thread::send -async $::worker {after 100; expr {6 * 7}} ::answer"),
              TCL_OK)
        << Tcl_GetStringResult(m_app->GetEngine()->GetInterp());
    EXPECT_TRUE(Pump(5000, [&] { return Var("answer") == "42"; })) << "the answer waited for an unrelated wake-up";

    ASSERT_EQ(Run("thread::send -async $::worker {after 100; expr {6 * 9}} ::waited; vwait ::waited"), TCL_OK);
    EXPECT_EQ(Var("waited"), "54");

    // At rest the worker waits once, not in a loop.
    Pump(200, [] { return false; });
    const std::uint64_t waitsBefore = TTclNotifier::GetWaitCount();
    Pump(1000, [] { return false; });
    EXPECT_LE(TTclNotifier::GetWaitCount() - waitsBefore, 20u) << "a thread spins instead of waiting";

    // A worker's own channel: its handler runs in the worker, which answers.
    ASSERT_EQ(Run("thread::send -async $::worker [list apply {{main} {\n"
                  "    set ch [open {|echo from the worker} r]\n"
                  "    fileevent $ch readable [list apply {{ch main} {\n"
                  "        set line [gets $ch]; close $ch\n"
                  "        thread::send -async $main [list set ::workerLine $line]\n"
                  "    }} $ch $main]\n"
                  "}} [thread::id]]"),
              TCL_OK);
    EXPECT_TRUE(Pump(5000, [&] { return Var("workerLine") == "from the worker"; })) << Var("workerLine");
    ASSERT_EQ(Run("thread::release $::worker"), TCL_OK);
}

// A command typed on the Command Line that waits: the window keeps painting
// while it waits, and Escape, or closing the window, cancels it with a
// message that says so; nothing it would have done later happens.
TEST_F(TclEventsTest, AWaitingCommandPaintsAndEscapeOrCloseCancelsIt)
{
    struct TCase {
        const char* name;
        const char* command;
        bool close; ///< the window is closed; else Escape is pressed
        const char* message;
    };
    const TCase cases[] = {
        {"vwait with Escape", "after 3000 {set ::x 1}; vwait ::x; set ::after 1", false,
         TTclEventPump::mfcsCancelledByEscape},
        {"server idiom with Escape", "set s [socket -server {apply {args {}}} 0]; vwait forever", false,
         TTclEventPump::mfcsCancelledByEscape},
        {"catch cannot hold it", "catch {vwait forever}; set ::after 1", false, TTclEventPump::mfcsCancelledByEscape},
        {"closing the window", "after 3000 {set ::x 1}; vwait ::x; set ::after 1", true,
         TTclEventPump::mfcsCancelledByClose},
    };
    TMainFrame& frame = *m_app->GetMainFrame();
    QLineEdit* line = frame.GetCommandInput()->GetCommandLine();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame.ShowBackstage(false); // the command line is under it
        ASSERT_EQ(Run("unset -nocomplain ::x ::after; foreach a [after info] {after cancel $a}"), TCL_OK);
        typing::gFocus(line);
        Pump(100, [] { return false; });
        int paints = 0;
        int paintsAsked = -1;
        int paintsWhileWaiting = -1;
        struct TPaintCounter : QObject {
            int& count;
            explicit TPaintCounter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                count += event->type() == QEvent::Paint;
                return false;
            }
        } counter(paints);
        line->installEventFilter(&counter);
        // While the command waits: the line is asked to repaint, then the
        // user gives up on the command.
        QTimer::singleShot(200, line, [&] {
            paintsAsked = paints;
            line->update();
        });
        QTimer::singleShot(600, line, [&] {
            paintsWhileWaiting = paintsAsked < 0 ? -1 : paints - paintsAsked;
            if (c.close)
                frame.close();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        const std::size_t before = m_app->GetLog()->GetMessageCount();
        typing::gTypeOver(line, QString::fromUtf8(c.command));
        typing::gFocus(line);
        QTest::keyClick(line, Qt::Key_Return);
        line->removeEventFilter(&counter);
        EXPECT_GE(paintsWhileWaiting, 1) << "the window did not paint while the command waited";
        EXPECT_EQ(Var("x"), "");
        EXPECT_EQ(Var("after"), "") << "the command went on after it was cancelled";
        const qlog::TLog& log = *m_app->GetLog();
        EXPECT_TRUE(gHasLine(log, qlog::eLogError, gToStandardUtf8(qlang::gTranslateU(c.message))));
        EXPECT_GT(log.GetMessageCount(), before);
        if (c.close) {
            QEventLoop loop; // the loop waits, as on screen, once the command has ended
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_FALSE(frame.isVisible()) << "the window did not close once the command had ended";
            frame.show();
        }
        // Later commands run and report as usual.
        EXPECT_EQ(Run("set ::later 1"), TCL_OK);
    }
    ASSERT_EQ(Run("catch {close $s}"), TCL_OK);
}

} // namespace
} // namespace qor::gui::test
