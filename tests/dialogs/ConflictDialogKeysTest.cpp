// The conflict resolution dialog as a user meets it after a copy: which cells
// can be edited, how the keyboard reaches them, and two sources that would
// take one name resolved in the dialog.
#include "DialogFixture.h"
#include "DialogKeysTest.h"

#include "dialogs/ConflictReportView.h"
#include "dialogs/ConflictResolutionDlg.h"
#include "dialogs/ConflictRunner.h"
#include "dialogs/CopyDialogIds.h"
#include "dialogs/CopyDialogs.h"
#include "foundation/ModalDialog.h"
#include "platform/cmd/NameConflictStorage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qor::gui::test {
namespace {

using TDlg = TConflictResolutionDlg;

class ConflictDialogKeysTest : public DialogFixture {
protected:
    // The row of the dialog that shows an object ("lib/cell" or "lib/cell/view").
    static int RowOf(const TDlg& dialog, const char* name)
    {
        for (const TConflictRow& row : dialog.Rules().Rows())
            if (row.displayName == CStringU(name))
                return row.id;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // Puts the keyboard on a cell of the report, as Home, Down and Right do.
    static void GoTo(TDlg& dialog, int rowId, int column)
    {
        TConflictReportView* report = dialog.Report();
        report->setFocus();
        gPress(Qt::Key_Home);
        while (report->currentIndex().siblingAtColumn(0) != dialog.IndexOf(rowId, 0)) {
            const QModelIndex before = report->currentIndex();
            gPress(Qt::Key_Down);
            ASSERT_NE(report->currentIndex(), before) << "row " << rowId << " not reached";
        }
        while (report->currentIndex().column() < column)
            gPress(Qt::Key_Right);
        ASSERT_EQ(report->currentIndex(), dialog.IndexOf(rowId, column));
    }
    // The column whose editor is open, or -1.
    static int EditedColumn(TDlg& dialog, int rowId)
    {
        for (int column = 0; column < 6; ++column)
            if (dialog.Report()->indexWidget(dialog.IndexOf(rowId, column)))
                return column;
        return -1;
    }
    // Runs the stored conflicts through the dialog the user drives.
    qvcs::TVcsOperationStatus Resolve(const std::function<void(TDlg&)>& drive)
    {
        TModalDialogAnswerer answer([&](QDialog& d) {
            auto& dialog = dynamic_cast<TDlg&>(d);
            gShowActive(dialog);
            drive(dialog);
        });
        return gResolveNameConflicts(Context());
    }
};

// Only Resolution and the new names are the user's: a double click opens an
// editor there and nowhere else (the View only on view rows), F2 edits the
// current cell or, on a read-only one, the row's Resolution, and the arrows
// reach every column.
TEST_F(ConflictDialogKeysTest, OnlyResolutionAndNewNamesAreEditableAndTheKeyboardReachesThem)
{
    struct TCase {
        const char* copy;
        const char* destination;
        const char* source;
        bool viewRows;
    } cases[] = {
        {"cell copy -cells {{lib1 cellA} {lib1 cellB}} -tolibrary lib2", "lib2/cellA", "lib1/cellA", false},
        {"view copy -views {{lib1 cellA layout}} -tocell {lib2 cellA}", "lib2/cellA/layout", "lib1/cellA/layout", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.copy);
        qor::cmd::TNameConflictStorage::GetInstance().ClearConflicts();
        {
            const qor::cmd::TNameConflictScope scope;
            ASSERT_EQ(Run(c.copy), 0) << LogText();
        }
        NewActions();
        Resolve([&](TDlg& dialog) {
            EXPECT_EQ(gFocused(), dialog.Report()) << "no text field: the report has the keyboard";
            for (const char* name : {c.destination, c.source}) {
                const int row = RowOf(dialog, name);
                for (int column = 0; column < 6; ++column) {
                    SCOPED_TRACE(std::string(name) + " column " + std::to_string(column));
                    const bool editable =
                        column == TDlg::eResolution || column == TDlg::eCell || (column == TDlg::eView && c.viewRows);
                    const QModelIndex index = dialog.IndexOf(row, column);
                    TConflictReportView* report = dialog.Report();
                    report->scrollTo(index);
                    const QPoint at = report->visualRect(index).center();
                    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(report->viewport(), Qt::LeftButton, {}, at);
                    EXPECT_EQ(EditedColumn(dialog, row), editable ? column : -1) << "double click";
                    if (EditedColumn(dialog, row) >= 0)
                        gPress(Qt::Key_Escape);
                    GoTo(dialog, row, column);
                    gPress(Qt::Key_F2);
                    EXPECT_EQ(EditedColumn(dialog, row), editable ? column : int(TDlg::eResolution)) << "F2";
                    if (QWidget* editor = report->indexWidget(report->currentIndex())) {
                        if (auto* combo = qobject_cast<QComboBox*>(editor))
                            combo->hidePopup();
                        editor->setFocus();
                        gPress(Qt::Key_Escape);
                    }
                    EXPECT_EQ(EditedColumn(dialog, row), -1);
                }
            }
            dialog.reject();
        });
        EXPECT_TRUE(NewActions().empty()) << "Cancel runs nothing";
    }
}

// Two cells of one name from two libraries, copied with a suffix into a
// library that has that name already: both sources clash with the
// destination and with each other, in one dialog. The user types a new name
// for one of them and the other overwrites the destination.
TEST_F(ConflictDialogKeysTest, TwoSourcesThatTakeOneNameAreResolvedInTheDialog)
{
    ASSERT_EQ(Run("cell copy -cell {lib1 cellB} -newname cellA_s -tolibrary lib1"), 0) << LogText();
    Write("lib1/cellA_s/layout/mark.txt", "old");

    // Typed as a command there is no dialog: the error names both and the name.
    NewActions();
    EXPECT_NE(Run("cell copy -cells {{lib1 cellA} {lib2 cellA}} -suffix _s -tolibrary lib1"), 0);
    const std::string error = Lines(qlog::eLogError).back();
    for (const char* name : {"'lib1/cellA_s' exists", "'lib1/cellA'", "'lib2/cellA'"})
        EXPECT_NE(error.find(name), std::string::npos) << error;

    // Through the copy dialog, inside the scope the main window opens.
    const TObjectVector cells{Cell("lib1", "cellA"), Cell("lib2", "cellA")};
    {
        const qor::cmd::TNameConflictScope scope;
        TCopyCellsDlg copy(Context(), cells);
        TModalDialogAnswerer answer([&](QDialog&) {
            gShowActive(copy);
            ASSERT_EQ(gControlName(gFocused()), std::to_string(cIdCopyDestination));
            gType("lib1");
            gPress(Qt::Key_Tab);
            gType("_s");
            gPress(Qt::Key_Return);
        });
        ASSERT_EQ(copy.DoModal(), QDialog::Accepted);
    }
    const auto& conflicts = qor::cmd::TNameConflictStorage::GetInstance().GetNameConflicts();
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts.begin()->second.size(), 2u);
    EXPECT_TRUE(Exists("lib1/cellA_s/layout/mark.txt")) << "nothing changed yet";
    NewActions();

