// Version control never loses or silently changes a designer's local work,
// and says what did not happen: on a real repository reached through file://.

#include "SvnRepositoryFixture.h"

#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"

#include <filesystem>
#include <functional>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

using TVcsLocalWorkTest = TSvnRepositoryFixture;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- the library definitions file after an update -----------------------------------------

TEST_F(TVcsLocalWorkTest, UpdateKeepsTheDefinitionOfAMissingLibraryFolder)
{
    // libB is defined but its folder is not there (never made, or taken
    // away by a colleague's unmanage); libC goes away during the update.
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE libB ./libB\nDEFINE libC libC\n");
    WriteView("wc/libC/cell/layout", "layout");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ManageAll();
    ASSERT_EQ(Eval("library manage -libraries libC -description c"), TCL_OK) << Result();
    Svn({"delete", "-m", "libC leaves", "--", QString::fromStdString(m_url + "/trunk/libC@")});

    for (const char* script : {"library update -libraries libC", "workingcopy update"}) {
        ASSERT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
        if (std::string(script) == "library update -libraries libC")
            EXPECT_TRUE(gHas(Result(), "library libC went missing")) << Result();
        EXPECT_EQ(ReadFile("wc/lib.defs"), "DEFINE lib1 lib1\nDEFINE libB ./libB\nDEFINE libC libC\n") << script;
        EXPECT_EQ(Status("wc/lib.defs"), "") << script;
        auto& core = qor::core::TCore::GetInstance();
        for (const char* name : {"libB", "libC"}) {
            const auto library = core.FindLibrary(name);
            ASSERT_TRUE(library) << script << ": " << name;
            EXPECT_TRUE(library->IsMissing()) << script << ": " << name;
        }
    }
}

