// A design team's folders: writable by the group, shared by several users
// and programs. What another user prepares there (a link, a FIFO, a lock,
// a huge file, a deletion) neither turns the user's commands against the
// user nor stops them. Another user is a forked child that gives up root;
// a command that could hang runs in a child with an alarm, so a hang fails
// the test instead of stopping the run.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "platform/core/FolderLock.h"
#include "platform/core/LockWaitHook.h"
#include "platform/core/actions/DescriptorCopy.h"
#include "platform/log/LogMessage.h"
#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Another member of the team, and a user outside it.
constexpr uid_t kOtherUser = 4242;
constexpr uid_t kNobody = 65534;
constexpr gid_t kTeamGroup = 4343;
using qor::test::TAccount;

class SharedFoldersTest : public TObjectCommandFixture {
protected:
    static bool IsRoot() { return ::geteuid() == 0; }
    // Why no child can become another user here ("" when one can).
    std::string WhyNoOtherUser() const { return qor::test::gWhyNoOtherUser(m_root); }

    // Runs @p body in a child program (as @p who when given) that ends by an
    // alarm should it hang; @return what body found wrong ("" when nothing),
    // or how the child ended.
    std::string InChild(const std::function<std::string()>& body, const std::optional<TAccount>& who = std::nullopt)
    {
        int out[2];
        if (::pipe(out) != 0)
            return "no pipe";
        const auto run = [&] {
            ::close(out[0]);
            ::alarm(60);
            const std::string wrong = body();
            (void)!::write(out[1], wrong.data(), wrong.size());
            return 0;
        };
        const pid_t child = who ? qor::test::gStartAs(*who, run) : gSpawnProgram(run);
        ::close(out[1]);
        const std::string wrong = gReadToEnd(out[0]);
        return wrong + gEnding(gWaitProgram(child));
    }

    // Log texts since a count.
    std::string LogSince(std::size_t since) const
    {
        std::string text;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            text += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        return text;
    }

    // Gives the tree to a user, as a team's folder is: group-writable.
    void ShareWithTeam(const std::string& relative, uid_t owner, gid_t group)
    {
        for (const auto& entry : fs::recursive_directory_iterator(Path(relative))) {
            ::lchown(entry.path().c_str(), owner, group);
            if (!entry.is_symlink())
                ::chmod(entry.path().c_str(), entry.is_directory() ? 0775 : 0664);
        }
        ::lchown(Path(relative).c_str(), owner, group);
        ::chmod(Path(relative).c_str(), 0775);
    }

    void Plant(const std::string& target, const std::string& relativeLink)
    {
        fs::remove(Path(relativeLink));
        fs::create_symlink(target, Path(relativeLink));
        if (IsRoot())
            ::lchown(Path(relativeLink).c_str(), kOtherUser, kTeamGroup);
    }
};

TEST_F(SharedFoldersTest, DesignFilesThatAreLinksAreNeverWrittenThrough)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top}");
    ExpectOk("property new -name p -type string -value v -incells {{lib1 top}}");
    WriteFile("home/.profile", "# the user's own\n");
    // The team's folders: its members may write them.
    ::chmod(Path("lib1").c_str(), 0775);
    ::chmod(Path("lib1/top").c_str(), 0775);
    // Another team member replaced the design files with links to the user's file.
    Plant("../home/.profile", "lib1/.cellarium-properties");
    Plant("../home/.profile", "lib1/Logic.Cat");
    Plant("../../home/.profile", "lib1/top/.cellarium-properties");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();

    struct TCase {
        std::string script;
        std::vector<std::string> parts;
    };
    const std::vector<TCase> cases = {
        {"property new -name `boom` -type string -value v -inlibraries lib1", {"symbolic link", "nothing was changed"}},
        {"property new -name q -type string -value v -incells {{lib1 top}}", {"symbolic link"}},
        {"category add -intocategory {lib1 Logic} -cellnames inv", {"symbolic link"}},
    };
    for (const auto& c : cases)
        ExpectError(c.script, c.parts);
    EXPECT_EQ(ReadFile("home/.profile"), "# the user's own\n");
    for (const char* link : {"lib1/.cellarium-properties", "lib1/Logic.Cat", "lib1/top/.cellarium-properties"})
        EXPECT_TRUE(fs::is_symlink(Path(link))) << link << " stays the link it was";
}

