// A member of the design's group renames a folder of the design after the
// user opened it and puts a link to the user's home in its place; a
// committer does the same through a versioned link. The user's ordinary
// commands then touch nothing outside the design and say why. A copy is a
// new file of the user whoever owned its source. The user and the member are
// two accounts: children that give up root; each ends by an alarm should it
// hang.

#include "ProcessTestSupport.h"
#include "SvnRepositoryFixture.h"
#include "TreeSnapshot.h"
#include "foundation/TemporaryNames.h"
#include "platform/core/LockWaitHook.h"
#include "platform/core/TCore.h"
#include "platform/core/actions/DescriptorCopy.h"

#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr uid_t kUser = 4251;
constexpr uid_t kMember = 4252;
constexpr gid_t kTeam = 4353;

// The user and a member of the team, each with the team as primary and only group.
const qor::test::TAccount kUserAccount{kUser, kTeam, {kTeam}};
const qor::test::TAccount kMemberAccount{kMember, kTeam, {kTeam}};

class ReplacedFoldersTest : public TObjectCommandFixture {
protected:
    void SetUp() override
    {
        TObjectCommandFixture::SetUp();
        if (const std::string why = qor::test::gWhyNoOtherUser(m_root, kUserAccount); !why.empty())
            QOR_SKIP_WITHOUT_OTHER_USER(why);
        ::chmod(m_root.c_str(), 0755);
    }

    // The user's home (0700, with private files) and a design of the team
    // beside it: the user's, group-writable and set-group-ID, as a team's
    // design folder is. Libraries lib000, lib001 and x (at libs/x).
    void MakeTeamDesign()
    {
        WriteFile("home/Documents/letter.txt", "dear colleague\n");
        WriteFile("home/Documents/schematic/sketch.txt", "a sketch\n");
        WriteFile("home/.profile", "PATH=$HOME/bin:$PATH\n");
        WriteFile("home/x/Documents/plan.txt", "the plan\n");
        WriteFile("design/lib.defs", "DEFINE lib000 lib000\nDEFINE lib001 lib001\nDEFINE x libs/x\n");
        WriteView("design/lib000/Documents/schematic", "schematic");
        WriteFile("design/lib000/bin/ls", "#!/bin/sh\necho gotcha\n");
        WriteView("design/libs/x/Documents/schematic", "schematic");
        fs::create_directories(Path("design/lib001"));
        for (const auto& entry : fs::recursive_directory_iterator(Path("home")))
            ::lchown(entry.path().c_str(), kUser, kUser);
        ::chown(Path("home").c_str(), kUser, kUser);
        ::chmod(Path("home").c_str(), 0700);
        for (const auto& entry : fs::recursive_directory_iterator(Path("design"))) {
            ::lchown(entry.path().c_str(), kUser, kTeam);
            ::chmod(entry.path().c_str(), entry.is_directory() ? 02775 : 0664);
        }
        ::chown(Path("design").c_str(), kUser, kTeam);
        ::chmod(Path("design").c_str(), 02775);
        ::chmod(Path("design/lib000/bin/ls").c_str(), 0775);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
    }

    // Starts a program of the user's: it opens the design, says so on
    // @p opened, waits for a byte on @p go, runs @p after and writes what
    // that found wrong to @p out.
    pid_t StartUser(int opened, int go, int out, const std::function<std::string()>& after, mode_t umask = 022)
    {
        return qor::test::gStartAs(kUserAccount, [&] {
            ::alarm(60);
            ::umask(umask);
            ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
            std::string wrong;
            if (Eval("libdefs open -path " + Quote(Path("design/lib.defs"))) != TCL_OK)
                wrong = "the open failed: " + Result();
            (void)!::write(opened, "o", 1);
            char byte = 0;
            if (::read(go, &byte, 1) == 1)
                wrong += after();
            (void)!::write(out, wrong.data(), wrong.size());
            return 0;
        });
    }

    // The user opens the design in a program of the user's; then the member
    // runs @p attack (when given) as the member; then the user's program
    // runs @p after. @return what @p after found wrong, or how a program ended.
    std::string UserAfterMember(const std::function<void()>& attack, const std::function<std::string()>& after,
                                mode_t umask = 022)
    {
        int opened[2], go[2], out[2];
        if (::pipe(opened) != 0 || ::pipe(go) != 0 || ::pipe(out) != 0)
            return "no pipe";
        const pid_t user = StartUser(opened[1], go[0], out[1], after, umask);
        ::close(opened[1]);
        ::close(go[0]);
        ::close(out[1]);
        char byte = 0;
        std::string wrong;
        if (::read(opened[0], &byte, 1) == 1 && attack) {
            const pid_t member = qor::test::gStartAs(kMemberAccount, [&] {
                attack();
                return 0;
            });
            if (const int code = gWaitProgram(member); code != 0)
                wrong += "[the member's program ended with " + std::to_string(code) + "]";
        }
        m_before = gSnapshotTree(m_root);
        (void)!::write(go[1], "g", 1);
        ::close(go[1]);
        wrong += gReadToEnd(out[0]);
        ::close(opened[0]);
        return wrong + gEnding(gWaitProgram(user), "the user's program");
    }

