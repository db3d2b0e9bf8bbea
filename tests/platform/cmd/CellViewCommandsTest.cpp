// The cell and view commands through the real interpreter on real folders:
// the texts the GUI builds do their work, bad input changes nothing, hostile
// names never run and never reach a path, and name conflicts are stored
// inside a conflict scope and refused outside one.

#include "ObjectCommandFixture.h"

#include "platform/cmd/NameConflictStorage.h"
#include "platform/core/TCore.h"
#include "platform/core/actions/TInstancesAction.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace qor::cmd::test {
namespace {

using ::testing::HasSubstr;

// One command text as the GUI builds it, with the paths that must and must not exist once it has
// run.
struct TTextCase {
    const char* name;
    const char* script;
    std::vector<std::string> present; ///< paths that exist afterwards
    std::vector<std::string> absent;  ///< paths that do not
};

// Prints only the case name, so gtest output names the failing case instead of dumping the
// struct's bytes.
std::ostream& operator<<(std::ostream& out, const TTextCase& c) { return out << c.name; }

class CellViewTextTest : public TObjectCommandFixture, public ::testing::WithParamInterface<TTextCase> {};

// The design: lib1 {top: schematic layout; inv: symbol}, lib2 empty.
const std::vector<TTextCase> kTextCases = {
    {"CellNew", "cell new -name c1 -inlibrary lib2", {"lib2/c1/"}, {}},
    {"ViewNewKnownType", "view new -name layout -incell {lib1 inv} -type layout", {"lib1/inv/layout/master.tag"}, {}},
    {"ViewNewOtherType", "view new -name text -incell {lib1 inv} -type verilogText", {"lib1/inv/text/master.tag"}, {}},
    {"CopyCellsWithSuffix",
     "cell copy -cells {{lib1 top} {lib1 inv}} -suffix _c -tolibrary lib2",
     {"lib2/top_c/schematic/master.tag", "lib2/top_c/layout/master.tag", "lib2/inv_c/symbol/master.tag"},
     {"lib2/top/"}},
    {"CopyOneCellWithNewName",
     "cell copy -cell {lib1 top} -newname top2 -tolibrary lib1",
     {"lib1/top2/schematic/", "lib1/top/schematic/"},
     {}},
    {"CopyCellsKeepNames", "cell copy -cells {{lib1 inv}} -tolibrary lib2", {"lib2/inv/symbol/"}, {}},
    {"CopyCellWithMap", "cell copy -cellmaps {{{lib1 top} t3}} -tolibrary lib2 -overwrite", {"lib2/t3/layout/"}, {}},
    {"CopyCellOnlySomeViews",
     "cell copy -cells {{lib1 top}} -tolibrary lib2 -hierarchy -viewstocopy schematic",
     {"lib2/top/schematic/"},
     {"lib2/top/layout/"}},
    {"RenameCellWithMap", "cell rename -cellmaps {{{lib1 inv} inv2}}", {"lib1/inv2/symbol/"}, {"lib1/inv/"}},
    {"RenameOneCell", "cell rename -cell {lib1 inv} -newname inv3 -replaceinstances", {"lib1/inv3/"}, {"lib1/inv/"}},
    {"CopyViewsWithSuffixIntoNewCell",
     "view copy -views {{lib1 top schematic}} -suffix _c -tocell {lib2 fresh}",
     {"lib2/fresh/schematic_c/master.tag"},
     {}},
    {"CopyOneViewWithNewName",
     "view copy -view {lib1 top layout} -newname lay2 -tocell {lib1 top}",
     {"lib1/top/lay2/", "lib1/top/layout/"},
     {}},
    {"CopyViewWithCellViewMap",
     "view copy -cellviewmaps {{{lib1 top layout} {inv lay}}} -tocell {lib1 top}",
     {"lib1/inv/lay/"},
     {}},
    {"RenameViewWithViewMap",
     "view rename -viewmaps {{{lib1 top layout} layout2}}",
     {"lib1/top/layout2/"},
     {"lib1/top/layout/"}},
    {"RenameViewIntoOtherCell",
     "view rename -cellviewmaps {{{lib1 top layout} {inv layout}}}",
     {"lib1/inv/layout/"},
     {"lib1/top/layout/"}},
    {"RenameOneView", "view rename -view {lib1 top layout} -newname l3", {"lib1/top/l3/"}, {"lib1/top/layout/"}},
    {"DeleteCells", "cell delete -cells {{lib1 inv}}", {"lib1/top/"}, {"lib1/inv/"}},
    {"DeleteOneCell", "cell delete -cell {lib1 top}", {"lib1/inv/"}, {"lib1/top/"}},
    {"DeleteViews",
     "view delete -views {{lib1 top layout} {lib1 inv symbol}}",
     {"lib1/top/schematic/"},
     {"lib1/top/layout/", "lib1/inv/symbol/"}},
};

TEST_P(CellViewTextTest, IsAcceptedAndDoesItsWork)
{
    MakeAndOpenDesign();
    const TTextCase& c = GetParam();
    ExpectOk(c.script);
    // The script goes with every failed path check, so a wrong path can be traced to the command
    // that made it.
    for (const std::string& path : c.present)
        EXPECT_TRUE(Exists(path)) << c.script << ": missing " << path;
    for (const std::string& path : c.absent)
        EXPECT_FALSE(Exists(path)) << c.script << ": still there " << path;
}

// The lambda makes each instance's name the case name, e.g.
// GuiTexts/CellViewTextTest.IsAcceptedAndDoesItsWork/CellNew, so case names must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GuiTexts, CellViewTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

using CellViewCommandTest = TObjectCommandFixture;

TEST_F(CellViewCommandTest, NewObjectsAreInTheModelWithTheirType)
{
    MakeAndOpenDesign();
    ExpectOk("cell new -name c1 -inlibrary lib2");
    ExpectOk("view new -name v -incell {lib2 c1} -type verilogText");
    // The model, not just the folder, knows the new view, and keeps the -type text exactly as
    // given.
    auto view = qor::core::TCore::GetInstance().FindView("lib2", "c1", "v");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetViewType(), CStringU("verilogText"));
}

