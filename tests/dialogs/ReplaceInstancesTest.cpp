// The replace-instances pairs and their list file without widgets, and the
// dialog's combo boxes, buttons and file round trip.
#include "DialogFixture.h"

#include "dialogs/ReplaceInstancesDialogIds.h"
#include "dialogs/ReplaceInstancesDlg.h"
#include "dialogs/ReplaceList.h"
#include "foundation/ModalDialog.h"
#include "platform/ctrl/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>

namespace qor::gui::test {
namespace {

std::vector<std::string> Names(const std::vector<CStringU>& names)
{
    std::vector<std::string> out;
    for (const CStringU& n : names)
        out.push_back(n.GetBytes());
    return out;
}

TEST(ReplaceListTest, LinesSplitAtBlanksOnly)
{
    // Names are split only at spaces, so runs of blanks and blanks at either end yield no empty
    // names, a tab stays inside the name "a\tb", and an empty line yields no names at all.
    EXPECT_EQ(Names(gSplitReplaceLine(CStringU("  lib1   lib2 "))), (std::vector<std::string>{"lib1", "lib2"}));
    EXPECT_EQ(Names(gSplitReplaceLine(CStringU("a\tb c"))), (std::vector<std::string>{"a\tb", "c"}));
    EXPECT_TRUE(gSplitReplaceLine(CStringU("")).empty());
}

// Each row gives library, cell and view for the "from" side and then for the "to" side, and
// whether Add should be enabled. In these cases a "to" library is needed, and both sides must stop
// at the same level: cells both empty, both csAllCells or both named, and views the same way with
// csAllViews. For example, a from-view of "layout" against a to-view of csAllViews is refused.
TEST(ReplaceListTest, AddButtonRule)
{
    const char* all = csAllCells;
    const char* views = csAllViews;
    struct TCase {
        const char *fl, *fc, *fv, *tl, *tc, *tv;
        bool enabled;
    } cases[] = {
        {"lib1", "", "", "lib2", "", "", true},
        {"lib1", "", "", "", "", "", false},
        {"lib1", all, "", "lib2", all, "", true},
        {"lib1", all, "", "lib2", "cellA", "", false},
        {"lib1", "cellA", "", "lib2", "cellA", "", true},
        {"lib1", "", "", "lib2", "cellA", "", false},
        {"lib1", "cellA", views, "lib2", "cellA", views, true},
        {"lib1", "cellA", "layout", "lib2", "cellA", views, false},
        {"lib1", "cellA", "layout", "lib2", "cellA", "layout", true},
        {"lib1", "cellA", "", "lib2", "cellA", "layout", false},
    };
    // The streamed message prints all six fields, so a failing row can be told apart from the
    // others.
    for (const TCase& c : cases)
        EXPECT_EQ(gReplaceAddEnabled(CStringU(c.fl), CStringU(c.fc), CStringU(c.fv), CStringU(c.tl), CStringU(c.tc),
                                     CStringU(c.tv)),
                  c.enabled)
            << c.fl << "/" << c.fc << "/" << c.fv << " -> " << c.tl << "/" << c.tc << "/" << c.tv;
}

class ReplacePairsTest : public DialogFixture {};

// Pairs are added in the order view, library, cell. Serialize writes them in that same order, one
// per line, as six, two or four blank-separated names.
TEST_F(ReplacePairsTest, AFileRoundTripsAndSkipsWhatItCannotUse)
{
    TReplacePairs pairs(Core());
    EXPECT_TRUE(pairs.AddViewPair({CStringU("lib1"), CStringU("cellA"), CStringU("layout")},
                                  {CStringU("lib1"), CStringU("cellB"), CStringU("layout")}));
    EXPECT_TRUE(pairs.AddLibraryPair(CStringU("lib1"), CStringU("lib2")));
    EXPECT_TRUE(pairs.AddCellPair({CStringU("lib1"), CStringU("cellA")}, {CStringU("lib1"), CStringU("cellB")}));
    EXPECT_FALSE(pairs.AddLibraryPair(CStringU("lib1"), CStringU("lib1"))); // first destination stays
    CStringU text, error;
    ASSERT_TRUE(pairs.Serialize(text, error));
    EXPECT_EQ(text.GetBytes(), "lib1 cellA layout lib1 cellB layout\nlib1 lib2\nlib1 cellA lib1 cellB\n");

    // Result in map order: libraries, cells, views.
    const auto result = pairs.Result();
    // Result is ordered by kind rather than by insertion, so the view pair that was added first
    // comes last.
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].first, Core().FindLibrary(CStringU("lib1")));
    EXPECT_EQ(result[2].second, View("lib1", "cellB", "layout"));

