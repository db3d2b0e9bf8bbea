// The program starts, runs its start-up scripts through the log, reports bad
// input and keeps running, and ends cleanly with the code given to exit.
#include "RunCellarium.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace e2e {
namespace {

TEST(StartupE2eTest, ScriptOutputReachesTheLogAndExitEndsTheProgram)
{
    TSandbox box;
    const std::string script = box.Write("hello.tcl", "puts {hello from a script}\nexit 0\nputs never\n");
    const TRunResult run = box.Run({"-t", script});
    ASSERT_FALSE(run.crashed) << run.transcript;
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.HasLine("> source -encoding utf-8 " + script)) << run.transcript;
    EXPECT_TRUE(run.HasLine("hello from a script")) << run.transcript;
    EXPECT_FALSE(run.HasLine("never"));
}

struct TExitCase {
    const char* script;
    int code;
};

class ExitCodeE2eTest : public testing::TestWithParam<TExitCase> {};

TEST_P(ExitCodeE2eTest, TheProgramEndsWithTheGivenCode)
{
    TSandbox box;
    const TRunResult run = box.Run({"-t", box.Write("exit.tcl", GetParam().script)});
    ASSERT_FALSE(run.crashed) << run.transcript;
    EXPECT_EQ(run.exitCode, GetParam().code) << run.transcript;
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeE2eTest,
                         testing::Values(TExitCase{"exit", 0}, TExitCase{"exit 5", 5},
                                         TExitCase{"proc leave {} {exit 9}\nleave\nexit 1", 9},
                                         TExitCase{"catch {exit 4}\nexit 1", 4}));

// Tcl's own events run from the program's event loop once the start-up
// scripts are done: timers of "after" and handlers of "fileevent".
TEST(StartupE2eTest, TclTimersAndChannelHandlersRunFromTheEventLoop)
{
    struct TCase {
        const char* name;
        const char* script;
        int code;
        const char* line; // a line the transcript must show; "" for none
    };
    const TCase cases[] = {
        {"timer", "after 300 {exit 7}\n", 7, ""},
        {"timers in order", "after 200 {puts second; exit 4}\nafter 50 {puts first}\n", 4, "first"},
        {"channel",
         "set ch [open {|echo from a pipe} r]\nfileevent $ch readable {puts [gets $ch]; close $ch; exit 5}\n", 5,
         "from a pipe"},
        {"idle", "after idle {after 100 {exit 6}}\n", 6, ""},
    };
    for (const TCase& c : cases) {
        TSandbox box;
        const TRunResult run = box.Run({"-t", box.Write("events.tcl", c.script)});
        EXPECT_FALSE(run.hung) << c.name;
        EXPECT_EQ(run.exitCode, c.code) << c.name << "\n" << run.transcript;
        if (*c.line != '\0')
            EXPECT_TRUE(run.HasLine(c.line)) << c.name << "\n" << run.transcript;
        EXPECT_TRUE(run.Errors().empty()) << c.name << "\n" << run.transcript;
    }
    // "second" comes after "first" although its timer was set first.
    TSandbox box;
    const TRunResult run = box.Run({"-t", box.Write("order.tcl", cases[1].script)});
    EXPECT_LT(run.transcript.find("\nfirst"), run.transcript.find("\nsecond")) << run.transcript;
}

// Tcl's worker threads and command pipelines do not hold the program, as in
// tclsh: a worker's answer reaches a script's "vwait" with nothing else due,
// and "exit" with a worker alive, busy or not, or with a blocking pipeline to
// a long child open, ends the program at once and cleanly.
TEST(StartupE2eTest, WorkersAndPipelinesDoNotHoldTheProgram)
{
    struct TCase {
        const char* name;
        std::string script;
        int code;
        const char* line; // a line the transcript must show; "" for none
    };
    TSandbox box;
    const std::string childPid = box.Path("child.pid");
    const std::string worker = "package require Thread\nset w [thread::create {thread::wait}]\n";
    const TCase cases[] = {
        {"a worker's answer",
         worker + "thread::send -async $w {after 200; expr {6 * 7}} ::answer\nvwait ::answer\n"
                  "puts \"answer $::answer\"\nexit 3\n",
         3, "answer 42"},
        {"exit with a worker at rest", worker + "thread::send $w {set ready 1}\nexit 4\n", 4, ""},
        {"exit from the loop with a worker busy", worker + "thread::send -async $w {after 5000}\nafter 100 {exit 5}\n",
         5, ""},
        {"exit with a pipeline open",
         "set f [open {|sleep 300}]\nset out [open {" + childPid + "} w]\nputs $out [pid $f]\nclose $out\nexit 6\n", 6,
         ""},
    };
    for (const TCase& c : cases) {
        const TRunResult run = box.Run({"-t", box.Write("run.tcl", c.script)});
        EXPECT_FALSE(run.hung) << c.name;
        EXPECT_FALSE(run.crashed) << c.name << "\n" << run.transcript;
        EXPECT_EQ(run.exitCode, c.code) << c.name << "\n" << run.transcript;
        if (*c.line != '\0')
            EXPECT_TRUE(run.HasLine(c.line)) << c.name << "\n" << run.transcript;
        EXPECT_TRUE(run.Errors().empty()) << c.name << "\n" << run.transcript;
    }
    // The child the pipeline left goes on by itself, as after tclsh; the test
    // ends it.
    std::ifstream pidFile(childPid);
    pid_t pid = 0;
    ASSERT_TRUE(pidFile >> pid);
    EXPECT_EQ(::kill(pid, 0), 0) << "the pipeline's child was not left to finish";
    ::kill(pid, SIGKILL);
}

