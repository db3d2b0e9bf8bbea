// The conflict rows and their rules without widgets, the texts of the
// decisions, and the whole resolution of a copy into a library that already
// holds one of the cells: dialog, stored action, commands, disk.
#include "DialogFixture.h"

#include "dialogs/ConflictCommands.h"
#include "dialogs/ConflictDialogIds.h"
#include "dialogs/ConflictResolutionDlg.h"
#include "dialogs/ConflictRules.h"
#include "dialogs/ConflictRunner.h"
#include "foundation/ModalDialog.h"
#include "platform/cmd/NameConflictStorage.h"
#include "platform/core/actions/TInstancesAction.h"

#include <QPushButton>

namespace qor::gui::test {
namespace {

using qor::core::TNameConflictDestination;
using qor::core::TNameConflicts;

class ConflictRulesTest : public DialogFixture {
protected:
    // lib2/cellA clashes with the given sources (cells of lib1).
    TNameConflicts CellConflicts(std::vector<std::shared_ptr<qor::core::TContainerDmObject>> sources,
                                 bool readOnly = false)
    {
        // Each call builds a fresh map with exactly one entry, keyed by the destination together
        // with its read-only flag; the sources vector is moved in as that entry's value.
        TNameConflicts conflicts;
        conflicts[TNameConflictDestination(Cell("lib2", "cellA"), readOnly)] = std::move(sources);
        return conflicts;
    }
    // Names are free unless they are "taken".
    static bool Free(const CStringU&, const CStringU& cell, const CStringU&) { return !(cell == CStringU("taken")); }
};

// Rows come out as the destination first, at row 0, and then one row per source in the order
// given. Both sources proceed under cellA, so they clash with each other. Skipping row 2 clears
// its cell name and leaves a single overwriting copy.
TEST_F(ConflictRulesTest, TwoProceedingSourcesClashUntilOneIsSkipped)
{
    // The first argument is the action type. In the case table further down, 0 fills the copy maps
    // and 1 fills the rename maps.
    TConflictRules rules(0, Free);
    rules.AddRecords(CellConflicts({Cell("lib1", "cellA"), Cell("lib1", "cellB")}));
    // Three rows: one for the destination and two for the sources.
    ASSERT_EQ(rules.Rows().size(), 3u);
    // A writable destination starts as Delete with an empty cell name, which leaves its name free
    // for a proceeding source.
    EXPECT_EQ(rules.Row(0).resolution, CStringU("Delete"));
    EXPECT_TRUE(rules.Row(0).cell.IsEmpty());
    EXPECT_EQ(rules.Row(1).resolution, CStringU("Proceed"));
    EXPECT_EQ(rules.Row(1).cell, CStringU("cellA")); // takes the destination's name
    // Rows 1 and 2 both proceed to cellA, so each is unresolved and its new names are red.
    EXPECT_TRUE(rules.IsUnresolved(1) && rules.IsUnresolved(2));
    EXPECT_TRUE(rules.AreNewNamesRed(1));
    EXPECT_FALSE(rules.IsOkAllowed());

    rules.SetResolution(2, CStringU("Skip"));
    EXPECT_TRUE(rules.Row(2).cell.IsEmpty());
    EXPECT_TRUE(rules.IsOkAllowed());
    EXPECT_FALSE(rules.AreNewNamesRed(1));

    // A proceeding source over a deleted destination lands in overwritingCellCopies. Nothing lands
    // in sourceCellCopies because no source got a name of its own.
    const TConflictDecisions d = rules.Collect();
    ASSERT_EQ(d.overwritingCellCopies.size(), 1u);
    EXPECT_EQ(d.overwritingCellCopies.begin()->first, Cell("lib1", "cellA"));
    EXPECT_TRUE(d.sourceCellCopies.empty());
}

// Skipping the only source turns the destination to Preserve, keeps its name and locks the row.
// Letting the source proceed again unlocks the row but leaves Preserve, so the shared name cellA
// blocks OK.
TEST_F(ConflictRulesTest, SkippingEverySourceKeepsTheDestinationAndLocksIt)
{
    TConflictRules rules(0, Free);
    rules.AddRecords(CellConflicts({Cell("lib1", "cellA")}));
    rules.SetResolution(1, CStringU("Skip"));
    EXPECT_EQ(rules.Row(0).resolution, CStringU("Preserve"));
    EXPECT_FALSE(rules.Row(0).editable);
    EXPECT_EQ(rules.Row(0).cell, CStringU("cellA"));
    EXPECT_TRUE(rules.IsOkAllowed());
    rules.SetResolution(1, CStringU("Proceed"));
    EXPECT_TRUE(rules.Row(0).editable);
    // Preserved destination and proceeding source now share the name.
    EXPECT_FALSE(rules.IsOkAllowed());
    // Skip is set inside the lambda so the collected decisions come from the skipped state. In
    // that state nothing is copied and nothing is overwritten.
    const TConflictDecisions skipped = [&] {
        rules.SetResolution(1, CStringU("Skip"));
        return rules.Collect();
    }();
    EXPECT_TRUE(skipped.sourceCellCopies.empty() && skipped.overwritingCellCopies.empty());
}

// Rename to on a destination whose name is unchanged falls back to Preserve. After Delete has
// cleared the name, Rename to sticks, but it stays unresolved with a red name because an empty
// name is no new name. Copy as on a source with unchanged names falls back to Proceed in the same
// way.
TEST_F(ConflictRulesTest, RenameWordsFallBackWhenTheNamesDidNotChange)
{
    TConflictRules rules(0, Free);
    rules.AddRecords(CellConflicts({Cell("lib1", "cellA")}));
    rules.SetResolution(0, CStringU("Preserve"));
    rules.SetResolution(0, CStringU("Rename to"));
    EXPECT_EQ(rules.Row(0).resolution, CStringU("Preserve"));

    rules.SetResolution(0, CStringU("Delete")); // names cleared
    rules.SetResolution(0, CStringU("Rename to"));
    EXPECT_EQ(rules.Row(0).resolution, CStringU("Rename to"));
    EXPECT_TRUE(rules.IsUnresolved(0));
    EXPECT_TRUE(rules.IsNameRed(0));

    rules.SetResolution(1, CStringU("Copy as")); // unchanged names: back to Proceed
    EXPECT_EQ(rules.Row(1).resolution, CStringU("Proceed"));
}

// Typing a name turns a source row to Copy as and bolds its cell. The name "taken" fails the Free
// check, so it is red and unresolved. The clash flag between rows stays off, since no other row
// wants that name. Two rows typing "fresh" then clash with each other until one of them changes.
TEST_F(ConflictRulesTest, TypedNamesAreCheckedAgainstTakenNamesAndEachOther)
{
    TConflictRules rules(0, Free);
    rules.AddRecords(CellConflicts({Cell("lib1", "cellA"), Cell("lib1", "cellB")}));
    // A cell row gets an empty view name.
    rules.EditNames(1, CStringU("taken"), CStringU());
    EXPECT_EQ(rules.Row(1).resolution, CStringU("Copy as"));
    EXPECT_TRUE(rules.Row(1).cellBold);
    EXPECT_TRUE(rules.IsUnresolved(1));
    EXPECT_TRUE(rules.IsNameRed(1));
    EXPECT_FALSE(rules.AreNewNamesRed(1));

    rules.EditNames(1, CStringU("fresh"), CStringU());
    rules.EditNames(2, CStringU("fresh"), CStringU());
    EXPECT_TRUE(rules.AreNewNamesRed(1) && rules.AreNewNamesRed(2));
    EXPECT_FALSE(rules.IsOkAllowed());
    rules.EditNames(2, CStringU("other"), CStringU());
    EXPECT_TRUE(rules.IsOkAllowed());

    const TConflictDecisions d = rules.Collect();
    // No source takes the destination's name any more, so it is kept.
    EXPECT_EQ(rules.Row(0).resolution, CStringU("Preserve"));
    // Both sources with typed names land in sourceCellCopies, keyed by the source cell and holding
    // the typed name: cellA to fresh and cellB to other.
    ASSERT_EQ(d.sourceCellCopies.size(), 2u);
    EXPECT_EQ(d.sourceCellCopies.at(Cell("lib1", "cellB")), CStringU("other"));
}

// A read-only destination starts as Preserve, cannot be edited and offers no resolution words. Its
// source, proceeding under cellA, therefore clashes with it, and only skipping the source lets OK
// through.
TEST_F(ConflictRulesTest, AReadOnlyDestinationIsKeptAndClashesWithItsSource)
{
    TConflictRules rules(0, Free);
    rules.AddRecords(CellConflicts({Cell("lib1", "cellA")}, true));
    EXPECT_EQ(rules.Row(0).resolution, CStringU("Preserve"));
    EXPECT_FALSE(rules.Row(0).editable);
    EXPECT_TRUE(rules.ResolutionWords(0).empty());
    EXPECT_TRUE(rules.IsUnresolved(0) && rules.IsUnresolved(1));
    rules.EditNames(0, CStringU("x"), CStringU()); // not editable: ignored
    EXPECT_EQ(rules.Row(0).cell, CStringU("cellA"));
    rules.SetResolution(1, CStringU("Skip"));
    EXPECT_TRUE(rules.IsOkAllowed());
}

// Each case pairs an action type with the destination and source choices, and names the one
// decision map that should receive the single entry. The case "none" expects all four maps to be
// empty.
TEST_F(ConflictRulesTest, DecisionsLandInTheMapOfActionAndDestinationChoice)
{
    struct TCase {
        int actionType;
        const char* destination;
        const char* source;
        const char* map;
    } cases[] = {
        {0, "Delete", "Proceed", "overwritingCopies"},
        {0, "Preserve", "Copy as", "sourceCopies"},
        {1, "Delete", "Proceed", "overwritingRenames"},
        {1, "Preserve", "Rename to", "sourceRenames"},
        {0, "Delete", "Skip", "none"},
    };
    for (const TCase& c : cases) {
        TConflictRules rules(c.actionType, Free);
        rules.AddRecords(CellConflicts({Cell("lib1", "cellA")}));
        rules.SetResolution(0, CStringU(c.destination));
        // Copy as and Rename to are never set directly. Typing newName makes the rules pick the
        // word that fits the action type: Copy as for 0 and Rename to for 1.
        if (std::string(c.source) == "Proceed" || std::string(c.source) == "Skip")
            rules.SetResolution(1, CStringU(c.source));
        else
            rules.EditNames(1, CStringU("newName"), CStringU());
        const TConflictDecisions d = rules.Collect();
        const std::string map = c.map;
        // All four maps are checked in every case, so an entry that lands in the wrong map fails
        // two checks at once. The source word is streamed into the message to show which case
        // failed.
        EXPECT_EQ(d.overwritingCellCopies.size(), map == "overwritingCopies" ? 1u : 0u) << c.source;
        EXPECT_EQ(d.sourceCellCopies.size(), map == "sourceCopies" ? 1u : 0u) << c.source;
        EXPECT_EQ(d.overwritingCellRenames.size(), map == "overwritingRenames" ? 1u : 0u) << c.source;
        EXPECT_EQ(d.sourceCellRenames.size(), map == "sourceRenames" ? 1u : 0u) << c.source;
    }
}

// A view destination produces view rows, and row 1 is renamed to cellA/layout2. That name differs
// from row 2, which proceeds to cellA/layout, so OK is allowed.
TEST_F(ConflictRulesTest, ViewRowsCompareCellAndViewNames)
{
    TNameConflicts conflicts;
    conflicts[TNameConflictDestination(View("lib2", "cellA", "layout"), false)] = {View("lib1", "cellA", "layout"),
                                                                                   View("lib1", "cellB", "layout")};
    TConflictRules rules(0, Free);
    rules.AddRecords(conflicts);
    EXPECT_TRUE(rules.Row(1).viewRow);
    rules.EditNames(1, CStringU("cellA"), CStringU("layout2"));
    EXPECT_TRUE(rules.IsOkAllowed());
    const TConflictDecisions d = rules.Collect();
    // With the destination left at Delete, both sources land in overwritingViewCopies, the renamed
    // one included. Its value's second member holds the typed view name.
    ASSERT_EQ(d.overwritingViewCopies.size(), 2u);
    EXPECT_EQ(d.overwritingViewCopies.at(View("lib1", "cellA", "layout")).second, CStringU("layout2"));
}

// Destination renames come out in destinationCommands, separately from the source commands. Here
// the overwriting copy is listed first and carries -overwrite, and both copies go to the library
// named by the action info.
TEST_F(ConflictRulesTest, TextsRenameDestinationsFirstAndOverwriteWhereDeleted)
{
    TConflictDecisions d;
    d.destinationCellRenames[Cell("lib2", "cellA")] = CStringU("cellA_old");
    d.sourceCellCopies[Cell("lib1", "cellA")] = CStringU("cellA");
    d.overwritingCellCopies[Cell("lib1", "cellB")] = CStringU("cellB");
    // The action info names lib2 as the target library, and that name becomes -tolibrary in each
    // copy text.
    const qor::core::TActionInfo info({}, false, std::make_shared<qvcs::TVcsLib>(CStringU("lib2")), nullptr);
    const TConflictCommandTexts texts = gBuildConflictCommandTexts(d, info);
    ASSERT_EQ(texts.destinationCommands.size(), 1u);
    EXPECT_EQ(texts.destinationCommands[0], CStringU("cell rename -cellmaps {{{lib2 cellA} cellA_old}}"));
    ASSERT_EQ(texts.sourceCommands.size(), 2u);
    EXPECT_EQ(texts.sourceCommands[0],
              CStringU("cell copy -cellmaps {{{lib1 cellB} cellB}} -tolibrary lib2 -overwrite"));
    EXPECT_EQ(texts.sourceCommands[1], CStringU("cell copy -cellmaps {{{lib1 cellA} cellA}} -tolibrary lib2"));
}

// ---- the whole resolution on the real commands ----------------------------

class ConflictRunnerTest : public DialogFixture {
protected:
    /// Copies lib1/cellA and lib1/cellB into lib2 inside a conflict scope,
    /// as the copy dialog does; lib2/cellA clashes.
    void CopyBothIntoLib2()
    {
        {
            // Inside the scope, the copy returns 0 and stores the clash in TNameConflictStorage.
            // Storage is read only after the scope has closed.
            const qor::cmd::TNameConflictScope scope;
            ASSERT_EQ(Run("cell copy -cells {{lib1 cellA} {lib1 cellB}} -tolibrary lib2"), 0) << LogText();
        }
        ASSERT_TRUE(qor::cmd::TNameConflictStorage::GetInstance().HasConflicts());
        EXPECT_FALSE(Exists("lib2/cellB")); // nothing copied yet
        // This drains the copy's own logged action, so later calls return only what the resolution
        // runs.
        NewActions();
    }
    /// Writes a mark into the existing lib2/cellA so an overwrite shows.
    void MarkDestination() { Write("lib2/cellA/layout/mark.txt", "old"); }