TEST_F(SharedFoldersTest, TheUsersOwnLinkedDesignFilesAreFollowedWhileAnotherMembersAreRefused)
{
    MakeAndOpenDesign();
    // The user's own links, in folders nobody else may write.
    WriteFile("shared/logic.Cat", "cell top\n");
    WriteFile("shared/top.properties", "string\towner\tme\n");
    ::chmod(Path("lib1").c_str(), 0755);
    ::chmod(Path("lib1/top").c_str(), 0755);
    fs::create_symlink("../shared/logic.Cat", Path("lib1/Logic.Cat"));
    fs::create_symlink("../../shared/top.properties", Path("lib1/top/.cellarium-properties"));
    // Another member's link in the team's folder.
    WriteFile("home/.profile", "# the user's own\n");
    WriteFile("theirs/gates.Cat", "cell a\n");
    WriteView("lib2/a/symbol", "symbol");
    ::chmod(Path("lib2").c_str(), 0777);
    Plant("../theirs/gates.Cat", "lib2/Gates.Cat");
    Plant("../home/.profile", "lib2/.cellarium-properties");

    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    const std::string opened = LogSince(since);
    EXPECT_THAT(opened, ::testing::Not(HasSubstr("Logic.Cat"))) << opened;
    EXPECT_THAT(opened, HasSubstr("Gates.Cat' is a symbolic link"));

    ExpectOk("category add -intocategory {lib1 Logic} -cellnames inv");
    ExpectOk("property set -property owner -value still-me -incells {{lib1 top}}");
    EXPECT_EQ(ReadFile("shared/logic.Cat"), "cell top\ncell inv\n");
    EXPECT_EQ(ReadFile("shared/top.properties"), "string\towner\tstill-me\n");
    ASSERT_EQ(Eval("property get -property owner -incell {lib1 top}"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "still-me");

    if (!IsRoot())
        return; // the other member's links need another owner
    ExpectError("category add -intocategory {lib2 Gates} -cellnames a", {"symbolic link"});
    ExpectError("property new -name q -type string -value v -inlibraries lib2",
                {"symbolic link", "nothing was changed"});
    EXPECT_EQ(ReadFile("theirs/gates.Cat"), "cell a\n");
    EXPECT_EQ(ReadFile("home/.profile"), "# the user's own\n");
    for (const char* link : {"lib1/Logic.Cat", "lib1/top/.cellarium-properties", "lib2/Gates.Cat"})
        EXPECT_TRUE(fs::is_symlink(Path(link))) << link << " stays the link it was";
}

TEST_F(SharedFoldersTest, ADefinitionsFileLinkIsFollowedOnlyWhereNobodyElseCouldHavePutIt)
{
    MakeAndOpenDesign();
    WriteFile("team/real.defs", ReadFile("lib.defs"));
    fs::remove(Path("lib.defs"));
    fs::create_symlink("team/real.defs", Path("lib.defs"));
    // The user's own link in a folder only the user may write: written through.
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    fs::create_directories(Path("extra"));
    ExpectOk("libdefs add -namealias extra -path " + Quote(Path("extra")));
    EXPECT_THAT(ReadFile("team/real.defs"), HasSubstr("extra"));
    EXPECT_TRUE(fs::is_symlink(Path("lib.defs")));

    // The same link in a folder the team may write, put there by another
    // member: neither read nor written through, whatever it names.
    WriteFile("home/.bashrc", "DEFINE lib1 lib1\n");
    fs::remove(Path("lib.defs"));
    fs::create_symlink("home/.bashrc", Path("lib.defs"));
    if (IsRoot())
        ::lchown(Path("lib.defs").c_str(), kOtherUser, kTeamGroup);
    ::chmod(m_root.c_str(), 0775);
    ExpectError("libdefs open -path " + Quote(Path("lib.defs")),
                {"symbolic link that someone else could have put there; nothing is read through it"});
    fs::create_directories(Path("extra2"));
    ExpectError("libdefs add -namealias x -path " + Quote(Path("extra2")), {"symbolic link"});
    EXPECT_EQ(ReadFile("home/.bashrc"), "DEFINE lib1 lib1\n");
    EXPECT_TRUE(fs::is_symlink(Path("lib.defs")));
}

TEST_F(SharedFoldersTest, AFifoNamedLikeADesignFileHangsNothing)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top}");
    for (const char* fifo : {"lib1/.cellarium-properties", "lib1/Logic.Cat", "lib1/top/schematic/master.tag",
                             "lib1/inv/.cellarium-properties", "lib1/top/layout/.cellarium-instances"}) {
        fs::remove(Path(fifo));
        ASSERT_EQ(::mkfifo(Path(fifo).c_str(), 0666), 0) << fifo;
    }
    const std::string wrong = InChild([&] {
        std::string found = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
        found += Refused("property new -name p -type string -value v -inlibraries lib1", {"not a regular file"});
        found += Refused("property new -name p -type string -value v -incells {{lib1 inv}}", {"not a regular file"});
        found += Refused("category add -intocategory {lib1 Logic} -cellnames inv", {"not a regular file"});
        // Whatever they answer, they answer.
        Eval("property get -property p -inlibrary lib1");
        Eval("cell delete -cells {{lib1 inv}} -preserveinstantiated -inlibraries lib1");
        Eval("cell rename -cellmaps {{{lib1 inv} inv2}}");
        return found;
    });
    EXPECT_EQ(wrong, "");
}

