// Commands that would block the window thread in C ("after ms", "gets" on a
// pipe, "exec", "thread::send" to a busy worker) or compute for long (a busy
// loop): the window keeps painting
// and says what runs, Escape or closing the window stops the command, input
// made meanwhile is not carried out afterwards, and a command that is not
// stopped ends with what tclsh gives.
#include "AppTestSupport.h"
#include "tests/foundation/Typing.h"

#include "app/frame/CommandInput.h"
#include "app/frame/MainFrame.h"
#include "app/startup/TclEventPump.h"
#include "command/CommandEngine.h"
#include "platform/ctrl/Translate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <tcl.h>

#include <gtest/gtest.h>

#include <string>

namespace qor::gui::test {
namespace {

class BlockingCommandsTest : public testing::Test {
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
    static void Pump(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
};

// Counts the paints of one widget.
struct TPaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// Typed to the Command Line, each kind of block: while it blocks the line
// repaints when asked and the status bar names the command; a click on a
// button is swallowed; Escape (or closing the window) stops the command with
// the log's sentence, and nothing after it in the command runs. Each would
// end by itself after 3 s.
TEST_F(BlockingCommandsTest, ABlockedCommandPaintsSaysWhatRunsAndStopsOnEscapeOrClose)
{
    struct TCase {
        const char* name;
        const char* command;
        bool close; ///< the window is closed; else Escape is pressed
    };
    const TCase cases[] = {
        {"after", "after 3000; set ::after 1", false},
        {"after, a URL with a password named", "after 3000; set ::u https://alice:s3cret@svn.example/r; set ::after 1",
         false},
        {"gets on a pipe", "set ::ch [open {|sleep 3} r]; gets $::ch; set ::after 1", false},
        {"exec", "exec sleep 3; set ::after 1", false},
        {"exec with its output elsewhere", "exec sleep 3 >/dev/null; set ::after 1", false},
        {"thread::send to a busy worker", "thread::send $::worker {after 3000}; set ::after 1", false},
        {"read on a pipe", "set ::ch2 [open {|sleep 3} r]; read $::ch2; set ::after 1", false},
        {"close of a pipeline that runs", "close [open {|sleep 3} r]; set ::after 1", false},
        {"puts to a pipe its reader does not empty",
         "set ::ch3 [open {|sh -c \"sleep 3; cat >/dev/null\"} w]; puts $::ch3 [string repeat x 200000]; set ::after 1",
         false},
        {"exec in a child interpreter",
         "catch {interp delete kid}; interp create kid; kid eval {exec sleep 3}; set ::after 1", false},
        {"gets in a child's child",
         "catch {interp delete kid2}; interp create kid2; kid2 eval {interp create g}; "
         "kid2 eval {g eval {set ch [open {|sleep 3} r]; gets $ch}}; set ::after 1",
         false},
        {"busy loop", "set t [clock milliseconds]; while {[clock milliseconds] - $t < 3000} {}; set ::after 1", false},
        {"busy loop in a proc, caught",
         "proc spin {} {set t [clock milliseconds]; while {[clock milliseconds] - $t < 3000} {incr n}}; "
         "catch spin; set ::after 1",
         false},
        {"after, closing the window", "after 3000; set ::after 1", true},
        {"busy loop, closing the window",
         "set t [clock milliseconds]; while {[clock milliseconds] - $t < 3000} {}; set ::after 1", true},
        // last: before it was mended, the wait never ended
        {"tpool::wait for a job whose worker exited",
         "set ::pool [tpool::create -maxworkers 1]; tpool::wait $::pool [tpool::post $::pool {thread::exit}]; "
         "set ::after 1",
         false},
    };
    TMainFrame& frame = *m_app->GetMainFrame();
    QLineEdit* line = frame.GetCommandInput()->GetCommandLine();
    ASSERT_EQ(Run("package require Thread; set ::worker [thread::create {thread::wait}]"), TCL_OK);
    QPushButton button(QStringLiteral("elsewhere"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button.show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame.ShowBackstage(false); // the command line is under it
        ASSERT_EQ(Run("unset -nocomplain ::after"), TCL_OK);
        clicks = 0;
        typing::gFocus(line);
        Pump(100);
        TPaintCounter paints;
        int paintsAsked = -1;
        int paintsWhileBlocked = -1;
        QString said;
        line->installEventFilter(&paints);
        QTimer::singleShot(300, line, [&] {
            paintsAsked = paints.count;
            line->update();
        });
        QTimer::singleShot(600, line, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
        QTimer::singleShot(900, line, [&] {
            paintsWhileBlocked = paintsAsked < 0 ? -1 : paints.count - paintsAsked;
            said = frame.statusBar()->currentMessage();
            if (c.close)
                frame.close();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        typing::gTypeOver(line, QString::fromUtf8(c.command));
        typing::gFocus(line);
        QTest::keyClick(line, Qt::Key_Return);
        line->removeEventFilter(&paints);
        EXPECT_GE(paintsWhileBlocked, 1) << "the window did not paint while the command blocked";
        EXPECT_NE(said.indexOf(QStringLiteral("Escape")), -1) << "the status bar said: " << said.toStdString();
        EXPECT_NE(said.indexOf(QString::fromUtf8(c.command).left(20)), -1) << said.toStdString();
        EXPECT_EQ(said.indexOf(QStringLiteral("s3cret")), -1) << "a password in the status bar: " << said.toStdString();
        EXPECT_EQ(Var("after"), "") << "the command went on after it was stopped";
        const char* sentence = c.close ? TTclEventPump::mfcsCancelledByClose : TTclEventPump::mfcsCancelledByEscape;
        EXPECT_TRUE(gHasLine(*m_app->GetLog(), qlog::eLogError, gToStandardUtf8(qlang::gTranslateU(sentence))));
        Pump(300); // input left over would be carried out now
        EXPECT_EQ(clicks, 0) << "a click made while the command blocked was carried out";
        EXPECT_TRUE(frame.statusBar()->currentMessage().indexOf(QStringLiteral("Escape")) == -1)
            << "the status bar still says the command runs";
        if (c.close) {
            EXPECT_FALSE(frame.isVisible()) << "the window did not close once the command had ended";
            frame.show();
        }
        EXPECT_EQ(Run("set ::later 1"), TCL_OK) << "a later command";
    }
    ASSERT_EQ(Run("foreach c {::ch ::ch2 ::ch3} {catch {exec kill {*}[pid [set $c]]}; catch {close [set $c]}}\n"
                  "catch {kid2 eval {g eval {exec kill [pid $ch]}}}; interp delete kid; interp delete kid2"),
              TCL_OK);
}

// Not stopped, each blocking command ends with what tclsh gives (the values
// below are tclsh 8.6's), and the window painted meanwhile.
TEST_F(BlockingCommandsTest, ABlockingCommandLeftToEndGivesWhatTclshGives)
{
    struct TCase {
        const char* name;
        const char* script; ///< sets ::r
        const char* result;
    };
    const TCase cases[] = {
        {"after waits its time and returns nothing",
         "set t [clock milliseconds]; set a [after 600]; set ::r [list [expr {[clock milliseconds] - $t >= 600}] $a]",
         "1 {}"},
        {"gets puts a line together from pieces, and sees the end",
         "set ch [open {|sh -c \"printf ab; sleep 0.6; printf 'c\\nd'\"} r]\n"
         "set ::r [list [gets $ch] [gets $ch line] $line [gets $ch line2] $line2 [eof $ch] [fconfigure $ch "
         "-blocking]]\n"
         "close $ch",
         "abc 1 d -1 {} 1 1"},
        {"exec returns the output without its last newline", "set ::r [exec sh -c {sleep 0.6; printf 'a\\nb\\n'}]",
         "a\nb"},
        {"exec -keepnewline keeps it", "set ::r [exec -keepnewline sh -c {sleep 0.6; printf 'a\\n'}]", "a\n"},
        {"exec fails with what went to stderr",
         "set ::r [list [catch {exec sh -c {sleep 0.6; echo out; echo err >&2}} m] $m]", "1 {out\nerr}"},
        {"exec fails with the child's status",
         "set ::r [list [catch {exec sh -c {sleep 0.6; exit 3}} m o] $m [lindex [dict get $o -errorcode] 0] "
         "[lindex [dict get $o -errorcode] 2]]",
         "1 {child process exited abnormally} CHILDSTATUS 3"},
        {"exec waits for a child whose output goes elsewhere",
         "set t [clock milliseconds]; set o [exec sh -c {sleep 0.6; echo gone} >/dev/null]; "
         "set ::r [list [expr {[clock milliseconds] - $t >= 600}] $o]",
         "1 {}"},
        {"exec -ignorestderr --", "set ::r [exec -ignorestderr -- sh -c {sleep 0.6; echo -n out}]", "out"},
        {"exec of no program", "after 600; set ::r [list [catch {exec no-such-program-here} m] $m]",
         "1 {couldn't execute \"no-such-program-here\": no such file or directory}"},
        {"exec without arguments, with a wrong option",
         "after 600; set ::r [list [catch {exec} m] $m [catch {exec -bad x} m] $m]",
         "1 {wrong # args: should be \"exec ?-option ...? arg ?arg ...?\"} 1 {bad option \"-bad\": must be "
         "-ignorestderr, -keepnewline, or --}"},
        {"after with a bad argument", "after 600; set ::r [list [catch {after 1x} m] $m]",
         "1 {bad argument \"1x\": must be cancel, idle, info, or an integer}"},
        {"thread::send answers as the worker ended",
         "package require Thread; set w [thread::create {thread::wait}]\n"
         "set ::r [list [thread::send $w {after 600; set x 5} v] $v [thread::send -head $w {expr {6 * 7}}] "
         "[catch {thread::send $w {after 600; break}} m] $m [catch {thread::send nosuch {set y 1}} m] $m]",
         "0 5 42 3 {} 1 {invalid thread handle \"nosuch\"}"},
        {"thread::send to a worker that ends before it answers",
         "set w [thread::create {thread::wait}]\n"
         "set w2 [thread::create {thread::wait}]; thread::send -async $w2 {after 300; thread::release}\n"
         "set ::r [list [catch {thread::send $w2 {set x 1}} m] $m "
         "[catch {thread::send $w {after 300; thread::exit}} m] $m]",
         "1 {target thread died} 1 {target thread died}"},
        {"thread::send fails as the worker failed",
         "set w [thread::create {thread::wait}]\n"
         "set ::r [list [catch {thread::send $w {after 600; error boom {} {MY CODE}}} m o] $m "
         "[dict get $o -errorcode] [dict get $o -errorinfo]]",
         "1 boom {{MY CODE}} {boom\n    while executing\n\"error boom {} {MY CODE}\"\n    invoked from within\n"
         "\"thread::send $w {after 600; error boom {} {MY CODE}}\"}"},
        {"read gathers all to the end",
         "set ch [open {|sh -c \"printf ab; sleep 0.8; printf 'c\\nd\\n'\"} r]\n"
         "set ::r [list [read $ch] [eof $ch] [fconfigure $ch -blocking]]; close $ch",
         "{abc\nd\n} 1 1"},
        {"read of a count, chan read, read -nonewline",
         "set ch [open {|sh -c \"printf ab; sleep 0.8; printf 'cdef\\ng\\n'\"} r]\n"
         "set ::r [list [read $ch 3] [chan read $ch 4] [read -nonewline $ch] [eof $ch] [read $ch 2]]; close $ch",
         "abc {def\n} g 1 {}"},
        {"close waits for the processes and tells their status and stderr",
         "set ch [open {|sh -c \"sleep 0.8; echo err >&2; exit 2\"} r]\n"
         "set ::r [list [catch {close $ch} m o] $m [lindex [dict get $o -errorcode] 0] "
         "[lindex [dict get $o -errorcode] 2]]",
         "1 err CHILDSTATUS 2"},
        {"close ends the input of a pipeline written to",
         "set ch [open {|sh -c \"cat >/dev/null; sleep 0.8; exit 4\"} w]; puts $ch hello\n"
         "set ::r [list [catch {close $ch} m o] $m [lindex [dict get $o -errorcode] 0] "
         "[lindex [dict get $o -errorcode] 2]]",
         "1 {child process exited abnormally} CHILDSTATUS 4"},
        {"close ends the output of a pipeline read from",
         "set ch [open {|sh -c \"sleep 0.8; echo out\"} r+]; puts $ch x\nset ::r [list [catch {close $ch} m] $m]",
         "1 {child killed: write on pipe with no readers}"},
        {"puts and flush wait for a slow reader",
         "set ch [open {|sh -c \"sleep 0.8; wc -c\"} r+]; puts -nonewline $ch [string repeat x 200000]; flush $ch\n"
         "chan close $ch write; set ::r [list [string trim [gets $ch]] [catch {close $ch} m] $m]",
         "200000 0 {}"},
        {"puts to a reader that goes away",
         "set ch [open {|sh -c \"sleep 0.8; exit 0\"} w]\n"
         "set ::r [list [catch {puts $ch [string repeat x 200000]} m o] [string map [list $ch CH] $m] "
         "[dict get $o -errorcode] [catch {close $ch}]]",
         "1 {error writing \"CH\": broken pipe} {POSIX EPIPE {broken pipe}} 0"},
        {"flush to a reader that goes away",
         "set ch [open {|sh -c \"sleep 0.8; exit 0\"} w]; fconfigure $ch -buffersize 1000000\n"
         "puts $ch [string repeat x 200000]\n"
         "set ::r [list [catch {flush $ch} m o] [string map [list $ch CH] $m] [dict get $o -errorcode] "
         "[catch {close $ch}]]",
         "1 {error flushing \"CH\": broken pipe} {POSIX EPIPE {broken pipe}} 0"},
        {"exec, gets, read and close in a child interpreter",
         "interp create c1\nset ::r [list [c1 eval {exec sh -c {sleep 0.8; echo hi}}] "
         "[c1 eval {set ch [open {|sh -c \"sleep 0.8; echo L\"} r]; list [gets $ch] [read $ch] [close $ch]}]]\n"
         "interp delete c1",
         "hi {L {} {}}"},
        {"after in a child's child",
         "interp create c2; set ::r [c2 eval {interp create g; g eval {after 800; set x 1}}]\n"
         "interp delete c2",
         "1"},
        {"after in a safe child, shorter than Tcl's own sleep slice",
         "interp create -safe s1; set t [clock milliseconds]; s1 eval {after 450}\n"
         "set ::r [list [expr {[clock milliseconds] - $t >= 450}] [s1 eval {info commands exec}]]; interp delete s1",
         "1 {}"},
        {"thread::send in a child interpreter",
         "interp create c3; c3 eval {package require Thread; set w [thread::create {thread::wait}]}\n"
         "set ::r [c3 eval {thread::send $w {after 800; expr 6*7}}]; interp delete c3",
         "42"},
        {"tpool::wait answers as the job ended, and timers run meanwhile",
         "set p [tpool::create]; set ::fired 0; after 100 {set ::fired 1}\n"
         "set j [tpool::post $p {after 800; expr {6 * 7}}]\n"
         "set ::r [list [expr {[tpool::wait $p $j rest] eq $j}] $rest [tpool::get $p $j] $::fired "
         "[catch {tpool::wait nosuch 1} m] $m [catch {tpool::wait $p x} m] $m]; tpool::release $p",
         "1 {} 42 1 1 {can not find threadpool \"nosuch\"} 1 {expected integer but got \"x\"}"},
        {"a busy loop",
         "set t [clock milliseconds]; set n 0; while {[clock milliseconds] - $t < 600} {incr n}; set ::r [expr {$n > "
         "0}]",
         "1"},
    };
    TMainFrame& frame = *m_app->GetMainFrame();
    frame.ShowBackstage(false); // the command line is under it
    QLineEdit* line = frame.GetCommandInput()->GetCommandLine();
    Pump(100);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run("unset -nocomplain ::r"), TCL_OK);
        TPaintCounter paints;
        int paintsAsked = -1;
        line->installEventFilter(&paints);
        QTimer::singleShot(200, line, [&] {
            paintsAsked = paints.count;
            line->update();
        });
        EXPECT_EQ(Run(c.script), TCL_OK) << Tcl_GetStringResult(m_app->GetEngine()->GetInterp());
        const int paintsWhileBlocked = paintsAsked < 0 ? -1 : paints.count - paintsAsked;
        line->removeEventFilter(&paints);
        EXPECT_EQ(Var("r"), c.result);
        EXPECT_GE(paintsWhileBlocked, 1) << "the window did not paint while the command blocked";
        Pump(50);
    }
}

} // namespace
} // namespace qor::gui::test
