// The library command through the real interpreter on real designs: every
// verb's main path with the texts the generators write, and the bad inputs
// that must leave the disk as it was.

#include "LibraryCommandFixture.h"

#include "platform/cmd/CommandPrompting.h"
#include "platform/core/TCore.h"
#include "platform/ctrl/MessageBox.h"

#include <gmock/gmock.h>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Every test here starts from the opened design: lib1 with cells top and inv, and an empty lib2.
class LibraryCommandTest : public TLibraryCommandFixture {
protected:
    void SetUp() override
    {
        TLibraryCommandFixture::SetUp();
        MakeAndOpenDesign();
    }
};

TEST_F(LibraryCommandTest, NewMakesTheFolderAndDefinesIt)
{
    // The text of the New Library dialog (a relative path is taken from the current folder).
    const fs::path before = fs::current_path();
    // The working folder is switched to the root so that the relative "-path libs" lands inside
    // it, and it is switched back before the checks.
    fs::current_path(Path(""));
    ExpectOk("library new -name mylib -path libs -tech reference");
    // Quote keeps the blank in "tech lib" inside one Tcl word; -techlibrary names mylib, which the
    // previous line made.
    ExpectOk("library new -name techlib -path " + Quote(Path("tech lib")) + " -tech attach -techlibrary mylib");
    fs::current_path(before);
    EXPECT_TRUE(fs::is_directory(Path("libs")));
    EXPECT_TRUE(fs::is_directory(Path("tech lib")));
    EXPECT_THAT(ReadFile("lib.defs"), HasSubstr("mylib"));
    EXPECT_THAT(ReadFile("lib.defs"), HasSubstr("techlib"));
    // The core finds the new library without lib.defs being opened again.
    EXPECT_NE(qor::core::TCore::GetInstance().FindLibrary(CStringU("mylib")), nullptr);
}

TEST_F(LibraryCommandTest, DeleteRemovesFolderAndDefinition)
{
    ExpectOk("library delete -libraries lib2");
    EXPECT_FALSE(Exists("lib2"));
    // Only lib2's DEFINE line goes; the comment line and lib1's line stay byte for byte.
    EXPECT_EQ(ReadFile("lib.defs"), "# test design\nDEFINE lib1 lib1\n");
    EXPECT_EQ(qor::core::TCore::GetInstance().FindLibrary(CStringU("lib2")), nullptr);
}

TEST_F(LibraryCommandTest, CopyMakesADefinedCopyOfEveryCellAndView)
{
    ExpectOk("library copy -library lib1 -newname lib1copy -path " + Quote(Path("lib1copy")));
    // Plain files at the library and cell levels are copied along with the views.
    for (const char* part :
         {"top/schematic/master.tag", "top/layout/cellview.cvw", "inv/symbol/master.tag", "notes.txt", "top/cell.txt"})
        EXPECT_TRUE(Exists(std::string("lib1copy/") + part)) << part;
    EXPECT_NE(qor::core::TCore::GetInstance().FindView(CStringU("lib1copy"), CStringU("top"), CStringU("layout")),
              nullptr);
    EXPECT_THAT(ReadFile("lib.defs"), HasSubstr("lib1copy"));
    EXPECT_TRUE(Exists("lib1/top/layout/master.tag")) << "the source stays";
}

