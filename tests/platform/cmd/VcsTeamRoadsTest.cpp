// The roads by which a designer's work reaches a team's repository: svn's
// files of a conflict never reach the head by any of them (a plain copy, a
// folder copied in the shell, a managed copy, Manage, a commit, a library
// copy); a password in a URL never reaches svn's command line or a message,
// however it is spelled; a managed copy whose commit fails is not left
// scheduled; an object named twice is done once. "wc" is this program's
// copy; "other" the colleague's, changed with the real svn.

#include "SvnRepositoryFixture.h"
#include "SvnServer.h"
#include "tests/support/ScopedEnv.h"

#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "platform/vcs/TVcsPackage.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// The lines of `svn status` that schedule something (added, deleted,
/// replaced, modified); conflicted, unversioned ones and the summary are
/// not among them.
std::string gScheduled(const std::string& status)
{
    std::istringstream lines(status);
    std::string scheduled;
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 8 && gHas(line, "/") && (line[0] == 'A' || line[0] == 'D' || line[0] == 'R'))
            scheduled += line + "\n";
    return scheduled;
}

class TVcsTeamRoadsTest : public TSvnRepositoryFixture {
protected:
    /// What of the head is svn's of a conflict: files named so, and files
    /// holding a line that opens svn's markers.
    std::string ConflictLeftoversAtHead()
    {
        std::string found;
        static const std::regex svns(R"(\.(mine|working|r[0-9]+|prej)$)");
        std::istringstream lines(Listing());
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, svns))
                found += line + "\n";
        fs::remove_all(Path("head"));
        Svn({"export", "--", QString::fromStdString(m_url + "/trunk@"), QString::fromStdString(Path("head"))});
        for (const auto& entry : fs::recursive_directory_iterator(Path("head"))) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);)
                if (line.rfind("<<<<<<<", 0) == 0) {
                    found += entry.path().string() + " holds markers\n";
                    break;
                }
        }
        return found;
    }
    /// The log's text from index @p since on, a line each.
    std::string LogText(std::size_t since) const
    {
        std::string texts;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            texts += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        return texts;
    }
    void OpenAgain() { ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result(); }
    /// Serves the repository through svnserve (read by anyone, written by
    /// alice and bob only), moves "wc" to it and runs the program's svn as
    /// alice; "other" is bob's checkout (BobSvn).
    void ServeTwoUsers()
    {
        WriteFile("repo/conf/svnserve.conf",
                  "[general]\nanon-access = read\nauth-access = write\npassword-db = passwd\n");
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
    /// bob commits @p theirs to a file of lib1 that alice changed to @p
    /// mine, and alice's update leaves it in conflict.
    void ConflictWithBob(const std::string& relative, const std::string& theirs, const std::string& mine)
    {
        BobSvn({"update", "--", QString::fromStdString(Path("other")) + "@"});
        WriteFile("other/lib1/" + relative, theirs);
        BobSvn({"commit", "-m", "theirs", "--", QString::fromStdString(Path("other")) + "@"});
        WriteFile("wc/lib1/" + relative, mine);
        Svn({"update", "--accept", "postpone", "--", QString::fromStdString(Path("wc")) + "@"});
        ASSERT_TRUE(gHas(Status("wc/lib1/" + relative), "C       ")) << Status("wc");
    }

    TSvnServer m_server;
};