    // Read line by line, this file holds a library pair with extra blanks and a CR ending, a pair
    // naming a missing cell, a two-name line, a blank line, a usable cell pair, and a second pair
    // from lib1/cellB. Only the first and the fifth lines survive.
    Write("lists/in.txt",
          "lib2   lib1 \r\nlib1 nocell lib1 cellB\nlib1 cellB\n\nlib1 cellB lib2 cellA\nlib1 cellB lib1 "
          "cellA\n");
    TReplacePairs loaded(Core());
    // The pair added here before Load shows that Load replaces the rows instead of appending to
    // them.
    loaded.AddLibraryPair(CStringU("lib1"), CStringU("lib2"));
    ASSERT_TRUE(loaded.Load(CStringU(Path("lists/in.txt")), error)) << error.GetBytes();
    ASSERT_EQ(loaded.Rows().size(), 2u); // the earlier pair is gone, missing and short lines skipped
    EXPECT_EQ(loaded.Rows()[0].from, CStringU("lib2"));
    EXPECT_EQ(loaded.Rows()[1].to, CStringU("lib2/cellA"));

    // A file that cannot be read keeps what is there and says why.
    EXPECT_FALSE(loaded.Load(CStringU(Path("lists/none.txt")), error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(loaded.Rows().size(), 2u);

    // Marked UTF-16 reads like plain text.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("l\0i\0b\0"
                                                                       "1\0 \0l\0i\0b\0"
                                                                       "2\0\n\0",
                                                                       20);
    Write("lists/wide.txt", utf16);
    ASSERT_TRUE(loaded.Load(CStringU(Path("lists/wide.txt")), error));
    ASSERT_EQ(loaded.Rows().size(), 1u);
    EXPECT_EQ(loaded.Rows()[0].to, CStringU("lib2"));

    // The original pairs are saved and read back. Rows keep the file's order and show each side as
    // names joined by "/".
    ASSERT_TRUE(pairs.Save(CStringU(Path("lists/out.txt")), error)) << error.GetBytes();
    TReplacePairs back(Core());
    ASSERT_TRUE(back.Load(CStringU(Path("lists/out.txt")), error));
    ASSERT_EQ(back.Rows().size(), 3u);
    EXPECT_EQ(back.Rows()[0].from, CStringU("lib1/cellA/layout"));
}

// Because the list format splits at blanks, a name containing one could not be read back. Save
// must fail, name the offending value in error and create no file.
TEST_F(ReplacePairsTest, ANameWithABlankIsRefusedOnSave)
{
    TReplacePairs pairs(Core());
    pairs.AddLibraryPair(CStringU("a b"), CStringU("c d"));
    CStringU error;
    EXPECT_FALSE(pairs.Save(CStringU(Path("lists/blank.txt")), error));
    EXPECT_NE(error.GetBytes().find("a b"), std::string::npos);
    EXPECT_FALSE(Exists("lists/blank.txt"));
}

class ReplaceDialogTest : public DialogFixture {
protected:
    // Controls are looked up by objectName, which the dialog sets to the control's numeric id.
    static QComboBox* Combo(QDialog& d, int id) { return d.findChild<QComboBox*>(QString::number(id)); }
    static void Choose(QDialog& d, int id, const char* text)
    {
        QComboBox* combo = Combo(d, id);
        // If the text is absent, findText gives -1 and setCurrentIndex(-1) clears the combo
        // instead of failing.
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
    }
};

TEST_F(ReplaceDialogTest, CombosPickPairsAndAListIsSavedAndLoadedBack)
{
    const std::vector<std::shared_ptr<qor::core::TBaseObject>> in{View("lib1", "cellA", "schematic")};
    const std::string list = Path("pairs.txt");
    {
        TReplaceInstancesDlg dialog(Context(), in);
        // The lambda drives the dialog once DoModal shows it. A nested answerer handles the file
        // dialog that the Save or Load button opens.
        TModalDialogAnswerer answer([&](QDialog& d) {
            auto* add = d.findChild<QPushButton*>(QString::number(cIdReplaceAdd));
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Replace Instances In View lib1/cellA/schematic"));
            EXPECT_FALSE(d.findChild<QPushButton*>(QString::number(cIdOk))->isEnabled());
            // Choosing only a "from" library sets the cell to "(All Cells)" and disables the view
            // combo. Add stays off until a "to" library is chosen.
            Choose(d, cIdReplaceLibraryFrom, "lib1");
            EXPECT_EQ(Combo(d, cIdReplaceCellFrom)->currentText(), QStringLiteral("(All Cells)"));
            EXPECT_FALSE(Combo(d, cIdReplaceViewFrom)->isEnabled());
            EXPECT_FALSE(add->isEnabled());
            Choose(d, cIdReplaceLibraryTo, "lib2");
            EXPECT_TRUE(add->isEnabled()); // both "(All Cells)": a library pair
            Choose(d, cIdReplaceCellFrom, "cellA");
            EXPECT_TRUE(Combo(d, cIdReplaceViewFrom)->isEnabled());
            EXPECT_EQ(Combo(d, cIdReplaceViewFrom)->currentText(), QStringLiteral("(All Views)"));
            Choose(d, cIdReplaceCellTo, "cellA");
            EXPECT_TRUE(add->isEnabled()); // both "(All Views)": a cell pair
            add->click();
            auto* grid = d.findChild<QTableWidget*>(QString::number(cIdReplaceGrid));
            ASSERT_EQ(grid->rowCount(), 1);
            EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("lib1/cellA"));
            EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("lib2/cellA"));
            EXPECT_TRUE(d.findChild<QPushButton*>(QString::number(cIdOk))->isEnabled());
            // Selecting a grid row puts its names back into the combos. Add turns off because that
            // pair is already in the list.
            grid->selectRow(0);
            EXPECT_FALSE(add->isEnabled());
            EXPECT_EQ(Combo(d, cIdReplaceCellFrom)->currentText(), QStringLiteral("cellA"));

            TModalDialogAnswerer save([&](QDialog& f) {
                auto& files = dynamic_cast<QFileDialog&>(f);
                files.selectFile(QString::fromStdString(list));
                static_cast<QDialog&>(files).accept();
            });
            d.findChild<QPushButton*>(QString::number(cIdReplaceSave))->click();
            d.findChild<QPushButton*>(QString::number(cIdOk))->click();
        });
        // Because the accepted pair names cells on both sides, the result holds cell objects
        // rather than libraries.
        ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
        ASSERT_EQ(dialog.GetResult().size(), 1u);
        EXPECT_EQ(dialog.GetResult()[0].first, Cell("lib1", "cellA"));
    }
    // Save wrote the cell pair as four blank-separated names on its first line.
    std::ifstream in1(list);
    std::string line;
    std::getline(in1, line);
    EXPECT_EQ(line, "lib1 cellA lib2 cellA");

    // Here the typed library pair lib2 to lib1 is added first, so the Load that follows can be
    // seen to replace it.
    TReplaceInstancesDlg dialog(Context(), in);
    TModalDialogAnswerer answer([&](QDialog& d) {
        Choose(d, cIdReplaceLibraryFrom, "lib2");
        Choose(d, cIdReplaceLibraryTo, "lib1");
        d.findChild<QPushButton*>(QString::number(cIdReplaceAdd))->click();
        TModalDialogAnswerer load([&](QDialog& f) {
            auto& files = dynamic_cast<QFileDialog&>(f);
            files.selectFile(QString::fromStdString(list));
            static_cast<QDialog&>(files).accept();
        });
        d.findChild<QPushButton*>(QString::number(cIdReplaceLoad))->click();
        auto* grid = d.findChild<QTableWidget*>(QString::number(cIdReplaceGrid));
        ASSERT_EQ(grid->rowCount(), 1); // the file's pairs replace the typed one
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("lib1/cellA"));
        d.findChild<QPushButton*>(QString::number(cIdOk))->click();
    });
    ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
    ASSERT_EQ(dialog.GetResult().size(), 1u);
    // The loaded pair's destination comes from the file, not from the typed lib1.
    EXPECT_EQ(dialog.GetResult()[0].second, Cell("lib2", "cellA"));
}