TEST_F(LibraryCommandTest, RenameMovesTheFolderRewritesTheDefinitionAndUpdatesInstances)
{
    WriteView("lib2/chip/schematic", "schematic");
    // The instance file lists placed masters as "library cell view" lines; lib.defs is opened
    // again so the core sees the new chip cell.
    WriteFile("lib2/chip/schematic/.cellarium-instances", "lib1 inv symbol\nlib1 top schematic\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    // The rename library dialog's text, then a map as the rename of several libraries writes it.
    ExpectOk("library rename -library lib1 -newname core -replaceinstances -inlibraries lib2");
    // The map form takes pairs of old and new names; lib2 becomes top2 and carries along the chip
    // view whose lines the first rename already rewrote.
    ExpectOk("library rename -librarymaps {{lib2 top2}}");
    EXPECT_FALSE(Exists("lib1"));
    EXPECT_TRUE(Exists("core/top/layout/master.tag"));
    EXPECT_TRUE(Exists("top2/chip/schematic/master.tag"));
    // Both lines now name core instead of lib1, in a file that moved from lib2 to top2.
    EXPECT_EQ(ReadFile("top2/chip/schematic/.cellarium-instances"), "core inv symbol\ncore top schematic\n");
    EXPECT_THAT(ReadFile("lib.defs"), Not(HasSubstr("lib1")));
    EXPECT_NE(qor::core::TCore::GetInstance().FindLibrary(CStringU("core")), nullptr);
}

TEST_F(LibraryCommandTest, ReplaceInstancesRewritesTheMastersOfTheGivenLibraries)
{
    WriteView("lib2/inv/symbol", "symbol");
    WriteFile("lib1/top/schematic/.cellarium-instances", "# placed\nlib1 inv symbol\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    // Each -libpairs pair maps an old master library to a new one, only inside views of the
    // libraries in -inlibraries; lib2 received an inv symbol above, so the new master exists.
    ExpectOk("library replaceinstances -inlibraries lib1 -libpairs {{lib1 lib2}}");
    EXPECT_THAT(ReadFile("lib1/top/schematic/.cellarium-instances"), HasSubstr("lib2 inv symbol"));
    EXPECT_THAT(ReadFile("lib1/top/schematic/.cellarium-instances"), Not(HasSubstr("lib1 inv symbol")));
}

TEST_F(LibraryCommandTest, InstancesThatCannotBeUpdatedAreAskedAboutOrRefusedWhenNobodyCanBeAsked)
{
    WriteView("lib2/chip/schematic", "schematic");
    WriteFile("lib2/chip/schematic/.cellarium-instances", "lib1 inv symbol\n");
    // With every write bit removed from the view folder, its instance file cannot be rewritten
    // during the rename.
    fs::permissions(Path("lib2/chip/schematic"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const auto tree = Tree();

    int asked = 0;
    {
        // Each answer counts one question, checks that the question names the view that cannot be
        // updated, and declines.
        qctrl::TMessageBoxAnswerer no([&](const qctrl::TMessageBoxRequest& request) {
            ++asked;
            EXPECT_NE(std::string(request.text.GetContent()).find("lib2/chip/schematic"), std::string::npos);
            return qctrl::IDNO;
        });
        ExpectError("library rename -library lib1 -newname core -replaceinstances", {"cancelled"});
    }
    // One question for the one locked view; declining it must cancel the whole rename with an
    // error.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Tree(), tree) << "declining changes nothing";

    {
        qctrl::TMessageBoxAnswerer never([&](const qctrl::TMessageBoxRequest&) {
            ++asked;
            return qctrl::IDNO;
        });
        // With prompting disabled the command must not ask; the error names the view and says
        // nothing changed, so the count stays at 1.
        TDisableCommandPrompting quiet;
        ExpectError("library rename -library lib1 -newname core -replaceinstances",
                    {"lib2/chip/schematic", "nothing was changed"});
    }
    EXPECT_EQ(asked, 1) << "nobody is asked while prompting is disabled";
    EXPECT_EQ(Tree(), tree) << "without someone to ask, a view left placing a missing master refuses the change";
}

// One refused script and the parts its message must hold; name becomes the test name through the
// lambda in the instantiation, so it must be a valid gtest name.
struct TBadLibraryCase {
    const char* name;
    std::string script; ///< @ stands for the temporary folder
    std::vector<std::string> parts;
};

class LibraryBadInputTest : public LibraryCommandTest, public ::testing::WithParamInterface<TBadLibraryCase> {};

TEST_P(LibraryBadInputTest, RefusesAndChangesNothing)
{
    // Adds a library "locked" on folder readonly with one cell and view, then makes the folder
    // read-only for everyone, so delete and rename of it must be refused.
    fs::create_directories(Path("readonly/cell/view"));
    WriteFile("lib.defs", ReadFile("lib.defs") + "DEFINE locked readonly\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    fs::permissions(Path("readonly"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto tree = Tree();
    const std::string libDefs = ReadFile("lib.defs");
    std::string script = GetParam().script;
    // Each @ is replaced by the root, so "-path @/x" names the folder x below the temporary
    // folder.
    for (std::size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at + 1))
        script.replace(at, 1, Path(""));
    ExpectError(script, GetParam().parts);
    // Both the tree and the bytes of lib.defs must be unchanged, so a refusal has to come before
    // any write.
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(ReadFile("lib.defs"), libDefs);
}

// The hostile names carry Tcl syntax (brackets, $, ;) or path steps such as ".." and "../up", and
// these must stay data in the error message; the -manage cases must be refused with a message
// about version control.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryBadInputTest,
    ::testing::Values(
        TBadLibraryCase{"NewHostileName",
                        "library new -name {x[exec touch y]} -path @/x -tech reference",
                        {"x[exec touch y]", "not a valid library name"}},
        TBadLibraryCase{"NewNameWithBlank", "library new -name {my lib} -path @/x", {"my lib", "not a valid"}},
        TBadLibraryCase{"NewNameDotDot", "library new -name .. -path @/x", {"'..'", "not a valid"}},
        TBadLibraryCase{"NewNameTaken", "library new -name lib1 -path @/x", {"lib1", "already exists"}},
        TBadLibraryCase{"NewFolderExists", "library new -name lib9 -path @/lib2", {"lib2", "already exists"}},
        TBadLibraryCase{"NewUnknownTech", "library new -name lib9 -path @/x -tech borrowed", {"borrowed"}},
        TBadLibraryCase{"NewManage", "library new -name lib9 -path @/x -manage", {"version control"}},
        TBadLibraryCase{"DeleteMissing", "library delete -libraries {lib2 nothere}", {"nothere", "does not exist"}},
        TBadLibraryCase{"DeleteReadOnly", "library delete -libraries locked", {"locked", "read-only"}},
        TBadLibraryCase{"DeleteBothInstanceChoices",
                        "library delete -libraries lib2 -deleteinstances -preserveinstantiated",
                        {"-deleteinstances", "-preserveinstantiated", "cannot be used together"}},
        TBadLibraryCase{"DeleteHostileName", "library delete -libraries {{$x}}", {"$x", "not a valid"}},
        TBadLibraryCase{
            "CopyTargetExists", "library copy -library lib1 -newname lib2 -path @/y", {"lib2", "already exists"}},
        TBadLibraryCase{
            "CopyFolderExists", "library copy -library lib1 -newname lib9 -path @/lib2", {"already exists"}},
        TBadLibraryCase{
            "CopyHostileNewName", "library copy -library lib1 -newname {a;b} -path @/y", {"a;b", "not a valid"}},
        TBadLibraryCase{
            "CopyManage", "library copy -library lib1 -newname lib9 -path @/y -manage", {"version control"}},
        TBadLibraryCase{"CopyMissing", "library copy -library nothere -newname lib9 -path @/y", {"nothere"}},
        TBadLibraryCase{"RenameToExisting", "library rename -library lib1 -newname lib2", {"lib2", "already exists"}},
        TBadLibraryCase{"RenameReadOnly", "library rename -library locked -newname free", {"locked", "read-only"}},
        TBadLibraryCase{"RenameMapHostile", "library rename -librarymaps {{lib1 {../up}}}", {"../up", "not a valid"}},
        TBadLibraryCase{"RenameEmptyMap", "library rename -librarymaps {}", {"-librarymaps", "names no library"}},
        TBadLibraryCase{"RenameTwoToOne", "library rename -librarymaps {{lib1 same} {lib2 same}}", {"same"}},
        TBadLibraryCase{"RenameWithoutNewName", "library rename -library lib1", {"-newname"}},
        TBadLibraryCase{
            "RenameBothForms", "library rename -library lib1 -newname a -librarymaps {{lib2 b}}", {"librarymaps"}},
        TBadLibraryCase{"ReplaceMissingTarget",
                        "library replaceinstances -inlibraries lib1 -libpairs {{lib1 nothere}}",
                        {"nothere", "does not exist"}},
        TBadLibraryCase{"ReplaceWithoutPairs", "library replaceinstances -inlibraries lib1", {"no replacement"}},
        TBadLibraryCase{"ReplaceBadCellPair",
                        "library replaceinstances -inlibraries lib1 -cellpairs {{lib1 {lib1 top}}}",
                        {"lib1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryCommandTest, ChangingVerbsNeedAnOpenFile)
{
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK);
    // The file is closed through the core and not through a command, so the libraries' folders
    // stay on disk but no definitions file is open.
    qor::core::TCore::GetInstance().CloseLibDefs();
    ExpectError("library new -name lib9 -path " + Quote(Path("lib9")), {"no library definitions file is open"});
    ExpectError("library delete -libraries lib1", {"no library definitions file is open"});
    // The refused delete must leave lib1's folders in place.
    EXPECT_TRUE(Exists("lib1/top"));
    EXPECT_FALSE(Exists("lib9"));
}

} // namespace
} // namespace qor::cmd::test