// A colleague's commit and the designer's own changes leave, by a real
// update, a binary conflict (layout.oa.r2, .r3, no markers), a text conflict
// merged by hand without svn resolve (.mine, .r2, .r3, no markers left) and
// property conflicts of a file and of the view's folder (.prej files holding
// svn's marker lines). Whichever road the designer takes afterwards, none
// of svn's files reaches the head.
TEST_F(TVcsTeamRoadsTest, NoConflictFileReachesTheHeadByAnyRoad)
{
    WriteFile("wc/lib1/top/layout/layout.oa", std::string("oa\0base", 7));
    WriteFile("wc/lib1/top/layout/net.txt", "base\n");
    WriteFile("wc/lib1/top/schematic/sch.oa", "sch\n");
    ManageAll();
    ASSERT_TRUE(gHas(Svn({"proplist", "--", QString::fromStdString(Path("wc/lib1/top/layout/layout.oa")) + "@"}),
                     "svn:mime-type"));
    const QString other = CheckoutOther();
    WriteFile("other/lib1/top/layout/layout.oa", std::string("oa\0theirs", 9));
    WriteFile("other/lib1/top/layout/net.txt", "theirs\n");
    Svn({"propset", "owner", "colleague", "--", other + "/lib1/top/schematic/sch.oa@", other + "/lib1/top/schematic@"});
    Svn({"commit", "-m", "theirs", "--", other + "@"});
    WriteFile("wc/lib1/top/layout/layout.oa", std::string("oa\0mine", 7));
    WriteFile("wc/lib1/top/layout/net.txt", "mine\n");
    const QString wc = QString::fromStdString(Path("wc"));
    Svn({"propset", "owner", "me", "--", wc + "/lib1/top/schematic/sch.oa@", wc + "/lib1/top/schematic@"});
    Svn({"update", "--accept", "postpone", "--", wc + "@"});
    // svn's files, named by the revisions: two of the binary file, three of
    // the text file, one per property conflict.
    std::vector<std::string> leftovers;
    for (const char* view : {"layout", "schematic"})
        for (const auto& entry : fs::directory_iterator(Path("wc/lib1/top/" + std::string(view))))
            if (std::regex_search(entry.path().filename().string(), std::regex(R"(\.(mine|r[0-9]+|prej)$)")))
                leftovers.push_back(std::string(view) + "/" + entry.path().filename().string());
    std::sort(leftovers.begin(), leftovers.end());
    ASSERT_EQ(leftovers.size(), 7u);
    ASSERT_EQ(leftovers[2], "layout/net.txt.mine");
    ASSERT_EQ(leftovers[5], "schematic/dir_conflicts.prej");
    // Merged by hand, never marked resolved.
    WriteFile("wc/lib1/top/layout/net.txt", "merged\n");
    OpenAgain();
    ASSERT_EQ(ConflictLeftoversAtHead(), "");
    const std::string conflicted = gScheduled(Status("wc"));

    // A plain copy takes svn's files along; Manage of the copy refuses them.
    ExpectOk("cell copy -cell {lib1 top} -newname top2 -tolibrary lib1");
    std::vector<std::string> named{"svn's files of an unresolved conflict", "nothing was put under"};
    for (const std::string& file : leftovers)
        named.push_back("top2/" + file + "'");
    ExpectError("cell manage -cells {{lib1 top2}}", named);
    // A view folder copied in the shell, then Manage.
    fs::copy(Path("wc/lib1/top/layout"), Path("wc/lib1/top/lay3"), fs::copy_options::recursive);
    OpenAgain();
    named = {"nothing was put under"};
    for (const std::string& file : leftovers)
        if (file.rfind("layout/", 0) == 0)
            named.push_back("lay3/" + file.substr(7) + "'");
    ExpectError("view manage -views {{lib1 top lay3}}", named);
    // svn's files put into a managed view by hand with the file they belong
    // to, then a commit.
    ExpectOk("view new -name plan -incell {lib1 top} -type schematic");
    ASSERT_EQ(Eval("view manage -views {{lib1 top plan}} -description plan"), TCL_OK) << Result();
    for (const std::string& file : {std::string("layout/layout.oa"), leftovers[0], leftovers[1], leftovers[6]})
        fs::copy(Path("wc/lib1/top/" + file), Path("wc/lib1/top/plan"));
    ExpectError("view commit -views {{lib1 top plan}} -description x",
                {"plan/" + leftovers[0].substr(7) + "'", "plan/" + leftovers[1].substr(7) + "'", "plan/sch.oa.prej'",
                 "nothing was committed"});
    EXPECT_EQ(ConflictLeftoversAtHead(), "");
    EXPECT_EQ(gScheduled(Status("wc")), conflicted);

    // Managed copies: of the conflicted cell, and of the library holding
    // the plain copy: whatever they commit, none of svn's files.
    for (const std::string& script :
         {std::string("cell copy -cell {lib1 top} -newname top4 -tolibrary lib1 -manage"),
          std::string("cell copy -cell {lib1 top2} -newname top5 -tolibrary lib1 -manage"),
          "library copy -library lib1 -newname lib1c -path " + Quote(Path("wc/lib1c")) + " -manage"}) {
        Eval(script);
        EXPECT_EQ(ConflictLeftoversAtHead(), "") << script << ": " << Result();
    }
}