TEST_F(CellViewCommandTest, HierarchyCopyUpdatesTheInstancesOfTheCopies)
{
    MakeAndOpenDesign();
    // An instances file lists one placed master per line as library, cell and view; here top's
    // schematic places lib1's inv symbol.
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    // -hierarchy brings inv along because top places it, and -replaceinstances with -incopiedcells
    // points the copy of top at the copy of inv, while the source file keeps its line.
    ExpectOk("cell copy -cells {{lib1 top}} -tolibrary lib2 -hierarchy -replaceinstances -incopiedcells");
    EXPECT_TRUE(Exists("lib2/inv/symbol/master.tag"));
    EXPECT_THAT(ReadFile("lib2/top/schematic/.cellarium-instances"), HasSubstr("lib2 inv symbol"));
    EXPECT_EQ(ReadFile("lib1/top/schematic/.cellarium-instances"), "lib1 inv symbol\n");
}

TEST_F(CellViewCommandTest, ReplaceInstancesRewritesTheChosenViewsOnly)
{
    MakeAndOpenDesign();
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    WriteFile("lib1/top/layout/.cellarium-instances", "lib1 inv symbol\n");
    ExpectOk("cell new -name buf -inlibrary lib1");
    ExpectOk("view new -name symbol -incell {lib1 buf} -type symbol");
    // -cellpairs replaces cell by cell only in the listed views, so the layout, which also places
    // inv, keeps its line.
    ExpectOk("view replaceinstances -inviews {{lib1 top schematic}} -cellpairs {{{lib1 inv} {lib1 buf}}}");
    EXPECT_THAT(ReadFile("lib1/top/schematic/.cellarium-instances"), HasSubstr("lib1 buf symbol"));
    EXPECT_EQ(ReadFile("lib1/top/layout/.cellarium-instances"), "lib1 inv symbol\n");
    // The cell form reaches top's layout through its cell; -viewpairs names a full view on each
    // side of the mapping.
    ExpectOk("cell replaceinstances -incells {{lib1 top}} -viewpairs {{{lib1 inv symbol} {lib1 buf symbol}}}");
    EXPECT_THAT(ReadFile("lib1/top/layout/.cellarium-instances"), HasSubstr("lib1 buf symbol"));
}