    // Installs an answerer for the next modal dialog. The answerer checks that it got the conflict
    // dialog by its object name and title, lets the test choose, then clicks OK.
    // gResolveNameConflicts shows the dialog and returns the outcome.
    qvcs::TVcsOperationStatus Resolve(const std::function<void(TConflictResolutionDlg&)>& choose)
    {
        TModalDialogAnswerer answer([&](QDialog& d) {
            auto& dialog = dynamic_cast<TConflictResolutionDlg&>(d);
            EXPECT_EQ(dialog.objectName(), QString::number(cDlgConflictResolution));
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy objects: 2 objects cause name conflicts."));
            choose(dialog);
            dialog.OkButton()->click();
        });
        return gResolveNameConflicts(Context());
    }
};

// The starting choices, Delete and Proceed, resolve at once. Only the overwriting copy is logged
// as a new action; cellB arrives with the stored action, which is not logged again.
TEST_F(ConflictRunnerTest, OverwriteReplacesTheDestination)
{
    MarkDestination();
    CopyBothIntoLib2();
    const auto status = Resolve([](TConflictResolutionDlg& d) {
        EXPECT_TRUE(d.OkButton()->isEnabled()); // Delete + Proceed resolve at once
    });
    EXPECT_TRUE(status.IsSuccessful()) << status.GetMessage().GetBytes();
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"cell copy -cellmaps {{{lib1 cellA} cellA}} -tolibrary lib2 "
                                                      "-overwrite"}));
    EXPECT_TRUE(Exists("lib2/cellB/layout"));
    EXPECT_TRUE(Exists("lib2/cellA/schematic")); // lib1's cellA has a schematic
    // The mark is gone, so the old cellA was replaced rather than merged with the copy.
    EXPECT_FALSE(Exists("lib2/cellA/layout/mark.txt"));
    // The stored conflicts are cleared once the resolution has run.
    EXPECT_FALSE(qor::cmd::TNameConflictStorage::GetInstance().HasConflicts());
    // The model holds the new cell as well, not only the disk.
    EXPECT_TRUE(Core().FindCell(CStringU("lib2"), CStringU("cellB")));
}