    // The member's swap: @p relative moves aside and a link to @p target takes its place.
    std::function<void()> Swap(const std::string& relative, const std::string& target)
    {
        return [this, relative, target] {
            const fs::path at = Path(relative);
            ::rename(at.c_str(), (at.parent_path() / ".away").c_str());
            ::symlink(Path(target).c_str(), at.c_str());
        };
    }

    std::map<std::string, std::string> m_before; ///< everything once the member is done
};

TEST_F(ReplacedFoldersTest, AChangeNeverReachesThroughAFolderReplacedAfterTheOpen)
{
    const std::vector<std::string> replaced = {"was replaced on disk since the design was opened",
                                               "nothing was changed", "reload the design (`libdefs open`)"};
    struct TCase {
        std::string name;
        std::string swapped, target; ///< the member replaces this folder by a link to the target
        std::string script;
        std::string refusedPart;
    };
    const std::vector<TCase> cases = {
        {"delete in a library swapped for the home", "design/lib000", "home", "cell delete -cell {lib000 Documents}",
         "library 'lib000'"},
        {"delete in a library whose parent folder was swapped", "design/libs", "home",
         "cell delete -cell {x Documents}", "library 'x'"},
        {"delete below a cell swapped for a folder of the home", "design/lib000/Documents", "home/Documents",
         "view delete -views {{lib000 Documents schematic}}", "'lib000/Documents' of library 'lib000'"},
        {"copy into a swapped library", "design/lib001", "home", "cell copy -cell {lib000 bin} -tolibrary lib001",
         "library 'lib001'"},
        {"copy out of a swapped library", "design/lib000", "home",
         "cell copy -cell {lib000 Documents} -tolibrary lib001 -newname docs2", "library 'lib000'"},
        {"property written into a swapped library", "design/lib001", "home",
         "property new -name p -type string -value v -inlibraries lib001", "library 'lib001'"},
        {"category made in a swapped library", "design/lib001", "home", "category new -name Fresh -inlibrary lib001",
         "library 'lib001'"},
        {"cell made in a swapped library", "design/lib001", "home", "cell new -name bin -inlibrary lib001",
         "library 'lib001'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "design");
        fs::remove_all(m_root / "home");
        MakeTeamDesign();
        std::vector<std::string> parts = replaced;
        parts.push_back(c.refusedPart);
        const std::string wrong = UserAfterMember(Swap(c.swapped, c.target), [&] { return Refused(c.script, parts); });
        EXPECT_EQ(wrong, "");
        // The design and the home as the member left them; the user's own
        // state folder may note the attempt.
        const auto after = gSnapshotTree(m_root);
        const auto kept = [](const std::string& path) { return path.rfind("state", 0) != 0; };
        for (const auto& [path, line] : m_before)
            if (kept(path) && (after.count(path) == 0 || after.at(path) != line))
                ADD_FAILURE() << path << " changed";
        for (const auto& [path, line] : after)
            if (kept(path) && m_before.count(path) == 0)
                ADD_FAILURE() << path << " was made";
    }
}

TEST_F(ReplacedFoldersTest, LinksThatStoodAtTheOpenStayUsable)
{
    MakeTeamDesign();
    // A library that is a link to another area, and a cell that is a link to
    // a folder elsewhere, both there before the open.
    // The team's area: the team may write it, as it may the definitions file.
    WriteFile("area/pdk/cells/tap/note.txt", "tap\n");
    fs::create_directories(Path("area/pdk/lib"));
    for (const auto& entry : fs::recursive_directory_iterator(Path("area"))) {
        ::lchown(entry.path().c_str(), kUser, kTeam);
        if (entry.is_directory())
            ::chmod(entry.path().c_str(), 02775);
    }
    fs::create_symlink(Path("area/pdk/lib"), Path("design/pdk"));
    fs::create_symlink(Path("area/pdk/cells/tap"), Path("design/lib001/tap"));
    ::lchown(Path("design/pdk").c_str(), kUser, kTeam);
    ::lchown(Path("design/lib001/tap").c_str(), kUser, kTeam);
    WriteFile("design/lib.defs", "DEFINE lib000 lib000\nDEFINE lib001 lib001\nDEFINE pdk pdk\n");
    ::chown(Path("design/lib.defs").c_str(), kUser, kTeam);
    const std::string wrong = UserAfterMember(nullptr, [&] {
        return Succeeds("cell copy -cell {lib000 bin} -tolibrary pdk") +
               Succeeds("property new -name p -type string -value v -incells {{lib001 tap}}");
    });
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(Exists("area/pdk/lib/bin/ls"));
    EXPECT_TRUE(Exists("area/pdk/cells/tap/.cellarium-properties"));
}

// A link is followed as long as the design was opened with it standing
// there: opened again after it gave way to a folder, a link put back later
// is not taken for the one that stood at the first open.
TEST_F(ReplacedFoldersTest, ALinkAcceptedAtAnEarlierOpenIsNotAcceptedAfterTheNextOne)
{
    MakeTeamDesign();
    WriteFile("area/tap/note.txt", "tap\n");
    fs::create_directory_symlink(Path("area/tap"), Path("design/lib001/tap"));
    const std::string open = "libdefs open -path " + Quote(Path("design/lib.defs"));
    const std::string change = "property new -name p -type string -value v -incells {{lib001 tap}}";
    ASSERT_EQ(Eval(open), TCL_OK) << Result();
    fs::remove(Path("design/lib001/tap"));
    fs::create_directory(Path("design/lib001/tap"));
    ASSERT_EQ(Eval(open), TCL_OK) << Result();
    fs::remove(Path("design/lib001/tap"));
    fs::create_directory_symlink(Path("area/tap"), Path("design/lib001/tap"));
    EXPECT_NE(Eval(change), TCL_OK);
    EXPECT_THAT(Result(), HasSubstr("was replaced on disk since the design was opened"));
    EXPECT_FALSE(Exists("area/tap/.cellarium-properties"));
}

// Another member swaps the folder of a new library for a link to the home
// the moment it is made, before the model reads it: the library is held as
// the folder made, so nothing goes through the link.
TEST_F(ReplacedFoldersTest, ANewLibrarySwappedAsSoonAsItIsMadeTakesNoChange)
{
    MakeTeamDesign();
    const auto home = gSnapshotTree(Path("home"));
    const fs::path fresh = Path("design/fresh");
    const std::string wrong = UserAfterMember(nullptr, [&] {
        // The swap stands in for the member's: the folder is the team's.
        core::actions::gSetStagingHook([&](const fs::path& made, int files) {
            if (files == 0 && made == fresh) {
                fs::rename(fresh, Path("design/.away"));
                fs::create_directory_symlink(Path("home"), fresh);
            }
        });
        std::string found = Succeeds("library new -name fresh -path " + Quote(fresh.string()));
        core::actions::gSetStagingHook(nullptr);
        const std::vector<std::string> replaced = {"library 'fresh' was replaced on disk since the design was opened",
                                                   "nothing was changed"};
        return found + Refused("cell new -name bin -inlibrary fresh", replaced) +
               Refused("property new -name p -type string -value v -inlibraries fresh", replaced);
    });
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(fs::is_symlink(fresh));
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
}

// A copy of another user's set-user-ID program and open folder is the
// user's own: no special bits, nothing the umask forbids; in a
// set-group-ID folder the group may write, the kernel's inheritance of the
// group stays and the copy's folders take the group's bits there, so that
// the team may change them. (Where the team steers a folder that shares
// nothing, only a umask that lets the group write makes a copy there.)
TEST_F(ReplacedFoldersTest, ACopyIsANewFileOfTheUser)
{
    struct TCase {
        mode_t umask;
        std::string toLibrary;
        mode_t folders, files;
    };
    const std::vector<TCase> cases = {
        {002, "lib001", 0775, 0755},
        {027, "lib002", 02770, 0750},
        {022, "lib002", 02775, 0755},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask) + " " + c.toLibrary);
        fs::remove_all(m_root / "design");
        fs::remove_all(m_root / "home");
        MakeTeamDesign();
        WriteFile("design/lib.defs", "DEFINE lib000 lib000\nDEFINE lib001 lib001\nDEFINE lib002 lib002\n");
        WriteFile("design/lib000/tool/run", "#!/bin/sh\n");
        fs::create_directories(Path("design/lib000/tool/open"));
        fs::create_directories(Path("design/lib002"));
        for (const char* path : {"design/lib000/tool", "design/lib000/tool/run", "design/lib000/tool/open"})
            ::chown(Path(path).c_str(), kMember, kTeam);
        ::chmod(Path("design/lib000/tool").c_str(), 02775);
        ::chmod(Path("design/lib000/tool/run").c_str(), 04755);
        ::chmod(Path("design/lib000/tool/open").c_str(), 0777);
        ::chown(Path("design/lib001").c_str(), kUser, kTeam);
        ::chmod(Path("design/lib001").c_str(), 0775);
        ::chown(Path("design/lib002").c_str(), kUser, kTeam);
        ::chmod(Path("design/lib002").c_str(), 02775);
        const std::string wrong = UserAfterMember(
            nullptr, [&] { return Succeeds("cell copy -cell {lib000 tool} -tolibrary " + c.toLibrary); }, c.umask);
        ASSERT_EQ(wrong, "");
        const auto mode = [&](const std::string& relative) {
            struct stat st {};
            ::lstat(Path("design/" + c.toLibrary + "/" + relative).c_str(), &st);
            return std::make_pair(st.st_mode & 07777, st.st_uid);
        };
        EXPECT_EQ(mode("tool"), std::make_pair(c.folders, kUser));
        EXPECT_EQ(mode("tool/open"), std::make_pair(c.folders, kUser));
        EXPECT_EQ(mode("tool/run"), std::make_pair(c.files, kUser));
    }
}

