// A team's day with the library verbs: renames, deletes and commits of cells,
// views and libraries in a working copy that a colleague shares through
// svnserve. Every commit either succeeds or says truly why not. "wc" is the
// program's checkout (svn user alice), "other" the colleague's (bob).

#include "SvnRepositoryFixture.h"
#include "SvnServer.h"

#include "platform/core/FileFaults.h"
#include "platform/core/TCore.h"

#include "ProcessTestSupport.h"

#include <QProcess>

#include <csignal>
#include <filesystem>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TVcsTeamLibrariesTest : public TSvnRepositoryFixture {
protected:
    /// Serves the repository through svnserve to alice and bob only, moves
    /// "wc" to it and runs the program's svn as alice; "other" is bob's
    /// checkout (BobSvn).
    void ServeTwoUsers()
    {
        WriteFile("repo/conf/svnserve.conf",
                  "[general]\nanon-access = none\nauth-access = write\npassword-db = passwd\n");
        WriteFile("repo/conf/passwd", "[users]\nalice = a1\nbob = b2\n");
        ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
        m_url = m_server.Url("repo");
        BobSvn({"relocate", "--", QString::fromStdString(m_url + "/trunk"), QString::fromStdString(Path("wc"))});
        BobSvn(
            {"checkout", "--", QString::fromStdString(m_url + "/trunk") + "@", QString::fromStdString(Path("other"))});
        WriteFile("svn-as-alice", "#!/bin/sh\nexec svn --username alice --password a1 --no-auth-cache \"$@\"\n");
        fs::permissions(Path("svn-as-alice"), fs::perms::owner_all);
        qputenv("CELLARIUM_SVN", QByteArray::fromStdString(Path("svn-as-alice")));
    }
    std::string BobSvn(const QStringList& arguments)
    {
        return Svn(QStringList{arguments.front(), "--username", "bob", "--password", "b2", "--no-auth-cache"} +
                   arguments.mid(1));
    }
    QString Other(const std::string& relative) const { return QString::fromStdString(Path("other/" + relative)); }
    /// The paths the youngest revision of @p url changed, as "svn log -v" lists them.
    std::string LastChange(const std::string& url)
    {
        return BobSvn({"log", "-v", "-l", "1", "--", QString::fromStdString(url + "@")});
    }
    /// Listing of a repository's trunk read as bob.
    std::string ListingOf(const std::string& url) { return BobSvn({"list", "-R", "--", QString::fromStdString(url)}); }

    TSvnServer m_server;
};

