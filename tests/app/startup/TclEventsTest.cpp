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
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <tcl.h>

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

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

// The answer of another thread that lands after Tcl looked at its queue and
// before it waits (here: while Tcl sets up its wait) wakes the wait, also when
// the pump's look at what is ready finds the alert first.
struct TLateAnswer {
    Tcl_Event header;
    Tcl_Interp* interp;
};

struct TLateAnswerSource {
    Tcl_Interp* interp = nullptr;
    bool armed = false;

    static void Setup(ClientData data, int)
    {
        auto* source = static_cast<TLateAnswerSource*>(data);
        if (!source->armed)
            return;
        source->armed = false;
        const Tcl_ThreadId waiter = Tcl_GetCurrentThread();
        Tcl_Interp* interp = source->interp;
        std::thread([waiter, interp] {
            auto* event = reinterpret_cast<TLateAnswer*>(Tcl_Alloc(sizeof(TLateAnswer)));
            event->header.proc = [](Tcl_Event* e, int) {
                Tcl_SetVar(reinterpret_cast<TLateAnswer*>(e)->interp, "::late", "arrived", TCL_GLOBAL_ONLY);
                return 1;
            };
            event->header.nextPtr = nullptr;
            event->interp = interp;
            Tcl_ThreadQueueEvent(waiter, &event->header, TCL_QUEUE_TAIL);
            Tcl_ThreadAlert(waiter);
        }).join();
    }
    static int Arm(ClientData data, Tcl_Interp*, int, Tcl_Obj* const[])
    {
        static_cast<TLateAnswerSource*>(data)->armed = true;
        return TCL_OK;
    }
};

TEST_F(TclEventsTest, AnAnswerLandingJustBeforeTheWaitWakesIt)
{
    Tcl_Interp* interp = m_app->GetEngine()->GetInterp();
    TLateAnswerSource source;
    source.interp = interp;
    Tcl_CreateEventSource(&TLateAnswerSource::Setup, nullptr, &source);
    Tcl_CreateObjCommand(interp, "armLateAnswer", &TLateAnswerSource::Arm, &source, nullptr);
    ASSERT_EQ(Run("foreach a [after info] {after cancel $a}"), TCL_OK);
    // A stuck wait is given up after a while; the answer never comes twice.
    TMainFrame& frame = *m_app->GetMainFrame();
    QTimer::singleShot(10000, &frame, [&frame] { QTest::keyClick(&frame, Qt::Key_Escape); });
    EXPECT_EQ(Run("armLateAnswer; vwait ::late"), TCL_OK) << "the wait missed an answer already queued";
    EXPECT_EQ(Var("late"), "arrived");
    Tcl_DeleteCommand(interp, "armLateAnswer");
    Tcl_DeleteEventSource(&TLateAnswerSource::Setup, nullptr, &source);
}

// Many round trips to a worker, through "vwait" and through "tpool::wait",
// with and without a timer of a second beside them: none gets stuck. A lost
// wake-up shows as a wait that ends only with the next timer (up to a second
// later) or never (then the command is given up). tclsh does the 20,000 trips
// in 0.7 s with none stuck; a trip of half a second is stuck on any machine.
TEST_F(TclEventsTest, WorkerRoundTripsThroughVwaitAndTpoolNeverGetStuck)
{
    ASSERT_EQ(Run("package require Thread\n"
                  "set ::worker [thread::create {thread::wait}]\n"
                  "set ::pool [tpool::create -minworkers 1 -maxworkers 1]\n"
                  "proc trips {how count} {\n"
                  "    set stuck 0\n"
                  "    for {set i 0} {$i < $count} {incr i} {\n"
                  "        set started [clock milliseconds]\n"
                  "        if {$how eq {vwait}} {\n"
                  "            thread::send -async $::worker {incr n} ::answer\n"
                  "            vwait ::answer\n"
                  "        } else {\n"
                  "            tpool::wait $::pool [tpool::post $::pool {incr n}]\n"
                  "        }\n"
                  "        if {[clock milliseconds] - $started >= 500} {incr stuck}\n"
                  "    }\n"
                  "    return $stuck\n"
                  "}\n"
                  "proc tick {} {set ::tick [after 1000 tick]}"),
              TCL_OK)
        << Tcl_GetStringResult(m_app->GetEngine()->GetInterp());
    TMainFrame& frame = *m_app->GetMainFrame();
    for (const char* how : {"vwait", "tpool"}) {
        for (const bool timer : {false, true}) {
            SCOPED_TRACE(std::string(how) + (timer ? " with a timer beside" : ""));
            ASSERT_EQ(Run(timer ? "tick" : "foreach a [after info] {after cancel $a}"), TCL_OK);
            // A wait stuck for good is given up, generously late.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, &frame,
                             [&frame] { QTest::keyClick(&frame, Qt::Key_Escape); });
            watchdog.start(180000);
            const int code = Run(std::string("set ::stuck [trips ") + how + " 20000]");
            watchdog.stop();
            EXPECT_EQ(code, TCL_OK) << "a wait was stuck for good";
            EXPECT_EQ(Var("stuck"), "0");
        }
    }
    ASSERT_EQ(Run("foreach a [after info] {after cancel $a}; tpool::release $::pool; thread::release $::worker"),
              TCL_OK);
}