// A member may change a folder both share and, the moment a delete of the
// user's gives something a hidden name there (what it puts aside, the folder
// it removes that through), gives that name to a folder of the user's own
// it could not remove itself (an exchange in one step). At each such moment
// in turn: the delete removes only what it put aside, the user's folder is
// never destroyed, and a name given away is said.
TEST_F(ReplacedFoldersTest, ADeleteRemovesOnlyWhatItPutAsideWhateverHoldsTheHiddenName)
{
    struct TCase {
        const char* name;
        std::string folder;  ///< where the delete puts things aside
        std::string victim;  ///< the user's own folder there
        std::string command; ///< the user's delete
        bool throughRoom;    ///< what it puts aside is a link, removed through a hidden folder of its own
    };
    const TCase cases[] = {
        {"a cell of the member's library", "design/libm", "mine", "cell delete -cells {{libm theirs}}", false},
        {"a library link the member planted", "design", "lib000", "library delete -libraries planted", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int landed = 0;
        bool roomNamed = false;
        bool more = true;
        for (int moment = 1; more && moment < 20; ++moment) {
            SCOPED_TRACE("the exchange at hidden name " + std::to_string(moment));
            fs::remove_all(m_root / "design");
            fs::remove_all(m_root / "home");
            fs::remove_all(m_root / "state");
            MakeTeamDesign();
            WriteFile("design/lib.defs", "DEFINE lib000 lib000\nDEFINE libm libm\nDEFINE planted planted\n");
            // The member's library, which both may change, with a cell of the
            // member's and one the user once made there (0755: the member
            // cannot remove what is in it).
            WriteView("design/libm/theirs/schematic", "schematic");
            WriteFile("design/libm/mine/keep.txt", "the user's own work\n");
            WriteFile("design/lib000/top/keep.txt", "the user's own library\n");
            for (const auto& entry : fs::recursive_directory_iterator(Path("design/libm"))) {
                ::lchown(entry.path().c_str(), kMember, kTeam);
                ::chmod(entry.path().c_str(), entry.is_directory() ? 02775 : 0664);
            }
            ::chown(Path("design/libm").c_str(), kMember, kTeam);
            ::chmod(Path("design/libm").c_str(), 02775);
            for (const char* own : {"design/libm/mine", "design/libm/mine/keep.txt"})
                ::chown(Path(own).c_str(), kUser, kTeam);
            ::chmod(Path("design/libm/mine").c_str(), 0755);
            for (const char* own : {"design/lib000/top", "design/lib000/top/keep.txt"})
                ::chown(Path(own).c_str(), kUser, kTeam);
            ::chmod(Path("design/lib000").c_str(), 0755);
            ::chmod(Path("design/lib000/top").c_str(), 0755);
            // The member's link, planted where a library is defined.
            const std::string planted = Path("design/planted");
            ASSERT_EQ(::symlink(Path("home").c_str(), planted.c_str()), 0);
            ::lchown(planted.c_str(), kMember, kTeam);

            // The member exchanges each name it is sent with the user's folder, and answers whether it could.
            int ask[2], answer[2];
            ASSERT_EQ(::pipe(ask), 0);
            ASSERT_EQ(::pipe(answer), 0);
            const std::string folder = Path(c.folder);
            const std::string victim = Path(c.folder + "/" + c.victim);
            const pid_t member = qor::test::gStartAs(kMemberAccount, [&] {
                ::alarm(60);
                ::close(ask[1]);
                ::close(answer[0]);
                std::string name;
                for (char byte = 0; ::read(ask[0], &byte, 1) == 1;) {
                    if (byte != '\n') {
                        name += byte;
                        continue;
                    }
                    const std::string hidden = name[0] == '/' ? name : folder + "/" + name;
                    const char done =
                        ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, victim.c_str(), RENAME_EXCHANGE) == 0 ? '1'
                                                                                                              : '0';
                    (void)!::write(answer[1], &done, 1);
                    name.clear();
                }
                return 0;
            });
            ::close(ask[0]);
            ::close(answer[1]);
            int opened[2], go[2], out[2];
            ASSERT_EQ(::pipe(opened), 0);
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(out), 0);
            const pid_t user = StartUser(opened[1], go[0], out[1], [&] {
                // At the moment-th hidden name the member acts, and the delete goes on once it has.
                int given = 0;
                char exchanged = '-';
                gSetHiddenNameHook([&](int, const std::string& name) {
                    if (++given != moment)
                        return;
                    const std::string line = name + "\n";
                    (void)!::write(ask[1], line.data(), line.size());
                    (void)!::read(answer[0], &exchanged, 1);
                });
                // What the delete answered and said.
                const std::size_t since = m_log->GetMessageCount();
                std::string said = Eval(c.command) == TCL_OK ? "done" : "refused: " + Result();
                gSetHiddenNameHook(nullptr);
                for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
                    said += "\n" + std::string(m_log->GetMessage(i).GetText().GetContent());
                return std::string(1, exchanged) + said;
            });
            ::close(opened[1]);
            ::close(go[0]);
            ::close(out[1]);
            char byte = 0;
            ASSERT_EQ(::read(opened[0], &byte, 1), 1);
            (void)!::write(go[1], "g", 1);
            ::close(go[1]);
            const std::string result = gReadToEnd(out[0]);
            ::close(out[0]);
            ::close(opened[0]);
            EXPECT_EQ(gEnding(gWaitProgram(user), "the user's program"), "") << result;
            ::close(ask[1]);
            ::close(answer[0]);
            EXPECT_EQ(gWaitProgram(member), 0);
            ASSERT_FALSE(result.empty());
            // '-': the delete gave no hidden name this late; '0': the member could not exchange it.
            more = result[0] != '-';
            const std::string said = result.substr(1);
            if (result[0] == '1') {
                ++landed;
                // A name given away before the delete's look right after its
                // rename undoes the delete; one given away later is left to
                // whatever holds it, and the delete says so.
                if (said.rfind("refused: ", 0) == 0)
                    EXPECT_NE(said.find("was replaced by another program while it was being removed"),
                              std::string::npos)
                        << said;
                else
                    EXPECT_NE(said.find("was given to something else by another program meanwhile"), std::string::npos)
                        << said;
                roomNamed =
                    roomNamed || said.find("used to remove it was given to something else") != std::string::npos;
            }

            // The user's work is there, whatever name the member left it under.
            std::string found;
            const std::string kept = c.victim == "mine" ? "keep.txt" : "top/keep.txt";
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.path().string().ends_with("/" + kept) &&
                    ReadFile(fs::relative(entry.path(), m_root)) ==
                        (c.victim == "mine" ? "the user's own work\n" : "the user's own library\n"))
                    found = entry.path().string();
            EXPECT_NE(found, "") << "the user's " << c.victim << " is gone: " << said;
            EXPECT_TRUE(fs::exists(Path("home/Documents/letter.txt")));
        }
        EXPECT_GT(landed, 0) << "the member never gave a hidden name away: nothing was tried";
        EXPECT_EQ(roomNamed, c.throughRoom);
    }
}

