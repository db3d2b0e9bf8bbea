// The version-control verbs on a real Subversion repository made for each
// test with svnadmin and reached through file:// URLs.

#include "ProcessTestSupport.h"
#include "SvnRepositoryFixture.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/TVcsPackage.h"
#include "platform/vcs/VcsHelpers.h"

#include "foundation/CStringUQt.h"
#include "foundation/TemporaryNames.h"

#include <QDir>
#include <QProcess>

#include <filesystem>
#include <sys/stat.h>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

class TVcsCommandsTest : public TSvnRepositoryFixture {
protected:
    std::string Attribute(const char* lib, const char* cell, const char* view, const char* key)
    {
        const auto object = qor::core::TCore::GetInstance().FindView(lib, cell, view);
        return object ? gToStandardUtf8(object->GetAttributes().Get(key)->GetValue()) : "<no view>";
    }
};

TEST_F(TVcsCommandsTest, ManagedObjectsReachTheRepositoryWithoutTheProgramsMarks)
{
    ASSERT_EQ(Eval("libdefs reserve"), TCL_OK) << Result();
    ManageAll();
    const std::string listing = Listing();
    EXPECT_NE(listing.find("lib.defs"), std::string::npos) << listing;
    EXPECT_NE(listing.find("lib1/top/layout/shapes.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("cellarium-reserved"), std::string::npos) << listing;
    ASSERT_EQ(Eval("libdefs unreserve"), TCL_OK) << Result();
    // Managing twice is refused with a clear reason.
    EXPECT_EQ(Eval("library manage -libraries lib1 -description again"), TCL_ERROR);
    EXPECT_NE(Result().find("already under version control"), std::string::npos) << Result();
}

TEST_F(TVcsCommandsTest, CommitsLeaveOutWhatTheUserIgnoresAndTheProgramsTemporaries)
{
    ManageAll();
    const QByteArray home = qgetenv("HOME");
    // Without a setting of their own, svn's default ignores hold; a user's
    // setting replaces them. The program's temporaries are left out always.
    const struct {
        const char* view;
        const char* config;
        std::vector<std::string> ignored, committed;
    } cases[] = {
        {"layout", nullptr, {"a.o", "b.txt~", ".c.txt.swp"}, {"keep.txt"}},
        {"schematic", "[miscellany]\nglobal-ignores = *.junk\n  *.old\n", {"x.junk", "y.old"}, {"a.o"}},
    };
    for (const auto& c : cases) {
        const std::string homeFolder = std::string("home-") + c.view;
        fs::create_directories(Path(homeFolder));
        if (c.config)
            WriteFile(homeFolder + "/.subversion/config", c.config);
        qputenv("HOME", QByteArray::fromStdString(Path(homeFolder)));
        const std::string view = std::string("wc/lib1/top/") + c.view + "/";
        for (const std::string& name : c.ignored)
            WriteFile(view + name, "x");
        for (const std::string& name : c.committed)
            WriteFile(view + name, "x");
        WriteFile(view + ".cellarium-write-99-0", "half written");
        WriteFile(view + ".cellarium-copy-99-1/inside.txt", "half copied");
        WriteFile(view + ".cellarium-99-2", "half dumped");
        const int code =
            Eval(std::string("view commit -views {{lib1 top ") + c.view + "}} -description {with leftovers}");
        qputenv("HOME", home);
        ASSERT_EQ(code, TCL_OK) << Result();
        const std::string listing = Listing();
        for (const std::string& name : c.committed)
            EXPECT_NE(listing.find(c.view + std::string("/") + name), std::string::npos) << name << "\n" << listing;
        for (const std::string& name : c.ignored)
            EXPECT_EQ(listing.find(name), std::string::npos) << name << "\n" << listing;
        EXPECT_EQ(listing.find(".cellarium-"), std::string::npos) << listing;
    }
}

TEST_F(TVcsCommandsTest, RefreshShowsStatusVersionAndLockOwnerInTheColumns)
{
    ManageAll();
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "normal");
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Version"), "3");
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Branch"), "trunk");

    WriteFile("wc/lib1/top/layout/shapes.txt", "rectangle 0 0 2 2\n");
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "modified");
    EXPECT_NE(Result().find("lib1/top/layout/shapes.txt modified"), std::string::npos) << Result();

    const std::string user = gToStandardUtf8(qvcs_ctrl::gGetVcsUsername());
    ASSERT_EQ(Eval("view repolock -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Repo Locked By"), user);
    ASSERT_EQ(Eval("dmfile repounlock -viewfiles {{lib1 top layout shapes.txt}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    // The view's other files keep their locks; the one unlocked file is free.
    const std::string locks = Svn({"status", "-u", "--", QString::fromStdString(Path("wc/lib1/top/layout@"))});
    EXPECT_EQ(locks.find("K        3   " + Path("wc/lib1/top/layout/shapes.txt")), std::string::npos) << locks;
    ASSERT_EQ(Eval("view repounlock -views {{lib1 top layout}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Repo Locked By"), "");

    // The whole design: the unmanaged view below a new cell is unversioned.
    WriteView("wc/lib1/extra/symbol", "symbol");
    ASSERT_EQ(Eval("library refresh -libraries lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("workingcopy refresh"), TCL_OK) << Result();
}

TEST_F(TVcsCommandsTest, ObjectsOfSeveralWorkingCopiesAreCommittedAndLockedCopyByCopy)
{
    ManageAll(); // r3 of the first repository
    // A second repository, checked out inside the first copy (lib2) and
    // beside it (lib3), one copy each.
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repo2"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0) << admin.readAllStandardError().data();
    const QString second = QString::fromStdString("file://" + Path("repo2"));
    Svn({"mkdir", "-m", "layout", "--", second + "/lib2", second + "/lib3"}); // r1
    const struct {
        const char* library;
        const char* copy;
    } copies[] = {{"lib2", "wc/lib2"}, {"lib3", "beside/lib3"}};
    for (const auto& copy : copies) {
        Svn({"checkout", "--", second + "/" + copy.library + "@", QString::fromStdString(Path(copy.copy))});
        WriteView(std::string(copy.copy) + "/top/layout", "layout");
        Svn({"add", "--", QString::fromStdString(Path(std::string(copy.copy) + "/top")) + "@"});
        Svn({"commit", "-m", "library", "--", QString::fromStdString(Path(copy.copy)) + "@"}); // r2, r3
    }
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib3 " + Path("beside/lib3") + "\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    const std::string views = "view %s -views {{lib1 top layout} {lib2 top layout} {lib3 top layout}}";
    const auto verb = [&](const std::string& word) {
        std::string script = views;
        return script.replace(script.find("%s"), 2, word);
    };
    for (const char* view : {"wc/lib1/top/layout", "wc/lib2/top/layout", "beside/lib3/top/layout"})
        WriteFile(std::string(view) + "/cellview.cvw", "# Cellarium cell view\nviewType layout\nedited\n");

    ASSERT_EQ(Eval(verb("commit") + " -description all"), TCL_OK) << Result();
    for (const std::string& part : {"committed r4 in '" + Path("wc") + "'", "committed r4 in '" + Path("wc/lib2") + "'",
                                    "committed r5 in '" + Path("beside/lib3") + "'"})
        EXPECT_TRUE(Result().find(part) != std::string::npos) << part << ": " << Result();
    const std::string head = Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/lib1/top/layout/cellview.cvw@")});
    EXPECT_TRUE(head.find("edited") != std::string::npos) << head;
    for (const char* library : {"lib2", "lib3"}) {
        const std::string text = Svn({"cat", "--", second + "/" + library + "/top/layout/cellview.cvw@"});
        EXPECT_TRUE(text.find("edited") != std::string::npos) << library << ": " << text;
    }

    // Every file of the three views is locked, then released.
    const std::vector<QString> files = {
        QString::fromStdString(m_url + "/trunk/lib1/top/layout/shapes.txt@"),
        second + "/lib2/top/layout/master.tag@",
        second + "/lib3/top/layout/cellview.cvw@",
    };
    ASSERT_EQ(Eval(verb("repolock")), TCL_OK) << Result();
    for (const QString& file : files)
        EXPECT_TRUE(Svn({"info", "--", file}).find("Lock Owner") != std::string::npos) << file.toStdString();
    ASSERT_EQ(Eval(verb("repounlock")), TCL_OK) << Result();
    for (const QString& file : files)
        EXPECT_TRUE(Svn({"info", "--", file}).find("Lock Owner") == std::string::npos) << file.toStdString();
}

TEST_F(TVcsCommandsTest, StatesInsideRollUpToEveryEnclosingObjectHoweverTheyAreAsked)
{
    ManageAll();                                                  // r3
    CommitInOther("lib1/top/schematic/cellview.cvw", "theirs\n"); // r4, not in wc
    const QString other = QString::fromStdString(Path("other"));
    Svn({"lock", "--no-auth-cache", "--username", "zed", "--", other + "/lib1/top/layout/master.tag@"});
    ASSERT_EQ(Eval("dmfile repolock -viewfiles {{lib1 top layout shapes.txt}}"), TCL_OK) << Result();
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    const std::string user = gToStandardUtf8(qvcs_ctrl::gGetVcsUsername());
    const std::string owners = user < "zed" ? user + ", zed" : "zed, " + user;

    // Rows as "name|status|version|locked by|branch", one a line.
    auto rows = [this](const std::string& command) {
        EXPECT_EQ(Eval("join [lmap row [" + command + "] {join $row |}] \\n"), TCL_OK) << Result();
        return Result();
    };
    const std::string library = rows("library refresh -libraries lib1");
    const std::string expected =
        "lib1|modified|3*|" + owners + "|trunk\n" +     //
        "lib1/top|modified|3*|" + owners + "|trunk\n" + //
        "lib1/top/schematic|normal|3*||trunk\n" +       //
        "lib1/top/schematic/cellview.cvw|normal|3*||trunk\n" + "lib1/top/schematic/master.tag|normal|3||trunk\n" +
        "lib1/top/layout|modified|3|" + owners + "|trunk\n" + "lib1/top/layout/cellview.cvw|normal|3||trunk\n" +
        "lib1/top/layout/master.tag|normal|3|zed|trunk\n" + "lib1/top/layout/shapes.txt|modified|3|" + user + "|trunk";
    // The order inside a folder is the model's; compare the sets of rows.
    auto sorted = [](const std::string& text) {
        QStringList lines = QString::fromStdString(text).split('\n');
        lines.sort();
        return lines.join('\n').toStdString();
    };
    EXPECT_EQ(sorted(library), sorted(expected));

    // Asked by name (a few objects) or through the folder holding them all
    // (many), each object's row is the same.
    EXPECT_EQ(sorted(rows("cell refresh -cells {{lib1 top}}")), sorted(library.substr(library.find('\n') + 1)));
    std::string views = "{lib1 top layout}";
    for (int i = 0; i < 70; ++i) {
        WriteView("wc/lib1/many/v" + std::to_string(i), "schematic");
        views += " {lib1 many v" + std::to_string(i) + "}";
    }
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    const std::string many = rows("view refresh -views {" + views + "}");
    EXPECT_NE(many.find("lib1/top/layout|modified|3|" + owners + "|trunk\n"), std::string::npos) << many;
    EXPECT_NE(many.find("lib1/many/v69|unversioned|||\n"), std::string::npos) << many;
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Repo Locked By"), owners);
}

TEST_F(TVcsCommandsTest, CommitOfAViewCommitsItsNewAndRemovedFiles)
{
    ManageAll();
    WriteFile("wc/lib1/top/layout/added.txt", "new\n");
    fs::remove(Path("wc/lib1/top/layout/shapes.txt"));
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description {new and removed}"), TCL_OK) << Result();
    const std::string listing = Listing();
    EXPECT_NE(listing.find("lib1/top/layout/added.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("lib1/top/layout/shapes.txt"), std::string::npos) << listing;
    EXPECT_EQ(Svn({"status", "--", QString::fromStdString(Path("wc@"))}), "");
    // Committing an object that is not managed says so.
    ASSERT_EQ(Eval("view new -name symbol -incell {lib1 top} -type symbol"), TCL_OK) << Result();
    EXPECT_EQ(Eval("view commit -views {{lib1 top symbol}} -description x"), TCL_ERROR);
    EXPECT_NE(Result().find("not under version control"), std::string::npos) << Result();
}

TEST_F(TVcsCommandsTest, UpdateThatLeavesAConflictIsAnErrorNamingTheFile)
{
    ManageAll();
    const QString other = QString::fromStdString(Path("other"));
    Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk@"), other});
    WriteFile("other/lib1/top/layout/shapes.txt", "theirs\n");
    Svn({"commit", "-m", "theirs", "--", other + "@"});
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    EXPECT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_ERROR);
    EXPECT_NE(Result().find("conflict"), std::string::npos) << Result();
    EXPECT_NE(Result().find("shapes.txt"), std::string::npos) << Result();
    // Discard brings the working copy back to a clean state.
    ASSERT_EQ(Eval("view discard -views {{lib1 top layout}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "theirs\n");
}

TEST_F(TVcsCommandsTest, ColumnsShowConflictsAndFollowFailedOperationsToo)
{
    ManageAll(); // r3
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Version"), "3");
    const QString other = QString::fromStdString(Path("other"));
    Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk@"), other});
    WriteFile("other/lib1/top/layout/shapes.txt", "theirs\n");
    Svn({"commit", "-m", "theirs", "--", other + "@"}); // r4

    // A commit refused as out of date: the columns show the newer version.
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    EXPECT_EQ(Eval("view commit -views {{lib1 top layout}} -description mine"), TCL_ERROR);
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "modified");
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Version"), "3*");

    // A failed update leaves a conflict, and the columns say so.
    EXPECT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_ERROR);
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "conflicted");
    ASSERT_EQ(Eval("view refresh -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "conflicted");

    // After committing a removed file, the view's version is the removal's.
    ASSERT_EQ(Eval("view discard -views {{lib1 top layout}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_OK) << Result();
    fs::remove(Path("wc/lib1/top/layout/shapes.txt"));
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description removed"), TCL_OK) << Result(); // r5
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "normal");
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Version"), "5");
}

TEST_F(TVcsCommandsTest, HistoryExportAndRevertOfAView)
{
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/shapes.txt", "second\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description {second version}"), TCL_OK) << Result();

    ASSERT_EQ(Eval("view history -view {lib1 top layout}"), TCL_OK) << Result();
    const std::string history = Result();
    EXPECT_NE(history.find("{second version}"), std::string::npos) << history;
    EXPECT_LT(history.find("{4 "), history.find("{3 ")) << "newest first: " << history;

    ASSERT_EQ(Eval("view export -view {lib1 top layout} -version 3 -name layout_r3"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout_r3/shapes.txt"), "rectangle 0 0 1 1\n");
    EXPECT_TRUE(qor::core::TCore::GetInstance().FindView("lib1", "top", "layout_r3"));
    // Again without -overwrite: refused; a name that leaves the folder: refused.
    EXPECT_EQ(Eval("view export -view {lib1 top layout} -version 3 -name layout_r3"), TCL_ERROR);
    EXPECT_NE(Result().find("already exists"), std::string::npos) << Result();
    EXPECT_EQ(Eval("view export -view {lib1 top layout} -version 3 -name ../../escaped"), TCL_ERROR);
    EXPECT_FALSE(Exists("wc/escaped"));
    EXPECT_EQ(Eval("view export -view {lib1 top layout} -version {Version 1.0}"), TCL_ERROR);
    EXPECT_NE(Result().find("not a version"), std::string::npos) << Result();

    WriteFile("wc/lib1/top/layout/shapes.txt", "local change\n");
    EXPECT_EQ(Eval("view revert -view {lib1 top layout} -version 3"), TCL_ERROR);
    EXPECT_NE(Result().find("-force"), std::string::npos) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "local change\n");
    ASSERT_EQ(Eval("view revert -view {lib1 top layout} -version 3 -force"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "rectangle 0 0 1 1\n");
    // The old contents are a local change to commit.
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description back"), TCL_OK) << Result();
    EXPECT_EQ(Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/lib1/top/layout/shapes.txt@")}),
              "rectangle 0 0 1 1\n");
}

TEST_F(TVcsCommandsTest, UnmanageAfterAPartialCommitKeepsTheFiles)
{
    ManageAll();
    WriteFile("wc/lib1/top/schematic/net.txt", "net a\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top schematic}} -description partial"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell unmanage -cells {{lib1 top}}"), TCL_OK) << Result();
    EXPECT_EQ(Listing().find("lib1/top"), std::string::npos) << Listing();
    EXPECT_EQ(ReadFile("wc/lib1/top/schematic/net.txt"), "net a\n");
}

TEST_F(TVcsCommandsTest, NewWorkingCopiesAndSosRefuseWithoutCreatingAnything)
{
    WriteFile("busy/file.txt", "x");
    EXPECT_EQ(Eval("workingcopy new -path " + Quote(Path("busy")) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
              TCL_ERROR);
    EXPECT_NE(Result().find("not empty"), std::string::npos) << Result();
    EXPECT_EQ(Eval("workingcopy new -path " + Quote(Path("sos")) + " -vcstype sos -server s -project p"), TCL_ERROR);
    EXPECT_EQ(Result(), "Cliosoft SOS is not available on this system");
    EXPECT_FALSE(Exists("sos"));
    // A URL starting with "-" is never read as an option of the client.
    EXPECT_EQ(Eval("workingcopy new -path " + Quote(Path("dash")) + " -vcstype svn -url -x"), TCL_ERROR);
    EXPECT_FALSE(Exists("dash"));
    // A URL's password never appears in a message.
    EXPECT_EQ(
        Eval("workingcopy new -path " + Quote(Path("pw")) + " -vcstype svn -url svn://someone:secret@127.0.0.1:1/repo"),
        TCL_ERROR);
    EXPECT_EQ(Result().find("secret"), std::string::npos) << Result();
}

// A checkout opened as a design shows its columns at once, read from the
// working copy in one local svn status: not once per object, and without
// the server, which a refresh asks.
TEST_F(TVcsCommandsTest, AnOpenedCheckoutShowsItsColumnsAtOnceFromOneLocalStatus)
{
    ManageAll();
    std::string cells;
    for (const char* cell : {"c1", "c2", "c3", "c4"}) {
        WriteView(std::string("wc/lib1/") + cell + "/layout", "layout");
        cells += std::string(" {lib1 ") + cell + "}";
    }
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell manage -cells {" + cells + "} -description cells"), TCL_OK) << Result();
    ASSERT_EQ(Eval("workingcopy new -path " + Quote(Path("wc2")) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
              TCL_OK)
        << Result();
    WriteFile("wc2/lib1/top/schematic/master.tag", "changed here\n");

    WriteFile("recording-svn", "#!/bin/sh\necho \"$*\" >> " + Quote(Path("svn-runs")) + "\nexec svn \"$@\"\n");
    fs::permissions(Path("recording-svn"), fs::perms::owner_all);
    qputenv("CELLARIUM_SVN", QByteArray::fromStdString(Path("recording-svn")));
    const int code = Eval("libdefs open -path " + Quote(Path("wc2/lib.defs")));
    UseRealSvn();
    ASSERT_EQ(code, TCL_OK) << Result();
    EXPECT_EQ(Attribute("lib1", "top", "layout", "VC Status"), "normal");
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Version"), "3");
    EXPECT_EQ(Attribute("lib1", "top", "layout", "Branch"), "trunk");
    EXPECT_EQ(Attribute("lib1", "top", "schematic", "VC Status"), "modified");
    EXPECT_EQ(Attribute("lib1", "c4", "layout", "VC Status"), "normal");
    EXPECT_EQ(Attribute("lib1", "c4", "layout", "Version"), "4");

    const std::string runs = Exists("svn-runs") ? ReadFile("svn-runs") : std::string();
    std::size_t statusRuns = 0, lines = 0;
    for (std::size_t at = 0; (at = runs.find('\n', at)) != std::string::npos; ++at)
        ++lines;
    for (std::size_t at = 0; (at = runs.find("status ", at)) != std::string::npos; ++at)
        ++statusRuns;
    EXPECT_EQ(statusRuns, 1u) << runs;
    EXPECT_LE(lines, 2u) << runs;
    EXPECT_EQ(runs.find(" -u "), std::string::npos) << runs;
    EXPECT_EQ(runs.find("--show-updates"), std::string::npos) << runs;
}

TEST_F(TVcsCommandsTest, CreatingVerbsWithManagePutTheNewObjectUnderVersionControl)
{
    ManageAll();
    ASSERT_EQ(Eval("cell new -name fresh -inlibrary lib1 -manage"), TCL_OK) << Result();
    EXPECT_NE(Listing().find("lib1/fresh"), std::string::npos) << Listing();
    ASSERT_EQ(Eval("view new -name layout -incell {lib1 fresh} -type layout -manage"), TCL_OK) << Result();
    EXPECT_NE(Listing().find("lib1/fresh/layout/master.tag"), std::string::npos) << Listing();
    ASSERT_EQ(Eval("cell copy -cell {lib1 top} -newname second -tolibrary lib1 -manage"), TCL_OK) << Result();
    EXPECT_NE(Listing().find("lib1/second/layout/shapes.txt"), std::string::npos) << Listing();
    ASSERT_EQ(Eval("view copy -view {lib1 top layout} -newname layout2 -tocell {lib1 fresh} -manage"), TCL_OK)
        << Result();
    EXPECT_NE(Listing().find("lib1/fresh/layout2/shapes.txt"), std::string::npos) << Listing();
    // A destination outside any working copy is refused before anything is made.
    WriteFile("outside/lib.defs", "DEFINE far far\n");
    fs::create_directories(Path("outside/far"));
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("outside/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(Eval("cell new -name c -inlibrary far -manage"), TCL_ERROR);
    EXPECT_NE(Result().find("not inside a working copy"), std::string::npos) << Result();
    EXPECT_FALSE(Exists("outside/far/c"));
}

TEST_F(TVcsCommandsTest, WorkingCopyUpdateBringsNewObjectsIntoTheModel)
{
    ManageAll();
    const QString other = QString::fromStdString(Path("other"));
    Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk@"), other});
    WriteView("other/lib1/top/symbol", "symbol");
    Svn({"add", "--", other + "/lib1/top/symbol@"});
    Svn({"commit", "-m", "symbol", "--", other + "@"});
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    EXPECT_TRUE(qor::core::TCore::GetInstance().FindView("lib1", "top", "symbol"));
    // Deleting the working copy that holds the open design is refused.
    EXPECT_EQ(Eval("workingcopy delete -path " + Quote(Path("wc"))), TCL_ERROR);
    EXPECT_TRUE(Exists("wc/lib.defs"));
    WriteFile("other/lib1/top/symbol/notes.txt", "uncommitted");
    EXPECT_EQ(Eval("workingcopy delete -path " + Quote(Path("other"))), TCL_ERROR);
    EXPECT_TRUE(Exists("other/lib1"));
    ASSERT_EQ(Eval("workingcopy delete -path " + Quote(Path("other")) + " -force"), TCL_OK) << Result();
    EXPECT_FALSE(Exists("other"));
}

// Journals of unfinished changes that someone committed arrive with an
// update and then belong to the user: they are reported, never acted on.
TEST_F(TVcsCommandsTest, AJournalBroughtByAnUpdateIsReportedAndNeverActedOn)
{
    ManageAll();
    const fs::path home = m_root.string() + ".home";
    fs::remove_all(home);
    fs::create_directories(home / ".ssh");
    WriteFile("../" + home.filename().string() + "/.ssh/id", "private key\n");
    struct stat homeStat {};
    ASSERT_EQ(::stat(home.c_str(), &homeStat), 0);
    const std::string host = gHostTag();
    const std::map<std::string, std::string> journals = {
        {".cellarium-journal-7-0", "# cellarium change journal 1\n2\t0\t0\t0:0\t\t/\t" + home.string() + "/.ssh\n"},
        {".cellarium-journal-" + host + "-999999-0",
         "cellarium change journal 2\nF\t0\t" + std::to_string(homeStat.st_dev) + ":" +
             std::to_string(homeStat.st_ino) + "\t../../" + home.filename().string() +
             "\nS\t4\t0\t0\t0:0\t-1\t\t0\t.ssh\t.cellarium-removed-" + host + "-999999-1\nC\n"},
    };
    for (const auto& [name, text] : journals)
        CommitInOther(name, text);
    const auto homeBefore = gDiskListing(home);
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell copy -cell {lib1 top} -newname top2 -tolibrary lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(gDiskListing(home), homeBefore);
    std::vector<std::string> texts;
    for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
        texts.emplace_back(gToStandardUtf8(m_log->GetMessage(i).GetText()));
    for (const auto& [name, text] : journals) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile("wc/" + name), text);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find("an unfinished change of user ") != std::string::npos && t.find(name) != std::string::npos &&
                   t.find("nothing was done with") != std::string::npos;
        })) << "not reported";
    }
    fs::remove_all(home);
}

TEST_F(TVcsCommandsTest, SelectionsSplitIntoManagedUnmanagedAndUncommitted)
{
    ManageAll();
    ASSERT_EQ(Eval("cell new -name loose -inlibrary lib1"), TCL_OK) << Result();
    auto& core = qor::core::TCore::GetInstance();
    const qvcs_ctrl::TObjects selection{core.FindView("lib1", "top", "layout"),
                                        core.FindView("lib1", "top", "schematic"), core.FindCell("lib1", "loose")};
    auto& vcs = qvcs_ctrl::TVcsPackage::GetInstance().GetVcsIfc();
    EXPECT_EQ(vcs.ExtractManaged(selection), (qvcs_ctrl::TObjects{selection[0], selection[1]}));
    EXPECT_EQ(vcs.ExtractUnmanaged(selection), (qvcs_ctrl::TObjects{selection[2]}));
    EXPECT_TRUE(vcs.ExtractUncommitted(selection).empty());
    // A new file inside a managed view makes it uncommitted too.
    WriteFile("wc/lib1/top/schematic/net.txt", "net\n");
    EXPECT_EQ(vcs.ExtractUncommitted(selection), (qvcs_ctrl::TObjects{selection[1]}));
}

TEST_F(TVcsCommandsTest, SelectionsSplitTheSameWhateverFolderTheProgramRunsIn)
{
    ManageAll();
    ASSERT_EQ(Eval("cell new -name loose -inlibrary lib1"), TCL_OK) << Result();
    WriteFile("wc/lib1/top/schematic/net.txt", "net\n");
    auto& core = qor::core::TCore::GetInstance();
    const qvcs_ctrl::TObjects selection{core.FindView("lib1", "top", "layout"),
                                        core.FindView("lib1", "top", "schematic"), core.FindCell("lib1", "loose")};
    auto& vcs = qvcs_ctrl::TVcsPackage::GetInstance().GetVcsIfc();
    const QString before = QDir::currentPath();
    // svn names paths relative to its current folder when that folder is
    // an ancestor of them: the temporary folder and the root are.
    for (const std::string& folder : {Path(""), Path("wc"), std::string("/"), Path("wc/lib1/top/layout")}) {
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder))) << folder;
        EXPECT_EQ(vcs.ExtractManaged(selection), (qvcs_ctrl::TObjects{selection[0], selection[1]})) << folder;
        EXPECT_EQ(vcs.ExtractUnmanaged(selection), (qvcs_ctrl::TObjects{selection[2]})) << folder;
        EXPECT_EQ(vcs.ExtractUncommitted(selection), (qvcs_ctrl::TObjects{selection[1]})) << folder;
    }
    QDir::setCurrent(before);
}

} // namespace
} // namespace qor::cmd::test
