// Texts of the category, property, creation, version-control, rename,
// delete, copy and replace-instances builders.

#include "command/CategoryCommandTexts.h"
#include "command/CopyCommandTexts.h"
#include "command/CreationCommandTexts.h"
#include "command/LibDefsCommandTexts.h"
#include "command/ObjectOptions.h"
#include "command/PropertyCommandTexts.h"
#include "command/RenameDeleteCommandTexts.h"
#include "command/ReplaceInstancesCommandTexts.h"
#include "command/VersionControlCommandTexts.h"
#include "command/WindowCommandTexts.h"
#include "tests/command/CommandTextWords.h"
#include "tests/command/SampleObjects.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace cmdtext {
namespace {

using namespace qor::gui;
using TStrings = std::vector<std::string>;

// Every test gets a fresh fixture. libs holds two library names, used wherever an option takes a
// list of libraries.
class Builders : public ::testing::Test {
protected:
    TSampleObjects o;
    const TNameList libs{"TestLibrary1", "TestLibrary2"};
};

// ---- categories and properties ---------------------------------------------------------

TEST_F(Builders, ObjectSetOptionsByKindInFixedOrder)
{
    // A cell of the second library, so the -incells list mixes cells from two libraries.
    auto l2c1 = gMakeCell(o.lib2, "TestCell1");
    // Options come out by kind in the order libraries, cells, views, whatever order the objects
    // arrive in. Each value is a Tcl list: one library name is written bare, while a single cell
    // is a one-element list of a pair, {{lib cell}}.
    EXPECT_EQ(S(gBuildObjectSetOptions({o.lib1, l2c1, o.cell2}, "in")),
              "-inlibraries TestLibrary1 -incells {{TestLibrary2 TestCell1} {TestLibrary2 TestCell2}}");
    EXPECT_EQ(S(gBuildObjectSetOptions({o.view1, o.libFile, o.cell1, o.lib2}, "to")),
              "-tolibraries TestLibrary2 -tocells {{TestLibrary1 TestCell1}} "
              "-toviews {{TestLibrary1 TestCell1 TestView1}}");
    // Objects with no option kind give an empty string, not a bare prefix.
    EXPECT_EQ(S(gBuildObjectSetOptions({o.libFile, o.libDefs}, "in")), "");
    // The single-object form uses the singular option name and writes the name or pair unwrapped.
    // A category has no such option and gives an empty string.
    EXPECT_EQ(S(gBuildObjectOption(o.cell1, "from")), "-fromcell {TestLibrary1 TestCell1}");
    EXPECT_EQ(S(gBuildObjectOption(o.lib1, "from")), "-fromlibrary TestLibrary1");
    EXPECT_EQ(S(gBuildObjectOption(o.view1, "from")), "-fromview {TestLibrary1 TestCell1 TestView1}");
    EXPECT_EQ(S(gBuildObjectOption(o.category, "from")), "");
}

TEST_F(Builders, CategoryTexts)
{
    const TObjects cells{o.cell1, o.cell1b};
    const TCategoryList ab{o.catA, o.catB};
    const TCategoryList spaced{gMakeCategory(o.lib1, "my cat"), o.catB};
    // Each builder runs while the array is being initialised, so a throw from any case fails the
    // whole test before a single comparison.
    struct TCase {
        CStringU text;
        const char* expected;
    };
    // A name with spaces is braced as a list element: "my lib" becomes {my lib}, and a list of "my
    // cat" and b becomes {{my cat} b}. A list of one plain name, like -cellnames TestCell1, is
    // written bare. The flags -overwrite and -manage always come last.
    const TCase cases[] = {
        {gBuildCategoryNewCommand("Library", "Category", {}, {}, false),
         "category new -name Category -inlibrary Library"},
        {gBuildCategoryNewCommand("Library", "Category", cells, ab, true),
         "category new -name Category -inlibrary Library -addcells {TestCell1 TestCell2} -addcategories {a b} -manage"},
        {gBuildCategoryNewCommand("my lib", "my cat", {}, {o.catA}, false),
         "category new -name {my cat} -inlibrary {my lib} -addcategories a"},
        {gBuildCategoryAddCommand(o.category, {}, ab),
         "category add -intocategory {TestLibrary1 Category} -categorynames {a b}"},
        {gBuildCategoryAddCommand(o.category, cells, {}),
         "category add -intocategory {TestLibrary1 Category} -cellnames {TestCell1 TestCell2}"},
        {gBuildCategoryAddCommand(o.category, {}, spaced),
         "category add -intocategory {TestLibrary1 Category} -categorynames {{my cat} b}"},
        {gBuildCategoryAddCommand(o.category, {}, {}), ""},
        {gBuildCategoryRemoveCommand(o.category, {o.cell1}, {o.catA}),
         "category remove -fromcategory {TestLibrary1 Category} -cellnames TestCell1 -categorynames a"},
        {gBuildCategoryRemoveCommand(o.category, {}, {}), ""},
        {gBuildCategoryDeleteCommand(ab, {}), "category delete -categories {{TestLibrary1 a} {TestLibrary1 b}}"},
        {gBuildCategoryDeleteCommand({}, {o.lib1, o.lib2}), "category delete -libraries {TestLibrary1 TestLibrary2}"},
        {gBuildCategoryDeleteCommand({o.catA}, {o.lib2}),
         "category delete -categories {{TestLibrary1 a}} -libraries TestLibrary2"},
        {gBuildCategoryDeleteCommand({}, {}), ""},
        {gBuildCategoryCopyCommand(o.category, o.lib2, "NewCat", true, true),
         "category copy -category {TestLibrary1 Category} -newname NewCat -tolibrary TestLibrary2 -overwrite -manage"},
        {gBuildCategoryCopyCommand(o.category, o.lib2, "", false, false),
         "category copy -category {TestLibrary1 Category} -newname {} -tolibrary TestLibrary2"},
        {gBuildCategoryRenameCommand(o.category, "New Cat", true),
         "category rename -category {TestLibrary1 Category} -newname {New Cat} -overwrite"},
        {gBuildCategoryRenameCommand(o.category, "NewCat", false),
         "category rename -category {TestLibrary1 Category} -newname NewCat"},
    };
    // Add and remove with neither cells nor categories, and delete with neither categories nor
    // libraries, give an empty text rather than a command with no arguments. Copy with an empty
    // new name still writes -newname {}.
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.text), c.expected);
}