    const auto status = Resolve([&](TDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy objects: 3 objects cause name conflicts."));
        const int first = RowOf(dialog, "lib1/cellA");
        const int second = RowOf(dialog, "lib2/cellA");
        EXPECT_TRUE(dialog.Rules().IsUnresolved(first) && dialog.Rules().IsUnresolved(second))
            << "both proceed onto one name";
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        GoTo(dialog, first, TDlg::eCell);
        gPress(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(dialog.Report()->indexWidget(dialog.IndexOf(first, TDlg::eCell)));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        gType("cellA_t");
        gPress(Qt::Key_Return); // ends the edit
        QApplication::processEvents();
        EXPECT_EQ(dialog.Rules().Row(first).resolution, CStringU("Copy as"));
        EXPECT_FALSE(dialog.Rules().IsUnresolved(first) || dialog.Rules().IsUnresolved(second));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        gPress(Qt::Key_Return); // OK
    });
    EXPECT_TRUE(status.IsSuccessful()) << status.GetMessage().GetBytes();
    // Both sources stand under the deleted destination, so both copy with overwrite.
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"cell copy -cellmaps {{{lib1 cellA} cellA_t} {{lib2 cellA} "
                                                      "cellA_s}} -tolibrary lib1 -overwrite"}));
    EXPECT_FALSE(Exists("lib1/cellA_s/layout/mark.txt")) << "overwritten by lib2/cellA";
    EXPECT_TRUE(Exists("lib1/cellA_s/layout"));
    EXPECT_TRUE(Exists("lib1/cellA_t/schematic")) << "lib1/cellA under its new name";
}

// A resolution is chosen by keyboard too: a typed letter picks the word of
// the row's list and applies it, as F2 and the arrows in the list do.
TEST_F(ConflictDialogKeysTest, TheKeyboardChoosesTheResolution)
{
    {
        const qor::cmd::TNameConflictScope scope;
        ASSERT_EQ(Run("cell copy -cells {{lib1 cellA} {lib1 cellB}} -tolibrary lib2"), 0) << LogText();
    }
    NewActions();
    const auto status = Resolve([&](TDlg& dialog) {
        const int destination = RowOf(dialog, "lib2/cellA");
        const int source = RowOf(dialog, "lib1/cellA");
        GoTo(dialog, destination, TDlg::eResolution);
        gPress(Qt::Key_F2); // the list opens
        auto* combo = qobject_cast<QComboBox*>(dialog.Report()->indexWidget(dialog.IndexOf(destination, 2)));
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 10000));
        QTest::keyClick(combo->view(), Qt::Key_Down); // Delete -> Preserve
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(dialog.Rules().Row(destination).resolution, CStringU("Preserve"));
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "the source now clashes with the kept destination";

        GoTo(dialog, source, TDlg::eResolution);
        gType("S");
        QApplication::processEvents();
        EXPECT_EQ(dialog.Rules().Row(source).resolution, CStringU("Skip"));
        EXPECT_EQ(dialog.IndexOf(source, TDlg::eCell).data().toString(), QString()) << "a skipped source takes no name";
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        gPress(Qt::Key_Return);
    });
    EXPECT_TRUE(status.IsSuccessful());
    EXPECT_TRUE(NewActions().empty()) << "the skipped cell stays out, the other went with the stored copy";
    EXPECT_TRUE(Exists("lib2/cellB/layout"));
    EXPECT_FALSE(Exists("lib2/cellA/schematic"));
}

} // namespace
} // namespace qor::gui::test
