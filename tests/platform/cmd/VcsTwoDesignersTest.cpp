// Two designers on one repository, each with a working copy: nothing one
// of them committed goes missing from the head through the other's verbs,
// and every refusal or failure says what was and was not done. "wc" is
// this program's copy; "other" the colleague's, changed with the real svn.

#include "SvnRepositoryFixture.h"
#include "SvnServer.h"

#include "platform/core/TCore.h"
#include "platform/log/Log.h"
#include "platform/log/LogLink.h"
#include "platform/log/LogMessage.h"
#include "platform/vcs/SvnProcess.h"
#include "tests/support/OtherUser.h"

#include "ProcessTestSupport.h"

#include <QProcess>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TVcsTwoDesignersTest : public TSvnRepositoryFixture {
protected:
    /// The youngest revision of the repository, as "rN".
    std::string Head()
    {
        std::string number = Svn({"info", "--show-item", "revision", "--", QString::fromStdString(m_url + "@")});
        number.erase(number.find_last_not_of(" \n") + 1);
        return "r" + number;
    }
    /// The text of a file at the head of trunk.
    std::string HeadText(const std::string& relative)
    {
        return Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/" + relative + "@")});
    }
    /// From here on svn runs through a stand-in that runs body (a shell
    /// script; "$@" are svn's words) and records every run's words in
    /// "svn-runs", one run a line.
    void UseStandInSvn(const std::string& body)
    {
        const std::string script = Path("stand-in-svn");
        WriteFile("stand-in-svn", "#!/bin/sh\necho \"$*\" >> " + Quote(Path("svn-runs")) + "\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        qputenv("CELLARIUM_SVN", QByteArray::fromStdString(script));
    }
    /// What the stand-in recorded.
    std::string SvnRuns() const { return Exists("svn-runs") ? ReadFile("svn-runs") : std::string(); }
    /// Locks the working copy as a client stopped in the middle leaves it.
    void LockWorkingCopy()
    {
        QProcess sqlite;
        sqlite.start("sqlite3", {QString::fromStdString(Path("wc/.svn/wc.db")),
                                 "INSERT INTO WC_LOCK (wc_id, local_dir_relpath, locked_levels) VALUES (1, '', -1);"});
        ASSERT_TRUE(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0) << sqlite.readAllStandardError().data();
        ASSERT_TRUE(gHas(Svn({"status", "--", QString::fromStdString(Path("wc")) + "@"}), "L")) << "not locked";
    }
    /// Serves the repository through svnserve (anyone may write, or only
    /// alice with password "se cret&1") and moves "wc" to it.
    void Serve(bool withPassword)
    {
        WriteFile("repo/conf/svnserve.conf", withPassword ? "[general]\nanon-access = read\nauth-access = write\n"
                                                            "password-db = passwd\n"
                                                          : "[general]\nanon-access = write\n");
        WriteFile("repo/conf/passwd", "[users]\nalice = se cret&1\n");
        ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
        Svn({"relocate", "--", QString::fromStdString(m_server.Url("repo/trunk")), QString::fromStdString(Path("wc"))});
    }

    TSvnServer m_server;

    /// From here on svn runs through a stand-in that answers the named
    /// sub-command with an error and passes the rest to the real client.
    void FailSvnCommand(const std::string& command)
    {
        const std::string script = Path("failing-svn");
        WriteFile("failing-svn", "#!/bin/sh\n"
                                 "if [ \"$1\" = " +
                                     command +
                                     " ]; then echo 'svn: E200042: stand-in failure' >&2; exit 1; fi\n"
                                     "exec svn \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
        qputenv("CELLARIUM_SVN", QByteArray::fromStdString(script));
    }
};

TEST_F(TVcsTwoDesignersTest, UnmanageOfAnObjectWhoseFilesAColleagueChangedIsRefusedNamingThemAndTheRevision)
{
    ManageAll();
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    const std::string theirs = Head();
    const auto before = WorkingCopyFiles();
    for (const char* script : {"view unmanage -views {{lib1 top layout}}", "cell unmanage -cells {{lib1 top}}",
                               "library unmanage -libraries lib1"}) {
        ExpectError(script, {"lib1/top/layout/shapes.txt", theirs, "update", "nothing was taken out"});
        EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "theirs\n") << script;
        EXPECT_EQ(Head(), theirs) << script;
    }
    EXPECT_EQ(WorkingCopyFiles(), before);
    // After an update the view can leave the repository, keeping the files.
    ASSERT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view unmanage -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "theirs\n");
    EXPECT_FALSE(gHas(Listing(), "lib1/top/layout")) << Listing();
}

TEST_F(TVcsTwoDesignersTest, CommitOfTheEnclosingObjectLeavesNewAndUnmanagedObjectsOut)
{
    ManageAll();
    ASSERT_EQ(Eval("view unmanage -views {{lib1 top schematic}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name symbol -incell {lib1 top} -type symbol"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell new -name fresh -inlibrary lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name layout -incell {lib1 fresh} -type layout"), TCL_OK) << Result();
    // New data of a managed view is committed with it.
    WriteFile("wc/lib1/top/layout/shapes.txt", "edited\n");
    WriteFile("wc/lib1/top/layout/extra/more.txt", "more\n");

    for (const char* script :
         {"cell commit -cells {{lib1 top}} -description c", "library commit -libraries lib1 -description l"}) {
        WriteFile("wc/lib1/top/layout/shapes.txt", std::string(script) + "\n");
        ASSERT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
        // The result says what was committed and what was left out.
        EXPECT_TRUE(gHas(Result(), "committed r")) << Result();
        EXPECT_TRUE(gHas(Result(), "not committed (Manage puts them there)")) << Result();
        EXPECT_TRUE(gHas(Result(), "lib1/top/symbol")) << Result();
        const std::string listing = Listing();
        EXPECT_TRUE(gHas(listing, "lib1/top/layout/extra/more.txt")) << script << ": " << listing;
        EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), std::string(script) + "\n");
        for (const char* out : {"lib1/top/schematic", "lib1/top/symbol", "lib1/fresh"})
            EXPECT_FALSE(gHas(listing, out)) << script << ": " << out << " in " << listing;
    }
    // Manage brings them in.
    ASSERT_EQ(Eval("view manage -views {{lib1 top schematic}} -description back"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "lib1/top/schematic/")) << Listing();
}

