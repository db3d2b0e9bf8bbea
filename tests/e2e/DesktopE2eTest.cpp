// The program on the desktop: registration runs, a start from the desktop
// entry handing its files to the instance already running, and the offer to
// reload a library definition file changed by another program.
#include "RunCellarium.h"
#include "tests/support/FolderFlood.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace e2e {
namespace {

std::string gReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool gContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A program that keeps running while the test talks to it.
class TRunningCellarium {
public:
    TRunningCellarium(const TSandbox& box, const QStringList& arguments)
    {
        m_process.setProcessEnvironment(box.Environment());
        m_process.setWorkingDirectory(QString::fromStdString(box.Root()));
        m_process.start(QStringLiteral(CELLARIUM_BINARY), arguments);
        m_process.waitForStarted(-1);
    }
    ~TRunningCellarium()
    {
        m_process.kill();
        m_process.waitForFinished(-1);
    }

    // Waits until the transcript satisfies done, or the limit passes.
    bool WaitFor(const std::function<bool(const std::string&)>& done, int limitMs = 30000)
    {
        QDeadlineTimer deadline(limitMs);
        while (!done(Transcript())) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return done(Transcript());
            m_process.waitForReadyRead(100);
        }
        return true;
    }

    const std::string& Transcript()
    {
        m_transcript += m_process.readAllStandardError().toStdString();
        return m_transcript;
    }

    // Whether the program watches the folder @p folder with inotify, as its
    // descriptors in /proc tell.
    bool Watches(const std::string& folder) const
    {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0)
            return false;
        char inode[32];
        std::snprintf(inode, sizeof inode, " ino:%llx ", static_cast<unsigned long long>(st.st_ino));
        const std::string process = "/proc/" + std::to_string(m_process.processId());
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", error)) {
            std::error_code unreadable;
            if (std::filesystem::read_symlink(entry.path(), unreadable).string() != "anon_inode:inotify")
                continue;
            std::ifstream info(process + "/fdinfo/" + entry.path().filename().string());
            for (std::string line; std::getline(info, line);)
                if (line.rfind("inotify wd:", 0) == 0 && gContains(line + " ", inode))
                    return true;
        }
        return false;
    }

    // Waits until the program ends or the limit passes. @return whether it ended.
    bool WaitForEnd(int limitMs) { return m_process.waitForFinished(limitMs); }
    int ExitCode() const { return m_process.exitCode(); }

    // The program's resident memory in KiB, from /proc; 0 once it ended.
    long ResidentKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_process.processId()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return 0;
    }

private:
    QProcess m_process;
    std::string m_transcript;
};

std::size_t gCount(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(DesktopE2eTest, RegistrationRunsWriteTheEntryOnceAndEndWithZero)
{
    TSandbox box;
    const std::string entry = box.Path("data/applications/ZantrelEDA.Cellarium.desktop");
    const TRunResult first = box.Run({"-r"});
    EXPECT_EQ(first.exitCode, 0) << first.transcript;
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string exec =
        "Exec=\"" + QFileInfo(QStringLiteral(CELLARIUM_BINARY)).canonicalFilePath().toStdString() + "\" -shellopen %F";
    EXPECT_TRUE(gContains(gReadFile(entry), exec)) << gReadFile(entry);
    EXPECT_TRUE(std::filesystem::exists(box.Path("data/mime/packages/ZantrelEDA.Cellarium-defs.xml")));

    const auto written = std::filesystem::last_write_time(entry);
    const TRunResult second = box.Run({"-R"});
    EXPECT_EQ(second.exitCode, 0) << second.transcript;
    EXPECT_EQ(std::filesystem::last_write_time(entry), written);
}

TEST(DesktopE2eTest, ARegistrationThatCannotWriteFailsWithAReason)
{
    TSandbox box;
    box.Write("data", "a file where the data folder should be");
    const TRunResult run = box.Run({"-r"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(gContains(run.transcript, "registration failed")) << run.transcript;
}

TEST(DesktopE2eTest, AStartFromTheDesktopHandsItsFilesToTheRunningInstance)
{
    TSandbox box;
    const std::string first = box.Write("one/lib.defs", "DEFINE lib1 lib1\n");
    const std::string second = box.Write("two words/lib.defs", "DEFINE lib2 lib2\n");
    std::filesystem::create_directories(box.Path("one/lib1"));
    std::filesystem::create_directories(box.Path("two words/lib2"));

    TRunningCellarium running(box, {});
    const std::string socket = box.Path("runtime/ZantrelEDA.Cellarium.sock");
    ASSERT_TRUE(running.WaitFor([&](const std::string&) { return std::filesystem::exists(socket); }))
        << running.Transcript();

    const TRunResult handOver = box.Run({"-shellopen", first, second});
    EXPECT_EQ(handOver.exitCode, 0) << handOver.transcript;
    EXPECT_FALSE(gContains(handOver.transcript, "libdefs open")) << "the second start opens nothing itself";

    const std::string openFirst = "> libdefs open -path " + first;
    const std::string openSecond = "> libdefs open -path {" + second + "}";
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gContains(t, openSecond); }))
        << running.Transcript();
    const std::string& transcript = running.Transcript();
    EXPECT_LT(transcript.find(openFirst), transcript.find(openSecond)) << transcript;
}