// Saving over an existing file must ask once. The answer IDNO must leave the old content
// untouched, and asked checks that exactly one message box appeared.
TEST_F(ReplaceDialogTest, SavingOverAFileAsksFirst)
{
    Write("keep.txt", "precious\n");
    const std::vector<std::shared_ptr<qor::core::TBaseObject>> in{Cell("lib1", "cellA")};
    TReplaceInstancesDlg dialog(Context(), in);
    int asked = 0;
    qctrl::TMessageBoxAnswerer no([&](const qctrl::TMessageBoxRequest&) {
        ++asked;
        return qctrl::IDNO;
    });
    TModalDialogAnswerer answer([&](QDialog& d) {
        Choose(d, cIdReplaceLibraryFrom, "lib1");
        Choose(d, cIdReplaceLibraryTo, "lib2");
        d.findChild<QPushButton*>(QString::number(cIdReplaceAdd))->click();
        TModalDialogAnswerer save([&](QDialog& f) {
            auto& files = dynamic_cast<QFileDialog&>(f);
            files.selectFile(QString::fromStdString(Path("keep.txt")));
            static_cast<QDialog&>(files).accept();
        });
        d.findChild<QPushButton*>(QString::number(cIdReplaceSave))->click();
        // Rejecting closes the dialog without a result once the refused save has been checked.
        d.reject();
    });
    dialog.DoModal();
    EXPECT_EQ(asked, 1);
    std::ifstream file(Path("keep.txt"));
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "precious");
}

} // namespace
} // namespace qor::gui::test