TEST_F(Builders, PropertyTexts)
{
    const TObjects targets{o.cell1};
    struct TCase {
        CStringU text;
        const char* expected;
    };
    // Unlike the category builders, the property builders never give up on empty input. With no
    // targets the target options are simply missing, but the space before them stays. An empty
    // property list is written as {}, and multi-word type and value are braced.
    const TCase cases[] = {
        {gBuildPropertySetCommand("Version", "1.0", targets),
         "property set -property Version -value 1.0 -incells {{TestLibrary1 TestCell1}}"},
        {gBuildPropertySetCommand("p", "", {}), "property set -property p -value {} "},
        {gBuildPropertyNewCommand("width", "integer range", "3 9", {o.view1, o.lib1}, true),
         "property new -name width -type {integer range} -value {3 9} -inlibraries TestLibrary1 "
         "-inviews {{TestLibrary1 TestCell1 TestView1}} -overwrite"},
        {gBuildPropertyDeleteCommand({"a", "b c"}, targets),
         "property delete -properties {a {b c}} -incells {{TestLibrary1 TestCell1}}"},
        {gBuildPropertyDeleteCommand({}, targets),
         "property delete -properties {} -incells {{TestLibrary1 TestCell1}}"},
        {gBuildPropertyRenameCommand("a", "", targets, false),
         "property rename -property a -newname {} -incells {{TestLibrary1 TestCell1}}"},
        {gBuildPropertyCopyCommand("a", "b", o.lib1, targets, true),
         "property copy -property a -newname b -fromlibrary TestLibrary1 -tocells {{TestLibrary1 TestCell1}} "
         "-overwrite"},
        {gBuildPropertyCopyCommand("a", "b", o.libFile, targets, false),
         "property copy -property a -newname b  -tocells {{TestLibrary1 TestCell1}}"},
    };
    // In the copy case from libFile, the source option is empty, which leaves two spaces between
    // -newname b and -tocells.
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.text), c.expected);
}

// ---- creation and version control -----------------------------------------------------