// A change killed while it copies leaves its staged copy under a hidden
// name; the next open removes it. A member who may change the library gives
// that name to a cell of the user's own in the meantime (an exchange in one
// step): the open removes only the copy the change made, wherever it is.
TEST_F(ReplacedFoldersTest, AKilledCopysTemporaryIsRemovedOnlyWhileItHoldsTheCopy)
{
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "the member gave the name to the user's cell" : "nobody touched the name");
        fs::remove_all(m_root / "design");
        fs::remove_all(m_root / "home");
        fs::remove_all(m_root / "state");
        MakeTeamDesign();
        // The user's own cell in the shared library: the member may rename it, not empty it.
        WriteFile("design/lib000/mine/keep.txt", "the user's own work\n");
        for (const char* own : {"design/lib000/mine", "design/lib000/mine/keep.txt"})
            ::chown(Path(own).c_str(), kUser, kTeam);
        ::chmod(Path("design/lib000/mine").c_str(), 0755);
        const std::string open = "libdefs open -path " + Quote(Path("design/lib.defs"));
        const pid_t killed = qor::test::gStartAs(kUserAccount, [&] {
            ::alarm(60);
            ::umask(022);
            ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
            if (Eval(open) != TCL_OK)
                return 1;
            core::actions::gSetStagingHook([](const fs::path& made, int files) {
                if (files == 1 && made.filename().string().rfind(".cellarium-copy-", 0) == 0)
                    ::raise(SIGKILL);
            });
            Eval("cell copy -cell {lib000 Documents} -tolibrary lib000 -newname docs2");
            return 2;
        });
        ASSERT_EQ(gWaitProgram(killed), 128 + SIGKILL);
        std::string staged;
        for (const auto& entry : fs::directory_iterator(Path("design/lib000")))
            if (entry.path().filename().string().rfind(".cellarium-copy-", 0) == 0)
                staged = entry.path().string();
        ASSERT_NE(staged, "") << "the change left no staged copy";
        // The member's exchange: the user's cell under the hidden name, the copy as "mine".
        const std::string mine = Path("design/lib000/mine");
        const auto exchange = [&] {
            return ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, mine.c_str(), RENAME_EXCHANGE) == 0 ? 0 : 1;
        };
        if (exchanged) {
            ASSERT_EQ(qor::test::gRunAs(kMemberAccount, exchange), 0);
        }
        ASSERT_EQ(UserAfterMember(nullptr, [] { return std::string(); }), "");
        // The user's work, under whatever name the member left it.
        const std::string kept = exchanged ? staged : Path("design/lib000/mine");
        EXPECT_EQ(ReadFile(fs::relative(fs::path(kept) / "keep.txt", m_root).string()), "the user's own work\n");
        // Untouched, the half-made copy is gone.
        EXPECT_EQ(fs::exists(fs::symlink_status(staged)), exchanged);
    }
}

