// The room a test program runs in (tests/run-in-own-room.sh), from a build in
// a folder no other account may pass through: as root, the room's temporary
// folder is one the second user of the two-account tests can reach, and it is
// gone when the program ends, however it ends.
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string gRoomScript()
{
    const char* source = std::getenv("CELLARIUM_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/run-in-own-room.sh";
}

std::string gRead(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the room script on @p room with "sh -c script". @return the child's id.
pid_t gStartRoom(const fs::path& room, const std::string& script)
{
    const std::string runner = gRoomScript();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", runner.c_str(), room.c_str(), "/bin/sh", "-c", script.c_str(), nullptr);
        ::_exit(127);
    }
    return pid;
}

class RoomTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs a second user: run as root";
        std::string pattern = (fs::temp_directory_path() / "private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_private = pattern;
        fs::permissions(m_private, fs::perms::owner_all, fs::perm_options::replace); // as a fresh mktemp -d
        m_room = m_private / "build/rooms/some_test";
        fs::create_directories(m_room.parent_path());
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!m_private.empty())
            fs::remove_all(m_private, ignored);
    }

    fs::path m_private;
    fs::path m_room;
};

TEST_F(RoomTest, TheSecondUserReachesTheTemporaryFolderWhichGoesWithTheProgram)
{
    const fs::path seen = m_private / "tmpdir";
    // The second user of the two-account tests passes through to it.
    const pid_t pid =
        gStartRoom(m_room, "echo \"$TMPDIR\" > '" + seen.string() + "'; mkdir \"$TMPDIR/left\"; " +
                               "setpriv --reuid=65534 --regid=65534 --clear-groups test -x \"$TMPDIR/left\" "
                               "|| exit 9; exit 5");
    EXPECT_EQ(qor::test::gExitCode(pid), 5) << "5: the program's own exit code; 9: the second user cannot reach it";
    std::string tmpdir = gRead(seen);
    ASSERT_FALSE(tmpdir.empty());
    tmpdir.pop_back();
    EXPECT_EQ(tmpdir.rfind("/tmp/cellarium-room-", 0), 0u) << tmpdir;
    EXPECT_FALSE(fs::exists(tmpdir)) << "left behind";
}

TEST_F(RoomTest, AProgramStoppedFromOutsideStillLeavesNothing)
{
    const fs::path seen = m_private / "tmpdir";
    const pid_t pid = gStartRoom(m_room, "echo \"$TMPDIR\" > '" + seen.string() + "'; exec sleep 60");
    for (int i = 0; i < 500 && gRead(seen).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string tmpdir = gRead(seen);
    ASSERT_FALSE(tmpdir.empty());
    tmpdir.pop_back();
    ASSERT_TRUE(fs::is_directory(tmpdir));
    ::kill(pid, SIGTERM); // as a test run's time limit does
    EXPECT_EQ(qor::test::gExitCode(pid), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(tmpdir)) << "left behind";
}

// A room killed outright cannot clean up: its next run does.
TEST_F(RoomTest, TheNextRunRemovesWhatAKilledOneLeft)
{
    const fs::path seen = m_private / "tmpdir", program = m_private / "pid";
    const pid_t pid = gStartRoom(m_room, "echo $$ > '" + program.string() + "'; echo \"$TMPDIR\" > '" + seen.string() +
                                             "'; exec sleep 60");
    for (int i = 0; i < 500 && gRead(seen).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string tmpdir = gRead(seen);
    ASSERT_FALSE(tmpdir.empty());
    tmpdir.pop_back();
    ::kill(pid, SIGKILL); // the room's shell only
    qor::test::gExitCode(pid);
    ::kill(std::atoi(gRead(program).c_str()), SIGKILL);
    ASSERT_TRUE(fs::is_directory(tmpdir));
    EXPECT_EQ(qor::test::gExitCode(gStartRoom(m_room, "true")), 0);
    EXPECT_FALSE(fs::exists(tmpdir)) << "left behind";
}

} // namespace