TEST_F(TVcsTwoDesignersTest, ACellOfOneNameMadeByBothNeverReplacesTheColleagues)
{
    ManageAll();
    CommitInOther("lib1/shared/layout/master.tag", "layout\n");
    CommitInOther("lib1/shared/layout/layout.oa", "their layout\n");
    const std::string theirs = Head();
    ASSERT_EQ(Eval("cell new -name shared -inlibrary lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name layout -incell {lib1 shared} -type layout"), TCL_OK) << Result();
    WriteFile("wc/lib1/shared/layout/layout.oa", "my layout\n");

    // Manage fails naming the cell, without the repository's internals.
    ASSERT_EQ(Eval("cell manage -cells {{lib1 shared}} -description mine"), TCL_ERROR);
    const std::string refusal = Result();
    EXPECT_TRUE(gHas(refusal, "lib1/shared")) << refusal;
    EXPECT_TRUE(gHas(refusal, "update first")) << refusal;
    EXPECT_FALSE(gHas(refusal, "transaction")) << refusal;
    EXPECT_FALSE(gHas(refusal, "filesystem")) << refusal;
    EXPECT_EQ(Head(), theirs);

    // The update meets the local cell; resolved as the local one, its commit
    // would replace the colleague's: refused, naming their revision.
    EXPECT_EQ(Eval("library update -libraries lib1"), TCL_ERROR) << Result();
    Svn({"resolve", "--accept", "working", "-R", "--", QString::fromStdString(Path("wc/lib1"))});
    ExpectError("cell commit -cells {{lib1 shared}} -description mine",
                {"lib1/shared", theirs, "nothing was committed"});
    ExpectError("library commit -libraries lib1 -description mine", {"lib1/shared", theirs, "nothing was committed"});
    EXPECT_EQ(Head(), theirs);
    EXPECT_EQ(HeadText("lib1/shared/layout/layout.oa"), "their layout\n");
    EXPECT_EQ(ReadFile("wc/lib1/shared/layout/layout.oa"), "my layout\n");
}

TEST_F(TVcsTwoDesignersTest, AFailureAfterTheCommitSaysWhichRevisionWasMade)
{
    ManageAll();
    fs::remove(Path("wc/lib1/top/layout/shapes.txt"));
    FailSvnCommand("update");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description gone"), TCL_ERROR);
    UseRealSvn();
    const std::string made = Head();
    EXPECT_TRUE(gHas(Result(), "committed " + made + ", but")) << Result();
    EXPECT_TRUE(gHas(Result(), "stand-in failure")) << Result();
    EXPECT_FALSE(gHas(Listing(), "shapes.txt")) << Listing();
}

TEST_F(TVcsTwoDesignersTest, AnUpdateCutShortSaysWhatItAppliedAndWhatItLeftConflicted)
{
    ManageAll();
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    CommitInOther("lib1/top/schematic/net.txt", "their net\n");
    WriteFile("wc/lib1/top/schematic/net.txt", "my net\n");
    // A client that brings two views and then loses the server.
    UseStandInSvn("if [ \"$1\" = update ]; then\n"
                  "  svn update --non-interactive --accept postpone -- " +
                  Quote(Path("wc/lib1/top/layout")) +
                  "@ >/dev/null\n"
                  "  echo 'svn: E210002: Network connection closed unexpectedly' >&2; exit 1\n"
                  "fi\nexec svn \"$@\"");
    ASSERT_EQ(Eval("library update -libraries lib1"), TCL_ERROR);
    const std::string message = Result();
    UseRealSvn();
    for (const char* part : {"E210002", "part of the update was applied", "revisions"})
        EXPECT_TRUE(gHas(message, part)) << part << ": " << message;
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "theirs\n");
    EXPECT_EQ(ReadFile("wc/lib1/top/schematic/net.txt"), "my net\n");
}

TEST_F(TVcsTwoDesignersTest, AnUpdateWhoseCheckCannotReachTheServerSaysItUpdated)
{
    ManageAll();
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    const std::string reached = Head();
    // The server goes away between the update and the check after it.
    UseStandInSvn("case \"$*\" in *' -u '*) echo 'svn: E170013: Unable to connect to a repository' >&2; exit 1;; "
                  "esac\nexec svn \"$@\"");
    ASSERT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_ERROR);
    UseRealSvn();
    EXPECT_TRUE(gHas(Result(), "updated to " + reached + "; could not check")) << Result();
    EXPECT_FALSE(gHas(Result(), "cannot update")) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "theirs\n");
}

TEST_F(TVcsTwoDesignersTest, AnUpdateLeavingConflictsNamesThemAndTheColumnsShowThem)
{
    ManageAll();
    CommitInOther("lib1/top/schematic/net.txt", "net\n");
    ASSERT_EQ(Eval("view update -views {{lib1 top schematic}}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "updated to r")) << Result();
    CommitInOther("lib1/top/schematic/net.txt", "their net\n");
    WriteFile("wc/lib1/top/schematic/net.txt", "my net\n");
    ExpectError("library update -libraries lib1", {"updated to r", "conflicts", "lib1/top/schematic/net.txt"});
    ASSERT_EQ(Eval("view refresh -views {{lib1 top schematic}}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "conflicted")) << Result();
}

TEST_F(TVcsTwoDesignersTest, ACopyLockedByAnotherClientNamesTheSvnCleanupToRun)
{
    ManageAll();
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    LockWorkingCopy();
    const std::string cleanup = "svn cleanup '" + Path("wc") + "'";
    ExpectError("view commit -views {{lib1 top layout}} -description c", {"lib1/top/layout", "E155004", cleanup});
    ExpectError("view update -views {{lib1 top layout}}", {"locked", cleanup});
    EXPECT_FALSE(gHas(Result(), "workingcopy cleanup")) << Result();
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "locked")) << Result();
    EXPECT_TRUE(gHas(Result(), "lib1/top/layout locked")) << Result();
    // Once the other client is gone, the named cleanup releases the copy.
    Svn({"cleanup", "--", QString::fromStdString(Path("wc")) + "@"});
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description c"), TCL_OK) << Result();
    EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "mine\n");
}

// Whether process @p pid is svn itself and holds a socket.
bool gTalksToANetwork(pid_t pid)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::ifstream comm(process + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "svn")
        return false;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(process + "/fd", error)) {
        std::error_code gone;
        if (fs::read_symlink(entry.path(), gone).string().rfind("socket:", 0) == 0)
            return true;
    }
    return false;
}