// A text conflict in a design file left unresolved: its markers reach the
// head by no road, whatever the file's kind. Every file a commit or Manage
// sends is read for svn's set of markers; the refusal names the file and
// the line, and nothing is scheduled or committed.
TEST_F(TVcsTeamRoadsTest, NoFileHoldingSvnsMarkersReachesTheHeadByAnyRoad)
{
    WriteFile("wc/lib1/top/layout/layout.oa", "oa base\n");
    ManageAll();
    ServeTwoUsers();
    ConflictWithBob("top/layout/layout.oa", "oa theirs\n", "oa mine\n");
    const std::string marked = ReadFile("wc/lib1/top/layout/layout.oa");
    ASSERT_TRUE(gHas(marked, "<<<<<<< .mine\n")) << marked;
    // A binary design file with svn's set of lines in it, as a merge tool
    // leaves them in a file svn took for text.
    using namespace std::string_literals;
    const std::string binary = "oa\0\1\2\n<<<<<<< .working\n\0mine\n||||||| .merge-left.r2\n\0base\n"
                               "=======\n\0theirs\n>>>>>>> .merge-right.r4\n\xff"s;
    const std::string refused = "hold the conflict markers";
    struct TRoad {
        std::string name;
        std::function<void()> prepare;
        std::string script;
        std::vector<std::string> named;
    };
    const std::vector<TRoad> roads = {
        {"a plain copy, svn's files deleted as the refusal says",
         [&] {
             ExpectOk("view copy -view {lib1 top layout} -newname lay2 -tocell {lib1 top}");
             for (const auto& entry : fs::directory_iterator(Path("wc/lib1/top/lay2")))
                 if (std::regex_search(entry.path().filename().string(), std::regex(R"(\.(mine|r[0-9]+)$)")))
                     fs::remove(entry.path());
         },
         "view manage -views {{lib1 top lay2}}",
         {refused, "lay2/layout.oa' (line 1)", "edit each", "nothing was put under"}},
        {"the conflicted file alone copied into a new view",
         [&] {
             ExpectOk("view new -name lay3 -incell {lib1 top} -type layout");
             fs::copy_file(Path("wc/lib1/top/layout/layout.oa"), Path("wc/lib1/top/lay3/layout.oa"));
         },
         "view manage -views {{lib1 top lay3}}",
         {refused, "lay3/layout.oa' (line 1)", "nothing was put under"}},
        {"a binary file holding the set, in a managed view",
         [&] { WriteFile("wc/lib1/top/schematic/sch.oa", binary); },
         "view commit -views {{lib1 top schematic}} -description x",
         {refused, "schematic/sch.oa' (line 2)", "nothing was committed"}},
        {"resolved as working with the markers still in",
         [&] {
             Svn({"resolve", "--accept", "working", "--",
                  QString::fromStdString(Path("wc/lib1/top/layout/layout.oa")) + "@"});
         },
         "view commit -views {{lib1 top layout}} -description x",
         {refused, "layout/layout.oa' (line 1)", "nothing was committed"}},
        {"a managed copy of the library",
         [] {},
         "library copy -library lib1 -newname lib1c -path " + Quote(Path("wc/lib1c")) + " -manage",
         {"not put under version control", refused, "lib1c/top/layout/layout.oa' (line 1)"}},
    };
    for (const TRoad& road : roads) {
        road.prepare();
        const std::string scheduled = gScheduled(Status("wc"));
        ExpectError(road.script, road.named);
        EXPECT_TRUE(gHas(Result(), "'=======' or begins '||||||| '")) << road.name << ": " << Result();
        EXPECT_EQ(gScheduled(Status("wc")), scheduled) << road.name;
        EXPECT_EQ(ConflictLeftoversAtHead(), "") << road.name;
    }
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/layout.oa"), marked);
    // Merged by hand: the view goes to the head.
    WriteFile("wc/lib1/top/layout/layout.oa", "oa merged\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description merged"), TCL_OK) << Result();
    EXPECT_EQ(Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/lib1/top/layout/layout.oa@")}), "oa merged\n");
}