TEST_F(TVcsLocalWorkTest, UpdateThatChangesTheLibraryDefinitionsReadsThemAgainAndSaysSo)
{
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE libB libB\n");
    WriteView("wc/libB/cell/layout", "layout");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ManageAll();
    ASSERT_EQ(Eval("library manage -libraries libB -description b"), TCL_OK) << Result();
    // A colleague replaces libB by lib2 in the file and in the repository.
    CheckoutOther();
    Svn({"delete", "--", QString::fromStdString(Path("other/libB")) + "@"});
    CommitInOther("lib2/fresh/layout/master.tag", "layout\n");
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");

    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "lib.defs")) << Result();
    auto& core = qor::core::TCore::GetInstance();
    EXPECT_FALSE(core.FindLibrary("libB"));
    EXPECT_TRUE(core.FindCell("lib2", "fresh"));
    EXPECT_EQ(ReadFile("wc/lib.defs"), "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
    EXPECT_EQ(Status("wc"), "");
    // The next change of the definitions works on the file as it is now.
    fs::create_directories(Path("wc/lib3"));
    ASSERT_EQ(Eval("libdefs add -namealias lib3 -path lib3"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs remove -namealias lib3"), TCL_OK) << Result();
    fs::remove(Path("wc/lib3"));

    // Updating the file alone: the library it now defines is missing until
    // its folder comes too.
    CommitInOther("lib4/cell/layout/master.tag", "layout\n");
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib4 lib4\n");
    ASSERT_EQ(Eval("libdefs update"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "lib.defs")) << Result();
    ASSERT_TRUE(core.FindLibrary("lib4"));
    EXPECT_TRUE(core.FindLibrary("lib4")->IsMissing());
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    EXPECT_TRUE(core.FindCell("lib4", "cell"));
}

// ---- what belongs to an object ------------------------------------------------------------

TEST_F(TVcsLocalWorkTest, PropertiesTravelWithTheirObjectAndCategoriesWithTheLibrary)
{
    ManageAll();
    ASSERT_EQ(
        Eval("property new -name note -type string -value one -inviews {{lib1 top layout}} -incells {{lib1 top}}"),
        TCL_OK)
        << Result();
    ASSERT_EQ(Eval("category new -name Logic -inlibrary lib1 -addcells top"), TCL_OK) << Result();
    const std::string categories = ReadFile("wc/lib1/Logic.Cat");

    // The view's commit takes its properties, the cell's takes the cell's;
    // neither takes the library's category files.
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description p"), TCL_OK) << Result();
    EXPECT_EQ(Status("wc/lib1/top/layout"), "");
    ASSERT_EQ(Eval("cell commit -cells {{lib1 top}} -description p"), TCL_OK) << Result();
    EXPECT_EQ(Status("wc/lib1/top"), "");
    EXPECT_FALSE(gHas(Listing(), "Logic.Cat")) << Listing();

    // A colleague's property change comes with the view's update; a cell's
    // update and discard keep the library's category edits.
    std::string properties = ReadFile("wc/lib1/top/layout/.cellarium-properties");
    ASSERT_TRUE(gHas(properties, "one")) << properties;
    properties.replace(properties.find("one"), 3, "theirs");
    CommitInOther("lib1/top/layout/.cellarium-properties", properties);
    ASSERT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("property get -property note -inview {lib1 top layout}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "theirs")) << Result();
    ASSERT_EQ(Eval("category new -name Spare -inlibrary lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell update -cells {{lib1 top}}"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/Logic.Cat"), categories);
    EXPECT_TRUE(Exists("wc/lib1/Spare.Cat"));

    ASSERT_EQ(Eval("property set -property note -value two -incells {{lib1 top}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("cell discard -cells {{lib1 top}}"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/Logic.Cat"), categories);
    ASSERT_EQ(Eval("property get -property note -incell {lib1 top}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "one")) << Result();
    // A property added since the last commit goes with the view's discard.
    ASSERT_EQ(Eval("property new -name extra -type string -value e -inviews {{lib1 top schematic}}"), TCL_OK)
        << Result();
    ASSERT_EQ(Eval("view discard -views {{lib1 top schematic}}"), TCL_OK) << Result();
    EXPECT_NE(Eval("property get -property extra -inview {lib1 top schematic}"), TCL_OK) << Result();
    EXPECT_EQ(Status("wc/lib1/top/schematic"), "");
    ASSERT_EQ(Eval("library commit -libraries lib1 -description c"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "Logic.Cat")) << Listing();
}

// ---- names and versions -------------------------------------------------------------------

TEST_F(TVcsLocalWorkTest, ForcedRevertKeepsLocalWorkUntilTheWantedVersionIsInHand)
{
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/shapes.txt", "second\n");
    WriteFile("wc/lib1/top/layout/added.txt", "added\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description second"), TCL_OK) << Result();
    WriteFile("wc/lib1/top/layout/shapes.txt", "local edit\n");

    // The repository cannot be reached: nothing changes.
    fs::rename(Path("repo"), Path("repo-away"));
    EXPECT_EQ(Eval("view revert -view {lib1 top layout} -version 3 -force"), TCL_ERROR);
    EXPECT_TRUE(gHas(Result(), "lib1/top/layout")) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "local edit\n");
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/added.txt"), "added\n");
    EXPECT_TRUE(gHas(Status("wc"), "M       " + Path("wc/lib1/top/layout/shapes.txt"))) << Status("wc");
    fs::rename(Path("repo-away"), Path("repo"));

    // Reached: the files are those of version 3, as a change to commit.
    ASSERT_EQ(Eval("view revert -view {lib1 top layout} -version 3 -force"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "rectangle 0 0 1 1\n");
    EXPECT_FALSE(Exists("wc/lib1/top/layout/added.txt"));
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description back"), TCL_OK) << Result();
    EXPECT_FALSE(gHas(Listing(), "added.txt")) << Listing();
    EXPECT_EQ(Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/lib1/top/layout/shapes.txt@")}),
              "rectangle 0 0 1 1\n");
}

TEST_F(TVcsLocalWorkTest, NamesWithAnAtAreNeverPegRevisions)
{
    WriteFile("wc/lib1/top/layout/x@y.oa", "one\n");
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/x@y.oa", "two\n");
    ASSERT_EQ(Eval("dmfile commit -viewfiles {{lib1 top layout x@y.oa}} -description two"), TCL_OK) << Result();

    ASSERT_EQ(Eval("dmfile history -viewfile {lib1 top layout x@y.oa}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "two")) << Result();
    ASSERT_EQ(Eval("dmfile export -viewfile {lib1 top layout x@y.oa} -version 3 -name x@z.oa"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/x@z.oa"), "one\n");
    ASSERT_EQ(Eval("dmfile revert -viewfile {lib1 top layout x@y.oa} -version 3"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/x@y.oa"), "one\n");
    ASSERT_EQ(Eval("view export -view {lib1 top layout} -version 3 -name lay@1"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/lay@1/x@y.oa"), "one\n");
}

// ---- managing and unmanaging --------------------------------------------------------------

TEST_F(TVcsLocalWorkTest, ManagingAViewOfANewCellAddsTheCellFolderAlone)
{
    ManageAll();
    ASSERT_EQ(Eval("cell new -name fresh -inlibrary lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name layout -incell {lib1 fresh} -type layout"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name symbol -incell {lib1 fresh} -type symbol"), TCL_OK) << Result();
    ASSERT_EQ(Eval("property new -name note -type string -value n -incells {{lib1 fresh}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view manage -views {{lib1 fresh layout}} -description d"), TCL_OK) << Result();
    const std::string listing = Listing();
    EXPECT_TRUE(gHas(listing, "lib1/fresh/layout/master.tag")) << listing;
    EXPECT_FALSE(gHas(listing, "lib1/fresh/symbol")) << listing;
    EXPECT_FALSE(gHas(listing, "lib1/fresh/.cellarium-properties")) << listing;
    EXPECT_TRUE(gHas(Status("wc/lib1/fresh"), "?       " + Path("wc/lib1/fresh/symbol"))) << Status("wc/lib1/fresh");

    // Views of one new cell at once: the cell folder comes once, with them.
    ASSERT_EQ(Eval("cell new -name pair -inlibrary lib1"), TCL_OK) << Result();
    for (const char* name : {"a", "b"})
        ASSERT_EQ(Eval(std::string("view new -name ") + name + " -incell {lib1 pair} -type layout"), TCL_OK)
            << Result();
    ASSERT_EQ(Eval("view manage -views {{lib1 pair a} {lib1 pair b}} -description d"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Listing(), "lib1/pair/a/master.tag")) << Listing();
    EXPECT_TRUE(gHas(Listing(), "lib1/pair/b/master.tag")) << Listing();

    // Truly outside any working copy: the clear error, nothing added; the
    // other verbs say it is not under version control.
    WriteFile("outside/lib.defs", "DEFINE far far\n");
    WriteView("outside/far/c/layout", "layout");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("outside/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(Eval("view manage -views {{far c layout}} -description d"), TCL_ERROR);
    EXPECT_TRUE(gHas(Result(), "not inside a working copy")) << Result();
    for (const char* script : {"view commit -views {{far c layout}} -description d",
                               "view update -views {{far c layout}}", "view repolock -views {{far c layout}}"}) {
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_TRUE(gHas(Result(), "far/c/layout' is not under version control")) << script << ": " << Result();
    }
}

TEST_F(TVcsLocalWorkTest, UnmanageNeverChangesLocalContent)
{
    ManageAll();
    // The local file holds uncommitted work; a colleague changed another view.
    CommitInOther("lib1/top/schematic/theirs.txt", "theirs\n");
    WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");
    const auto before = WorkingCopyFiles();
    ASSERT_EQ(Eval("view unmanage -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_EQ(WorkingCopyFiles(), before);
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "mine\n");
    EXPECT_FALSE(gHas(Listing(), "lib1/top/layout")) << Listing();

    // A file changed in the repository cannot leave it without an update:
    // refused, naming it, nothing changed.
    CommitInOther("lib1/top/schematic/net.txt", "net\n");
    ASSERT_EQ(Eval("view update -views {{lib1 top schematic}}"), TCL_OK) << Result();
    CommitInOther("lib1/top/schematic/net.txt", "their net\n");
    WriteFile("wc/lib1/top/schematic/net.txt", "my net\n");
    const auto edited = WorkingCopyFiles();
    const std::string status = Status("wc");
    ExpectError("dmfile unmanage -viewfiles {{lib1 top schematic net.txt}}", {"lib1/top/schematic/net.txt", "update"});
    // So is an object that was removed from the repository.
    Svn({"delete", "-m", "gone", "--", QString::fromStdString(m_url + "/trunk/lib1/top/schematic@")});
    ExpectError("view unmanage -views {{lib1 top schematic}}", {"lib1/top/schematic", "removed"});
    EXPECT_EQ(WorkingCopyFiles(), edited);
    EXPECT_EQ(Status("wc"), status);
}

// ---- an operation that did not happen -----------------------------------------------------

TEST_F(TVcsLocalWorkTest, AClientThatDoesNothingIsReportedNamingTheObject)
{
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/shapes.txt", "second\n");
    ASSERT_EQ(Eval("view commit -views {{lib1 top layout}} -description second"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name symbol -incell {lib1 top} -type symbol"), TCL_OK) << Result();

    const auto edit = [this] { WriteFile("wc/lib1/top/layout/shapes.txt", "edited\n"); };
    const auto lock = [this] { ASSERT_EQ(Eval("view repolock -views {{lib1 top schematic}}"), TCL_OK) << Result(); };
    const struct {
        std::function<void()> prepare; // with the real client
        std::string script;            // with the idle one
        std::string names;
    } cases[] = {
        {{},
         "workingcopy new -path " + Quote(Path("wc2")) + " -vcstype svn -url " + Quote(m_url + "/trunk"),
         Path("wc2")},
        {{}, "view manage -views {{lib1 top symbol}} -description d", "lib1/top/symbol"},
        {{}, "view repolock -views {{lib1 top schematic}}", "lib1/top/schematic"},
        {lock, "view repounlock -views {{lib1 top schematic}}", "lib1/top/schematic"},
        {edit, "view discard -views {{lib1 top layout}}", "lib1/top/layout"},
        {edit, "view commit -views {{lib1 top layout}} -description c", "lib1/top/layout"},
        {{}, "view revert -view {lib1 top layout} -version 3 -force", "lib1/top/layout"},
        {{}, "view export -view {lib1 top layout} -version 3 -name old", "lib1/top/old"},
        {{}, "view unmanage -views {{lib1 top schematic}}", "lib1/top/schematic"},
    };
    for (const auto& c : cases) {
        if (c.prepare)
            c.prepare();
        UseIdleSvn();
        EXPECT_EQ(Eval(c.script), TCL_ERROR) << c.script;
        EXPECT_TRUE(gHas(Result(), c.names)) << c.script << ": " << Result();
        UseRealSvn();
        Svn({"revert", "-R", "--", QString::fromStdString(Path("wc"))});
    }
    // Updates that brought nothing although the repository has more.
    CommitInOther("lib1/top/schematic/net.txt", "net\n");
    for (const char* script : {"view update -views {{lib1 top schematic}}", "workingcopy update"}) {
        UseIdleSvn();
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_TRUE(gHas(Result(), "lib1/top/schematic")) << script << ": " << Result();
        UseRealSvn();
    }
}

} // namespace
} // namespace qor::cmd::test