TEST_F(TVcsTwoDesignersTest, AClientKilledFromOutsideIsFollowedByCleanupAndALocalRefresh)
{
    ManageAll();
    Serve(false);
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    m_server.Pause();
    // The commit waits for the stalled server until someone kills it.
    UseStandInSvn("if [ \"$1\" = commit ]; then echo $$ > " + Quote(Path("commit.pid")) + "; fi\nexec svn \"$@\"");
    std::thread killer([this] {
        // Killed once svn itself has reached out to the stalled server.
        std::string pid;
        for (int attempt = 0; attempt < 3000; ++attempt) {
            // Read again until the line is whole: the file exists before echo wrote it.
            if (Exists("commit.pid") && (pid.empty() || pid.back() != '\n'))
                pid = ReadFile("commit.pid");
            if (!pid.empty() && pid.back() == '\n' && gTalksToANetwork(std::stoi(pid)))
                break;
            ::usleep(10000);
        }
        if (!pid.empty() && pid.back() == '\n')
            ::kill(std::stoi(pid), SIGKILL);
    });
    const int code = Eval("view commit -views {{lib1 top layout}} -description c");
    killer.join();
    const std::string runs = SvnRuns();
    UseRealSvn();
    ASSERT_EQ(code, TCL_ERROR);
    for (const char* part : {"svn commit was stopped from outside", "nothing after it was done", "was cleaned up"})
        EXPECT_TRUE(gHas(Result(), part)) << part << ": " << Result();
    // After the kill, only local questions: no status against the server.
    const std::string after = runs.substr(runs.find("commit"));
    EXPECT_TRUE(gHas(after, "cleanup")) << runs;
    EXPECT_FALSE(gHas(after, " -u ")) << runs;
    EXPECT_FALSE(gHas(Status("wc"), "L ")) << Status("wc");
    m_server.Resume();
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description again"), TCL_OK) << Result();
    EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "mine\n");
}

TEST_F(TVcsTwoDesignersTest, AStalledServerBoundsEveryQuestionAndTheColumnsShowTheLocalState)
{
    ManageAll();
    Serve(false);
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    m_server.Pause();
    qvcs::svn::gSetSilenceLimit(500);
    const std::size_t since = m_log->GetMessageCount();
    const int refresh = Eval("view refresh -views {{lib1 top layout}}");
    const std::string refreshed = Result();
    const int update = Eval("view update -views {{lib1 top layout}}");
    const std::string updated = Result();
    qvcs::svn::gSetSilenceLimit(0);
    m_server.Resume();
    ASSERT_EQ(refresh, TCL_OK) << refreshed;
    EXPECT_TRUE(gHas(refreshed, "modified")) << refreshed;
    EXPECT_TRUE(gHas(Warnings(since), "without an answer")) << Warnings(since);
    EXPECT_TRUE(gHas(Warnings(since), "could not be reached")) << Warnings(since);
    ASSERT_EQ(update, TCL_ERROR);
    EXPECT_TRUE(gHas(updated, "svn update waited")) << updated;
    EXPECT_TRUE(gHas(updated, "nothing of the update was applied")) << updated;
    EXPECT_FALSE(gHas(Status("wc"), "L ")) << Status("wc");
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "mine\n");
}

TEST_F(TVcsTwoDesignersTest, DefinitionsHoldingConflictMarkersAreNeitherEditedNorCommitted)
{
    ManageAll();
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE theirs theirs\n");
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE mine mine\n");
    EXPECT_EQ(Eval("workingcopy update"), TCL_ERROR);
    const std::string conflicted = ReadFile("wc/lib.defs");
    ASSERT_TRUE(gHas(conflicted, "<<<<<<<")) << conflicted;
    ExpectError("libdefs remove -namealias lib1", {"lib.defs", "conflict", "line 2", "nothing was changed"});
    EXPECT_EQ(ReadFile("wc/lib.defs"), conflicted);
    // Marked resolved with the markers still in: the commit is refused.
    Svn({"resolve", "--accept", "working", "--", QString::fromStdString(Path("wc/lib.defs")) + "@"});
    const std::string head = Head();
    ExpectError("libdefs commit -description resolved", {"lib.defs", "line 2", "conflict", "nothing was committed"});
    EXPECT_EQ(Head(), head);
    EXPECT_FALSE(gHas(HeadText("lib.defs"), "<<<<<<<"));
}

TEST_F(TVcsTwoDesignersTest, RefusalsOfTheRepositoryNameNoInternalsAndSayWhatCuresThem)
{
    ManageAll();
    const QString other = CheckoutOther();
    const QString theirShapes = other + "/lib1/top/layout/shapes.txt@";
    const struct {
        const char* name;
        std::function<void()> before;
        const char* script;
        std::vector<std::string> has;
    } cases[] = {
        {"locked by a colleague",
         [&] {
             Svn({"lock", "--username", "colleague", "-m", "theirs", "--", theirShapes});
         },
         "view repolock -views {{lib1 top layout}}",
         {"shapes.txt", "colleague", "nothing was locked"}},
        {"a newer version to lock",
         [&] {
             Svn({"unlock", "--username", "colleague", "--", theirShapes});
             CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
         },
         "view repolock -views {{lib1 top layout}}",
         {"W160042", "newer version", "update first", "nothing was locked"}},
        {"a commit into a folder the colleague deleted",
         [&] {
             Svn({"update", "--", other + "@"});
             Svn({"delete", "--", other + "/lib1/top/schematic@"});
             Svn({"commit", "-m", "gone", "--", other + "@"});
             Svn({"propset", "note", "mine", "--", QString::fromStdString(Path("wc/lib1/top/schematic")) + "@"});
         },
         "view commit -views {{lib1 top schematic}} -description mine",
         {"lib1/top/schematic", "update first"}},
    };
    for (const auto& c : cases) {
        c.before();
        ASSERT_EQ(Eval(c.script), TCL_ERROR) << c.name;
        const std::string message = Result();
        for (const std::string& part : c.has)
            EXPECT_TRUE(gHas(message, part)) << c.name << ": " << part << " in " << message;
        for (const char* internal : {"filesystem", "transaction"})
            EXPECT_FALSE(gHas(message, internal)) << c.name << ": " << message;
    }
}