// The running instance is busy with a long command for longer than a sender
// would wait for an answer: the list still goes over at once, the sender ends
// with 0 without opening anything, and the busy instance opens it when free.
TEST(DesktopE2eTest, ABusyInstanceStillTakesTheFilesAndTheSenderEndsAtOnce)
{
    TSandbox box;
    const std::string defs = box.Write("d1/lib.defs", "DEFINE lib1 lib1\n");
    std::filesystem::create_directories(box.Path("d1/lib1"));
    const std::string ready = box.Path("busy.ready");
    const std::string release = box.Path("busy.release");
    // Busy, without an event loop, until the test lets it go (or a minute passed).
    const std::string busy = box.Write("busy.tcl", "close [open {" + ready +
                                                       "} w]\n"
                                                       "set end [expr {[clock milliseconds] + 60000}]\n"
                                                       "while {![file exists {" +
                                                       release +
                                                       "}] && [clock milliseconds] < $end} {after 10}\n"
                                                       "puts {busy no more}\n");
    TRunningCellarium running(box, {QStringLiteral("-t"), QString::fromStdString(busy)});
    ASSERT_TRUE(running.WaitFor([&](const std::string&) { return std::filesystem::exists(ready); }))
        << running.Transcript();

    // Were the hand-over to fail, the sender would become an instance and end with 3.
    const TRunResult handOver = box.Run({"-shellopen", defs, "-t", box.Write("end.tcl", "exit 3\n")});
    EXPECT_EQ(handOver.exitCode, 0) << handOver.transcript;
    EXPECT_FALSE(gContains(handOver.transcript, "libdefs open")) << handOver.transcript;
    // The sender did not wait for the busy instance: it is busy still.
    EXPECT_FALSE(gContains(running.Transcript(), "busy no more")) << running.Transcript();
    std::ofstream(release).close();

    const std::string open = "> libdefs open -path " + defs;
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gContains(t, open); })) << running.Transcript();
    const std::string& transcript = running.Transcript();
    EXPECT_LT(transcript.find("busy no more"), transcript.find(open)) << transcript;
    EXPECT_EQ(gCount(transcript, open), 1u) << transcript;
}

// A list beyond the bounds of the hand-over fails loudly on both sides: the
// sender names the bound and ends with an error, the running instance logs
// that it refused the list, and nothing of it opens.
TEST(DesktopE2eTest, AHandOverBeyondItsBoundsFailsLoudlyOnBothSides)
{
    TSandbox box;
    TRunningCellarium running(box, {});
    const std::string socket = box.Path("runtime/ZantrelEDA.Cellarium.sock");
    ASSERT_TRUE(running.WaitFor([&](const std::string&) { return std::filesystem::exists(socket); }))
        << running.Transcript();

    std::vector<std::string> arguments{"-shellopen"};
    for (int i = 0; i < 1025; ++i)
        arguments.push_back(box.Path("many/lib" + std::to_string(i) + ".defs"));
    const TRunResult handOver = box.Run(arguments);
    EXPECT_NE(handOver.exitCode, 0) << handOver.transcript;
    EXPECT_TRUE(gContains(handOver.transcript, "1025 files, more than the 1024 files one hand-over takes"))
        << handOver.transcript;
    EXPECT_FALSE(gContains(handOver.transcript, "libdefs open")) << handOver.transcript;

    ASSERT_TRUE(running.WaitFor([&](const std::string& t) {
        return gContains(t, "refused a hand-over of files from the desktop: more than the 1024 files");
    })) << running.Transcript();
    EXPECT_FALSE(gContains(running.Transcript(), "libdefs open")) << running.Transcript();
}

