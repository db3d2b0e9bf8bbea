// How the program ends when scripts ask it to, as tclsh would: a worker's
// "exit" gives the program its code, and "exit" writes out what scripts left
// in blocking channels, then lets command pipelines go, also those of
// interpreters made under the main one.
#include "RunCellarium.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace e2e {
namespace {

std::string gRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file another process writes to the end: there once the process wrote its
// marker, or after a generous wait.
bool gWaitForFile(const std::string& path)
{
    for (int i = 0; i < 1500 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::filesystem::exists(path);
}

// tclsh ends with the worker's code; the program did too, but from the
// worker's thread, under the window's feet (a crash 7 times in 16, and the
// settings never written). Now it ends in order from the window thread,
// whatever the window thread was doing.
TEST(ExitE2eTest, AWorkersExitEndsTheProgramWithItsCode)
{
    struct TCase {
        const char* name;
        const char* script;
    };
    const TCase cases[] = {
        {"a synchronous send", "thread::send $w {exit 9}\nputs never\n"},
        {"caught", "catch {thread::send $w {exit 9}}\nputs never\n"},
        {"while the script waits", "thread::send -async $w {after 100; exit 9}\nvwait forever\nputs never\n"},
        {"from the loop", "thread::send -async $w {after 300; exit 9}\n"},
        {"while the script waits in after", "thread::send -async $w {after 100; exit 9}\nafter 600000\nputs never\n"},
        {"while the script waits in gets",
         "set p [open {|sleep 600}]\nthread::send -async $w {after 100; exit 9}\ngets $p\nputs never\n"},
        {"a new worker's own script", "thread::create {exit 9}\nvwait forever\nputs never\n"},
    };
    for (const TCase& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(c.name);
            TSandbox box;
            const std::string script =
                std::string("package require Thread\nset w [thread::create {thread::wait}]\n") + c.script;
            const TRunResult run = box.Run({"-t", box.Write("worker.tcl", script)});
            ASSERT_FALSE(run.hung);
            ASSERT_FALSE(run.crashed) << run.transcript;
            EXPECT_EQ(run.exitCode, 9) << run.transcript;
            EXPECT_FALSE(run.HasLine("never")) << run.transcript;
            EXPECT_TRUE(run.Errors().empty()) << run.transcript;
            EXPECT_TRUE(std::filesystem::exists(box.SettingsFile())) << "the program did not end in order";
        }
    }
}

// What a script wrote to a blocking pipeline whose reader is slow all
// arrives, as after tclsh's exit (which flushes blocking channels); before,
// only what the pipe took at once (65,536 bytes) did.
TEST(ExitE2eTest, ExitWritesOutWhatScriptsWroteToBlockingPipelines)
{
    struct TCase {
        const char* name;
        const char* writing;
        std::size_t bytes;
    };
    std::string lines;
    for (int i = 1; i <= 3000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "report line %5d: ok\n", i);
        lines += line;
    }
    const TCase cases[] = {
        {"one large write", "puts -nonewline $p [string repeat x 900000]\n", 900000},
        {"report lines", "for {set i 1} {$i <= 3000} {incr i} {puts $p [format {report line %5d: ok} $i]}\n",
         lines.size()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSandbox box;
        const std::string out = box.Path("read.out");
        const std::string done = box.Path("read.done");
        const std::string script = "set p [open {|sh -c \"sleep 1; cat > '" + out + "'; touch '" + done +
                                   "'\"} w]\n"
                                   "fconfigure $p -buffersize 1000000\n" +
                                   c.writing + "exit 3\n";
        const TRunResult run = box.Run({"-t", box.Write("write.tcl", script)});
        ASSERT_FALSE(run.hung);
        ASSERT_FALSE(run.crashed) << run.transcript;
        EXPECT_EQ(run.exitCode, 3) << run.transcript;
        ASSERT_TRUE(gWaitForFile(done)) << "the reader never saw the end";
        const std::string read = gRead(out);
        EXPECT_EQ(read.size(), c.bytes);
        if (c.bytes == lines.size()) {
            EXPECT_TRUE(read == lines) << std::count(read.begin(), read.end(), '\n') << " lines arrived";
        }
    }
}

// Command pipelines are let go at exit wherever a script opened them: in the
// main interpreter, in one made under it, or under that; the program ends at
// once (tclsh in 0.3-0.8 s; before, it waited for the child of a child
// interpreter's pipeline) and the children go on by themselves. A blocking
// pipeline for writing with nothing left to write does not hold it either.
TEST(ExitE2eTest, PipelinesOfEveryInterpreterAreLetGo)
{
    struct TCase {
        const char* name;
        const char* open; // sets p in the interpreter named by "in"
        const char* in;
        const char* exit = "exit 6\n";
    };
    const TCase cases[] = {
        {"the main interpreter, for writing", "set p [open {|sleep 300} w]", ""},
        {"a child interpreter", "set p [open {|sleep 300}]", "child"},
        {"a child's child", "set p [open {|sleep 300}]", "child grandchild"},
        {"a safe child given a pipeline", "", "safe"},
        {"a child interpreter, with a worker's exit", "set p [open {|sleep 300}]", "child",
         "package require Thread\nthread::send -async [thread::create {thread::wait}] {exit 6}\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSandbox box;
        const std::string childPid = box.Path("child.pid");
        std::string script = "interp create child\nchild eval {interp create grandchild}\n"
                             "interp create -safe safe\n";
        if (std::string(c.in) == "safe")
            script += "set p [open {|sleep 300}]\nset pids [pid $p]\ninterp transfer {} $p safe\n";
        else if (*c.in == '\0')
            script += std::string(c.open) + "\nset pids [pid $p]\n";
        else
            script += "interp eval {" + std::string(c.in) + "} {" + c.open + "}\nset pids [interp eval {" + c.in +
                      "} {pid $p}]\n";
        script += "set out [open {" + childPid + "} w]\nputs $out $pids\nclose $out\n" + c.exit;
        const TRunResult run = box.Run({"-t", box.Write("run.tcl", script)});
        EXPECT_FALSE(run.hung);
        EXPECT_FALSE(run.crashed) << run.transcript;
        EXPECT_EQ(run.exitCode, 6) << run.transcript;
        EXPECT_TRUE(run.Errors().empty()) << run.transcript;
        std::ifstream pidFile(childPid);
        pid_t pid = 0;
        ASSERT_TRUE(pidFile >> pid);
        EXPECT_EQ(::kill(pid, 0), 0) << "the pipeline's child was not left to finish";
        ::kill(pid, SIGKILL);
    }
}

} // namespace
} // namespace e2e