// A file of a revision is svn's only beside the file it belongs to, or
// beside the other side of a conflict: a designer's "notes.r1" and
// "notes.r2" alone are design files; the one leftover of a binary conflict
// that a plain copy took along, its twin deleted, is svn's.
TEST_F(TVcsTeamRoadsTest, AFileOfARevisionIsSvnsOnlyBesideItsBaseOrTheOtherSide)
{
    WriteFile("wc/lib1/top/layout/layout.oa", std::string("oa\0base", 7));
    ManageAll();
    ServeTwoUsers();
    ExpectOk("view new -name notes -incell {lib1 top} -type schematic");
    WriteFile("wc/lib1/top/notes/notes.r1", "first thoughts\n");
    WriteFile("wc/lib1/top/notes/notes.r2", "second thoughts\n");
    ASSERT_EQ(Eval("view manage -views {{lib1 top notes}} -description notes"), TCL_OK) << Result();
    for (const char* file : {"notes.r1", "notes.r2"})
        EXPECT_TRUE(gHas(Listing(), std::string("lib1/top/notes/") + file + "\n")) << Listing();

    ConflictWithBob("top/layout/layout.oa", std::string("oa\0theirs", 9), std::string("oa\0mine", 7));
    ExpectOk("view copy -view {lib1 top layout} -newname lay2 -tocell {lib1 top}");
    std::vector<std::string> revisions;
    for (const auto& entry : fs::directory_iterator(Path("wc/lib1/top/lay2")))
        if (std::regex_search(entry.path().filename().string(), std::regex(R"(\.r[0-9]+$)")))
            revisions.push_back(entry.path().filename().string());
    std::sort(revisions.begin(), revisions.end());
    ASSERT_EQ(revisions.size(), 2u);
    fs::remove(Path("wc/lib1/top/lay2/" + revisions[0]));
    ExpectError("view manage -views {{lib1 top lay2}}",
                {"svn's files of an unresolved conflict", "lay2/" + revisions[1] + "'", "nothing was put under"});
    EXPECT_FALSE(gHas(Listing(), "lay2")) << Listing();
    EXPECT_EQ(gScheduled(Status("wc")), "");
}

// A commit of a managed copy that the repository refuses: svn does not keep
// the copy scheduled ("A +") for the designer's next commit to take
// unasked; the answer says so, and Manage puts it there later.
TEST_F(TVcsTeamRoadsTest, AManagedCopyWhoseCommitFailsIsNotLeftScheduled)
{
    ManageAll();
    WriteFile("repo/hooks/pre-commit", "#!/bin/sh\necho 'the repository is frozen for the tape-out' >&2\nexit 1\n");
    fs::permissions(Path("repo/hooks/pre-commit"), fs::perms::owner_all);
    const struct {
        std::string script;
        std::string copy; // below wc
    } cases[] = {
        {"cell copy -cell {lib1 top} -newname top2 -tolibrary lib1 -manage", "lib1/top2"},
        {"view copy -view {lib1 top layout} -newname lay2 -tocell {lib1 top} -manage", "lib1/top/lay2"},
        {"library copy -library lib1 -newname lib1c -path " + Quote(Path("wc/lib1c")) + " -manage", "lib1c"},
    };
    const std::string listing = Listing();
    for (const auto& c : cases) {
        ExpectError(c.script, {"created, but not put under version control", "frozen for the tape-out",
                               "svn no longer holds '" + Path("wc/" + c.copy) + "' as a copy to add"});
        EXPECT_EQ(gScheduled(Status("wc")), "") << c.script;
        EXPECT_TRUE(gHas(Status("wc/" + c.copy), "?       " + Path("wc/" + c.copy))) << c.script;
        EXPECT_TRUE(Exists("wc/" + c.copy)) << c.script;
        EXPECT_EQ(Listing(), listing) << c.script;
    }
    fs::remove(Path("repo/hooks/pre-commit"));
    ASSERT_EQ(Eval("cell manage -cells {{lib1 top2}} -description later"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "lib1/top2/layout/shapes.txt"));
}