// Temporaries that an ended program of the user's left are removed by the
// next change or open where they lie. Where others may change the folder,
// a member can give such a name to a cell or file of the user's own (its
// owner is still the user): there nothing proves what the name holds, so it
// stays and is named once; in a folder only the user may change, they go.
TEST_F(ReplacedFoldersTest, AnEndedProgramsTemporariesGoOnlyFromFoldersNobodyElseMayChange)
{
    MakeTeamDesign();
    // lib001 is the user's alone; the design folder, lib000 and its cells are the team's.
    ::chmod(Path("design/lib001").c_str(), 0755);
    WriteFile("design/notes.txt", "the user's notes\n");
    WriteFile("design/lib000/mine/keep.txt", "the user's own work\n");
    WriteFile("design/lib000/Documents/todo.txt", "the user's list\n");
    for (const char* own :
         {"design/notes.txt", "design/lib000/mine", "design/lib000/mine/keep.txt", "design/lib000/Documents/todo.txt"})
        ::chown(Path(own).c_str(), kUser, kTeam);
    ::chmod(Path("design/lib000/mine").c_str(), 0755);
    const pid_t ended = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    const auto temporary = [&](const char* purpose, int n) {
        return ".cellarium-" + std::string(purpose) + "-" + gHostTag() + "-" + std::to_string(ended) + "-" +
               std::to_string(n);
    };
    struct TGiven {
        std::string what, to; ///< the user's own, and the temporary's name the member gives it
    };
    const std::vector<TGiven> given = {
        {"design/lib000/mine", "design/lib000/" + temporary("copy", 1)},
        {"design/notes.txt", "design/" + temporary("write", 2)},
        {"design/lib000/Documents/todo.txt", "design/lib000/Documents/" + temporary("write", 3)},
    };
    // A genuine leftover of the user's own, in the user's own library (read-only
    // in the design, since the team steers its way, but listed by the open).
    WriteFile("design/lib001/" + temporary("write", 5), "left by a killed program\n");
    for (const auto& entry : fs::recursive_directory_iterator(Path("design/lib001")))
        ::lchown(entry.path().c_str(), kUser, kTeam);
    std::string said;
    const std::string wrong = UserAfterMember(
        [&] {
            for (const TGiven& g : given)
                if (::rename(Path(g.what).c_str(), Path(g.to).c_str()) != 0)
                    throw std::runtime_error("the member could not rename " + g.what);
        },
        [&] {
            // The open lists every folder; the copies change lib000, twice.
            const std::size_t since = m_log->GetMessageCount();
            std::string found = Succeeds("libdefs open -path " + Quote(Path("design/lib.defs"))) +
                                Succeeds("cell copy -cell {lib000 bin} -tolibrary lib000 -newname bin2") +
                                Succeeds("cell copy -cell {lib000 bin} -tolibrary lib000 -newname bin3");
            for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
                said += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
            // Named once, by the first change that met it.
            const std::size_t first = said.find(temporary("copy", 1));
            if (said.find("stay in folders others may change") == std::string::npos || first == std::string::npos ||
                said.find(temporary("copy", 1), first + 1) != std::string::npos)
                found += "the leftover in the shared library was not named once: " + said;
            return found;
        });
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(ReadFile(given[0].to + "/keep.txt"), "the user's own work\n");
    EXPECT_EQ(ReadFile(given[1].to), "the user's notes\n");
    EXPECT_EQ(ReadFile(given[2].to), "the user's list\n");
    EXPECT_FALSE(fs::exists(Path("design/lib001/" + temporary("write", 5))));
}