TEST_F(CellViewCommandTest, DeleteOptionsDecideAboutInstancesAndMasters)
{
    MakeAndOpenDesign();
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    // inv is placed in top's schematic, so -preserveinstantiated keeps its folder.
    ExpectOk("cell delete -cells {{lib1 inv}} -preserveinstantiated -inlibraries lib1");
    EXPECT_TRUE(Exists("lib1/inv/symbol/"));
    // -deleteinstances removes the cell and also the lines that place it in views of lib1.
    ExpectOk("cell delete -cells {{lib1 inv}} -deleteinstances -inlibraries lib1");
    EXPECT_FALSE(Exists("lib1/inv/"));
    EXPECT_THAT(ReadFile("lib1/top/schematic/.cellarium-instances"), ::testing::Not(HasSubstr("lib1 inv symbol")));
}

TEST_F(CellViewCommandTest, HierarchyDeleteTakesThePlacedMastersUnlessSkipped)
{
    MakeAndOpenDesign();
    ExpectOk("cell new -name leaf -inlibrary lib2");
    ExpectOk("view new -name symbol -incell {lib2 leaf} -type symbol");
    // top's schematic places masters from two libraries, inv in lib1 and leaf in lib2.
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\nlib2 leaf symbol\n");
    // -hierarchy deletes the masters the deleted view places too, except those in a library given
    // to -skiplibraries: inv's symbol goes, lib2's leaf stays.
    ExpectOk("view delete -views {{lib1 top schematic}} -hierarchy -skiplibraries lib2");
    EXPECT_FALSE(Exists("lib1/top/schematic/"));
    EXPECT_FALSE(Exists("lib1/inv/symbol/"));
    EXPECT_TRUE(Exists("lib2/leaf/symbol/"));
}

// A command text and the parts its refusal message must contain.
struct TRefusalCase {
    const char* script;
    std::vector<std::string> parts;
};