// A rename not yet committed is svn's move. Deleting the renamed object
// undoes svn's addition and leaves the renamed object scheduled for
// deletion; a renamed object removed by hand is a missing tree, which the
// commit deletes by its topmost path. Either way the commit of the
// enclosing object takes the deletion, also after an update.
TEST_F(TVcsTeamLibrariesTest, ADeletedRenameIsCommittedAsTheDeletionOfTheRenamedObject)
{
    WriteView("wc/lib1/inv/schematic", "schematic");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ManageAll();
    ASSERT_EQ(Eval("cell rename -cell {lib1 top} -newname ren"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell delete -cells {{lib1 ren}}"), TCL_OK) << Result();
    EXPECT_EQ(Status("wc/lib1"), "D       " + Path("wc/lib1/top") + "\n");
    ASSERT_EQ(Eval("cell rename -cell {lib1 inv} -newname inv2"), TCL_OK) << Result();
    fs::remove_all(Path("wc/lib1/inv2"));
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library commit -libraries lib1 -description {cells go}"), TCL_OK) << Result();
    for (const char* name : {"top", "ren", "inv"})
        EXPECT_FALSE(gHas(Listing(), name)) << Listing();
    EXPECT_EQ(Status("wc"), "");

    WriteView("wc/lib1/top/schematic", "schematic");
    WriteView("wc/lib1/top/layout", "layout");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell manage -cells {{lib1 top}} -description back"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view rename -view {lib1 top layout} -newname lay2"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view delete -views {{lib1 top lay2}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell commit -cells {{lib1 top}} -description {view goes}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "lib1/top/schematic/")) << Listing();
    EXPECT_FALSE(gHas(Listing(), "layout")) << Listing();
    EXPECT_FALSE(gHas(Listing(), "lay2")) << Listing();
    EXPECT_EQ(Status("wc"), "");
    ASSERT_EQ(Eval("library commit -libraries lib1 -description again"), TCL_OK) << Result();
}

// svn commits a move with both its sides: a renamed library goes with the
// definitions file, or the answer names the library commit to make first.
TEST_F(TVcsTeamLibrariesTest, ARenamedLibraryGoesWithTheDefinitionsFileInOneRevision)
{
    ManageAll();
    ASSERT_EQ(Eval("library rename -library lib1 -newname libR"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description renamed"), TCL_OK) << Result();
    const std::string change = LastChange(m_url + "/trunk");
    EXPECT_TRUE(gHas(change, "M /trunk/lib.defs")) << change;
    EXPECT_TRUE(gHas(change, "D /trunk/lib1\n")) << change;
    EXPECT_TRUE(gHas(change, "A /trunk/libR (from /trunk/lib1:")) << change;
    EXPECT_EQ(Status("wc"), "");

    // With changes of its own inside, the library is committed first.
    ASSERT_EQ(Eval("library rename -library libR -newname libS"), TCL_OK) << Result();
    WriteFile("wc/libS/top/layout/shapes.txt", "edited\n");
    const std::string head = LastChange(m_url + "/trunk");
    ExpectError("libdefs commit -description again",
                {"library commit -libraries libS", "both its sides", "nothing was committed"});
    EXPECT_EQ(LastChange(m_url + "/trunk"), head);
    ASSERT_EQ(Eval("library commit -libraries libS -description library"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description again"), TCL_OK) << Result();
    EXPECT_EQ(Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/lib.defs@")}), "DEFINE libS libS\n");
    EXPECT_EQ(Status("wc"), "");
}

// A library renamed since the last commit, then deleted: the answer names
// what leaves the repository (the library under its committed name), and
// the definitions commit takes exactly that out.
TEST_F(TVcsTeamLibrariesTest, ADeletedRenamedLibrarySaysWhatLeavesTheRepository)
{
    ManageAll();
    ServeTwoUsers();
    ASSERT_EQ(Eval("library rename -library lib1 -newname libR"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library delete -libraries libR"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "svn deletes '" + Path("wc/lib1") + "' from the repository")) << Result();
    EXPECT_FALSE(gHas(Result(), "libR")) << Result();
    ASSERT_EQ(Eval("libdefs commit -description gone"), TCL_OK) << Result();
    const std::string change = LastChange(m_url + "/trunk");
    EXPECT_TRUE(gHas(change, "D /trunk/lib1\n")) << change;
    EXPECT_FALSE(gHas(ListingOf(m_url + "/trunk"), "lib1/")) << ListingOf(m_url + "/trunk");
    EXPECT_FALSE(gHas(ListingOf(m_url + "/trunk"), "libR")) << ListingOf(m_url + "/trunk");
}

// A folder reached through a link is the same folder: the definition line
// is written relative to the definitions file as opened, as for any folder
// inside the working copy.
TEST_F(TVcsTeamLibrariesTest, ANewLibraryReachedThroughALinkIsDefinedRelatively)
{
    fs::create_directory_symlink(Path("wc"), Path("wclink"));
    struct TCase {
        const char* opened; // the definitions file as opened
        const char* script; // %s: the absolute folder
        const char* folder;
        const char* line;
    };
    const TCase cases[] = {
        {"wc/lib.defs", "library new -name LA -path %s", "wclink/LA", "DEFINE LA LA"},
        {"wclink/lib.defs", "library new -name LB -path %s", "wc/LB", "DEFINE LB LB"},
        {"wclink/lib.defs", "library copy -library lib1 -newname LC -path %s", "wc/sub/LC", "DEFINE LC sub/LC"},
        {"wc/lib.defs", "library copy -library lib1 -newname LD -path %s", "wclink/LD", "DEFINE LD LD"},
    };
    fs::create_directory(Path("wc/sub"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path(c.opened))), TCL_OK) << Result();
        std::string script = c.script;
        script.replace(script.find("%s"), 2, Quote(Path(c.folder)));
        ASSERT_EQ(Eval(script), TCL_OK) << Result();
        EXPECT_TRUE(gHas(ReadFile("wc/lib.defs"), std::string(c.line) + "\n")) << ReadFile("wc/lib.defs");
    }
    // Outside the working copy a path stays as given.
    fs::create_directory(Path("kit"));
    ASSERT_EQ(Eval("library new -name LO -path " + Quote(Path("kit/LO"))), TCL_OK) << Result();
    EXPECT_TRUE(gHas(ReadFile("wc/lib.defs"), "DEFINE LO " + Path("kit/LO") + "\n")) << ReadFile("wc/lib.defs");
}

// The deletion's commit needs every lock inside: a colleague's lock is
// refused up front, and so is a repository that cannot be reached.
TEST_F(TVcsTeamLibrariesTest, ALibraryDeleteThatTheRepositoryCannotTakeIsRefusedBeforeAnythingIsDeleted)
{
    ManageAll();
    ServeTwoUsers();
    BobSvn({"lock", "-m", "mine", "--", Other("lib1/top/layout/shapes.txt") + "@"});
    const std::string defs = ReadFile("wc/lib.defs");
    ExpectError("library delete -libraries lib1", {"'" + Path("wc/lib1/top/layout/shapes.txt") +
                                                   "' is locked by bob in the repository; deleting the library "
                                                   "needs that lock; nothing was deleted"});
    EXPECT_TRUE(Exists("wc/lib1/top/layout/shapes.txt"));
    EXPECT_EQ(ReadFile("wc/lib.defs"), defs);
    EXPECT_EQ(Status("wc"), "");

    BobSvn({"unlock", "--", Other("lib1/top/layout/shapes.txt") + "@"});
    m_server.Stop();
    ExpectError("library delete -libraries lib1",
                {"nothing was deleted: deleting a managed library asks the repository, which cannot be reached"});
    EXPECT_TRUE(Exists("wc/lib1/top/layout/shapes.txt"));
    EXPECT_EQ(ReadFile("wc/lib.defs"), defs);
}

// A managed library folder gone from disk while svn did not follow: the
// next definitions commit deletes it from the repository and says so.
TEST_F(TVcsTeamLibrariesTest, AManagedLibraryGoneWithoutSvnLeavesTheRepositoryWithTheDefinitionsCommit)
{
    WriteView("wc/lib2/cell/layout", "layout");
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ManageAll();
    ASSERT_EQ(Eval("library manage -libraries lib2 -description two"), TCL_OK) << Result();

    // Removed by hand, its line taken out.
    fs::remove_all(Path("wc/lib1"));
    ASSERT_EQ(Eval("libdefs remove -namealias lib1"), TCL_OK) << Result();
    // Deleted while svn cannot run: the answer says svn did not schedule it.
    WriteFile("broken-svn", "#!/bin/sh\necho 'svn: E000000: broken' >&2\nexit 1\n");
    fs::permissions(Path("broken-svn"), fs::perms::owner_all);
    qputenv("CELLARIUM_SVN", QByteArray::fromStdString(Path("broken-svn")));
    ASSERT_EQ(Eval("library delete -libraries lib2"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "svn did not schedule the deletion of '" + Path("wc/lib2") + "'")) << Result();
    UseRealSvn();

    ASSERT_EQ(Eval("libdefs commit -description {both go}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), Path("wc/lib1"))) << Result();
    EXPECT_TRUE(gHas(Result(), "gone from disk")) << Result();
    EXPECT_FALSE(gHas(Listing(), "lib1")) << Listing();
    EXPECT_FALSE(gHas(Listing(), "lib2")) << Listing();
    EXPECT_EQ(Status("wc"), "");
}

// Libraries in working copies of two repositories (the second checked out
// inside the first): each copy is asked and brought to its own revision,
// and each commit is named with its copy.
TEST_F(TVcsTeamLibrariesTest, LibrariesOfTwoRepositoriesAreDeletedAndCommittedRootByRoot)
{
    ManageAll();
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repo2"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0);
    const std::string url2 = "file://" + Path("repo2");
    // The second repository is some revisions ahead of the first.
    for (const char* folder : {"trunk", "a", "b", "c", "d", "e"})
        Svn({"mkdir", "-m", "layout", "--", QString::fromStdString(url2 + "/" + folder)});
    Svn({"checkout", "--", QString::fromStdString(url2 + "/trunk@"), QString::fromStdString(Path("wc/ext"))});
    Svn({"update", "--", QString::fromStdString(Path("wc")) + "@"});
    Svn({"propset", "svn:ignore", "ext", "--", QString::fromStdString(Path("wc")) + "@"});
    WriteView("wc/ext/lib2/cell/layout", "layout");
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 ext/lib2\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("library manage -libraries lib2 -description two"), TCL_OK) << Result();
    // A line written by hand is the repository's: the next open finds its
    // folder versioned in a working copy the user alone steers.
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    Svn({"commit", "-m", "ignored", "--depth", "empty", "--", QString::fromStdString(Path("wc")) + "@"});
    ASSERT_EQ(Eval("libdefs commit -description {lib2 defined}"), TCL_OK) << Result();

    ASSERT_EQ(Eval("library delete -libraries {lib1 lib2}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), Path("wc/lib1"))) << Result();
    EXPECT_TRUE(gHas(Result(), Path("wc/ext/lib2"))) << Result();
    ASSERT_EQ(Eval("libdefs commit -description {both go}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "in '" + Path("wc") + "'")) << Result();
    EXPECT_TRUE(gHas(Result(), "in '" + Path("wc/ext") + "'")) << Result();
    EXPECT_FALSE(gHas(Listing(), "lib1")) << Listing();
    EXPECT_EQ(Svn({"list", "-R", "--", QString::fromStdString(url2 + "/trunk@")}), "");
    EXPECT_EQ(Status("wc"), "");
    EXPECT_EQ(Status("wc/ext"), "");
}

// Unversioned files in a renamed library's folder are no change of the
// library's: the definitions commit takes the rename without them, and they
// stay on disk, out of the repository. Where the library holds changes of
// its own, the refusal names them, as the library commit it names would add
// them.
TEST_F(TVcsTeamLibrariesTest, FilesSvnDoesNotHoldNeitherStopNorJoinTheCommitOfARename)
{
    ManageAll();
    ServeTwoUsers();
    ASSERT_EQ(Eval("library rename -library lib1 -newname libR"), TCL_OK) << Result();
    WriteFile("wc/libR/scratch.txt", "my notes\n");
    WriteFile("wc/libR/top/layout/scratch.log", "a run\n");
    ASSERT_EQ(Eval("libdefs commit -description renamed"), TCL_OK) << Result();
    std::string listing = ListingOf(m_url + "/trunk");
    EXPECT_TRUE(gHas(listing, "libR/top/layout/shapes.txt")) << listing;
    EXPECT_FALSE(gHas(listing, "scratch")) << listing;
    EXPECT_FALSE(gHas(listing, "lib1")) << listing;
    EXPECT_EQ(Status("wc"),
              "?       " + Path("wc/libR/scratch.txt") + "\n?       " + Path("wc/libR/top/layout/scratch.log") + "\n");

    ASSERT_EQ(Eval("library rename -library libR -newname libS"), TCL_OK) << Result();
    WriteFile("wc/libS/top/layout/shapes.txt", "edited\n");
    ExpectError("libdefs commit -description again",
                {"library commit -libraries libS", "move out of it what is not for the repository",
                 "'" + Path("wc/libS/scratch.txt") + "'", "'" + Path("wc/libS/top/layout/scratch.log") + "'",
                 "nothing was committed"});
    listing = ListingOf(m_url + "/trunk");
    EXPECT_TRUE(gHas(listing, "libR/")) << listing;
    EXPECT_FALSE(gHas(listing, "scratch")) << listing;
}

// A library of a second repository whose folder is the root of its own
// working copy: deleting it leaves no svn to schedule its deletion, so the
// delete says that no commit takes it out of its repository, naming its
// URL; the definitions commit takes the library of the first as it said.
TEST_F(TVcsTeamLibrariesTest, ADeleteSaysWhichLibrariesNoCommitTakesOutOfTheirRepository)
{
    ManageAll();
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repo2"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0);
    WriteFile("repo2/conf/svnserve.conf", "[general]\nanon-access = none\nauth-access = write\npassword-db = passwd\n");
    WriteFile("repo2/conf/passwd", "[users]\nalice = a1\nbob = b2\n");
    ServeTwoUsers();
    const std::string url2 = m_server.Url("repo2");
    WriteView("import/lib2/cell/layout", "layout");
    BobSvn({"import", "-m", "libraries", "--", QString::fromStdString(Path("import")),
            QString::fromStdString(url2 + "/trunk")});
    BobSvn({"checkout", "--", QString::fromStdString(url2 + "/trunk/lib2@"), QString::fromStdString(Path("wc/lib2"))});
    BobSvn({"update", "--", QString::fromStdString(Path("wc")) + "@"});
    BobSvn({"propset", "svn:ignore", "lib2", "--", QString::fromStdString(Path("wc")) + "@"});
    BobSvn({"commit", "-m", "ignored", "--depth", "empty", "--", QString::fromStdString(Path("wc")) + "@"});
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description {lib2 defined}"), TCL_OK) << Result();

    ASSERT_EQ(Eval("library delete -libraries {lib1 lib2}"), TCL_OK) << Result();
    const std::string answer = Result();
    EXPECT_TRUE(gHas(answer, "svn deletes '" + Path("wc/lib1") + "' from the repository with the next commit"))
        << answer;
    EXPECT_FALSE(gHas(answer, "'" + Path("wc/lib2") + "' from the repository")) << answer;
    EXPECT_TRUE(gHas(answer, "no commit takes '" + Path("wc/lib2") + "' (" + url2 +
                                 "/trunk/lib2) out of its repository: its working copy went with the deleted folders"))
        << answer;
    ASSERT_EQ(Eval("libdefs commit -description {both go}"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(ListingOf(m_url + "/trunk"), "lib1/")) << ListingOf(m_url + "/trunk");
    EXPECT_TRUE(gHas(ListingOf(url2 + "/trunk"), "lib2/cell/layout/")) << ListingOf(url2 + "/trunk");
    EXPECT_EQ(Status("wc"), "");
}

// A managed delete killed after the folder was removed and before svn was
// told: the open that completes it tells svn too, and the definitions
// commit takes the folder out of the repository.
TEST_F(TVcsTeamLibrariesTest, ACompletedDeleteOfAManagedLibraryIsScheduledInSvnByTheRecovery)
{
    ManageAll();
    bool completed = false;
    for (int n = 1; n < 100 && !completed; ++n) {
        const pid_t pid = gSpawnProgram([&] {
            core::faults::gFailFileOperationAt(n, core::faults::kKillProcess);
            return Eval("library delete -libraries lib1") == TCL_OK ? 0 : 1;
        });
        const bool killed = gWaitProgram(pid) == 128 + SIGKILL;
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
        ASSERT_TRUE(killed) << "the delete ran to its end without the recovery completing it";
        if (Exists("wc/lib1"))
            continue; // rolled back: as before the delete
        completed = true;
        EXPECT_TRUE(gHas(Warnings(since), "svn schedules the deletion of '" + Path("wc/lib1") + "'"))
            << Warnings(since);
        EXPECT_TRUE(gHas(Status("wc"), "D       " + Path("wc/lib1"))) << Status("wc");
    }
    ASSERT_TRUE(completed);
    ASSERT_EQ(Eval("libdefs commit -description {lib1 goes}"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(Listing(), "lib1")) << Listing();
    EXPECT_EQ(Status("wc"), "");
}

// The day of a designer whose colleague works in the same repository, with
// a library of a second repository checked out inside: renames, deletes and
// commits of cells, views and libraries, and every commit succeeds or says
// truly why not; the colleague's update follows.
TEST_F(TVcsTeamLibrariesTest, ATeamDayOfRenamesDeletesAndCommits)
{
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repo2"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0);
    const std::string url2 = "file://" + Path("repo2");
    Svn({"mkdir", "-m", "layout", "--", QString::fromStdString(url2 + "/trunk")});
    Svn({"checkout", "--", QString::fromStdString(url2 + "/trunk@"), QString::fromStdString(Path("wc/ext"))});
    WriteView("wc/lib2/cell/layout", "layout");
    WriteView("wc/lib3/cell/layout", "layout");
    WriteView("wc/ext/lib4/cell/layout", "layout");
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib3 lib3\nDEFINE lib4 ext/lib4\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ManageAll();
    ASSERT_EQ(Eval("library manage -libraries {lib2 lib3 lib4} -description more"), TCL_OK) << Result();
    Svn({"update", "--", QString::fromStdString(Path("wc")) + "@"});
    Svn({"propset", "svn:ignore", "ext", "--", QString::fromStdString(Path("wc")) + "@"});
    Svn({"commit", "-m", "ignored", "--depth", "empty", "--", QString::fromStdString(Path("wc")) + "@"});
    ServeTwoUsers();

    // Morning: a cell renamed, then thrown away; a view likewise.
    ASSERT_EQ(Eval("cell rename -cell {lib1 top} -newname top2"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view rename -view {lib1 top2 layout} -newname lay"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view delete -views {{lib1 top2 lay}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell commit -cells {{lib1 top2}} -description {layout goes}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell copy -cell {lib1 top2} -newname spare -tolibrary lib1 -manage"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell rename -cell {lib1 top2} -newname top3"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell delete -cells {{lib1 top3}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library commit -libraries lib1 -description {cells}"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(ListingOf(m_url + "/trunk"), "top")) << ListingOf(m_url + "/trunk");

    // Noon: a library renamed and edited; the definitions commit names the
    // library commit to make first, and after it goes itself.
    ASSERT_EQ(Eval("library rename -library lib2 -newname lib2b"), TCL_OK) << Result();
    WriteFile("wc/lib2b/cell/layout/master.tag", "noon\n");
    ExpectError("libdefs commit -description {lib2 renamed}", {"library commit -libraries lib2b"});
    ASSERT_EQ(Eval("library commit -libraries lib2b -description {lib2 renamed}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description {lib2 renamed}"), TCL_OK) << Result();

    // Afternoon: the colleague holds a lock in lib3, so it cannot go yet;
    // then it goes with lib4 of the other repository, each in its own.
    BobSvn({"update", "--", Other("") + "@"});
    BobSvn({"lock", "-m", "reviewing", "--", Other("lib3/cell/layout/master.tag") + "@"});
    ExpectError("library delete -libraries {lib3 lib4}", {"locked by bob", "nothing was deleted"});
    EXPECT_TRUE(Exists("wc/ext/lib4/cell/layout/master.tag"));
    BobSvn({"unlock", "--", Other("lib3/cell/layout/master.tag") + "@"});
    ASSERT_EQ(Eval("library delete -libraries {lib3 lib4}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description {lib3 and lib4 go}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "in '" + Path("wc") + "'")) << Result();
    EXPECT_TRUE(gHas(Result(), "in '" + Path("wc/ext") + "'")) << Result();
    EXPECT_EQ(Svn({"list", "-R", "--", QString::fromStdString(url2 + "/trunk@")}), "");

    // Evening: a library removed by hand goes with the definitions too.
    fs::remove_all(Path("wc/lib2b"));
    ASSERT_EQ(Eval("libdefs remove -namealias lib2b"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description {lib2b goes}"), TCL_OK) << Result();

    EXPECT_EQ(Status("wc"), "");
    EXPECT_EQ(Status("wc/ext"), "");
    const std::string listing = ListingOf(m_url + "/trunk");
    EXPECT_EQ(listing.find("lib2"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("lib3"), std::string::npos) << listing;
    EXPECT_TRUE(gHas(listing, "lib1/spare/schematic/")) << listing;
    BobSvn({"update", "--", Other("") + "@"});
    EXPECT_EQ(ReadFile("other/lib.defs"), ReadFile("wc/lib.defs"));
    EXPECT_EQ(ReadFile("wc/lib.defs"), "DEFINE lib1 lib1\n");
    EXPECT_FALSE(Exists("other/lib2"));
    EXPECT_FALSE(Exists("other/lib3"));
    EXPECT_FALSE(Exists("other/lib1/top"));
}

} // namespace
} // namespace qor::cmd::test