// A reservation or disk lock is a mark file in the object's folder: in a
// library swapped for the home, no mark is made there or removed, and the
// object says why.
TEST_F(ReplacedFoldersTest, NoMarkIsMadeOrRemovedInAReplacedLibrary)
{
    MakeTeamDesign();
    // The user's own reservation of what the cell's folder name now reaches.
    WriteFile("home/Documents/.cellarium-reserved", "u4251\n");
    ::chown(Path("home/Documents/.cellarium-reserved").c_str(), kUser, kUser);
    const auto home = gSnapshotTree(Path("home"));
    const std::string wrong = UserAfterMember(Swap("design/lib000", "home"), [&] {
        ::setenv("USER", "u4251", 1);
        auto& core = core::TCore::GetInstance();
        const auto cell = core.FindLibrary("lib000")->FindContainer("Documents");
        std::string found;
        for (const auto& statuses : {core.DiskLock({cell}), core.Unreserve({cell}, true)}) {
            const core::TObjectStatus& status = statuses.at(cell);
            if (status.success ||
                std::string(status.message.GetContent()).find("was replaced on disk") == std::string::npos)
                found += "\n" + std::string(status.message.GetContent());
        }
        return found;
    });
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
}

// The member holds the lock of a library while the user's change waits for
// it, swaps the library for a link to the user's home and lets go: the
// change, checked before it waited, is refused on what stands there now.
TEST_F(ReplacedFoldersTest, AFolderReplacedWhileTheChangeWaitsForItsLockIsNotWrittenThrough)
{
    struct TCase {
        std::string library, script;
        std::string locked; ///< the folder whose lock the change waits for (the library's when empty)
    };
    const std::vector<TCase> cases = {
        {"lib000", "cell delete -cell {lib000 Documents}"},
        {"lib001", "cell copy -cell {lib000 bin} -tolibrary lib001"},
        {"lib001", "property new -name p -type string -value v -inlibraries lib001"},
        {"lib001", "category new -name Fresh -inlibrary lib001"},
        // Renamed, the link would be read as the library's new folder.
        {"lib001", "library rename -library lib001 -newname libX; cell copy -cell {lib000 bin} -tolibrary libX",
         "design"},
    };
    // Tells the parent when the user's change starts to wait.
    struct TWaitSignal final : core::TLockWaitHook {
        int fd = -1;
        void Begin(const std::string&, const std::string&) override { (void)!::write(fd, "w", 1); }
        bool Poll(int, const std::string&) override { return false; }
        void End() override {}
        bool CanCancel() const override { return false; }
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove_all(m_root / "design");
        fs::remove_all(m_root / "home");
        MakeTeamDesign();
        const auto library = gSnapshotTree(Path("design/" + c.library));
        const auto home = gSnapshotTree(Path("home"));
        int opened[2], go[2], out[2], held[2], waiting[2], swap[2];
        for (int* p : {opened, go, out, held, waiting, swap})
            ASSERT_EQ(::pipe(p), 0);
        const pid_t user = StartUser(opened[1], go[0], out[1], [&] {
            TWaitSignal signal;
            signal.fd = waiting[1];
            core::gSetLockWaitHook(&signal);
            // Refused where the change meets the swap: on the library, or
            // on what it staged there before it waited.
            std::string wrong = Refused(c.script, {"replaced", "nothing was changed"});
            core::gSetLockWaitHook(nullptr);
            return wrong;
        });
        char byte = 0;
        ASSERT_EQ(::read(opened[0], &byte, 1), 1);
        const pid_t member = qor::test::gStartAs(kMemberAccount, [&] {
            ::alarm(60);
            const std::string lockFile =
                Path((c.locked.empty() ? "design/" + c.library : c.locked) + "/.cellarium-lock");
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
                return 4;
            (void)!::write(held[1], "h", 1);
            if (::read(swap[0], &byte, 1) != 1)
                return 5;
            Swap("design/" + c.library, "home")();
            ::close(fd); // lets the user's change go on
            return 0;
        });
        ASSERT_EQ(::read(held[0], &byte, 1), 1);
        (void)!::write(go[1], "g", 1);
        std::string wrong;
        struct pollfd wait {
            waiting[0], POLLIN, 0
        };
        if (::poll(&wait, 1, 20000) != 1 || ::read(waiting[0], &byte, 1) != 1)
            wrong = "[the change never waited for the lock]";
        (void)!::write(swap[1], "s", 1);
        ::close(out[1]);
        ::close(waiting[1]);
        wrong += gReadToEnd(out[0]);
        EXPECT_EQ(gWaitProgram(member), 0);
        EXPECT_EQ(gWaitProgram(user), 0);
        for (int fd : {opened[0], opened[1], go[0], go[1], held[0], held[1], waiting[0], swap[0], swap[1]})
            ::close(fd);
        EXPECT_EQ(wrong, "");
        EXPECT_EQ(gSnapshotTree(Path("home")), home);
        EXPECT_EQ(gSnapshotTree(Path("design/.away")), library);
    }
}