TEST_F(CellViewCommandTest, BadInputIsRefusedAndChangesNothing)
{
    MakeAndOpenDesign();
    // -cell goes with -newname for one cell and -cells with -suffix for many; mixing the forms, or
    // giving -cells a bare pair instead of a list of pairs, is refused by naming the wrong option.
    const std::vector<TRefusalCase> cases = {
        {"cell new -name top -inlibrary lib1", {"'lib1/top'", "exists already"}},
        {"cell new -name c -inlibrary nolib", {"'nolib'", "does not exist"}},
        {"cell new -name c -inlibrary lib1 -manage", {"version control"}},
        {"cell new -inlibrary lib1", {"-name"}},
        {"cell copy -cells {{lib1 nocell}} -tolibrary lib2", {"'lib1/nocell'", "does not exist"}},
        {"cell copy -cells {{lib1 top}} -tolibrary nolib", {"'nolib'"}},
        {"cell copy -cells {{lib1 top}} -newname x -tolibrary lib2", {"-newname"}},
        {"cell copy -cell {lib1 top} -suffix _x -tolibrary lib2", {"-suffix"}},
        {"cell copy -cell {lib1 top} -cells {{lib1 inv}} -tolibrary lib2", {"-cell"}},
        {"cell copy -cells {lib1 top} -tolibrary lib2", {"-cells"}},
        {"cell copy -cell {lib1 top} -newname inv -tolibrary lib1", {"'lib1/inv'", "exist"}},
        {"cell rename -cellmaps {{{lib1 top} inv}}", {"'lib1/inv'", "exist"}},
        {"cell rename -cell {lib1 top}", {"-newname"}},
        {"cell rename -cellmaps {{lib1 top}}", {"-cellmaps"}},
        {"cell delete", {"no cell"}},
        {"cell delete -cells {{lib1 top}} -deleteinstances -preserveinstantiated", {"deleteinstances"}},
        {"cell replaceinstances -incells {{lib1 top}}", {"no replacement"}},
        {"cell replaceinstances -incells {{lib1 top}} -cellpairs {{{lib1 inv} {lib1 none}}}", {"'lib1/none'"}},
        {"view new -name v -incell {lib1 nocell} -type layout", {"'lib1/nocell'"}},
        {"view new -name v -incell {lib1} -type layout", {"{library cell}"}},
        {"view new -name layout -incell {lib1 top} -type layout", {"'lib1/top/layout'", "exists already"}},
        {"view copy -views {{lib1 top layout}} -tocell {lib1}", {"{library cell}"}},
        {"view copy -view {lib1 top schematic} -newname layout -tocell {lib1 top}", {"'lib1/top/layout'"}},
        {"view rename -viewmaps {{{lib1 top schematic} layout}}", {"'lib1/top/layout'", "exist"}},
        {"view rename -cellviewmaps {{{lib1 top schematic} layout}}", {"-cellviewmaps"}},
        {"view delete -views {{lib1 top none}}", {"'lib1/top/none'"}},
        {"view copy -views {{lib1 top layout}} -tocell {lib2 c} -manage", {"version control"}},
    };
    for (const TRefusalCase& c : cases)
        ExpectRefusedUnchanged(c.script, c.parts);
}

TEST_F(CellViewCommandTest, HostileNamesNeverRunAndNeverReachAPath)
{
    MakeAndOpenDesign();
    ArmScriptTrap();
    // Beyond the category names, these add ., backslash, an unbalanced brace and an embedded
    // newline, each of which could change a path or a script if passed through.
    const std::vector<std::string> names = {"{[boom]}", "{$x}",  "{a b}", "{a;boom}", "{}",      "..",
                                            ".",        "{a}b}", "{a/b}", "{a\\b}",   "{\"q\"}", "{a\nb}"};
    // Names are tried in every slot a name can take: library, cell, view, type, the new name of a
    // copy or rename, and the view list of -viewstocopy.
    const std::vector<std::string> templates = {
        "cell new -name N -inlibrary lib1",
        "cell new -name c -inlibrary N",
        "view new -name N -incell {lib1 top} -type layout",
        "view new -name v -incell {lib1 top} -type N",
        "cell copy -cell {lib1 top} -newname N -tolibrary lib2",
        "cell rename -cell {lib1 top} -newname N",
        "cell rename -cellmaps [list [list {lib1 top} N]]",
        "view rename -view {lib1 top layout} -newname N",
        "view copy -view {lib1 top layout} -tocell [list lib2 N]",
        "cell copy -cells {{lib1 top}} -tolibrary lib2 -hierarchy -viewstocopy [list N]",
    };
    ExpectEveryNameRefused(templates, names);
    EXPECT_FALSE(ScriptTrapFired());
}