// Keeping the destination blocks OK until the source has a name of its own. A plain copy without
// -overwrite then runs beside the kept cellA.
TEST_F(ConflictRunnerTest, ANewNameCopiesBesideTheDestination)
{
    MarkDestination();
    CopyBothIntoLib2();
    const auto status = Resolve([](TConflictResolutionDlg& d) {
        d.ChooseResolution(0, CStringU("Preserve"));
        EXPECT_FALSE(d.OkButton()->isEnabled());
        d.TypeNames(1, CStringU("cellA_copy"));
        EXPECT_TRUE(d.OkButton()->isEnabled());
    });
    EXPECT_TRUE(status.IsSuccessful()) << status.GetMessage().GetBytes();
    EXPECT_EQ(NewActions(),
              (std::vector<std::string>{"cell copy -cellmaps {{{lib1 cellA} cellA_copy}} -tolibrary lib2"}));
    EXPECT_TRUE(Exists("lib2/cellA/layout/mark.txt"));
    EXPECT_TRUE(Exists("lib2/cellA_copy/schematic"));
    EXPECT_TRUE(Exists("lib2/cellB/layout"));
}

// Skipping the clashing source adds no command. Only the stored action's cellB arrives, and
// lib2/cellA keeps its mark and gains no schematic.
TEST_F(ConflictRunnerTest, SkipCopiesOnlyTheOtherCell)
{
    MarkDestination();
    CopyBothIntoLib2();
    const auto status = Resolve([](TConflictResolutionDlg& d) { d.ChooseResolution(1, CStringU("Skip")); });
    EXPECT_TRUE(status.IsSuccessful());
    EXPECT_TRUE(NewActions().empty());
    EXPECT_TRUE(Exists("lib2/cellA/layout/mark.txt"));
    EXPECT_FALSE(Exists("lib2/cellA/schematic"));
    EXPECT_TRUE(Exists("lib2/cellB/layout"));
}