TEST_F(TVcsTwoDesignersTest, AnUpdateThatAppliedNothingSaysSoAndNamesManyObjectsCountingTheRest)
{
    std::string views;
    for (int cell = 0; cell < 12; ++cell)
        for (const char* view : {"layout", "schematic"}) {
            const std::string name = "c" + std::to_string(cell);
            WriteView("wc/lib1/" + name + "/" + view, view);
            views += " {lib1 " + name + " " + view + "}";
        }
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ManageAll();
    // A commit of one view leaves the copy at mixed revisions.
    WriteFile("wc/lib1/c0/layout/shapes.txt", "mine\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 c0 layout}} -description mine"), TCL_OK) << Result();
    CommitInOther("lib1/c1/layout/shapes.txt", "theirs\n");
    const auto before = WorkingCopyFiles();
    FailSvnCommand("update");
    ASSERT_EQ(Eval("view update -views {" + views + "}"), TCL_ERROR);
    UseRealSvn();
    const std::string message = Result();
    for (const char* part : {"stand-in failure", "nothing of the update was applied", "as before", "and 14 more"})
        EXPECT_TRUE(gHas(message, part)) << part << ": " << message;
    EXPECT_FALSE(gHas(message, "part of the update")) << message;
    EXPECT_FALSE(gHas(message, "lib1/c11/")) << message;
    EXPECT_EQ(WorkingCopyFiles(), before);
}

TEST_F(TVcsTwoDesignersTest, AWorkingCopyThatCannotBeWrittenIsSaidSoNotCalledLocked)
{
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    ManageAll();
    // The copy stays root's; another account reads it through the test's own open folder.
    fs::permissions(m_root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const pid_t child = qor::test::gStartAs(qor::test::kNobody, [&] {
        ::alarm(60);
        qputenv("HOME", "/nonexistent");
        const int code = Eval("view update -views {{lib1 top layout}}");
        const std::string message = Result();
        const bool right = code == TCL_ERROR && gHas(message, "cannot be written (permission denied)") &&
                           gHas(message, Path("wc")) && !gHas(message, "cleanup");
        if (!right)
            std::fprintf(stderr, "%s\n", message.c_str());
        return right ? 0 : 1;
    });
    EXPECT_EQ(gWaitProgram(child), 0);
    EXPECT_FALSE(gHas(Status("wc"), "L ")) << Status("wc");
}

TEST_F(TVcsTwoDesignersTest, PropertyAndInstancesFilesHoldingConflictMarkersAreNeitherRewrittenNorRead)
{
    WriteFile("wc/lib1/top/.cellarium-properties", "string\towner\tfirst\n");
    WriteFile("wc/lib1/top/schematic/.cellarium-instances", "lib1 top layout\n");
    ManageAll();
    CommitInOther("lib1/top/.cellarium-properties", "string\towner\tcolleague\n");
    CommitInOther("lib1/top/schematic/.cellarium-instances", "lib1 top symbol\n");
    ExpectOk("property set -property owner -value mine -incells {{lib1 top}}");
    WriteFile("wc/lib1/top/schematic/.cellarium-instances", "lib1 top schematic\n");
    EXPECT_EQ(Eval("library update -libraries lib1"), TCL_ERROR);
    const std::string properties = ReadFile("wc/lib1/top/.cellarium-properties");
    const std::string instances = ReadFile("wc/lib1/top/schematic/.cellarium-instances");
    ASSERT_TRUE(gHas(properties, "<<<<<<<")) << properties;
    ASSERT_TRUE(gHas(instances, "<<<<<<<")) << instances;
    ExpectOk("cell new -name top2 -inlibrary lib1");

    struct TCase {
        std::string script;
        std::vector<std::string> parts;
    };
    const std::vector<TCase> cases = {
        {"property set -property owner -value again -incells {{lib1 top}}",
         {".cellarium-properties", "conflict", "line 1", "nothing was changed"}},
        {"property new -name other -type string -value v -incells {{lib1 top}}", {"conflict", "nothing was changed"}},
        {"property delete -properties owner -incells {{lib1 top}}", {"conflict", "nothing was changed"}},
        {"property rename -property owner -newname holder -incells {{lib1 top}}", {"conflict", "nothing was changed"}},
        {"property copy -property owner -newname owner -fromcell {lib1 top} -tocells {{lib1 top2}}", {"conflict"}},
        // Neither half of the file is an answer.
        {"property get -property owner -incell {lib1 top}", {"lib1/top", "conflict", "line 1"}},
        {"view replaceinstances -inviews {{lib1 top schematic}} -cellpairs {{{lib1 top} {lib1 top2}}}",
         {".cellarium-instances", "conflict", "line 1", "nothing was changed"}},
    };
    for (const auto& c : cases) {
        ExpectError(c.script, c.parts);
        EXPECT_EQ(ReadFile("wc/lib1/top/.cellarium-properties"), properties) << c.script;
        EXPECT_EQ(ReadFile("wc/lib1/top/schematic/.cellarium-instances"), instances) << c.script;
    }
    EXPECT_FALSE(Exists("wc/lib1/top2/.cellarium-properties"));
}

TEST_F(TVcsTwoDesignersTest, CancelAgainstAStalledServerLeavesNoLockAndAsksTheServerNothingMore)
{
    ManageAll();
    Serve(false);
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    // The user cancels the commit once it waits for the server.
    struct TCancelCommit final : qvcs::svn::TSvnWaitHook {
        bool committing = false, done = false;
        void Begin(const QString& doing) override { committing = doing == "svn commit"; }
        bool Poll(int elapsedMs) override { return committing && !done && elapsedMs > 300 && (done = true); }
        void End() override {}
    } hook;
    m_server.Pause();
    UseStandInSvn("exec svn \"$@\"");
    qvcs::svn::gSetSvnWaitHook(&hook);
    const int code = Eval("view commit -views {{lib1 top layout}} -description c");
    qvcs::svn::gSetSvnWaitHook(nullptr);
    const std::string runs = SvnRuns();
    UseRealSvn();
    m_server.Resume();
    ASSERT_EQ(code, TCL_ERROR);
    EXPECT_TRUE(gHas(Result(), "cancelled")) << Result();
    EXPECT_TRUE(gHas(Result(), "was cleaned up")) << Result();
    // After the cancel, only local questions: no status against the server.
    const std::string after = runs.substr(runs.find("commit"));
    EXPECT_FALSE(gHas(after, " -u ")) << runs;
    EXPECT_FALSE(gHas(Status("wc"), "L ")) << Status("wc");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description again"), TCL_OK) << Result();
    EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "mine\n");
}