TEST_F(CellViewCommandTest, ReadOnlyLibraryIsRefused)
{
    MakeAndOpenDesign();
    // Removing every write bit makes lib2 read-only; the refusals must name lib2 and say
    // read-only, with nothing changed.
    std::filesystem::permissions(Path("lib2"),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ExpectRefusedUnchanged("cell new -name c -inlibrary lib2", {"'lib2'", "read-only"});
    ExpectRefusedUnchanged("cell copy -cells {{lib1 inv}} -tolibrary lib2", {"'lib2'", "read-only"});
}

TEST_F(CellViewCommandTest, ALibraryRemovedOutsideIsNamedAsTheMissingDestination)
{
    MakeAndOpenDesign();
    // The folder is removed behind the open design's back, so the model still lists lib2 while the
    // disk no longer has it.
    std::filesystem::remove_all(Path("lib2"));
    const std::vector<std::string> scripts = {"cell copy -cells {{lib1 inv}} -tolibrary lib2",
                                              "cell copy -cell {lib1 top} -newname t2 -tolibrary lib2"};
    for (const std::string& script : scripts) {
        // Both the list form and the single-cell form must name the full path of the missing
        // destination.
        ExpectRefusedUnchanged(script, {Path("lib2"), "does not exist"});
        // The source's path must not appear, so the message does not blame lib1 for what lib2
        // lacks.
        EXPECT_EQ(Result().find(Path("lib1")), std::string::npos) << "names the source as missing: " << Result();
    }
}

// ---- name conflicts ---------------------------------------------------------

TEST_F(CellViewCommandTest, ConflictOutsideAScopeFailsListingTheClashes)
{
    MakeAndOpenDesign();
    // inv in lib2 clashes with the copy of lib1's inv; top does not clash.
    ExpectOk("cell new -name inv -inlibrary lib2");
    // Outside a conflict scope the whole copy is refused, naming both sides of each clash, and no
    // conflict is stored.
    ExpectRefusedUnchanged("cell copy -cells {{lib1 top} {lib1 inv}} -tolibrary lib2",
                           {"'lib2/inv'", "'lib1/inv'", "nothing was changed"});
    EXPECT_FALSE(TNameConflictStorage::GetInstance().HasConflicts());
}

TEST_F(CellViewCommandTest, ConflictInsideAScopeIsStoredWithTheActionWithoutTheClashingSources)
{
    MakeAndOpenDesign();
    ExpectOk("cell new -name inv -inlibrary lib2");
    TNameConflictStorage& storage = TNameConflictStorage::GetInstance();
    {
        // The scope stays open only until the closing brace; the stored action is checked after it
        // has closed.
        TNameConflictScope scope;
        const std::vector<std::string> before = Tree();
        // Inside the scope the same clash is not an error: the command returns ok, changes nothing
        // on disk and leaves the clash in the storage.
        ExpectOk("cell copy -cells {{lib1 top} {lib1 inv}} -tolibrary lib2");
        EXPECT_EQ(Tree(), before);
        ASSERT_TRUE(storage.HasConflicts());
        ASSERT_EQ(storage.GetNameConflicts().size(), 1u);
        // The conflicts map each destination to the sources that would land on it, here lib2/inv
        // from lib1/inv.
        const auto& [destination, sources] = *storage.GetNameConflicts().begin();
        EXPECT_EQ(destination.GetDestinationObject()->GetLibraryName(), CStringU("lib2"));
        EXPECT_EQ(destination.GetDestinationObject()->GetName(), CStringU("inv"));
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources.front()->GetLibraryName(), CStringU("lib1"));

        // One conflicted action at a time: a second clash in the scope fails.
        ExpectRefusedUnchanged("cell rename -cellmaps {{{lib1 top} inv}}", {"'lib1/inv'"});
    }
    // The stored action outlives the scope and runs without the clashing source: top is copied,
    // inv is not.
    auto action = storage.GetConflictedAction();
    ASSERT_TRUE(action);
    // The stored copy and the view rename in the next test are told apart only by this type being
    // zero or not.
    EXPECT_EQ(qor::core::TGetInstanceActionType::GetActionType(action), 0);
    EXPECT_TRUE(action->IsPreprocessed());
    EXPECT_TRUE(action->Run()) << std::string(action->GetErrorMessage().GetContent());
    EXPECT_TRUE(Exists("lib2/top/schematic/"));
    EXPECT_FALSE(Exists("lib2/inv/symbol/"));
    // ClearConflicts drops the conflicts and the stored action together.
    storage.ClearConflicts();
    EXPECT_FALSE(storage.HasConflicts());
    EXPECT_FALSE(storage.GetConflictedAction());
}