// Renaming the kept destination frees the name cellA. Its rename is logged before the source copy,
// and that copy needs no -overwrite.
TEST_F(ConflictRunnerTest, RenamingTheDestinationOutOfTheWayRunsItsRenameFirst)
{
    MarkDestination();
    CopyBothIntoLib2();
    const auto status = Resolve([](TConflictResolutionDlg& d) {
        d.ChooseResolution(0, CStringU("Preserve"));
        d.TypeNames(0, CStringU("cellA_old"));
    });
    EXPECT_TRUE(status.IsSuccessful()) << status.GetMessage().GetBytes();
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"cell rename -cellmaps {{{lib2 cellA} cellA_old}}",
                                                      "cell copy -cellmaps {{{lib1 cellA} cellA}} -tolibrary lib2"}));
    EXPECT_TRUE(Exists("lib2/cellA_old/layout/mark.txt"));
    EXPECT_TRUE(Exists("lib2/cellA/schematic"));
}

// Rejecting the dialog returns a failed status with an empty message, runs nothing and still
// clears the stored conflicts. The copy is therefore dropped as a whole, cellB included.
TEST_F(ConflictRunnerTest, CancelRunsNothingAndForgetsTheConflicts)
{
    CopyBothIntoLib2();
    TModalDialogAnswerer answer([](QDialog& d) { d.reject(); });
    const auto status = gResolveNameConflicts(Context());
    EXPECT_FALSE(status.IsSuccessful());
    EXPECT_TRUE(status.GetMessage().IsEmpty());
    EXPECT_FALSE(Exists("lib2/cellB"));
    EXPECT_FALSE(qor::cmd::TNameConflictStorage::GetInstance().HasConflicts());
    EXPECT_TRUE(NewActions().empty());
}