// A name given twice is one object: the verb is done once and its answer
// is that of one success, never a failure for what was done.
TEST_F(TVcsTeamRoadsTest, AnObjectNamedTwiceIsDoneOnce)
{
    ManageAll();
    CheckoutOther();
    const struct {
        std::string script;
        std::string changed; // a file below wc the verb brings back or takes; empty: none
        std::string expected;
    } cases[] = {
        {"library discard -libraries {lib1 lib1}", "lib1/top/layout/shapes.txt", "rectangle 0 0 1 1\n"},
        {"library update -libraries {lib1 lib1}", "", ""},
        {"cell discard -cells {{lib1 top} {lib1 top}}", "lib1/top/layout/shapes.txt", "rectangle 0 0 1 1\n"},
        {"view commit -views {{lib1 top layout} {lib1 top layout}} -description twice", "", ""},
    };
    for (const auto& c : cases) {
        WriteFile("wc/lib1/top/layout/shapes.txt", c.changed.empty() ? "twice\n" : "edited\n");
        if (gHas(c.script, "update"))
            CommitInOther("lib1/top/schematic/master.tag", "theirs\n");
        ASSERT_EQ(Eval(c.script), TCL_OK) << c.script << ": " << Result();
        EXPECT_FALSE(gHas(Result(), "not part of the open design")) << Result();
        if (!c.changed.empty())
            EXPECT_EQ(ReadFile("wc/" + c.changed), c.expected) << c.script;
        if (gHas(c.script, "update"))
            EXPECT_EQ(ReadFile("wc/lib1/top/schematic/master.tag"), "theirs\n");
        if (gHas(c.script, "commit"))
            EXPECT_EQ(Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/lib1/top/layout/shapes.txt@")}),
                      "twice\n");
    }
    // One row for the view (and one per file inside it), not two.
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout} {lib1 top layout}}"), TCL_OK) << Result();
    const std::string rows = Result();
    EXPECT_EQ(rows.find("{lib1/top/layout "), rows.rfind("{lib1/top/layout ")) << rows;
    EXPECT_TRUE(gHas(rows, "{lib1/top/layout ")) << rows;
}