TEST_F(TVcsTwoDesignersTest, ARefreshWithoutTheServerKeepsWhatOnlyTheRepositoryKnowsAndWarns)
{
    ManageAll();
    Serve(false);
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    Svn({"lock", "--username", "colleague", "-m", "mine now", "--",
         QString::fromStdString(Path("other/lib1/top/layout/shapes.txt")) + "@"});
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    const std::string reached = Result();
    EXPECT_TRUE(gHas(reached, "*")) << reached;
    EXPECT_TRUE(gHas(reached, "colleague")) << reached;
    m_server.Stop();
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Result(), reached);
    EXPECT_TRUE(gHas(Warnings(since), "could not be reached")) << Warnings(since);
}

TEST_F(TVcsTwoDesignersTest, APasswordInTheUrlReachesNeitherTheCommandLineNorTheWorkingCopy)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(Path("")));
    ManageAll();
    Serve(true);
    UseStandInSvn("exec svn \"$@\"");
    const std::size_t since = m_log->GetMessageCount();
    const int code = Eval("workingcopy new -path " + Quote(Path("wc2")) + " -vcstype svn -url " +
                          Quote(m_server.Url("repo/trunk").replace(6, 0, "alice:se%20cret%261@")));
    const std::string runs = SvnRuns();
    UseRealSvn();
    qputenv("HOME", home);
    ASSERT_EQ(code, TCL_OK) << Result();
    EXPECT_FALSE(gHas(runs, "cret")) << runs;
    EXPECT_TRUE(gHas(runs, "--username alice")) << runs;
    const std::string url = Svn({"info", "--show-item", "url", "--", QString::fromStdString(Path("wc2")) + "@"});
    EXPECT_TRUE(gHas(url, "svn://alice@127.0.0.1")) << url;
    std::string database;
    ASSERT_NO_THROW(database = ReadFile("wc2/.svn/wc.db"));
    EXPECT_FALSE(gHas(database, "cret"));
    EXPECT_TRUE(gHas(Warnings(since), "credential store")) << Warnings(since);
    EXPECT_TRUE(Exists("wc2/lib1/top/layout/shapes.txt"));
}

// A password holding "/", "#" or "?" typed as it is, as the masking of
// messages reads it, is split off as well; a URL with a query (which may
// hold a password, typed or as svn writes "?") is refused before svn runs.
TEST_F(TVcsTwoDesignersTest, NoSecretOfAUrlReachesTheCommandLineHoweverItIsWritten)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(Path("")));
    ManageAll();
    // Only alice with her password reads the repository.
    WriteFile("repo/conf/svnserve.conf", "[general]\nanon-access = none\nauth-access = write\npassword-db = passwd\n");
    WriteFile("repo/conf/passwd", "[users]\nalice = pa/ss#w?rd\n");
    ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
    UseStandInSvn("exec svn \"$@\"");
    const std::string typed = m_server.Url("repo/trunk").replace(6, 0, "alice:pa/ss#w?rd@");
    const int code = Eval("workingcopy new -path " + Quote(Path("wc2")) + " -vcstype svn -url " + Quote(typed));
    const std::string answer = Result();
    std::string runs = SvnRuns();
    EXPECT_EQ(code, TCL_OK) << answer;
    for (const char* part : {"pa/ss", "ss#w", "w?rd"})
        EXPECT_FALSE(gHas(runs, part)) << part << ": " << runs;
    EXPECT_TRUE(Exists("wc2/lib1/top/layout/shapes.txt"));

    for (const std::string& url : {m_server.Url("repo/trunk?pw=s3cret"), m_server.Url("repo/trunk%3Fpw=s3cret")}) {
        fs::remove(Path("svn-runs"));
        EXPECT_EQ(Eval("workingcopy new -path " + Quote(Path("wc3")) + " -vcstype svn -url " + Quote(url)), TCL_ERROR)
            << url;
        EXPECT_TRUE(gHas(Result(), "holds no query")) << Result();
        EXPECT_TRUE(gHas(Result(), "nothing was run")) << Result();
        EXPECT_FALSE(gHas(Result(), "s3cret")) << Result();
        EXPECT_EQ(SvnRuns(), "") << url;
        EXPECT_FALSE(Exists("wc3"));
    }
    UseRealSvn();
    qputenv("HOME", home);
}

TEST_F(TVcsTwoDesignersTest, ExternalsAreNeverFetchedButNamed)
{
    ManageAll();
    Svn({"mkdir", "-m", "private", "--", QString::fromStdString(m_url + "/private@")});
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    const QString other = CheckoutOther();
    Svn({"propset", "svn:externals", QString::fromStdString("secret " + m_url + "/private"), "--", other + "/lib1@"});
    Svn({"commit", "-m", "external", "--", other + "@"});
    ASSERT_EQ(Eval("library update -libraries lib1"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "externals were not fetched")) << Result();
    EXPECT_TRUE(gHas(Result(), "/private")) << Result();
    EXPECT_FALSE(Exists("wc/lib1/secret"));
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("workingcopy new -path " + Quote(Path("wc3")) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
              TCL_OK)
        << Result();
    EXPECT_FALSE(Exists("wc3/lib1/secret"));
    EXPECT_TRUE(gHas(Warnings(since), "externals were not fetched")) << Warnings(since);
    // The folder defining them keeps its leading "/".
    EXPECT_TRUE(gHas(Warnings(since), "'" + Path("wc3/lib1") + "'")) << Warnings(since);

    // An external on a view: its export fetches nothing of it, and says so.
    Svn({"propset", "svn:externals", QString::fromStdString("secret " + m_url + "/private"), "--",
         other + "/lib1/top/layout@"});
    Svn({"commit", "-m", "external on a view", "--", other + "@"});
    const std::size_t exported = m_log->GetMessageCount();
    ASSERT_EQ(Eval("view export -view {lib1 top layout} -version HEAD -name layout_head"), TCL_OK) << Result();
    EXPECT_TRUE(Exists("wc/lib1/top/layout_head/shapes.txt"));
    EXPECT_FALSE(Exists("wc/lib1/top/layout_head/secret"));
    EXPECT_TRUE(gHas(Warnings(exported), "externals were not fetched")) << Warnings(exported);
    EXPECT_TRUE(gHas(Warnings(exported), "secret " + m_url + "/private")) << Warnings(exported);
}

