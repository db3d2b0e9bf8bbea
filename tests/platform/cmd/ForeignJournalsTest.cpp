// Journals of unfinished changes that this user's program did not write
// (planted by another member of the design's group, in a shared folder) are
// reported and never acted on: nothing inside or outside the design changes
// because of them.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "foundation/TemporaryNames.h"
#include "tests/support/OtherUser.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

using qor::test::kNobody;

// Adds a view of the log to the common fixture, one entry per message so each report can be
// matched whole.
class ForeignJournalsTest : public TObjectCommandFixture {
protected:
    // Converts each message from index since onward to standard UTF-8 with gToStandardUtf8.
    std::vector<std::string> LogTexts(std::size_t since) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            texts.emplace_back(gToStandardUtf8(m_log->GetMessage(i).GetText()));
        return texts;
    }
};

// Reads a whole file in binary mode, so bytes such as the 0xff of the unparsable journal compare
// exactly; a file that cannot be opened gives an empty string.
std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// O_EXCL makes the call fail rather than write into an existing file; true only if every byte was
// written and the close succeeded.
bool Plant(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// Journals planted by another user in a group-shared design, naming files outside it, must be
// reported and left alone while the design opens and is changed.
TEST_F(ForeignJournalsTest, JournalsPlantedByAnotherUserAreReportedAndNeverActedOn)
{
    // An empty reason means another account can be used here; otherwise the test is skipped.
    const std::string why = qor::test::gWhyNoOtherUser(m_root);
    if (!why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    MakeAndOpenDesign();
    // A design folder its group shares as teams do (set-group-ID, the
    // group may write), the planting account being of that group; the
    // victim's own files beside it.
    const fs::path home = m_root.string() + ".home";
    fs::remove_all(home);
    fs::create_directories(home / ".ssh");
    std::ofstream(home / ".ssh/id") << "private key\n";
    std::ofstream(home / ".bashrc") << "alias ls=ls\n";
    std::ofstream(home / "private.txt") << "secret\n";
    // Every entry gets the other user's group and group write; folders also get set-group-ID
    // (02775) so files made in them take that group.
    for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
        ::chown(entry.path().c_str(), static_cast<uid_t>(-1), kNobody.gid);
        ::chmod(entry.path().c_str(), entry.is_directory() ? 02775 : 0664);
    }
    ::chown(m_root.c_str(), static_cast<uid_t>(-1), kNobody.gid);
    ::chmod(m_root.c_str(), 02775);

    struct stat homeStat {};
    ASSERT_EQ(::stat(home.c_str(), &homeStat), 0);
    // The form of the home path relative to the design root, as the version 2 delete journal names
    // it.
    const std::string homeRelative = "../" + home.filename().string();
    const std::string host = gHostTag();
    const std::string dead = "999999"; // no process of that number here
    const std::string v2 = "cellarium change journal 2\n";
    struct TCase {
        const char* what;
        std::string name, text;
    };
    // One journal per case, named as the labels say: an older-form delete, a version 2 delete by
    // device:inode and relative path, a rename of a planted file over .bashrc, a disclose to
    // Path("stolen"), and unparsable text.
    const std::vector<TCase> cases = {
        {"delete (older form)", ".cellarium-journal-7-0",
         "# cellarium change journal 1\n2\t0\t0\t0:0\t\t/\t" + home.string() + "/.ssh\n"},
        {"delete", ".cellarium-journal-" + host + "-" + dead + "-1",
         v2 + "F\t0\t" + std::to_string(homeStat.st_dev) + ":" + std::to_string(homeStat.st_ino) + "\t" + homeRelative +
             "\nS\t4\t0\t0\t0:0\t-1\t\t0\t.ssh\t.cellarium-removed-" + host + "-" + dead + "-9\nC\n"},
        {"rename over a file", ".cellarium-journal-" + host + "-" + dead + "-2",
         "# cellarium change journal 1\n1\t1\t1\t0:0\t" + Path("evil") + "\t" + home.string() + "/.bashrc\t" +
             home.string() + "/.cellarium-old-1-1\n"},
        {"disclose", ".cellarium-journal-" + host + "-" + dead + "-3",
         "# cellarium change journal 1\n3\t0\t0\t0:0\t" + home.string() + "/private.txt\t" + Path("stolen") + "\t\n"},
        {"unparsable", ".cellarium-journal-" + host + "-" + dead + "-4", "2\tx\t\n\xff\n"},
    };
    // The planted file owned by the other user, which the rename journal names as its source.
    std::ofstream(Path("evil")) << "planted\n";
    ::chown(Path("evil").c_str(), kNobody.uid, kNobody.gid);
    // Two more journals: a 512 MiB sparse one and a FIFO, which a reader opening it would wait on;
    // both must be left as they are.
    const std::string huge = ".cellarium-journal-" + host + "-" + dead + "-5";
    const std::string fifo = ".cellarium-journal-" + host + "-" + dead + "-6";
    // gRunAs plants them as kNobody in a child; the child returns 0 only if every journal and the
    // FIFO were made.
    ASSERT_EQ(qor::test::gRunAs(kNobody,
                                [&] {
                                    for (const TCase& c : cases)
                                        if (!Plant(Path(c.name), c.text))
                                            return 1;
                                    // 512 MiB that take no room: never read.
                                    if (!Plant(Path(huge), v2) || ::truncate(Path(huge).c_str(), 512ll << 20) != 0)
                                        return 1;
                                    return ::mkfifo(Path(fifo).c_str(), 0600) == 0 ? 0 : 1;
                                }),
              0)
        << "the child could not become another user";

    // Snapshots of the home folder and of each journal's text, taken before the design is opened
    // and changed.
    const auto homeBefore = gDiskListing(home);
    std::map<std::string, std::string> planted;
    for (const TCase& c : cases)
        planted[c.name] = Text(Path(c.name));
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    // Two changing commands after the open, so any handling of leftover journals at open or at a
    // change has its chance to act.
    ExpectOk("property new -name owner -type string -value me -inlibraries lib2 -incells {{lib1 inv} {lib1 top}}");
    ExpectOk("cell copy -cell {lib1 inv} -newname inv2 -tolibrary lib1");

    EXPECT_EQ(gDiskListing(home), homeBefore) << gDescribeDifference(homeBefore, gDiskListing(home));
    EXPECT_FALSE(Exists("stolen"));
    // The copy itself must still be done in full despite the journals beside it.
    EXPECT_EQ(ReadFile("lib1/inv2/symbol/master.tag"), ReadFile("lib1/inv/symbol/master.tag"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(Path(c.name)), planted[c.name]) << "a planted journal was changed or removed";
    }
    EXPECT_TRUE(fs::is_fifo(Path(fifo)));
    EXPECT_EQ(fs::file_size(Path(huge)), 512ull << 20);

    // With no passwd entry for the uid, the expected report names the number instead.
    const passwd* other = ::getpwuid(kNobody.uid);
    const std::string otherName = other ? other->pw_name : std::to_string(kNobody.uid);
    const auto texts = LogTexts(since);
    std::vector<std::string> names;
    for (const TCase& c : cases)
        names.push_back(c.name);
    // Seven names in all: the five cases plus huge and fifo, so the count message must read "7
    // unfinished changes of other programs".
    names.insert(names.end(), {huge, fifo});
    // Said once, as a count naming the first few.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.find(std::to_string(names.size()) + " unfinished changes of other programs") != std::string::npos;
    })) << "no count";
    // Only the first five names in sorted order must each have a report with user, host and
    // "nothing was done with".
    std::sort(names.begin(), names.end());
    names.resize(5);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string expected = "an unfinished change of user " + otherName + " on host ";
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(expected) != std::string::npos && t.find(name) != std::string::npos &&
                   t.find("nothing was done with") != std::string::npos;
        })) << "not reported";
    }
    // The home folder lies outside m_root, so it is removed here.
    fs::remove_all(home);
}