// The password of a URL in every spelling, with a recording svn first on
// PATH: split off and given on svn's standard input where the URL reads one
// way only, else refused before any run; never in svn's words, the answer
// or the log.
TEST_F(TVcsTeamRoadsTest, NoPasswordReachesSvnsCommandLineOrAMessageInAnySpelling)
{
    const qor::test::TScopedEnv home("HOME", Path(""));
    ManageAll();
    WriteFile("repo/conf/svnserve.conf", "[general]\nanon-access = none\nauth-access = write\npassword-db = passwd\n");
    WriteFile("repo/conf/passwd", "[users]\ncarol = 12 hushQ\ngrace = pa/hushQ\nheidi = p/hushQ\nivan = p@hushQ\n"
                                  "judy = p?hushQ\nkate = pa://hushQ\n");
    ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
    const std::string real = QStandardPaths::findExecutable("svn").toStdString();
    ASSERT_FALSE(real.empty());
    WriteFile("bin/svn",
              "#!/bin/sh\necho \"$*\" >> " + Quote(Path("svn-runs")) + "\nexec " + Quote(real) + " \"$@\"\n");
    fs::permissions(Path("bin/svn"), fs::perms::owner_all);
    const qor::test::TScopedEnv path("PATH", Path("bin") + ":" + std::getenv("PATH"));

    const struct {
        const char* userInfo;       // as typed into the URL
        bool taken;                 // checked out, or refused before any run
        const char* host = nullptr; // the host typed after it; nullptr: the server's
    } cases[] = {
        {"alice:2024/summer/hushQ", false},
        {"bob:12#hushQ", false},
        {"carol:12 hushQ", true},
        {"dave:/hushQ", false},
        {"erin:#hushQ", false},
        {"frank:8080/hushQ", false},
        {"grace:pa/hushQ", true},
        {"heidi:p%2FhushQ", true},
        {"ivan:p@hushQ", true},
        {"judy:p?hushQ", true},
        {"mallory:12?hushQ", false},
        {"kate:pa://hushQ", true},
        // Hosts the grammar of names in ASCII would not read.
        {"niaj:12/hushQ", false, "bücher.example"},
        {"olivia:12/hushQ", false, "HEAD"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "wc" + std::to_string(++n);
        std::string url = m_server.Url("repo/trunk").replace(6, 0, std::string(c.userInfo) + "@");
        if (c.host)
            url.replace(url.rfind("@") + 1, std::string("127.0.0.1").size(), c.host);
        fs::remove(Path("svn-runs"));
        const std::size_t since = m_log->GetMessageCount();
        const int code = Eval("workingcopy new -path " + Quote(Path(folder)) + " -vcstype svn -url " + Quote(url));
        const std::string runs = Exists("svn-runs") ? ReadFile("svn-runs") : std::string();
        EXPECT_FALSE(gHas(runs, "hushQ")) << c.userInfo << ": " << runs;
        EXPECT_FALSE(gHas(Result(), "hushQ")) << c.userInfo << ": " << Result();
        EXPECT_FALSE(gHas(LogText(since), "hushQ")) << c.userInfo << ": " << LogText(since);
        if (c.taken) {
            EXPECT_EQ(code, TCL_OK) << c.userInfo << ": " << Result();
            EXPECT_TRUE(Exists(folder + "/lib1/top/layout/shapes.txt")) << c.userInfo;
        } else {
            EXPECT_EQ(code, TCL_ERROR) << c.userInfo;
            const std::string masked = "svn://***@" + std::string(c.host ? c.host : "127.0.0.1");
            for (const std::string& part : {std::string("cannot be read one way only"), std::string("%2F"),
                                            std::string("nothing was run"), masked})
                EXPECT_TRUE(gHas(Result(), part)) << c.userInfo << ": " << part << ": " << Result();
            EXPECT_FALSE(gHas(runs, "checkout")) << c.userInfo << ": " << runs;
            EXPECT_FALSE(Exists(folder)) << c.userInfo;
        }
    }
}

// A working copy checked out by plain svn with the password in its URL
// (svn keeps that URL and hands it back in every answer), holding a cell
// and a view whose names hold "@": the verbs that ask the repository by
// URL (history, export, revert) split the password off svn's own URLs, or
// run by the working copy's path; none reaches svn's words, the answer or
// the log. A recording svn stands first on PATH.
TEST_F(TVcsTeamRoadsTest, NoPasswordOfACheckedOutUrlReachesACommandLine)
{
    const qor::test::TScopedEnv home("HOME", Path(""));
    WriteView("wc/lib1/t@p/lay@one", "layout");
    WriteFile("wc/lib1/t@p/lay@one/shapes.txt", "first\n");
    OpenAgain();
    ManageAll();
    WriteFile("repo/conf/svnserve.conf", "[general]\nanon-access = read\nauth-access = write\npassword-db = passwd\n");
    WriteFile("repo/conf/passwd", "[users]\nalice = hushQ\nbob = bob-pw\n");
    ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
    const std::string withPassword = m_server.Url("repo/trunk").replace(6, 0, "alice:hushQ@");
    Svn({"relocate", "--", QString::fromStdString(withPassword), QString::fromStdString(Path("wc"))});
    // Bob's second version of the view, for the verbs to go back to the first.
    const QString other = QString::fromStdString(Path("other"));
    Svn({"checkout", "--username", "bob", "--password", "bob-pw", "--",
         QString::fromStdString(m_server.Url("repo/trunk@")), other});
    WriteFile("other/lib1/t@p/lay@one/shapes.txt", "second\n");
    Svn({"commit", "--username", "bob", "--password", "bob-pw", "-m", "second", "--", other + "@"});
    Svn({"update", "--", QString::fromStdString(Path("wc")) + "@"});
    ASSERT_TRUE(gHas(Svn({"info", "--", QString::fromStdString(Path("wc")) + "@"}), "alice:hushQ@"))
        << "svn hands the password back";
    std::string first =
        Svn({"log", "-q", "-r", "1:HEAD", "-l", "1", "--", QString::fromStdString(Path("wc/lib1/t@p/lay@one")) + "@"});
    first = first.substr(first.find("\nr") + 2);
    first = first.substr(0, first.find(' '));
    OpenAgain();

    const std::string real = QStandardPaths::findExecutable("svn").toStdString();
    ASSERT_FALSE(real.empty());
    WriteFile("bin/svn",
              "#!/bin/sh\necho \"$*\" >> " + Quote(Path("svn-runs")) + "\nexec " + Quote(real) + " \"$@\"\n");
    fs::permissions(Path("bin/svn"), fs::perms::owner_all);
    const qor::test::TScopedEnv path("PATH", Path("bin") + ":" + std::getenv("PATH"));
    const std::string scripts[] = {
        "view history -view {lib1 t@p lay@one}",
        "view export -view {lib1 t@p lay@one} -version " + first + " -name lay@old",
        "view revert -view {lib1 t@p lay@one} -version " + first,
    };
    for (const std::string& script : scripts) {
        fs::remove(Path("svn-runs"));
        const std::size_t since = m_log->GetMessageCount();
        EXPECT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
        const std::string runs = Exists("svn-runs") ? ReadFile("svn-runs") : std::string();
        EXPECT_TRUE(gHas(runs, "alice@127.0.0.1") || gHas(runs, Path("wc"))) << script << ": " << runs;
        EXPECT_FALSE(gHas(runs, "hushQ")) << script << ": " << runs;
        EXPECT_FALSE(gHas(Result(), "hushQ")) << script << ": " << Result();
        EXPECT_FALSE(gHas(LogText(since), "hushQ")) << script << ": " << LogText(since);
    }
    EXPECT_EQ(ReadFile("wc/lib1/t@p/lay@old/shapes.txt"), "first\n");
    EXPECT_EQ(ReadFile("wc/lib1/t@p/lay@one/shapes.txt"), "first\n");
}

// A colleague renamed the cell (its name holds "@") after the view's first
// version: the history lists that version, and export and revert reach it
// under the name it had then, following the object back through the move.
TEST_F(TVcsTeamRoadsTest, AVersionFromBeforeARenameIsExportedAndRevertedTo)
{
    WriteFile("wc/lib1/top/layout/shapes.txt", "first\n");
    ManageAll();
    const QString other = CheckoutOther();
    // A move's destination takes no peg revision.
    Svn({"move", "--", other + "/lib1/top@", other + "/lib1/t@p"});
    Svn({"commit", "-m", "renamed", "--", other + "@"});
    CommitInOther("lib1/t@p/layout/shapes.txt", "second\n");
    Svn({"update", "--", QString::fromStdString(Path("wc")) + "@"});
    OpenAgain();
    ASSERT_EQ(Eval("lindex [view history -view {lib1 t@p layout}] end 0"), TCL_OK) << Result();
    const std::string first = Result();

    ASSERT_EQ(Eval("view export -view {lib1 t@p layout} -version " + first + " -name old"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/t@p/old/shapes.txt"), "first\n") << "version " << first;
    ASSERT_EQ(Eval("view revert -view {lib1 t@p layout} -version " + first), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/t@p/layout/shapes.txt"), "first\n");
}

// Copies and renames into names holding "@": svn records each as a copy of
// its source, so its history goes with it, and the answer says no less.
TEST_F(TVcsTeamRoadsTest, ACopyOrRenameIntoANameHoldingAtKeepsItsHistory)
{
    ManageAll();
    const struct {
        std::string script;
        std::string made;
    } cases[] = {
        {"cell copy -cell {lib1 top} -newname c@1 -tolibrary lib1 -manage", "lib1/c@1"},
        {"view copy -view {lib1 top layout} -newname v@2 -tocell {lib1 top} -manage", "lib1/top/v@2"},
        {"cell rename -cell {lib1 c@1} -newname r@3", "lib1/r@3"},
    };
    for (const auto& [script, made] : cases) {
        ASSERT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
        EXPECT_FALSE(gHas(Result(), "does not know")) << script << ": " << Result();
        ASSERT_EQ(Eval("library commit -libraries lib1 -description named"), TCL_OK) << Result();
        const std::string history =
            Svn({"log", "-v", "-q", "--", QString::fromStdString(m_url + "/trunk/" + made + "@")});
        EXPECT_TRUE(gHas(history, "(from /trunk/lib1/")) << script << ": " << history;
    }
}

// The open of a checkout, as the window makes it (the open, then the
// name of the version control for the status bar): svn is asked twice per
// working copy (svn info, svn status), a nested copy included, and once
// more for the definitions file's committed text when a definition leads
// into another working copy, as the guide says. A recording svn stands
// first on PATH.
TEST_F(TVcsTeamRoadsTest, TheOpenOfACheckoutAsksSvnTwicePerWorkingCopy)
{
    ManageAll();
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repo2"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0);
    const std::string url2 = "file://" + Path("repo2");
    Svn({"mkdir", "-m", "layout", "--", QString::fromStdString(url2 + "/trunk")});
    const std::string real = QStandardPaths::findExecutable("svn").toStdString();
    ASSERT_FALSE(real.empty());
    WriteFile("bin/svn",
              "#!/bin/sh\necho \"$1\" >> " + Quote(Path("svn-runs")) + "\nexec " + Quote(real) + " \"$@\"\n");
    fs::permissions(Path("bin/svn"), fs::perms::owner_all);
    const qor::test::TScopedEnv path("PATH", Path("bin") + ":" + std::getenv("PATH"));
    // The sub-commands the open ran, sorted.
    const auto openRuns = [&] {
        fs::remove(Path("svn-runs"));
        OpenAgain();
        EXPECT_EQ(qvcs::gGetVCSName(CStringU(Path("wc/lib.defs"))), CStringU("Subversion"));
        std::istringstream lines(Exists("svn-runs") ? ReadFile("svn-runs") : std::string());
        std::vector<std::string> runs;
        for (std::string line; std::getline(lines, line);)
            runs.push_back(line);
        std::sort(runs.begin(), runs.end());
        std::string sorted;
        for (const std::string& run : runs)
            sorted += run + " ";
        return sorted;
    };
    EXPECT_EQ(openRuns(), "info status ");

    Svn({"checkout", "--", QString::fromStdString(url2 + "/trunk@"), QString::fromStdString(Path("wc/ext"))});
    Svn({"propset", "svn:ignore", "ext", "--", QString::fromStdString(Path("wc")) + "@"});
    WriteView("wc/ext/lib2/cell/layout", "layout");
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 ext/lib2\n");
    OpenAgain();
    ASSERT_EQ(Eval("library manage -libraries lib2 -description two"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description two"), TCL_OK) << Result();
    // A checkout nested in another is asked once more, whether svn:externals
    // brought it (then it is outside the repository's reach).
    EXPECT_EQ(openRuns(), "info info status status status ");
}

// A design outside every working copy ("No VC"): a version-control verb
// on its objects gives one error naming why, runs no svn at all (neither
// the verb nor a refresh of the columns after it) and changes nothing.
TEST_F(TVcsTeamRoadsTest, AVerbOnADesignOutsideEveryWorkingCopyIsOneErrorAndRunsNoSvn)
{
    WriteFile("plain/lib.defs", "DEFINE libp libp\n");
    WriteView("plain/libp/top/layout", "layout");
    WriteView("plain/libp/top/schematic", "schematic");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("plain/lib.defs"))), TCL_OK) << Result();
    WriteFile("bin/svn", "#!/bin/sh\necho \"$*\" >> " + Quote(Path("svn-runs")) + "\nexit 1\n");
    fs::permissions(Path("bin/svn"), fs::perms::owner_all);
    const qor::test::TScopedEnv path("PATH", Path("bin") + ":" + std::getenv("PATH"));
    for (const std::string script :
         {"view repolock -views {{libp top layout} {libp top schematic}}", "library repounlock -libraries libp",
          "cell commit -cells {{libp top}} -description x", "view update -views {{libp top layout}}",
          "libdefs discard"}) {
        fs::remove(Path("svn-runs"));
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        for (const char* part : {"not inside a working copy", "nothing was changed"})
            EXPECT_TRUE(gHas(Result(), part)) << script << ": " << Result();
        EXPECT_FALSE(Exists("svn-runs")) << script << ": " << ReadFile("svn-runs");
    }
}

// A library whose folder is itself a checkout, named by a definitions file
// outside every working copy, is under version control: its verbs run.
TEST_F(TVcsTeamRoadsTest, ALibraryWhoseFolderIsACheckoutIsUnderVersionControlInAPlainDesign)
{
    Svn({"mkdir", "-m", "lib", "--", QString::fromStdString(m_url + "/trunk/libc")});
    Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk/libc@"), QString::fromStdString(Path("plain/libc"))});
    WriteFile("plain/lib.defs", "DEFINE libc libc\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("plain/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(Eval("library update -libraries libc"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(Result(), "not inside a working copy")) << Result();
}

} // namespace
} // namespace qor::cmd::test