class ReplacedFoldersSvnTest : public TSvnRepositoryFixture {
protected:
    // The design of the fixture with a second cell lib1/inv, a note to
    // quarrel over, and the user's home beside the working copy.
    void MakeTeamRepository()
    {
        WriteView("wc/lib1/inv/schematic", "schematic");
        WriteFile("wc/lib1/top/schematic/notes.txt", "first\n");
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
        ManageAll();
        WriteFile("home/Documents/letter.txt", "dear colleague\n");
    }

    // A committer puts links where the cell lib1/inv and the view
    // lib1/top/layout stood, both to a folder "shared" of the working copy,
    // and new links lib1/away and lib1/top/secret to the user's home.
    void CommitLinks()
    {
        const QString other = CheckoutOther();
        WriteView("other/shared/buf/schematic", "schematic");
        Svn({"add", "--", other + "/shared@"});
        Svn({"rm", "--", other + "/lib1/inv@", other + "/lib1/top/layout@"});
        Svn({"commit", "-m", "gone", "--", other + "@"});
        fs::create_symlink("../shared/buf", Path("other/lib1/inv"));
        fs::create_symlink("../../../shared/buf/schematic", Path("other/lib1/top/layout"));
        fs::create_symlink(Path("home"), Path("other/lib1/away"));
        fs::create_symlink(Path("home/Documents"), Path("other/lib1/top/secret"));
        Svn({"add", "--", other + "/lib1/inv@", other + "/lib1/top/layout@", other + "/lib1/away@",
             other + "/lib1/top/secret@"});
        Svn({"commit", "-m", "links", "--", other + "@"});
    }

    // How the update names each link.
    std::vector<std::string> LinkNotes() const
    {
        const std::string held = "library lib1 is not changed until the design is opened again (libdefs open)";
        return {
            "cell lib1/inv was replaced on disk: '" + Path("wc/lib1/inv") + "' is now a link; " + held,
            "view lib1/top/layout was replaced on disk: '" + Path("wc/lib1/top/layout") + "' is now a link; " + held,
            "'" + Path("wc/lib1/away") + "' is a versioned link leading outside the working copy (to '" + Path("home") +
                "'); " + held,
            "'" + Path("wc/lib1/top/secret") + "' is a versioned link leading outside the working copy (to '" +
                Path("home/Documents") + "'); " + held,
        };
    }
};