TEST_F(Builders, CreationTexts)
{
    struct TCase {
        CStringU text;
        const char* expected;
    };
    // The integer picks the technology mode for libraries (0 reference, 1 attach, 2 local) and the
    // view type for views (0 layout, 13 spice). Paths with spaces or backslashes are braced, while
    // a relative slash path stays bare.
    const TCase cases[] = {
        {gBuildLibraryNewCommand("mylib", "libs/mylib", 0, "", false),
         "library new -name mylib -path libs/mylib -tech reference"},
        {gBuildLibraryNewCommand("mylib", "/home/me/my libs/mylib", 1, "Library", true),
         "library new -name mylib -path {/home/me/my libs/mylib} -tech attach -techlibrary Library -manage"},
        {gBuildLibraryNewCommand("mylib", "C:\\work\\mylib", 2, "", false),
         "library new -name mylib -path {C:\\work\\mylib} -tech local"},
        {gBuildCellNewCommand("top", "mylib", false), "cell new -name top -inlibrary mylib"},
        {gBuildCellNewCommand("top", "my lib", true), "cell new -name top -inlibrary {my lib} -manage"},
        {gBuildViewNewCommand("layout", "top", "mylib", 0, false),
         "view new -name layout -incell {mylib top} -type layout"},
        {gBuildViewNewCommand("v", "top", "my lib", 13, true),
         "view new -name v -incell {{my lib} top} -type spice -manage"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.text), c.expected);

    // Index 3 is rejected with std::out_of_range by both builders, even though 13 is accepted for
    // views.
    EXPECT_THROW(gBuildLibraryNewCommand("mylib", "p", 3, "", false), std::out_of_range);
    EXPECT_THROW(gBuildViewNewCommand("v", "c", "l", 3, false), std::out_of_range);
}

// The texts the backstage and the frame run on the library definition file,
// and the new working copy of its dialog.
TEST_F(Builders, LibDefsAndWorkingCopyTexts)
{
    struct TCase {
        CStringU text;
        const char* expected;
    };
    // Values are braced only when they need it: a spaced path or name, or an empty path written as
    // {}. Plain and relative paths and the repository URL stay bare. -itempair is a two-element
    // list, so a spaced library name is braced inside it, as in {{my lib} b}.
    const TCase cases[] = {
        {gBuildLibDefsOpenCommand("/d/lib.defs"), "libdefs open -path /d/lib.defs"},
        {gBuildLibDefsOpenCommand("/my d/lib.defs"), "libdefs open -path {/my d/lib.defs}"},
        {gBuildLibDefsNewCommand("work", "lib.defs"), "libdefs new -path work -name lib.defs"},
        {gBuildLibDefsNewCommand("", "my.defs"), "libdefs new -path {} -name my.defs"},
        {gBuildLibDefsAddCommand("my lib", "/d/lib"), "libdefs add -namealias {my lib} -path /d/lib"},
        {gBuildLibDefsIncludeCommand("../other.defs"), "libdefs include -path ../other.defs"},
        {gBuildLibDefsSwapCommand("lib1", "/d/inc.defs"), "libdefs swap -itempair {lib1 /d/inc.defs}"},
        {gBuildLibDefsSwapCommand("my lib", "b"), "libdefs swap -itempair {{my lib} b}"},
        {gBuildLibDefsRemoveLibraryCommand("my lib"), "libdefs remove -namealias {my lib}"},
        {gBuildLibDefsRemoveIncludeCommand("/d/inc.defs"), "libdefs remove -path /d/inc.defs"},
        {gBuildWorkingCopyNewSvnCommand("/w/c", "file:///r/x", "me"),
         "workingcopy new -path /w/c -vcstype svn -url file:///r/x -username me"},
        {gBuildWorkingCopyNewSosCommand("/w/c", "srv", "my project"),
         "workingcopy new -path /w/c -vcstype sos -server srv -project {my project}"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.text), c.expected);
}

TEST_F(Builders, WindowTexts)
{
    // The single flag picks between two options; every text carries exactly one of them.
    EXPECT_EQ(S(gBuildWindowSetFlagCommand(true)), "window setflag -showfiles");
    EXPECT_EQ(S(gBuildWindowSetFlagCommand(false)), "window setflag -hidefiles");
}