// accept() is called directly while the rows clash. The dialog checks its rows again, ends up
// rejected and builds no source commands, so the resolution fails and cellB never arrives.
TEST_F(ConflictRunnerTest, OkIsCheckedAgainWhenPressedAndRefusedWhileRowsClash)
{
    CopyBothIntoLib2();
    TModalDialogAnswerer answer([](QDialog& d) {
        auto& dialog = dynamic_cast<TConflictResolutionDlg&>(d);
        dialog.ChooseResolution(0, CStringU("Preserve")); // the source now clashes with it
        dialog.accept();                                  // pressed anyway (a script, a stale button)
        EXPECT_TRUE(dialog.GetSourceCommands().empty());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    });
    EXPECT_FALSE(gResolveNameConflicts(Context()).IsSuccessful());
    EXPECT_FALSE(Exists("lib2/cellB"));
}

// Taking write permission away from lib2 makes the resolution fail before anything runs. The
// failure is logged as the last error with the status message's text, and nothing is copied, not
// even cellB.
TEST_F(ConflictRunnerTest, AFailedCheckIsLoggedAndRunsNothing)
{
    CopyBothIntoLib2();
    // The destination library turns read-only after the copy met the clash.
    fs::permissions(Path("lib2"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto status = Resolve([](TConflictResolutionDlg& d) {
        d.ChooseResolution(0, CStringU("Preserve"));
        d.TypeNames(1, CStringU("cellA_copy"));
    });
    // Write permission is restored before any assertion can leave the test, so the temporary
    // folder can still be removed.
    fs::permissions(Path("lib2"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(status.IsSuccessful());
    EXPECT_FALSE(status.GetMessage().IsEmpty());
    const std::vector<std::string> errors = Lines(qlog::eLogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), status.GetMessage().GetBytes());
    EXPECT_TRUE(NewActions().empty());
    EXPECT_FALSE(Exists("lib2/cellB"));
    EXPECT_FALSE(Exists("lib2/cellA_copy"));
}

// Copies two views into lib2/cellA. Only the layout view clashes, so the dialog holds one
// destination row and one view source row.
TEST_F(ConflictRunnerTest, ViewsCopiedIntoOneCellAreResolvedWithTheirCellAndViewNames)
{
    Write("lib2/cellA/layout/mark.txt", "old");
    {
        const qor::cmd::TNameConflictScope scope;
        ASSERT_EQ(Run("view copy -views {{lib1 cellA layout} {lib1 cellA schematic}} -tocell {lib2 cellA}"), 0)
            << LogText();
    }
    ASSERT_TRUE(qor::cmd::TNameConflictStorage::GetInstance().HasConflicts());
    NewActions();
    TModalDialogAnswerer answer([](QDialog& d) {
        auto& dialog = dynamic_cast<TConflictResolutionDlg&>(d);
        ASSERT_EQ(dialog.Rules().Rows().size(), 2u);
        EXPECT_TRUE(dialog.Rules().Row(1).viewRow);
        dialog.ChooseResolution(0, CStringU("Preserve"));
        // The source keeps the cell name cellA and takes the view name layout2, which yields a
        // view copy with a cellviewmap.
        dialog.TypeNames(1, CStringU("cellA"), CStringU("layout2"));
        dialog.OkButton()->click();
    });
    const auto status = gResolveNameConflicts(Context());
    EXPECT_TRUE(status.IsSuccessful()) << status.GetMessage().GetBytes();
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"view copy -cellviewmaps {{{lib1 cellA layout} {cellA layout2}}} "
                                                      "-tocell {lib2 cellA}"}));
    EXPECT_TRUE(Exists("lib2/cellA/layout/mark.txt"));
    EXPECT_TRUE(Exists("lib2/cellA/layout2"));
    EXPECT_TRUE(Exists("lib2/cellA/schematic")); // the view without a clash went with the stored action
}

// OnResetAll brings the rows back to their starting choices. The destination returns to Delete and
// OK is enabled again.
TEST_F(ConflictRunnerTest, ResetAllBringsBackTheStartingChoices)
{
    CopyBothIntoLib2();
    TModalDialogAnswerer answer([](QDialog& d) {
        auto& dialog = dynamic_cast<TConflictResolutionDlg&>(d);
        dialog.ChooseResolution(0, CStringU("Preserve"));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.OnResetAll();
        EXPECT_EQ(dialog.Rules().Row(0).resolution, CStringU("Delete"));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.reject();
    });
    // The status is not checked here; the dialog was rejected and the test is about its reset.
    gResolveNameConflicts(Context());
}

} // namespace
} // namespace qor::gui::test