TEST_F(TVcsTwoDesignersTest, ManyViewsTakeAFewSvnRunsPerVerb)
{
    ManageAll();
    std::string views;
    for (int cell = 0; cell < 70; ++cell)
        for (const char* view : {"layout", "schematic", "symbol"}) {
            const std::string name = "c" + std::to_string(cell);
            WriteView("wc/lib1/" + name + "/" + view, view);
            views += " {lib1 " + name + " " + view + "}";
        }
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    UseStandInSvn("exec svn \"$@\"");
    ASSERT_EQ(Eval("view manage -views {" + views + "} -description many"), TCL_OK) << Result();
    const std::string runs = SvnRuns();
    UseRealSvn();
    // Not a question per new cell folder: once about the objects, once about
    // the folders above them, once after.
    std::size_t infos = 0;
    for (std::size_t at = runs.find("info "); at != std::string::npos; at = runs.find("info ", at + 1))
        infos += at == 0 || runs[at - 1] == '\n';
    EXPECT_LE(infos, 4u) << runs;
    EXPECT_TRUE(gHas(Listing(), "lib1/c69/symbol/")) << Listing();

    // Each verb on the 210 views (more than a status names one by one): one
    // run of the verb itself and a few questions around it, the refresh of
    // the columns included. A status walks the whole library: the check
    // after an update or unlock is the refresh's too, and a lock's look at
    // its files serves its refresh, with no question to the server when
    // svn took every lock.
    CommitInOther("lib1/c0/layout/shapes.txt", "theirs\n");
    for (int cell = 0; cell < 70; ++cell)
        WriteFile("wc/lib1/c" + std::to_string(cell) + "/symbol/shapes.txt", "mine\n");
    const struct {
        std::string script;
        std::size_t most, statuses, withServer;
    } verbs[] = {
        {"view update -views {" + views + "}", 6, 2, 1},
        {"view repolock -views {" + views + "}", 3, 1, 0},
        {"view repounlock -views {" + views + "}", 4, 2, 1},
        {"view commit -views {" + views + "} -description mine", 6, 3, 1},
    };
    for (const auto& verb : verbs) {
        fs::remove(Path("svn-runs"));
        UseStandInSvn("exec svn \"$@\"");
        const int code = Eval(verb.script);
        const std::string made = SvnRuns();
        UseRealSvn();
        ASSERT_EQ(code, TCL_OK) << verb.script.substr(0, 20) << ": " << Result();
        EXPECT_LE(std::count(made.begin(), made.end(), '\n'), static_cast<std::ptrdiff_t>(verb.most))
            << verb.script.substr(0, 20) << ":\n"
            << made;
        std::size_t statuses = 0, withServer = 0;
        std::istringstream lines(made);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("status ", 0) == 0) {
                ++statuses;
                withServer += gHas(line, " -u ");
            }
        EXPECT_LE(statuses, verb.statuses) << verb.script.substr(0, 20) << ":\n" << made;
        EXPECT_LE(withServer, verb.withServer) << verb.script.substr(0, 20) << ":\n" << made;
    }
    EXPECT_EQ(ReadFile("wc/lib1/c0/layout/shapes.txt"), "theirs\n");
    EXPECT_EQ(HeadText("lib1/c69/symbol/shapes.txt"), "mine\n");
    EXPECT_FALSE(gHas(Status("wc"), " K ")) << Status("wc");
    ASSERT_EQ(Eval("view unmanage -views {" + views + "}"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(Listing(), "lib1/c5/layout")) << Listing();
    EXPECT_TRUE(Exists("wc/lib1/c69/symbol"));
}

TEST_F(TVcsTwoDesignersTest, ALockIsAllOrNothingAndAWorkingCopyIsNotDeletedWithItsLocks)
{
    ManageAll();
    CheckoutOther();
    Svn({"lock", "--username", "colleague", "-m", "theirs", "--",
         QString::fromStdString(Path("other/lib1/top/layout/shapes.txt")) + "@"});
    ExpectError("cell repolock -cells {{lib1 top}}", {"shapes.txt", "colleague", "nothing was locked"});
    EXPECT_FALSE(gHas(Status("wc"), " K ")) << Status("wc");
    // A copy holding locks gives them back before it goes.
    ASSERT_EQ(Eval("workingcopy new -path " + Quote(Path("wc2")) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
              TCL_OK)
        << Result();
    Svn({"lock", "-m", "mine", "--", QString::fromStdString(Path("wc2/lib1/top/schematic/master.tag")) + "@"});
    ASSERT_EQ(Eval("workingcopy delete -path " + Quote(Path("wc2"))), TCL_OK) << Result();
    EXPECT_FALSE(Exists("wc2"));
    const std::string info =
        Svn({"info", "--", QString::fromStdString(m_url + "/trunk/lib1/top/schematic/master.tag@")});
    EXPECT_FALSE(gHas(info, "Lock Owner")) << info;
}

TEST_F(TVcsTwoDesignersTest, RevertBringsFilesBackWithTheirHistory)
{
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/shapes.txt", "second\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description second"), TCL_OK) << Result();
    fs::remove(Path("wc/lib1/top/layout/shapes.txt"));
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description gone"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view revert -view {lib1 top layout} -version 3"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "rectangle 0 0 1 1\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description back"), TCL_OK) << Result();
    EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "rectangle 0 0 1 1\n");
    // The file's history goes on from its old self.
    const std::string log =
        Svn({"log", "-q", "--", QString::fromStdString(m_url + "/trunk/lib1/top/layout/shapes.txt@")});
    EXPECT_TRUE(gHas(log, "r3 ")) << log;
}