TEST_F(Builders, PerKindVersionControlTexts)
{
    // Objects built here, so these cases use their own short names instead of the shared sample
    // names.
    auto mylib = gMakeLibrary("mylib");
    auto top = gMakeCell(mylib, "top");
    auto sub = gMakeCell(mylib, "sub");
    auto layout = gMakeView(top, "layout");
    const TObjects cells{top, sub};
    struct TCase {
        std::vector<CStringU> texts;
        TStrings expected;
    };
    // Manage splits the objects by kind and emits the cell command before the view command,
    // although the view is given first. Commit and refresh with no objects give no commands at
    // all. An empty description is written {} so the option keeps a value. The update on the
    // library definitions keeps a trailing space after its verb.
    const TCase cases[] = {
        {gBuildCommitCommands(cells, "Test message.", false),
         {"cell commit -cells {{mylib top} {mylib sub}} -description {Test message.}"}},
        {gBuildCommitCommands(cells, "", true),
         {"cell commit -cells {{mylib top} {mylib sub}} -description {} -keeplock"}},
        {gBuildCommitCommands({top}, "two\nlines", false),
         {"cell commit -cells {{mylib top}} -description two\\nlines"}},
        {gBuildManageCommands({layout, top}, "m", true),
         {"cell manage -cells {{mylib top}} -description m -keeplock",
          "view manage -views {{mylib top layout}} -description m -keeplock"}},
        {gBuildManageCommands({top}, "", false), {"cell manage -cells {{mylib top}} -description {}"}},
        {gBuildCommitCommands({}, "m", true), {}},
        {gBuildUnmanageCommands({mylib}), {"library unmanage -libraries mylib"}},
        {gBuildRepoLockCommands({top}), {"cell repolock -cells {{mylib top}}"}},
        {gBuildRepoUnlockCommands({top}), {"cell repounlock -cells {{mylib top}}"}},
        {gBuildUpdateCommands({o.libDefs}), {"libdefs update "}},
        {gBuildDiscardCommands({layout}), {"view discard -views {{mylib top layout}}"}},
        {gBuildOpenCommands({layout}), {"view open -views {{mylib top layout}}"}},
        {gBuildRefreshCommands({}), {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.texts), c.expected);

    // A message over several lines stays on one line, escaped, not braced.
    EXPECT_TRUE(gIsCommandWithWords(S(gBuildCommitCommands({top}, "a b\nc", false)[0]),
                                    {"cell", "commit", "-cells", L({L({"mylib", "top"})}), "-description", "a b\nc"}));
    // The working-copy builders take no objects and give one text with no options.
    EXPECT_EQ(S(gBuildWorkingCopyUpdateCommand()), "workingcopy update");
    EXPECT_EQ(S(gBuildWorkingCopyRefreshCommand()), "workingcopy refresh");
}

TEST_F(Builders, SingleVersionControlTexts)
{
    struct TCase {
        CStringU text;
        const char* expected;
    };
    // The library definitions take no object option, e.g. libdefs history against view history
    // -view. Export braces a version containing a space, writes an empty version as {}, and drops
    // -name and -overwrite when they are empty or false. Revert with a null object gives an empty
    // text.
    const TCase cases[] = {
        {gBuildHistoryCommand(o.view1), "view history -view {TestLibrary1 TestCell1 TestView1}"},
        {gBuildHistoryCommand(o.libDefs), "libdefs history"},
        {gBuildExportCommand(o.cell1, "Version 1.0", "test_name", true),
         "cell export -cell {TestLibrary1 TestCell1} -version {Version 1.0} -name test_name -overwrite"},
        {gBuildExportCommand(o.libFile, "", "", false), "dmfile export -libfile {TestLibrary1 lib1.txt} -version {}"},
        {gBuildRevertCommand(o.libDefs, "3", true), "libdefs revert -version 3 -force"},
        {gBuildRevertCommand(o.lib1, "3", false), "library revert -library TestLibrary1 -version 3"},
        {gBuildRevertCommand(nullptr, "3", false), ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.text), c.expected);
}

// ---- rename, delete, copy, replace instances --------------------------------------------

TEST_F(Builders, RenameTexts)
{
    // The option text starts with a space so callers can append it directly. It is empty when
    // replacing is off, even if libraries are given. -inlibraries is added only when the list is
    // not empty.
    EXPECT_EQ(S(gBuildReplaceInstancesOption(false, libs)), "");
    EXPECT_EQ(S(gBuildReplaceInstancesOption(true, {})), " -replaceinstances");
    EXPECT_EQ(S(gBuildReplaceInstancesOption(true, libs)),
              " -replaceinstances -inlibraries {TestLibrary1 TestLibrary2}");

    // A one-name library list is written bare. For the cell, the library list is ignored because
    // replacing is off.
    EXPECT_EQ(S(gBuildRenameCommand(o.lib1, "NewLib", true, {"TestLibrary2"})),
              "library rename -library TestLibrary1 -newname NewLib -replaceinstances -inlibraries TestLibrary2");
    EXPECT_EQ(S(gBuildRenameCommand(o.cell1, "new cell", false, libs)),
              "cell rename -cell {TestLibrary1 TestCell1} -newname {new cell}");

    // The map entries come out as TestCell1 then TestCell2, although they are written the other
    // way round. The last argument adds -overwrite after the replace options.
    TRenameMap cells{{o.cell1b, "n2"}, {o.cell1, "n1"}};
    EXPECT_EQ(S(gBuildRenameCommands(cells, true, libs, true)),
              (TStrings{"cell rename -cellmaps {{{TestLibrary1 TestCell1} n1} {{TestLibrary1 TestCell2} n2}} "
                        "-replaceinstances -inlibraries {TestLibrary1 TestLibrary2} -overwrite"}));
    EXPECT_EQ(S(gBuildRenameCommands({{o.lib1, "L"}}, false, {}, false)),
              (TStrings{"library rename -librarymaps {{TestLibrary1 L}}"}));
    EXPECT_EQ(S(gBuildRenameCommands({{o.view1, "v"}}, false, {}, false)),
              (TStrings{"view rename -viewmaps {{{TestLibrary1 TestCell1 TestView1} v}}"}));
    // An empty map gives no commands, whatever the options.
    EXPECT_TRUE(gBuildRenameCommands({}, true, libs, true).empty());

    // A cell-view map pairs each view with a new cell and view name, written as {top lay}. Passing
    // true as the second argument adds no -replaceinstances here; only -overwrite follows the
    // maps.
    TCellViewMap views{{o.view1, {"top", "lay"}}};
    EXPECT_EQ(S(gBuildRenameCellViewsCommands(views, true, libs, false)),
              (TStrings{"view rename -cellviewmaps {{{TestLibrary1 TestCell1 TestView1} {top lay}}}"}));
    EXPECT_EQ(S(gBuildRenameCellViewsCommands(views, true, libs, true)),
              (TStrings{"view rename -cellviewmaps {{{TestLibrary1 TestCell1 TestView1} {top lay}}} -overwrite"}));
}

TEST_F(Builders, DeleteTexts)
{
    const TObjects objects{o.cell1, o.lib1};
    struct TCase {
        bool hierarchy;
        TNameList skip;
        bool deleteInstances, preserve;
        TNameList in;
        const char* options;
    };
    // Each row's options are appended to both the cell and the library command, in the order
    // hierarchy, skip libraries, delete instances, preserve, in-libraries. The second row shows
    // that skip libraries need -hierarchy and in-libraries need -deleteinstances; without those
    // flags both lists write nothing.
    const TCase cases[] = {
        {false, {}, false, false, {}, ""},
        {false, libs, false, false, libs, ""},
        {true,
         libs,
         true,
         false,
         {"L3"},
         " -hierarchy -skiplibraries {TestLibrary1 TestLibrary2} -deleteinstances -inlibraries L3"},
        {true, {}, false, true, {}, " -hierarchy -preserveinstantiated"},
        {false,
         {},
         true,
         true,
         libs,
         " -deleteinstances -preserveinstantiated -inlibraries {TestLibrary1 TestLibrary2}"},
    };
    for (const TCase& c : cases) {
        const std::string options = c.options;
        EXPECT_EQ(S(gBuildDeleteCommands(objects, c.hierarchy, c.skip, c.deleteInstances, c.preserve, c.in)),
                  (TStrings{"cell delete -cells {{TestLibrary1 TestCell1}}" + options,
                            "library delete -libraries TestLibrary1" + options}));
    }
    // No objects give no commands, regardless of the options.
    EXPECT_TRUE(gBuildDeleteCommands({}, true, libs, true, false, libs).empty());
}

TEST_F(Builders, CopyPieces)
{
    // As with delete, skip libraries appear only with -hierarchy and in-libraries only with
    // -replaceinstances. The second call sets both lists with both flags off and gets an empty
    // string.
    EXPECT_EQ(S(gBuildCopyOptions({.hierarchy = true,
                                   .skipLibraries = libs,
                                   .replaceInstances = true,
                                   .inLibraries = libs,
                                   .overwrite = true,
                                   .manage = true})),
              " -hierarchy -skiplibraries {TestLibrary1 TestLibrary2} -replaceinstances "
              "-inlibraries {TestLibrary1 TestLibrary2} -overwrite -manage");
    EXPECT_EQ(S(gBuildCopyOptions({.skipLibraries = libs, .inLibraries = libs})), "");
    // Cell-copy arguments start with the target library. Views and view types to copy need
    // -hierarchy, and -incopiedcells needs -replaceinstances. Each call sets one of the two flags,
    // so the other side's options vanish.
    EXPECT_EQ(
        S(gBuildCopyCellsArguments(
            "lib2",
            {.viewsToCopy = {"sch"}, .viewTypesToCopy = {"layout"}, .replaceInstances = true, .inCopiedCells = true})),
        " -tolibrary lib2 -replaceinstances -incopiedcells");
    EXPECT_EQ(S(gBuildCopyCellsArguments("lib2", {.hierarchy = true,
                                                  .viewsToCopy = {"sch", "lay01"},
                                                  .viewTypesToCopy = {"layout"},
                                                  .inCopiedCells = true})),
              " -tolibrary lib2 -hierarchy -viewstocopy {sch lay01} -viewtypestocopy layout");
    // -incopiedviews likewise appears only with -replaceinstances, and it is written after
    // -overwrite.
    EXPECT_EQ(S(gBuildCopyViewsArguments("lib2", "top", {.inCopiedViews = true})), " -tocell {lib2 top}");
    EXPECT_EQ(S(gBuildCopyViewsArguments("my lib", "top",
                                         {.replaceInstances = true, .inCopiedViews = true, .overwrite = true})),
              " -tocell {{my lib} top} -replaceinstances -overwrite -incopiedviews");
}

TEST_F(Builders, CopyTexts)
{
    // The library copy writes an empty name and path as {}, while the cell copy omits an empty
    // -newname. In a full cell copy the shared options come before -viewstocopy and
    // -incopiedcells. The view copy keeps only -overwrite, because neither -hierarchy nor
    // -replaceinstances is set.
    struct TCase {
        CStringU text;
        const char* expected;
    };
    // The copies driven by maps ignore hierarchy, view lists and replacing. The cell map writes
    // only -overwrite and -manage although every flag is on, and the view map only -manage. An
    // empty cell map gives an empty text.
    const TCase cases[] = {
        {gBuildCopyLibraryCommand(o.lib1, "NewLib", "/d/new lib", {}),
         "library copy -library TestLibrary1 -newname NewLib -path {/d/new lib}"},
        {gBuildCopyLibraryCommand(o.lib1, "", "", {.hierarchy = true, .skipLibraries = libs, .overwrite = true}),
         "library copy -library TestLibrary1 -newname {} -path {} -hierarchy -skiplibraries {TestLibrary1 "
         "TestLibrary2} -overwrite"},
        {gBuildCopyCellCommand(o.cell1, "lib2", "", {.viewsToCopy = {"sch"}}),
         "cell copy -cell {TestLibrary1 TestCell1} -tolibrary lib2"},
        {gBuildCopyCellCommand(o.cell1, "lib2", "c2",
                               {.hierarchy = true,
                                .viewsToCopy = {"sch"},
                                .replaceInstances = true,
                                .inLibraries = libs,
                                .inCopiedCells = true,
                                .manage = true}),
         "cell copy -cell {TestLibrary1 TestCell1} -newname c2 -tolibrary lib2 -hierarchy -replaceinstances "
         "-inlibraries {TestLibrary1 TestLibrary2} -manage -viewstocopy sch -incopiedcells"},
        {gBuildCopyViewCommand(o.view1, "lib2", "top", "v2",
                               {.skipLibraries = libs, .inLibraries = libs, .inCopiedViews = true, .overwrite = true}),
         "view copy -view {TestLibrary1 TestCell1 TestView1} -newname v2 -tocell {lib2 top} -overwrite"},
        {gBuildCopyCellsWithMapsCommand({{o.cell1, "c2"}}, "lib2",
                                        {.hierarchy = true,
                                         .skipLibraries = libs,
                                         .viewsToCopy = {"sch"},
                                         .viewTypesToCopy = {"layout"},
                                         .replaceInstances = true,
                                         .inLibraries = libs,
                                         .inCopiedCells = true,
                                         .overwrite = true,
                                         .manage = true}),
         "cell copy -cellmaps {{{TestLibrary1 TestCell1} c2}} -tolibrary lib2 -overwrite -manage"},
        {gBuildCopyCellsWithMapsCommand({}, "lib2",
                                        {.hierarchy = true,
                                         .skipLibraries = libs,
                                         .replaceInstances = true,
                                         .inLibraries = libs,
                                         .inCopiedCells = true,
                                         .overwrite = true,
                                         .manage = true}),
         ""},
        {gBuildCopyViewsWithMapsCommand({{o.view1, {"c", "v"}}}, "lib2", "top",
                                        {.hierarchy = true,
                                         .skipLibraries = libs,
                                         .replaceInstances = true,
                                         .inLibraries = libs,
                                         .inCopiedViews = true,
                                         .manage = true}),
         "view copy -cellviewmaps {{{TestLibrary1 TestCell1 TestView1} {c v}}} -tocell {lib2 top} -manage"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(c.text), c.expected);

    // The multi-object form takes cells from different libraries in one command and writes -suffix
    // before -tolibrary. The view call below shows that an empty suffix is left out.
    EXPECT_EQ(
        S(gBuildCopyCellsCommands({o.cell1, o.cell2}, "lib2", "_copy", {})),
        (TStrings{
            "cell copy -cells {{TestLibrary1 TestCell1} {TestLibrary2 TestCell2}} -suffix _copy -tolibrary lib2"}));
    EXPECT_EQ(S(gBuildCopyViewsCommands({o.view1}, "lib2", "top", "", {})),
              (TStrings{"view copy -views {{TestLibrary1 TestCell1 TestView1}} -tocell {lib2 top}"}));
    // No views give no commands, whatever the options.
    EXPECT_TRUE(gBuildCopyViewsCommands({}, "lib2", "top", "s",
                                        {.hierarchy = true,
                                         .skipLibraries = libs,
                                         .replaceInstances = true,
                                         .inLibraries = libs,
                                         .inCopiedViews = true,
                                         .overwrite = true,
                                         .manage = true})
                    .empty());
}

TEST_F(Builders, ReplaceInstancesTexts)
{
    // Each target gets its own command carrying the same pair options, always in the order
    // libraries, cells, views, although the pairs are listed views first. The pair of lib1 with
    // libFile appears in none of the lists.
    const TObjectPairs all{{o.view1, o.view2}, {o.cell1, o.cell2}, {o.lib1, o.libFile}, {o.lib1, o.lib2}};
    EXPECT_EQ(
        S(gBuildReplaceInstancesCommands({o.cell1, o.lib2}, all)),
        (TStrings{"cell replaceinstances -incells {{TestLibrary1 TestCell1}} -libpairs {{TestLibrary1 TestLibrary2}} "
                  "-cellpairs {{{TestLibrary1 TestCell1} {TestLibrary2 TestCell2}}} "
                  "-viewpairs {{{TestLibrary1 TestCell1 TestView1} {TestLibrary2 TestCell2 TestView2}}}",
                  "library replaceinstances -inlibraries TestLibrary2 -libpairs {{TestLibrary1 TestLibrary2}} "
                  "-cellpairs {{{TestLibrary1 TestCell1} {TestLibrary2 TestCell2}}} "
                  "-viewpairs {{{TestLibrary1 TestCell1 TestView1} {TestLibrary2 TestCell2 TestView2}}}"}));
    EXPECT_EQ(S(gBuildReplaceInstancesCommands({o.view1}, {})),
              (TStrings{"view replaceinstances -inviews {{TestLibrary1 TestCell1 TestView1}}"}));
    // Pairing libFile with cellFile adds no option, just as no pairs at all.
    EXPECT_EQ(S(gBuildReplaceInstancesCommands({o.view1}, {{o.libFile, o.cellFile}})),
              (TStrings{"view replaceinstances -inviews {{TestLibrary1 TestCell1 TestView1}}"}));
    // No targets give no commands.
    EXPECT_TRUE(gBuildReplaceInstancesCommands({}, all).empty());
}

} // namespace
} // namespace cmdtext