TEST(StartupE2eTest, FailingScriptIsReportedAndStartUpCompletes)
{
    TSandbox box;
    const std::string marker = box.Path("second-ran.txt");
    const std::string bad = box.Write("bad.tcl", "error {the first script fails}\n");
    const std::string good = box.Write("good.tcl", "close [open {" + marker + "} w]\nexit 0\n");
    const TRunResult run = box.Run({"-t", bad, "-t", good});
    ASSERT_FALSE(run.crashed) << run.transcript;
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.HasLine("error: the first script fails")) << run.transcript;
    EXPECT_TRUE(std::filesystem::exists(marker));
}

// A scripted run without a screen never waits for a user who is not there:
// after a failed script (and the ones after it) the program ends with 1.
TEST(StartupE2eTest, WithoutAScreenAFailedScriptEndsTheRunWithOne)
{
    TSandbox box;
    const std::string marker = box.Path("second-ran.txt");
    const std::string bad = box.Write("bad.tcl", "error {the first script fails}\n");
    const std::string good = box.Write("good.tcl", "close [open {" + marker + "} w]\n");
    const TRunResult run = box.Run({"-t", bad, "-t", good});
    ASSERT_FALSE(run.crashed) << run.transcript;
    ASSERT_FALSE(run.hung) << run.transcript;
    EXPECT_EQ(run.exitCode, 1) << run.transcript;
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_TRUE(
        run.HasLine("error: A start-up script failed and there is no screen: the program ends with exit code 1."))
        << run.transcript;
}

struct TBadLibDefsCase {
    const char* name;
    const char* content; // null: the file does not exist
};

class BadLibDefsE2eTest : public testing::TestWithParam<TBadLibDefsCase> {};

TEST_P(BadLibDefsE2eTest, TheErrorIsShownAndTheProgramKeepsRunning)
{
    TSandbox box;
    const std::string libDefs =
        GetParam().content ? box.Write("design/lib.defs", GetParam().content) : box.Path("design/lib.defs");
    const std::string marker = box.Path("still-running.txt");
    const std::string script = box.Write("after.tcl", "close [open {" + marker + "} w]\nexit 0\n");
    const TRunResult run = box.Run({libDefs, "-t", script});
    ASSERT_FALSE(run.crashed) << run.transcript;
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.HasErrorAfter("> libdefs open -path " + libDefs)) << run.transcript;
    EXPECT_TRUE(std::filesystem::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(Files, BadLibDefsE2eTest,
                         testing::Values(TBadLibDefsCase{"Missing", nullptr},
                                         TBadLibDefsCase{"Malformed", "DEFINE\nINCLUDE\nDEFINE a b c d\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartupE2eTest, SettingsAreWrittenAtExit)
{
    TSandbox box;
    const TRunResult run = box.Run({"-t", box.Write("exit.tcl", "exit 0\n")});
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    ASSERT_TRUE(std::filesystem::exists(box.SettingsFile())) << box.SettingsFile();
    QSettings settings(QString::fromStdString(box.SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/ApplicationLook")).toInt(), 32913);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/ShowFiles")).toInt(), 0);
    EXPECT_FALSE(settings.value(QStringLiteral("Settings/NormalLayout")).toByteArray().isEmpty());
    EXPECT_TRUE(settings.contains(QStringLiteral("Settings/MainWindowRight")));
}

TEST(StartupE2eTest, AStartThatFailsSaysWhyAndEndsWithAnError)
{
    TSandbox box;
    const TRunResult run = box.Run({}, "no-such-platform");
    EXPECT_TRUE(run.crashed || run.exitCode != 0);
    EXPECT_FALSE(run.transcript.empty());
}

} // namespace
} // namespace e2e