// svn moves and copies what the program renames and copies, so history goes
// with it; the cell folder, older than the view committed inside it, is
// brought up to date first, or deleting it would be "out of date".
TEST_F(TVcsTwoDesignersTest, RenameAndCopyOfManagedObjectsKeepTheirHistoryAfterTheDesignersOwnCommit)
{
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/shapes.txt", "second\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description second"), TCL_OK) << Result();
    ASSERT_EQ(Head(), "r4");
    ASSERT_EQ(Eval("cell rename -cell {lib1 top} -newname renamed"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view rename -view {lib1 renamed schematic} -newname sch"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library commit -libraries lib1 -description moved"), TCL_OK) << Result();
    EXPECT_EQ(Head(), "r5");
    const std::string listing = Listing();
    EXPECT_TRUE(gHas(listing, "lib1/renamed/layout/shapes.txt")) << listing;
    EXPECT_TRUE(gHas(listing, "lib1/renamed/sch/")) << listing;
    EXPECT_FALSE(gHas(listing, "lib1/top/")) << listing;
    EXPECT_EQ(HeadText("lib1/renamed/layout/shapes.txt"), "second\n");
    const auto history = [&](const std::string& view) {
        EXPECT_EQ(Eval("view history -view {" + view + "}"), TCL_OK) << Result();
        return Result();
    };
    for (const char* revision : {"{3 ", "{4 ", "{5 "})
        EXPECT_TRUE(gHas(history("lib1 renamed layout"), revision))
            << revision << " in " << history("lib1 renamed layout");
    EXPECT_TRUE(gHas(history("lib1 renamed sch"), "{3 ")) << history("lib1 renamed sch");

    // A managed copy of a managed view is committed as svn's copy; the
    // copy keeps what the program wrote into it.
    WriteFile("wc/lib1/renamed/layout/shapes.txt", "third\n");
    ASSERT_EQ(Eval("view copy -view {lib1 renamed layout} -newname twin -tocell {lib1 renamed} -manage"), TCL_OK)
        << Result();
    EXPECT_EQ(HeadText("lib1/renamed/twin/shapes.txt"), "third\n");
    for (const char* revision : {"{3 ", "{4 "})
        EXPECT_TRUE(gHas(history("lib1 renamed twin"), revision)) << revision << " in " << history("lib1 renamed twin");
    EXPECT_EQ(Status("wc/lib1/renamed/twin"), "");
    // The commit of a renamed view alone takes the place it left as well.
    ASSERT_EQ(Eval("view rename -view {lib1 renamed sch} -newname symbol"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view commit -views {{lib1 renamed symbol}} -description alone"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "lib1/renamed/symbol/")) << Listing();
    EXPECT_FALSE(gHas(Listing(), "lib1/renamed/sch/")) << Listing();
    // So does a library's.
    ASSERT_EQ(Eval("library rename -library lib1 -newname libx"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library commit -libraries libx -description library"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "libx/renamed/symbol/")) << Listing();
    EXPECT_FALSE(gHas(Listing(), "lib1/")) << Listing();
    EXPECT_TRUE(gHas(history("libx renamed layout"), "{4 ")) << history("libx renamed layout");
    ASSERT_EQ(Eval("library copy -library libx -newname liby -path " + Quote(Path("wc/liby")) + " -manage"), TCL_OK)
        << Result();
    EXPECT_TRUE(gHas(Listing(), "liby/renamed/twin/shapes.txt")) << Listing();
    EXPECT_TRUE(gHas(history("liby renamed layout"), "{4 ")) << history("liby renamed layout");
    // A colleague's copy receives the moves as they are.
    CheckoutOther();
    EXPECT_TRUE(Exists("other/libx/renamed/twin/shapes.txt"));
    EXPECT_FALSE(Exists("other/lib1"));
    // Moving a folder inside which a colleague committed would delete their
    // change from the head: refused until an update.
    CommitInOther("libx/renamed/symbol/theirs.txt", "theirs\n");
    ExpectError("cell rename -cell {libx renamed} -newname again",
                {"libx/renamed/symbol", "update first", "nothing was renamed"});
    EXPECT_TRUE(Exists("wc/libx/renamed/layout/shapes.txt"));
    EXPECT_FALSE(Exists("wc/libx/again"));
}

// The New Library dialog hands an absolute path. A definition line naming
// the maker's working copy would send every colleague's program to the
// maker's folder (or to none, on another host): a folder inside the
// definitions file's folder is named relative to it, as the other lines are.
TEST_F(TVcsTwoDesignersTest, ANewLibraryInsideTheWorkingCopyIsDefinedRelativeToTheDefinitionsFile)
{
    ManageAll();
    fs::create_directories(Path("kit"));
    ASSERT_EQ(Eval("library new -name LC -path " + Quote(Path("wc/LC")) + " -manage"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library copy -library lib1 -newname LD -path " + Quote(Path("wc/LD")) + " -manage"), TCL_OK)
        << Result();
    ASSERT_EQ(Eval("library new -name LO -path " + Quote(Path("kit/LO"))), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib.defs"),
              "DEFINE lib1 lib1\nDEFINE LC LC\nDEFINE LD LD\nDEFINE LO " + Path("kit/LO") + "\n")
        << "a folder outside the working copy keeps its absolute path";
    ASSERT_EQ(Eval("libdefs commit -description {two libraries}"), TCL_OK) << Result();

    // The colleague receives the definitions and opens his own copy of them.
    CheckoutOther();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("other/lib.defs"))), TCL_OK) << Result();
    for (const char* name : {"LC", "LD"}) {
        const auto library = core::TCore::GetInstance().FindLibrary(CStringU(name));
        ASSERT_TRUE(library) << name;
        EXPECT_EQ(std::string(library->GetPath().GetContent()), Path(std::string("other/") + name)) << name;
    }
    EXPECT_TRUE(Exists("other/LD/top/layout/shapes.txt"));
    ASSERT_EQ(Eval("cell new -name fresh -inlibrary LD"), TCL_OK) << Result();
    EXPECT_TRUE(Exists("other/LD/fresh"));
    EXPECT_FALSE(Exists("wc/LD/fresh"));
}

// A managed library deleted and the definitions file committed: the
// repository loses the folder too, so that the colleague's update removes
// it and no update of the maker's brings it back.
TEST_F(TVcsTwoDesignersTest, ADeletedManagedLibraryLeavesTheRepositoryWithTheDefinitionsFileCommit)
{
    Serve(false);
    ManageAll();
    const QString other = CheckoutOther();
    ASSERT_TRUE(Exists("other/lib1/top/layout/shapes.txt"));
    ASSERT_EQ(Eval("library delete -libraries lib1"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "'" + Path("wc/lib1") + "'")) << Result();
    EXPECT_TRUE(gHas(Result(), "libdefs commit")) << Result();
    EXPECT_TRUE(gHas(Status("wc"), "D       " + Path("wc/lib1"))) << Status("wc");
    ASSERT_EQ(Eval("libdefs commit -description {lib1 goes}"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(Listing(), "lib1/")) << Listing();
    EXPECT_EQ(HeadText("lib.defs"), "");
    EXPECT_FALSE(gHas(Status("wc"), "lib1")) << Status("wc");

    Svn({"update", "--", other + "@"});
    EXPECT_FALSE(Exists("other/lib1"));
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    EXPECT_FALSE(Exists("wc/lib1"));
    EXPECT_FALSE(core::TCore::GetInstance().FindLibrary(CStringU("lib1")));
}

// svn copies a conflicted object as a plain one: a managed copy must not
// commit the unresolved edit (here one bringing back a view the colleague
// took out of the repository). The conflicted object stays in the copy,
// unversioned, and the result names it.
TEST_F(TVcsTwoDesignersTest, AManagedCopyLeavesOutWhatIsConflictedAtItsSource)
{
    WriteFile("wc/lib1/top/schematic/net.txt", "base\n");
    ManageAll();
    const QString other = CheckoutOther();
    Svn({"delete", "--keep-local", "--", other + "/lib1/top/schematic@"});
    Svn({"commit", "-m", "unmanaged", "--", other + "@"});
    WriteFile("wc/lib1/top/schematic/net.txt", "unresolved\n");
    EXPECT_EQ(Eval("library update -libraries lib1"), TCL_ERROR) << Result();
    ASSERT_TRUE(gHas(Svn({"status", "--", QString::fromStdString(Path("wc/lib1/top/schematic@"))}), "C"));
    // A view never managed is left out of the copy's commit too, and named.
    ASSERT_EQ(Eval("view new -name extra -incell {lib1 top} -type layout"), TCL_OK) << Result();

    struct TCase {
        const char* script;
        const char* copied;      // the copy's folder, below wc
        const char* leftOut;     // the conflicted object in the copy
        const char* unversioned; // the never managed view in the copy
    };
    const TCase cases[] = {
        {"library copy -library lib1 -newname lib1c -path @ -manage", "lib1c", "lib1c/top/schematic",
         "lib1c/top/extra"},
        {"cell copy -cell {lib1 top} -newname top2 -tolibrary lib1 -manage", "lib1/top2", "lib1/top2/schematic",
         "lib1/top2/extra"},
        // The conflicted view itself: its copy stays out as a whole.
        {"view copy -view {lib1 top schematic} -newname sch2 -tocell {lib1 top} -manage", "lib1/top/sch2",
         "lib1/top/sch2", nullptr},
    };
    for (const TCase& c : cases) {
        std::string script = c.script;
        if (const auto at = script.find('@'); at != std::string::npos)
            script.replace(at, 1, Quote(Path("wc/lib1c")));
        ASSERT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
        EXPECT_TRUE(gHas(Result(), "hold a conflict")) << script << ": " << Result();
        EXPECT_TRUE(gHas(Result(), c.leftOut)) << script << ": " << Result();
        const std::string listing = Listing();
        EXPECT_FALSE(gHas(listing, std::string(c.leftOut) + "/")) << script << ": " << listing;
        if (c.unversioned) {
            EXPECT_TRUE(gHas(Result(), c.unversioned)) << script << ": " << Result();
            EXPECT_FALSE(gHas(listing, std::string(c.unversioned) + "/")) << script << ": " << listing;
        }
        if (std::string(c.copied) != c.leftOut) {
            EXPECT_TRUE(gHas(listing, std::string(c.copied) + "/layout/shapes.txt") ||
                        gHas(listing, std::string(c.copied) + "/top/layout/shapes.txt"))
                << script << ": " << listing;
            EXPECT_TRUE(gHas(Result(), "committed r")) << script << ": " << Result();
        }
        // The files stay in the copy, outside version control, and nothing
        // of the copy waits uncommitted.
        EXPECT_EQ(ReadFile(std::string("wc/") + c.leftOut + "/net.txt"), "unresolved\n") << script;
        EXPECT_EQ(Status(std::string("wc/") + c.copied).substr(0, 1), "?") << script;
    }
    // The source keeps its conflict for the designer to resolve.
    EXPECT_TRUE(gHas(Status("wc/lib1/top/schematic"), "C"));
    EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "rectangle 0 0 1 1\n");
}

TEST_F(TVcsTwoDesignersTest, TextFromSvnNeverBecomesALinkAndOrdinaryUrlsStayReadable)
{
    ManageAll();
    const QString other = CheckoutOther();
    WriteFile("other/lib1/top/layout/shapes.txt", "theirs\n");
    Svn({"commit", "-m", "<shell>open me[[file:///etc/passwd]]</shell> fix per review http://wiki: see page 2/3", "--",
         other + "@"});
    ASSERT_EQ(Eval("view history -view {lib1 top layout}"), TCL_OK) << Result();
    const std::string history = Result();
    for (const qlog::TLogTextPiece& piece : qlog::gSplitLogLinks(CStringU(history)))
        EXPECT_TRUE(piece.target.IsEmpty()) << history;
    EXPECT_TRUE(gHas(history, "http://wiki: see page 2/3")) << history;
}

TEST_F(TVcsTwoDesignersTest, AWorkingCopyOfAnotherFormatOrInsideAnotherIsSaidSo)
{
    ManageAll();
    ExpectError("workingcopy new -path " + Quote(Path("wc/lib1/inner")) + " -vcstype svn -url " +
                    Quote(m_url + "/trunk"),
                {"inside the working copy", "nothing was checked out"});
    EXPECT_FALSE(Exists("wc/lib1/inner"));
    // A copy made by an older client.
    QProcess sqlite;
    sqlite.start("sqlite3", {QString::fromStdString(Path("wc/.svn/wc.db")), "PRAGMA user_version = 29;"});
    ASSERT_TRUE(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
    for (const char* script : {"view commit -views {{lib1 top layout}} -description c",
                               "view update -views {{lib1 top layout}}", "view repolock -views {{lib1 top layout}}"}) {
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_TRUE(gHas(Result(), "E155036")) << script << ": " << Result();
        EXPECT_FALSE(gHas(Result(), "unreadable answer")) << script << ": " << Result();
    }
}

} // namespace
} // namespace qor::cmd::test