// A committer with no account here replaces a library by a versioned link
// to a home folder; the update says so by name, and no change reaches there
// until the design is opened again.
TEST_F(ReplacedFoldersSvnTest, AVersionedLinkInPlaceOfALibraryIsNamedAndNotWrittenThrough)
{
    ManageAll();
    WriteFile("home/Documents/letter.txt", "dear colleague\n");
    const QString other = CheckoutOther();
    const QString library = other + "/lib1";
    Svn({"rm", "--", library + "@"});
    Svn({"commit", "-m", "gone", "--", other + "@"});
    fs::create_symlink(Path("home"), Path("other/lib1"));
    Svn({"add", "--", library + "@"});
    Svn({"commit", "-m", "theirs", "--", other + "@"});
    const auto home = gSnapshotTree(m_root / "home");

    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    EXPECT_THAT(Result(), HasSubstr("library lib1 was replaced on disk: '" + Path("wc/lib1") +
                                    "' is now a link leading outside the working copy (to '" + Path("home") + "')"));
    EXPECT_THAT(Result(), ::testing::Not(HasSubstr("is a versioned link")));
    EXPECT_THAT(Result(), HasSubstr("libdefs open"));
    ASSERT_TRUE(fs::is_symlink(Path("wc/lib1")));
    const std::vector<std::string> scripts = {
        "cell delete -cell {lib1 Documents}",
        "cell new -name bin -inlibrary lib1",
        "property new -name p -type string -value v -inlibraries lib1",
    };
    for (const std::string& script : scripts)
        ExpectError(script, {"library 'lib1' was replaced on disk since the design was opened", "nothing was changed"});
    EXPECT_EQ(gSnapshotTree(m_root / "home"), home);
}

struct TLinkUpdateCase {
    std::string name;
    std::string update;
    bool quarrel; ///< the user changed what the committer changed: the update ends with a conflict
};

void PrintTo(const TLinkUpdateCase& c, std::ostream* out) { *out << c.name; }

class ReplacedFoldersLinkUpdateTest : public ReplacedFoldersSvnTest,
                                      public ::testing::WithParamInterface<TLinkUpdateCase> {};

// A committer brings links where a cell and a view stood and links to the
// user's home; the update names each, and the library takes no change,
// however often it is read again, until the design is opened again.
TEST_P(ReplacedFoldersLinkUpdateTest, VersionedLinksAreNamedAndTheirLibraryTakesNoChangeUntilTheOpen)
{
    const TLinkUpdateCase& c = GetParam();
    MakeTeamRepository();
    if (c.quarrel)
        CommitInOther("lib1/top/schematic/notes.txt", "theirs\n");
    CommitLinks();
    if (c.quarrel)
        WriteFile("wc/lib1/top/schematic/notes.txt", "mine\n");
    const auto home = gSnapshotTree(m_root / "home");

    const int code = Eval(c.update);
    EXPECT_EQ(code, c.quarrel ? TCL_ERROR : TCL_OK) << Result();
    if (c.quarrel) {
        EXPECT_THAT(Result(), HasSubstr("conflicts in"));
    }
    for (const std::string& note : LinkNotes())
        EXPECT_THAT(Result(), HasSubstr(note));
    ASSERT_TRUE(fs::is_symlink(Path("wc/lib1/away")));

    // Read again by a later update (which brings "shared" to a library's
    // update), the library is still held.
    Eval("workingcopy update");
    const auto shared = gSnapshotTree(m_root / "wc/shared");
    const std::vector<std::string> scripts = {
        "property new -name p -type string -value v -incells {{lib1 inv}}",
        "cell delete -cell {lib1 away}",
        "view delete -views {{lib1 top secret}}",
        "cell copy -cell {lib1 top} -tolibrary lib1 -newname top2",
    };
    for (const std::string& script : scripts)
        ExpectError(script, {"of library 'lib1' was replaced on disk since the design was opened",
                             "nothing was changed", "libdefs open"});
    EXPECT_EQ(gSnapshotTree(m_root / "home"), home);
    EXPECT_EQ(gSnapshotTree(m_root / "wc/shared"), shared);

    // Opened again, the design takes what stands now.
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval(scripts[0]), TCL_OK) << Result();
    EXPECT_TRUE(Exists("wc/shared/buf/.cellarium-properties"));
}

INSTANTIATE_TEST_SUITE_P(Updates, ReplacedFoldersLinkUpdateTest,
                         ::testing::Values(TLinkUpdateCase{"WholeWorkArea", "workingcopy update", false},
                                           TLinkUpdateCase{"LibraryWithAConflict", "library update -libraries lib1",
                                                           true}),
                         [](const auto& info) { return info.param.name; });

// A checkout has no design open on it: the links leading out of it are
// named before anyone opens it; those inside are not.
TEST_F(ReplacedFoldersSvnTest, ACheckoutNamesTheLinksLeadingOutOfIt)
{
    MakeTeamRepository();
    CommitLinks();
    // Ten more: the note names ten and counts the rest.
    const QString other = CheckoutOther();
    for (int i = 0; i < 10; ++i) {
        const std::string link = "other/lib1/top/more" + std::to_string(i);
        fs::create_symlink(Path("home"), Path(link));
        Svn({"add", "--", QString::fromStdString(Path(link)) + "@"});
    }
    Svn({"commit", "-m", "more links", "--", other + "@"});
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("workingcopy new -path " + Quote(Path("co")) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
              TCL_OK)
        << Result();
    const std::string warnings = Warnings(since);
    EXPECT_THAT(warnings,
                HasSubstr("'" + Path("co/lib1/away") + "' is a versioned link leading outside the working copy (to '" +
                          Path("home") + "')"));
    EXPECT_THAT(warnings, HasSubstr(" and 2 more links like these"));
    EXPECT_THAT(warnings, ::testing::Not(HasSubstr("co/lib1/inv")));
    EXPECT_THAT(warnings, ::testing::Not(HasSubstr("co/lib1/top/layout")));
}

} // namespace
} // namespace qor::cmd::test