TEST(DesktopE2eTest, AStartFromTheDesktopWithNobodyRunningOpensItsFilesItself)
{
    TSandbox box;
    const std::string defs = box.Write("lib.defs", "DEFINE lib1 lib1\n");
    std::filesystem::create_directories(box.Path("lib1"));
    const TRunResult run = box.Run({"-shellopen", defs, "-t", box.Write("end.tcl", "exit 0\n")});
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.HasLine("> libdefs open -path " + defs)) << run.transcript;
}

TEST(DesktopE2eTest, AChangeByAnotherProgramOffersTheReloadOncePerChange)
{
    TSandbox box;
    const std::string defs = box.Write("design/lib.defs", "DEFINE lib1 lib1\n");
    std::filesystem::create_directories(box.Path("design/lib1"));
    TRunningCellarium running(box, {QString::fromStdString(defs)});
    const std::string open = "> libdefs open -path " + defs;
    const std::string offer = "Library definition file has been modified on the disk.";
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gContains(t, open); })) << running.Transcript();
    QDeadlineTimer watching(30000);
    while (!running.Watches(box.Path("design")) && !watching.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(running.Watches(box.Path("design"))) << "the design's folder is not watched";

    // Saved in place, as a plain editor does.
    {
        std::ofstream out(defs, std::ios::app);
        out << "# edited in place\n";
    }
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gCount(t, open) == 2; })) << running.Transcript();

    // Saved through a temporary file renamed onto the name, as most editors do.
    const std::string temporary = box.Write("design/.lib.defs.new", "DEFINE lib1 lib1\n# saved by rename\n");
    std::filesystem::rename(temporary, defs);
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gCount(t, open) == 3; })) << running.Transcript();

    // A change elsewhere in the folder offers nothing.
    box.Write("design/lib1/notes.txt", "x");
    box.Write("design/notes.txt", "x");

    // The program takes the folder's notices in order: once the offer of a
    // last change has come, any offer the changes above still owed has come
    // before it.
    {
        std::ofstream out(defs, std::ios::app);
        out << "# the last change\n";
    }
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gCount(t, open) >= 4; })) << running.Transcript();
    EXPECT_EQ(gCount(running.Transcript(), offer), 3u) << running.Transcript();
    EXPECT_EQ(gCount(running.Transcript(), open), 4u) << running.Transcript();
}

// Another program changes the entries beside the definitions file without
// pause while the program opens it, runs a command and ends: the program's
// memory stays where it was and exit ends it while the folder goes on.
TEST(DesktopE2eTest, AFolderThatNeverRestsLeavesMemoryFlatAndExitEnds)
{
    TSandbox box;
    const std::string defs = box.Write("design/lib.defs", "DEFINE lib1 lib1\n");
    std::filesystem::create_directories(box.Path("design/lib1"));
    qor::test::TFolderFlood flood(box.Path("design"));
    // The timer's exit comes from the event loop, as a typed one would.
    const std::string script =
        box.Write("work.tcl", "cell new -name c1 -inlibrary lib1\nputs {cell made}\nafter 8000 {exit 0}\n");
    TRunningCellarium running(box,
                              {QStringLiteral("-t"), QString::fromStdString(script), QString::fromStdString(defs)});
    ASSERT_TRUE(running.WaitFor([&](const std::string& t) { return gContains(t, "\ncell made\n"); }))
        << running.Transcript();

    QThread::msleep(1000);
    const long settled = running.ResidentKiB();
    long most = settled;
    for (int i = 0; i < 12 && running.ResidentKiB() > 0; ++i) {
        QThread::msleep(500);
        most = std::max(most, running.ResidentKiB());
    }
    // The flood still runs when exit comes.
    ASSERT_TRUE(running.WaitForEnd(20000)) << "exit did not end the program; exchanges: " << flood.Count();
    EXPECT_EQ(running.ExitCode(), 0) << running.Transcript();
    EXPECT_GT(flood.Count(), 10000u) << "the flood did not run";
    EXPECT_LT(most - settled, 64 * 1024) << "KiB resident: " << settled << " once open, " << most << " at most";
    EXPECT_TRUE(std::filesystem::is_directory(box.Path("design/lib1/c1")));
}

} // namespace
} // namespace e2e