// A large library copy on one host while a program on a second host (a PID
// namespace of its own, where the copying process's number is not running)
// opens the design and makes a change of its own: the copy is never taken
// for a leftover and holds every cell.
TEST_F(ForeignJournalsTest, AnOpenOnAnotherHostLeavesACopyInProgressAlone)
{
    // unshare(CLONE_NEWPID) needs root here.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a PID namespace of its own (run as root)";
    MakeAndOpenDesign();
    // 300 cells of two views each make the library copy long enough for the second host to start
    // while it is staged.
    constexpr int kCells = 300;
    for (int i = 0; i < kCells; ++i) {
        const std::string cell = "big/c" + std::to_string(i);
        WriteView(cell + "/symbol", "symbol");
        WriteView(cell + "/layout", "layout");
    }
    // Appends the library definition so the reopened design has library big.
    std::ofstream(Path("lib.defs"), std::ios::app) << "DEFINE big big\n";
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();

    // The copy runs in a child process; the parent only watches the design folder.
    const pid_t copier =
        gSpawnProgram([&] { return Eval("library copy -library big -newname bigc -path " + Quote(Path("bigc"))); });
    // The second host starts once the copy is being staged.
    const auto staging = [&] {
        for (const auto& entry : fs::directory_iterator(m_root))
            if (entry.path().filename().string().rfind(".cellarium-copy-", 0) == 0)
                return true;
        return false;
    };
    // Polls each millisecond until staging shows or the copier has exited (waitpid with WNOHANG
    // returns 0 while it runs).
    while (!staging() && ::waitpid(copier, nullptr, WNOHANG) == 0)
        ::usleep(1000);
    ASSERT_TRUE(staging()) << "the copy ended before the second host started";
    // unshare(CLONE_NEWPID) moves only later children into the new namespace, so the inner spawned
    // program is its first process; 3 marks a failed unshare.
    const int otherHost = gWaitProgram(gSpawnProgram([&] {
        if (::unshare(CLONE_NEWPID) != 0)
            return 3;
        // The first process of the new namespace is the second host's program.
        return gWaitProgram(gSpawnProgram([&] {
            if (Eval("libdefs open -path " + Quote(Path("lib.defs"))) != TCL_OK)
                return 1;
            return Eval("cell copy -cell {lib1 inv} -newname inv2 -tolibrary lib2") == TCL_OK ? 0 : 1;
        }));
    }));
    ASSERT_NE(otherHost, 3) << "no PID namespace could be made";
    EXPECT_EQ(otherHost, 0) << "the second host's change failed";
    EXPECT_EQ(gWaitProgram(copier), 0) << "the copy failed: " << Result();
    // Counts folders in bigc holding both views' master.tag; all 300 must be there.
    int cells = 0;
    for (const auto& entry : fs::directory_iterator(Path("bigc")))
        if (entry.is_directory() && fs::exists(entry.path() / "layout/master.tag") &&
            fs::exists(entry.path() / "symbol/master.tag"))
            ++cells;
    EXPECT_EQ(cells, kCells);
    // The second host's own copy must have landed too.
    EXPECT_TRUE(fs::is_directory(Path("lib2/inv2/symbol")));
}

} // namespace
} // namespace qor::cmd::test