TEST_F(CellViewCommandTest, RenameWhoseEverySourceClashesStoresAnActionThatChangesNothing)
{
    MakeAndOpenDesign();
    // Here the scope lasts to the end of the test.
    TNameConflictScope scope;
    const std::vector<std::string> before = Tree();
    // Renaming layout to schematic clashes with top's existing schematic, the only source, and
    // inside the scope it still returns ok.
    ExpectOk("view rename -viewmaps {{{lib1 top layout} schematic}}");
    EXPECT_EQ(Tree(), before);
    TNameConflictStorage& storage = TNameConflictStorage::GetInstance();
    ASSERT_TRUE(storage.HasConflicts());
    auto action = storage.GetConflictedAction();
    ASSERT_TRUE(action);
    EXPECT_NE(qor::core::TGetInstanceActionType::GetActionType(action), 0);
    EXPECT_TRUE(action->IsPreprocessed());
    // Running the stored action succeeds yet leaves the tree as before, since every source was
    // held back.
    EXPECT_TRUE(action->Run());
    EXPECT_EQ(Tree(), before);
}

TEST_F(CellViewCommandTest, OverwriteReplacesAnExistingDestination)
{
    MakeAndOpenDesign();
    ExpectOk("cell new -name inv -inlibrary lib2");
    ExpectOk("cell copy -cells {{lib1 inv}} -tolibrary lib2 -overwrite");
    EXPECT_TRUE(Exists("lib2/inv/symbol/master.tag"));
}

TEST_F(CellViewCommandTest, ScopesNestAndOnlyAnOpenScopeStores)
{
    MakeAndOpenDesign();
    TNameConflictStorage& storage = TNameConflictStorage::GetInstance();
    auto inv = qor::core::TCore::GetInstance().FindCell("lib1", "inv");
    qor::core::TNameConflicts conflicts;
    // A conflict map built by hand, with inv as both the destination and its one source.
    conflicts[qor::core::TNameConflictDestination(inv, false)].push_back(inv);
    EXPECT_FALSE(storage.IsScopeOpen());
    // With no scope open StoreConflicts returns false and keeps nothing.
    EXPECT_FALSE(storage.StoreConflicts(conflicts, nullptr));
    {
        TNameConflictScope outer;
        {
            // Closing the inner scope leaves the outer one open, as the next check shows, so
            // scopes nest rather than toggle.
            TNameConflictScope inner;
        }
        EXPECT_TRUE(storage.IsScopeOpen());
        // An empty map is not stored.
        EXPECT_FALSE(storage.StoreConflicts({}, nullptr));
        EXPECT_TRUE(storage.StoreConflicts(conflicts, nullptr));
        // One conflicted action at a time: the first store succeeds and the second is refused.
        EXPECT_FALSE(storage.StoreConflicts(conflicts, nullptr));
    }
    EXPECT_FALSE(storage.IsScopeOpen());
    // Closing the last scope does not clear what was stored in it.
    EXPECT_TRUE(storage.HasConflicts());
}

TEST_F(CellViewCommandTest, HelpShowsTheVerbsAndTheirOptions)
{
    // No design is opened here; help needs none.
    ASSERT_EQ(Eval("help cell"), TCL_OK) << Result();
    for (const char* verb : {"new", "delete", "replaceinstances", "copy", "rename"})
        EXPECT_THAT(Result(), HasSubstr(std::string("cell ") + verb));
    ASSERT_EQ(Eval("view copy -help"), TCL_OK) << Result();
    for (const char* option : {"-views", "-view", "-cellviewmaps", "-tocell", "-suffix", "-newname", "-incopiedviews"})
        EXPECT_THAT(Result(), HasSubstr(option));
    // help takes a command path of several words, reaching a verb's options.
    ASSERT_EQ(Eval("help property get"), TCL_OK) << Result();
    EXPECT_THAT(Result(), HasSubstr("-inview"));
}

} // namespace
} // namespace qor::cmd::test