TEST_F(SharedFoldersTest, AUserWhoMayOnlyReadTheDesignCannotFreezeItsUsers)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    MakeAndOpenDesign();
    fs::create_directories(Path("extra"));
    ::chmod(m_root.c_str(), 0755);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Another user, who may read the design, locks everything it can.
    const pid_t reader = qor::test::gStartAs(qor::test::kNobody, [&] {
        for (const char* folder : {"", "lib1"}) {
            const int fd = ::open(Path(folder).c_str(), O_RDONLY | O_DIRECTORY);
            ::flock(fd, LOCK_EX);
            const int file = ::open((Path(folder) + "/.cellarium-lock").c_str(), O_RDONLY | O_CREAT, 0644);
            struct flock lock {};
            lock.l_type = F_RDLCK;
            ::fcntl(file, F_OFD_SETLK, &lock);
            ::flock(file, LOCK_EX);
        }
        (void)!::write(ready[1], "r", 1);
        ::pause();
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const std::string wrong = InChild([&] {
        return Succeeds("category new -name Fresh -inlibrary lib1") +
               Succeeds("property new -name p -type string -value v -inlibraries lib1") +
               Succeeds("libdefs add -namealias extra -path " + Quote(Path("extra"))) +
               Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
    });
    ::kill(reader, SIGKILL);
    gWaitProgram(reader);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(wrong, "");
}

// Records the wait and asks to stop it once the holder is named.
class TCancellingHook final : public qor::core::TLockWaitHook {
public:
    void Begin(const std::string& what, const std::string&) override { began += what + "\n"; }
    bool Poll(int, const std::string& holder) override
    {
        if (!holder.empty())
            named = holder;
        return !holder.empty();
    }
    void End() override { ++ended; }

    std::string began, named;
    int ended = 0;
};

TEST_F(SharedFoldersTest, AWaitForAnotherProgramNamesItAndCanBeCancelled)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top}");
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // A program of ours holds the library's folder.
    const pid_t holder = gSpawnProgram([&] {
        qor::core::detail::TFolderLock lock(Path("lib1"));
        (void)!::write(ready[1], "r", 1);
        char b;
        (void)!::read(release[0], &b, 1);
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const std::vector<std::string> before = Tree();
    TCancellingHook hook;
    qor::core::gSetLockWaitHook(&hook);
    ExpectError("category add -intocategory {lib1 Logic} -cellnames inv",
                {"locked by another program", "process " + std::to_string(holder), "cancelled", "nothing was changed"});
    qor::core::gSetLockWaitHook(nullptr);
    EXPECT_THAT(hook.began, HasSubstr(Path("lib1")));
    EXPECT_THAT(hook.named, HasSubstr("process " + std::to_string(holder)));
    EXPECT_EQ(hook.ended, 1);
    EXPECT_EQ(Tree(), before);
    (void)!::write(release[1], "g", 1);
    EXPECT_EQ(gWaitProgram(holder), 0);
    // Free again: the same change goes through without a wait.
    ExpectOk("category add -intocategory {lib1 Logic} -cellnames inv");
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST_F(SharedFoldersTest, HugeFilesAndIncludesOfIncludesAreBounded)
{
    MakeAndOpenDesign();
    // A property file far larger than any real one.
    {
        std::ofstream out(Path("lib1/.cellarium-properties"));
        const std::string line = "string\tp" + std::string(100, 'x');
        for (int i = 0; i < 170000; ++i)
            out << line << i << "\tv\n";
    }
    const auto size = fs::file_size(Path("lib1/.cellarium-properties"));
    ASSERT_GT(size, 16u << 20);
    ExpectError("property new -name q -type string -value v -inlibraries lib1", {"larger than 16 MiB"});
    EXPECT_EQ(fs::file_size(Path("lib1/.cellarium-properties")), size);

    // A category file far larger than any real one: said at the open.
    {
        std::ofstream out(Path("lib1/Big.Cat"));
        for (int i = 0; i < 400000; ++i)
            out << "cell c" << i << "\n";
    }

    // Every file included twice by the one above it: read until the bound.
    constexpr int kLevels = 12;
    std::string defs = "DEFINE lib1 lib1\nINCLUDE level1.defs\nINCLUDE level1.defs\n";
    WriteFile("lib.defs", defs);
    for (int i = 1; i <= kLevels; ++i) {
        const std::string next = "level" + std::to_string(i + 1) + ".defs";
        WriteFile("level" + std::to_string(i) + ".defs",
                  i == kLevels ? "# last\n" : "INCLUDE " + next + "\nINCLUDE " + next + "\n");
    }
    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    const std::string log = LogSince(since);
    EXPECT_THAT(log, HasSubstr("at most 1000 library definitions files"));
    EXPECT_THAT(log, HasSubstr("Big.Cat' is larger than 4 MiB"));
}

TEST_F(SharedFoldersTest, NewFilesTakeTheUmaskAndReplacedOnesKeepModeAndGroup)
{
    MakeAndOpenDesign();
    const mode_t saved = ::umask(077);
    ExpectOk("category new -name Private -inlibrary lib1");
    ::umask(002);
    ExpectOk("category new -name Team -inlibrary lib1");
    ExpectOk("libdefs new -path " + Quote(Path("")) + " -name team.defs");
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(Path("lib1/Private.Cat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "umask 077";
    ASSERT_EQ(::stat(Path("lib1/Team.Cat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u) << "umask 002: the team may write it";
    ASSERT_EQ(::stat(Path("team.defs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    if (const std::string why = WhyNoOtherUser(); !why.empty()) {
        if (IsRoot())
            ADD_FAILURE() << why; // as root, the team's part must run
        return;
    }

    // The team's files, in the team's group: a member's rewrite keeps both.
    ShareWithTeam("lib1", kOtherUser, kTeamGroup);
    ::chmod(m_root.c_str(), 0755);
    // The user's own journals stay the user's.
    fs::create_directories(Path("state-nobody"));
    ::chown(Path("state-nobody").c_str(), kNobody, kNobody);
    ::chmod(Path("state-nobody").c_str(), 0700);
    std::string wrong = InChild(
        [&] {
            ::setenv("XDG_STATE_HOME", Path("state-nobody").c_str(), 1);
            std::string found = Succeeds("category add -intocategory {lib1 Team} -cellnames inv");
            struct stat after {};
            ::stat(Path("lib1/Team.Cat").c_str(), &after);
            if (after.st_gid != kTeamGroup || (after.st_mode & 0777) != 0664)
                found += "\nthe rewritten file has group " + std::to_string(after.st_gid) + " and mode " +
                         std::to_string(after.st_mode & 0777);
            return found;
        },
        TAccount{kNobody, kNobody, {kNobody, kTeamGroup}});
    EXPECT_EQ(wrong, "");

    // A user outside the group may write the file but not give it the group: said.
    ::chmod(Path("lib1").c_str(), 0777);
    ::chmod(Path("lib1/Team.Cat").c_str(), 0666);
    wrong = InChild(
        [&] {
            ::setenv("XDG_STATE_HOME", Path("state-nobody").c_str(), 1);
            const std::size_t since = m_log->GetMessageCount();
            std::string found = Succeeds("category add -intocategory {lib1 Team} -cellnames top");
            if (LogSince(since).find("could not keep its group") == std::string::npos)
                found += "\nno notice that the group was lost: " + LogSince(since);
            return found;
        },
        TAccount{kNobody, kNobody, {kNobody}});
    EXPECT_EQ(wrong, "");
}

// A change of several files (a cell rename with its category) run by a
// member whose team group is not the primary one keeps the group of the
// files it rewrites; a user outside the group is told it was lost.
TEST_F(SharedFoldersTest, AChangeOfSeveralFilesKeepsTheGroupOfWhatItRewrites)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    ShareWithTeam("", kOtherUser, kTeamGroup);
    // The user's own journals stay the user's, outside what the team may change.
    const std::string state = m_stateHome + "-nobody";
    fs::create_directories(state);
    ::chown(state.c_str(), kNobody, kNobody);
    ::chmod(state.c_str(), 0700);
    const auto asNobody = [&](const std::string& script, bool keeps, std::vector<gid_t> groups) {
        return InChild(
            [&] {
                ::setenv("XDG_STATE_HOME", state.c_str(), 1);
                const std::size_t since = m_log->GetMessageCount();
                std::string found = Succeeds(script);
                struct stat after {};
                ::stat(Path("lib1/Logic.Cat").c_str(), &after);
                if (keeps && (after.st_gid != kTeamGroup || (after.st_mode & 0777) != 0664))
                    found += "\nthe rewritten file has group " + std::to_string(after.st_gid) + " and mode " +
                             std::to_string(after.st_mode & 0777);
                if (!keeps && LogSince(since).find("could not keep its group") == std::string::npos)
                    found += "\nno notice that the group was lost: " + LogSince(since);
                return found;
            },
            TAccount{kNobody, kNobody, groups});
    };
    EXPECT_EQ(asNobody("cell rename -cellmaps {{{lib1 inv} inv2}}", true, {kNobody, kTeamGroup}), "");
    for (const char* open : {"lib1", "lib1/top"})
        ::chmod(Path(open).c_str(), 0777);
    ::chmod(Path("lib1/Logic.Cat").c_str(), 0666);
    EXPECT_EQ(asNobody("cell rename -cellmaps {{{lib1 top} top2}}", false, {kNobody}), "");
    fs::remove_all(state);
}

// The project file kept by its owner in a folder the user may only read,
// with libraries that belong to the user: the user's changes of several
// files in those libraries work (the journal is in the user's own state
// folder; nothing needs to be written beside the definitions file).
TEST_F(SharedFoldersTest, AReadOnlyDefinitionsFolderDoesNotStopChangesOfTheUsersLibraries)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    for (const char* library : {"lib1", "lib2"})
        for (const auto& entry : fs::recursive_directory_iterator(Path(library)))
            ::lchown(entry.path().c_str(), kNobody, kNobody);
    for (const char* library : {"lib1", "lib2"})
        ::chown(Path(library).c_str(), kNobody, kNobody);
    fs::create_directories(Path("state-nobody"));
    ::chown(Path("state-nobody").c_str(), kNobody, kNobody);
    ::chmod(Path("state-nobody").c_str(), 0700);
    ::chmod(m_root.c_str(), 0555);
    const std::vector<std::string> before = Tree();
    const std::string wrong = InChild(
        [&] {
            ::setenv("XDG_STATE_HOME", Path("state-nobody").c_str(), 1);
            std::string found = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
            found += Succeeds("cell rename -cellmaps {{{lib1 inv} inv2}}");
            found += Succeeds("view copy -views {{lib1 top layout}} -tocell {lib2 fresh}");
            found += Succeeds("cell copy -cells {{lib1 top}} -tolibrary lib2");
            found += Succeeds("cell delete -cells {{lib2 top}}");
            found += Succeeds("category rename -category {lib1 Logic} -newname Gates");
            if (ReadFile("lib1/Gates.Cat") != "cell top\ncell inv2\n")
                found += "\nthe category did not follow: " + ReadFile("lib1/Gates.Cat");
            if (!Exists("lib2/fresh/layout") || Exists("lib2/top"))
                found += "\nthe copies are not as asked";
            return found;
        },
        TAccount{kNobody, kNobody, {kNobody}});
    ::chmod(m_root.c_str(), 0755);
    EXPECT_EQ(wrong, "");
}

TEST_F(SharedFoldersTest, AChangeOfMoreFoldersThanTheProgramMayHoldOpenSaysSoAndChangesNothing)
{
    MakeAndOpenDesign();
    // A lock per library: 80 libraries and the definitions folder.
    std::string libraries, defines;
    for (int i = 0; i < 80; ++i) {
        WriteView("L" + std::to_string(i) + "/c/symbol", "symbol");
        libraries += " L" + std::to_string(i);
        defines += "DEFINE L" + std::to_string(i) + " L" + std::to_string(i) + "\n";
    }
    WriteFile("lib.defs", ReadFile("lib.defs") + defines);
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    const std::vector<std::string> before = Tree();
    const std::string wrong = InChild([&] {
        // Room for what is open now and a few more, not for a lock per library.
        const auto open = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
        const struct rlimit limit {
            static_cast<rlim_t>(open + 30), static_cast<rlim_t>(open + 30)
        };
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("no limit set");
        return Refused("property new -name note -type string -value v -inlibraries {" + libraries + "}",
                       {"81 folders", "limit of", "nothing was changed: change fewer objects at once"});
    });
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(Tree(), before);
}

TEST_F(SharedFoldersTest, OneCommandsOwnEarlierStepIsNotAnotherProgram)
{
    MakeAndOpenDesign();
    WriteView("lib1/nand/symbol", "symbol");
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    ExpectOk("category new -name logic -inlibrary lib1 -addcells {top inv nand}");
    ExpectOk("cell rename -cellmaps {{{lib1 top} top2} {{lib1 inv} inv2}}");
    EXPECT_EQ(ReadFile("lib1/logic.Cat"), "cell top2\ncell inv2\ncell nand\n");
}

TEST_F(SharedFoldersTest, WhatAnotherProgramDeletedDoesNotComeBack)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top}");
    ExpectOk("category new -name Gone -inlibrary lib1 -addcells {top}");
    // Another program deletes a cell and a category file.
    fs::remove_all(Path("lib1/inv"));
    fs::remove(Path("lib1/Gone.Cat"));
    for (const std::string script : {"property new -name p -type string -value v -incells {{lib1 inv}}",
                                     "view new -name extra -type layout -incell {lib1 inv}",
                                     "category add -intocategory {lib1 Logic} -cellnames inv"})
        ExpectError(script, {"'lib1/inv' no longer exists on disk", "libdefs open"});
    ExpectError("category add -intocategory {lib1 Gone} -cellnames top", {"no longer exists on disk"});
    EXPECT_FALSE(fs::exists(Path("lib1/inv")));
    EXPECT_FALSE(fs::exists(Path("lib1/Gone.Cat")));
    EXPECT_THAT(ReadFile("lib1/Logic.Cat"), ::testing::Not(HasSubstr("inv")));
}

TEST_F(SharedFoldersTest, ACategoryRenamedByAnotherProgramKeepsItsNewNameInTheOrder)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Old -inlibrary lib1 -addcells {top}");
    ExpectOk("category new -name Other -inlibrary lib1");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // The second program read the design before the rename.
    const pid_t second = gSpawnProgram([&] {
        char b;
        if (::read(go[0], &b, 1) != 1)
            return 2;
        return Eval("category add -intocategory {lib1 Other} -cellnames inv") == TCL_OK ? 0 : 4;
    });
    ExpectOk("category rename -category {lib1 Old} -newname New");
    (void)!::write(go[1], "g", 1);
    EXPECT_EQ(gWaitProgram(second), 0);
    const std::string order = ReadFile("lib1/categories.TopCat");
    EXPECT_THAT(order, HasSubstr("New"));
    EXPECT_THAT(order, ::testing::Not(HasSubstr("Old"))) << order;
    ::close(go[0]);
    ::close(go[1]);
}

TEST_F(SharedFoldersTest, AnUnreadableCellFolderIsReportedOnceAtOpen)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    MakeAndOpenDesign();
    WriteView("lib1/secret/layout", "layout");
    for (const auto& entry : fs::recursive_directory_iterator(m_root))
        if (entry.is_directory())
            ::chmod(entry.path().c_str(), 0755);
    ::chmod(m_root.c_str(), 0755);
    ::chown(Path("lib1/secret").c_str(), kOtherUser, kOtherUser);
    ::chmod(Path("lib1/secret").c_str(), 0700);
    const std::string wrong = InChild(
        [&] {
            const std::size_t since = m_log->GetMessageCount();
            std::string found = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
            const std::string log = LogSince(since);
            const std::string expected = "folder '" + Path("lib1/secret") + "' cannot be read (permission denied)";
            const auto first = log.find(expected);
            if (first == std::string::npos || log.find(expected, first + 1) != std::string::npos)
                found += "\nnot reported once: " + log;
            return found;
        },
        TAccount{kNobody, kNobody, {kNobody}});
    EXPECT_EQ(wrong, "");
}

// Another member renames a copy's staged folder away at a chosen step and
// puts a link to the user's own folder in its place: nothing of the copy
// lands there, its mode stays, the command says so and what it made goes.
TEST_F(SharedFoldersTest, ACopyWhoseStagedFolderIsSwappedForALinkWritesNothingThroughIt)
{
    struct TCase {
        std::string script;
        int swapAfterFiles;
        std::string notMade; // the target that must not appear as a folder
        std::string stays;   // what the change would have moved
    };
    const std::vector<TCase> cases = {
        {"cell copy -cells {{lib1 top}} -tolibrary lib2", 0, "lib2/top"},
        {"cell copy -cells {{lib1 top}} -tolibrary lib2", 2, "lib2/top"},
        {"library copy -library lib1 -newname lc -path " + Quote(Path("lc")), 3, "lc"},
        {"view copy -views {{lib1 top layout}} -tocell {lib2 fresh}", 1, "lib2/fresh"},
        // A rename makes the new cell as it commits, then moves the view into it.
        {"view rename -cellviewmaps {{{lib1 top layout} {fresh2 layout}}}", 0, "lib1/fresh2", "lib1/top/layout"},
    };
    MakeAndOpenDesign();
    WriteFile("home/.bash_profile", "# the user's own\n");
    ::chmod(Path("home").c_str(), 0700);
    for (const char* shared : {"", "lib1", "lib2"}) {
        ::chmod(Path(shared).c_str(), 02775);
        if (IsRoot())
            ::chown(Path(shared).c_str(), 0, kTeamGroup);
    }
    const auto homeNow = [&] {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(Path("home")))
            entries.push_back(entry.path().string());
        struct stat st {};
        ::stat(Path("home").c_str(), &st);
        entries.push_back("mode " + std::to_string(st.st_mode & 07777));
        return entries;
    };
    const auto homeBefore = homeNow();
    const bool asMember = WhyNoOtherUser().empty(); // else the user swaps
    if (IsRoot()) {
        ASSERT_TRUE(asMember) << WhyNoOtherUser();
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script + " swapped after " + std::to_string(c.swapAfterFiles) + " files");
        bool swapped = false;
        fs::path moved;
        core::actions::gSetStagingHook([&](const fs::path& copy, int files) {
            // The folder staged or made in the team's folder (a view goes into a staged cell).
            const auto isMade = [&](const fs::path& folder) {
                return folder.filename().string().starts_with(".cellarium-") ||
                       folder.lexically_normal() == fs::path(Path(c.notMade)).lexically_normal();
            };
            const fs::path staged = isMade(copy) ? copy : copy.parent_path();
            if (swapped || files != c.swapAfterFiles || !isMade(staged))
                return;
            swapped = true;
            moved = staged.parent_path() / "moved-by-member";
            const auto swap = [&] {
                return ::rename(staged.c_str(), moved.c_str()) == 0 &&
                               ::symlink(Path("home").c_str(), staged.c_str()) == 0
                           ? std::string()
                           : "the member could not swap the folder: " + std::string(strerror(errno));
            };
            EXPECT_EQ(asMember ? InChild(swap, TAccount{kOtherUser, kTeamGroup, {kTeamGroup}}) : swap(), "");
        });
        ExpectError(c.script, {"nothing was changed", "moved away or replaced by another user or program"});
        core::actions::gSetStagingHook(nullptr);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(homeNow(), homeBefore);
        EXPECT_FALSE(fs::is_directory(fs::symlink_status(Path(c.notMade))));
        if (!c.stays.empty())
            EXPECT_TRUE(fs::exists(Path(c.stays) + "/master.tag"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(moved))) << "what the copy made stays";
    }
    // Without a swap the same copies are made.
    fs::remove(Path("lib1/fresh2"));
    for (const std::size_t i : {0, 2, 3, 4})
        ExpectOk(cases[i].script);
    EXPECT_TRUE(fs::exists(Path("lib2/top/layout/layout notes.txt")));
    EXPECT_TRUE(fs::exists(Path("lc/top/schematic")));
    EXPECT_TRUE(fs::exists(Path("lib1/fresh2/layout/master.tag")));
}

// The user deletes a cell, view or library of the user's own in which the
// user shut a folder (no read or search permission): it is removed as the
// user may remove it, never left hidden; a folder the user may not write is
// refused before anything changes.
TEST_F(SharedFoldersTest, DeletingTheUsersOwnShutFoldersRemovesThemOrRefusesBeforeAnyChange)
{
    if (const std::string why = WhyNoOtherUser(); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    struct TCase {
        const char* script;
        const char* shut; ///< the folder whose mode is set (the user's own)
        mode_t mode;
        const char* gone;              ///< the object's folder
        const char* refusal = nullptr; ///< refused before anything changes, saying this
    };
    const std::vector<TCase> cases = {
        {"cell delete -cells {{lib1 top}}", "lib1/top/layout", 0300, "lib1/top"},
        {"view delete -views {{lib1 top layout}}", "lib1/top/layout", 0300, "lib1/top/layout"},
        {"view delete -views {{lib1 top schematic}}", "lib1/top/schematic", 0600, "lib1/top/schematic"},
        {"library delete -libraries lib2", "lib2/cell/symbol", 0300, "lib2"},
        {"cell delete -cells {{lib1 top}}", "lib1/top/layout", 0000, "lib1/top", "is read-only"},
        {"cell delete -cells {{lib1 inv}}", "lib1/inv/symbol", 0500, "lib1/inv", "is read-only"},
    };
    const auto hiddenLeft = [&] {
        std::string names;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            if (entry.path().filename().string().rfind(".cellarium-removed-", 0) == 0)
                names += " " + entry.path().string();
        return names;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        MakeAndOpenDesign();
        WriteView("lib2/cell/symbol", "symbol");
        WriteFile("lib2/cell/symbol/notes.txt", "notes\n");
        fs::create_directories(Path("state-nobody"));
        ::chmod(Path("state-nobody").c_str(), 0700);
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        ::chown(m_root.c_str(), kNobody, kNobody);
        ::chmod(Path(c.shut).c_str(), c.mode);
        const std::string wrong = InChild(
            [&] {
                ::setenv("XDG_STATE_HOME", Path("state-nobody").c_str(), 1);
                std::string found = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
                return found + (c.refusal ? Refused(c.script, {c.refusal, "nothing was changed"}) : Succeeds(c.script));
            },
            TAccount{kNobody, kNobody, {kNobody}});
        EXPECT_EQ(wrong, "");
        EXPECT_EQ(fs::exists(fs::symlink_status(Path(c.gone))), c.refusal != nullptr);
        EXPECT_EQ(hiddenLeft(), "");
    }
}

} // namespace
} // namespace qor::cmd::test