// "exit" writes out what scripts left in a blocking pipeline, as tclsh does,
// however slowly its reader takes it, and the window paints meanwhile.
TEST_F(TclEventsTest, ExitWritesOutBlockingPipelinesWhileTheWindowPaints)
{
    const std::string out = m_fixture.Path("read.out");
    // The reader starts only once the window was asked to paint, however
    // late a busy machine gets to the exit.
    const std::string go = m_fixture.Path("go");
    ASSERT_EQ(Run("set p [open {|sh -c \"while [ ! -e '" + go + "' ]; do sleep 0.05; done; exec cat > '" + out +
                  "'\"} w]\n"
                  "fconfigure $p -buffersize 1000000\n"
                  "puts -nonewline $p [string repeat x 900000]"),
              TCL_OK);
    TMainFrame& frame = *m_app->GetMainFrame();
    int paints = 0;
    struct TPaintCounter : QObject {
        int& count;
        explicit TPaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    frame.ShowBackstage(false); // the command line is under it
    QLineEdit* line = frame.GetCommandInput()->GetCommandLine();
    Pump(100, [] { return false; });
    line->installEventFilter(&counter);
    QTimer::singleShot(300, line, [line] { line->update(); });
    QTimer::singleShot(800, line, [&go] { std::ofstream{go}; });
    m_app->ExitInstance();
    EXPECT_GE(paints, 1) << "the window did not paint while the output was written";
    // The reader has everything once it saw the end.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && QFileInfo(QString::fromStdString(out)).size() < 900000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(QFileInfo(QString::fromStdString(out)).size(), 900000);
}

// Output that nobody reads would hold the program for good: closing the
// window gives it up.
TEST_F(TclEventsTest, ClosingTheWindowGivesUpOutputNobodyReads)
{
    ASSERT_EQ(Run("set p [open {|sleep 300} w]\n"
                  "fconfigure $p -buffersize 1000000\n"
                  "puts -nonewline $p [string repeat x 900000]\n"
                  "set ::reader [pid $p]"),
              TCL_OK);
    const std::string reader = Var("reader");
    TMainFrame& frame = *m_app->GetMainFrame();
    QTimer::singleShot(300, &frame, [&frame] { frame.close(); });
    m_app->ExitInstance();
    EXPECT_EQ(m_app->GetMainFrame(), nullptr);
    ::kill(std::stoi(reader), SIGKILL);
}

// A command cancelled while it waits inside a child interpreter says why, as
// one of the main interpreter does.
TEST_F(TclEventsTest, ACancelInsideAChildInterpreterSaysWhy)
{
    ASSERT_EQ(Run("interp create child"), TCL_OK);
    TMainFrame& frame = *m_app->GetMainFrame();
    QTimer::singleShot(300, &frame, [&frame] { QTest::keyClick(&frame, Qt::Key_Escape); });
    EXPECT_EQ(Run("child eval {vwait forever}"), TCL_ERROR);
    const std::string why = gToStandardUtf8(qlang::gTranslateU(TTclEventPump::mfcsCancelledByEscape));
    EXPECT_TRUE(gHasLine(*m_app->GetLog(), qlog::eLogError, why));
    EXPECT_FALSE(gHasLine(*m_app->GetLog(), qlog::eLogError, "eval unwound"));
    EXPECT_EQ(Run("child eval {set x 1}"), TCL_OK) << "the child stays cancelled";
}

// A wait inside a timer's script that Escape cancels is reported once: from
// the loop as a background error, inside a waiting command as the command's
// own error, not again as a background error.
TEST_F(TclEventsTest, ACancelledWaitInsideATimerIsReportedOnce)
{
    struct TCase {
        const char* name;
        const char* command;
        int code;
    };
    const TCase cases[] = {
        {"inside a waiting command", "after 100 {vwait ::never; set ::after 1}; vwait ::outer", TCL_ERROR},
        {"from the loop", "after 100 {vwait ::never; set ::after 1}", TCL_OK},
    };
    TMainFrame& frame = *m_app->GetMainFrame();
    const std::string why = gToStandardUtf8(qlang::gTranslateU(TTclEventPump::mfcsCancelledByEscape));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_app->GetLog()->GetMessageCount();
        QTimer::singleShot(400, &frame, [&frame] { QTest::keyClick(&frame, Qt::Key_Escape); });
        EXPECT_EQ(Run(c.command), c.code);
        Pump(1000, [] { return false; });
        std::vector<std::string> errors;
        for (const TLogLine& line : gLogLines(*m_app->GetLog(), before))
            if (line.type == qlog::eLogError)
                errors.push_back(line.text);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(why), std::string::npos) << errors[0];
        EXPECT_EQ(Var("after"), "");
        EXPECT_EQ(Run("set ::later 1"), TCL_OK);
    }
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
