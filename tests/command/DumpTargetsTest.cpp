// Where `window dump -output` may write: a table of awkward targets, each
// written by an unprivileged user (a forked child that gives up root), with
// the result checked on disk by the parent.
#include "command/WindowCommands.h"

#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The user the writes run as, and a third user who plants links.
constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;
constexpr uid_t kOtherUser = 4242;
// A group of a design team that the user is a member of, not the user's own.
constexpr gid_t kTeamGroup = 4343;

std::string ReadAll(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct TTargetCase {
    const char* what;
    std::string output;      // the -output value
    const char* refusal;     // part of the message, or nullptr: written
    std::string writtenFile; // the file that holds the dump when written
    mode_t mode = 0;         // its permission bits then
    bool needsRoot = false;  // needs files of other users
    gid_t group = 0;         // the group it keeps, when not 0
};

class DumpTargetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "cellarium-dumptargets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_root = fs::canonical(m_root);
        ::chmod(m_root.c_str(), 0755);
    }
    void TearDown() override
    {
        qor::core::TCore::GetInstance().CloseLibDefs();
        if (m_bound)
            ::umount2(Path("bound").c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::permissions(m_root / "out/locked", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

    fs::path m_root;
    bool m_bound = false;
};

TEST_F(DumpTargetsTest, OnlyTheUsersOwnRegularFilesOutsideTheDesignAreReplaced)
{
    // As root, the writes run as another user, who must reach the test's folder.
    const bool root = ::geteuid() == 0;
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root); root && !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    // The design: lib.defs including more.defs, library lib1 with a view.
    fs::create_directories(Path("design/lib1/cell1/layout"));
    Write(Path("design/lib.defs"),
          "# design\nDEFINE lib1 lib1\nDEFINE linked linked\nDEFINE later later\nINCLUDE more.defs\n");
    // A library reached through a link, and one whose folder is made after the open.
    fs::create_directories(Path("design/lib2"));
    fs::create_symlink("lib2", Path("design/linked"));
    Write(Path("design/more.defs"), "# more\n");
    Write(Path("design/lib1/cell1/layout/master.tag"), "-- Master.tag File, Rev:1.0\nlayout.oa\n");
    fs::create_directories(Path("out/shared"));
    Write(Path("out/ro.csv"), "read-only\n");
    ::chmod(Path("out/ro.csv").c_str(), 0444);
    Write(Path("out/private.csv"), "private\n");
    ::chmod(Path("out/private.csv").c_str(), 0600);
    ::mkfifo(Path("out/pipe.csv").c_str(), 0666);
    Write(Path("out/hard-orig.csv"), "linked\n");
    fs::create_hard_link(Path("out/hard-orig.csv"), Path("out/hard.csv"));
    fs::create_symlink("missing.csv", Path("out/dangling.csv"));
    fs::create_symlink("../design/lib.defs", Path("out/link-to-defs.csv"));
    Write(Path("out/victim.csv"), "victim\n");
    fs::create_symlink("../victim.csv", Path("out/shared/libraries.csv"));
    fs::create_directories(Path("out/victim-folder"));
    fs::create_symlink("../victim-folder", Path("out/shared/folder-link"));
    Write(Path("out/own-target.csv"), "own\n");
    ::chmod(Path("out/own-target.csv").c_str(), 0640);
    fs::create_symlink("../own-target.csv", Path("out/shared/mine.csv"));
    const std::string longName = std::string(251, 'n') + ".csv";
    Write(Path("out/theirs.csv"), "theirs\n");
    // Writable itself, but no temporary file can be made beside it.
    fs::create_directories(Path("out/locked"));
    Write(Path("out/locked/own.csv"), "own, in a locked folder\n");
    ::chmod(Path("out/locked").c_str(), 0555);
    // A design team's folder: writable by its group, not sticky.
    fs::create_directories(Path("out/team"));
    fs::create_symlink("../victim.csv", Path("out/team/libraries.csv"));
    // The user's own link that leads through a planted folder link.
    fs::create_symlink("shared/folder-link", Path("out/via-own"));
    Write(Path("out/grouped.csv"), "grouped\n");
    // A folder of another member of the team, writable by the team: the
    // member's link there leads to a file of the user's.
    fs::create_directories(Path("out/member"));
    Write(Path("out/own-rc"), "the user's settings\n");
    fs::create_symlink("../own-rc", Path("out/member/x.csv"));
    // A folder only its owner may write: the owner's link there is followed.
    fs::create_directories(Path("out/owners"));
    Write(Path("out/own-report.csv"), "old report\n");
    fs::create_symlink("../own-report.csv", Path("out/owners/report.csv"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t created = 0666 & ~mask;

    if (root) {
        // Everything belongs to the user who writes, except what must not.
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            ::lchown(entry.path().c_str(), kUser, kGroup);
        ::lchown(m_root.c_str(), kUser, kGroup);
        ::lchown(Path("out/theirs.csv").c_str(), 0, 0);
        // A shared folder as /tmp is: root's, sticky, writable by all; a
        // third user planted a link to the user's file in it.
        ::lchown(Path("out/shared").c_str(), 0, 0);
        ::chmod(Path("out/shared").c_str(), 01777);
        ::lchown(Path("out/shared/libraries.csv").c_str(), kOtherUser, kOtherUser);
        ::lchown(Path("out/shared/folder-link").c_str(), kOtherUser, kOtherUser);
        ::lchown(Path("out/team").c_str(), 0, kGroup);
        ::chmod(Path("out/team").c_str(), 0775);
        ::lchown(Path("out/team/libraries.csv").c_str(), kOtherUser, kOtherUser);
        ::lchown(Path("out/member").c_str(), kOtherUser, kTeamGroup);
        ::chmod(Path("out/member").c_str(), 02775);
        ::lchown(Path("out/member/x.csv").c_str(), kOtherUser, kTeamGroup);
        ::lchown(Path("out/owners").c_str(), kOtherUser, kOtherUser);
        ::chmod(Path("out/owners").c_str(), 0755);
        ::lchown(Path("out/owners/report.csv").c_str(), kOtherUser, kOtherUser);
        // A file of the user in a group of the team the user belongs to.
        ::lchown(Path("out/grouped.csv").c_str(), kUser, kTeamGroup);
        // The design reached through a second mount of its folder.
        fs::create_directories(Path("bound"));
        m_bound = ::mount(Path("design").c_str(), Path("bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ASSERT_TRUE(qor::core::TCore::GetInstance().OpenLibDefs(CStringU(Path("design/lib.defs"))).opened);
    // Since the open: the link turned to another folder, the missing folder made.
    fs::create_directories(Path("out/turned"));
    fs::remove(Path("design/linked"));
    fs::create_symlink("../out/turned", Path("design/linked"));
    fs::create_directories(Path("design/later"));
    if (root)
        for (const char* made : {"out/turned", "design/linked", "design/later"})
            ::lchown(Path(made).c_str(), kUser, kGroup);

    const std::vector<TTargetCase> cases = {
        {"the open definitions file", Path("design/lib.defs"), "library definitions file"},
        {"an included definitions file", Path("design/more.defs"), "library definitions file"},
        {"a link to the definitions file", Path("out/link-to-defs.csv"), "library definitions file"},
        {"a file of a view", Path("design/lib1/cell1/layout/master.tag"), "inside the folder of library"},
        {"a new file in a library folder", Path("design/lib1/dump.csv"), "inside the folder of library"},
        {"a file where a library's link leads since the open", Path("out/turned/dump.csv"),
         "inside the folder of library"},
        {"a file in a library folder made since the open", Path("design/later/dump.csv"),
         "inside the folder of library"},
        {"a read-only file", Path("out/ro.csv"), "read-only"},
        {"a file of another user", Path("out/theirs.csv"), "belongs to another user", {}, 0, true},
        {"a FIFO", Path("out/pipe.csv"), "not a regular file"},
        {"a device", "/dev/null", "not a regular file"},
        {"a hard link", Path("out/hard.csv"), "hard links"},
        {"a writable file in a read-only folder", Path("out/locked/own.csv"), "cannot be replaced whole"},
        {"a dangling link", Path("out/dangling.csv"), "does not exist"},
        {"a planted link in a sticky folder", Path("out/shared/libraries.csv"), "shared folder", {}, 0, true},
        {"a planted folder link in a sticky folder",
         Path("out/shared/folder-link/libraries.csv"),
         "shared folder",
         {},
         0,
         true},
        {"a planted link in a group-writable folder", Path("out/team/libraries.csv"), "shared folder", {}, 0, true},
        {"a planted folder link reached through the user's own link",
         Path("out/via-own/libraries.csv"),
         "shared folder",
         {},
         0,
         true},
        {"the definitions file through a second mount",
         Path("bound/lib.defs"),
         "library definitions file",
         {},
         0,
         true},
        {"a new file in a library through a second mount",
         Path("bound/lib1/dump.csv"),
         "inside the folder of library",
         {},
         0,
         true},
        {"the folder owner's link in a folder the team may write",
         Path("out/member/x.csv"),
         "shared folder",
         {},
         0,
         true},
        {"the folder owner's link where nobody else may write", Path("out/owners/report.csv"), nullptr,
         Path("out/own-report.csv"), created, true},
        {"a file of the user in the team's group", Path("out/grouped.csv"), nullptr, Path("out/grouped.csv"), created,
         true, kTeamGroup},
        {"a mode-600 file", Path("out/private.csv"), nullptr, Path("out/private.csv"), 0600},
        {"the user's own link in a sticky folder", Path("out/shared/mine.csv"), nullptr, Path("out/own-target.csv"),
         0640},
        {"a 255-byte file name", Path("out/" + longName), nullptr, Path("out/" + longName), created},
        {"a relative name, taken from the design's folder", "report.csv", nullptr, Path("design/report.csv"), created},
    };

    // Snapshots of everything that must stay as it is.
    std::vector<std::string> kept = {"design/lib.defs", "design/more.defs",  "design/lib1/cell1/layout/master.tag",
                                     "out/ro.csv",      "out/hard-orig.csv", "out/locked/own.csv"};
    if (root)
        kept.insert(kept.end(), {"out/victim.csv", "out/theirs.csv", "out/own-rc"});
    std::vector<std::string> before;
    for (const auto& file : kept)
        before.push_back(ReadAll(Path(file)));

    // The writes, in a child that runs as the unprivileged user.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = qor::test::gStartAsIf(root, {kUser, kGroup, {kTeamGroup}}, [&] {
        ::close(pipeFds[0]);
        std::string report;
        for (const auto& c : cases) {
            try {
                qor::gui::gWriteDumpFile(CStringU("Library\nlib1\n"), CStringU(c.output));
                report += "written\n";
            } catch (const qor::core::TModelError& error) {
                std::string message = error.what();
                for (char& ch : message)
                    if (ch == '\n')
                        ch = ' ';
                report += message + "\n";
            }
        }
        (void)!::write(pipeFds[1], report.data(), report.size());
        return 0;
    });
    ASSERT_GE(child, 0);
    ::close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become an ordinary user";

    std::istringstream lines(report);
    for (const auto& c : cases) {
        std::string outcome;
        std::getline(lines, outcome);
        if (c.needsRoot && (!root || (!m_bound && c.output.find("/bound/") != std::string::npos))) {
            std::cout << "[  SKIPPED ] " << c.what << ": needs files of other users (run as root)\n";
            continue;
        }
        if (c.refusal) {
            EXPECT_NE(outcome.find(c.refusal), std::string::npos) << c.what << ": " << outcome;
            continue;
        }
        ASSERT_EQ(outcome, "written") << c.what;
        EXPECT_EQ(ReadAll(c.writtenFile), "Library\nlib1\n") << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(c.writtenFile.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        if (root)
            EXPECT_EQ(st.st_uid, kUser) << c.what;
        if (c.group)
            EXPECT_EQ(st.st_gid, c.group) << c.what << ": the file keeps its group";
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(ReadAll(Path(kept[i])), before[i]) << kept[i] << " was changed";
    struct stat st {};
    EXPECT_TRUE(::lstat(Path("out/pipe.csv").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO stays a FIFO";
    EXPECT_TRUE(::lstat(Path("out/shared/mine.csv").c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays";
    EXPECT_EQ(fs::hard_link_count(Path("out/hard.csv")), 2u) << "the hard link stays";
    EXPECT_FALSE(fs::exists(Path("out/missing.csv"))) << "a dangling link's target is not created";
    EXPECT_FALSE(fs::exists(Path("design/lib1/dump.csv")));
    EXPECT_TRUE(!root || fs::is_empty(Path("out/victim-folder")));
    ::stat("/dev/null", &st);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
    // Nothing temporary is left behind anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(m_root))
        EXPECT_TRUE(entry.path().filename() == ".cellarium-lock" ||
                    entry.path().filename().string().rfind(".cellarium-", 0) == std::string::npos)
            << entry.path();
}

} // namespace
