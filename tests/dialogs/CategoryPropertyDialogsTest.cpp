// The category and property dialogs on the offscreen platform: each OK rule,
// what each returns, and the texts the panes build from them on a real
// design (run through the real command road).
#include "DialogFixture.h"
#include "tests/foundation/Typing.h"

#include "dialogs/category/CategoryDialogIds.h"
#include "dialogs/category/CategoryDialogs.h"
#include "dialogs/property/PropertyDialogIds.h"
#include "dialogs/property/PropertyDialogs.h"
#include "dialogs/property/PropertyNameFormats.h"
#include "foundation/ModalDialog.h"
#include "panes/categories/CategoriesWnd.h"
#include "panes/categories/CategoryTreeCtrl.h"
#include "platform/core/TCategory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace qor::gui::test {
namespace {

// Collects the item texts in row order so that a whole list can be compared at once.
QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

class CategoryDialogs : public DialogFixture {
protected:
    void SetUp() override
    {
        // Writes three category files into lib1: top holds cellA and mid, mid holds cellB, and
        // other is empty. It then opens lib.defs and calls NewActions, so that each test's later
        // call returns only its own actions.
        DialogFixture::SetUp();
        // top {cellA, mid}, mid {cellB}: top holds mid.
        Write("lib1/mid.Cat", "cell cellB\n");
        Write("lib1/top.Cat", "cell cellA\ncategory mid\n");
        Write("lib1/other.Cat", "");
        ASSERT_EQ(Run("libdefs open -path " + Path("lib.defs")), 0) << LogText();
        NewActions();
    }
    // Looks the category up in lib1 through the core that the fixture opened.
    std::shared_ptr<qor::core::TCategory> Category(const char* name) { return Core().FindCategory("lib1", name); }
};

TEST_F(CategoryDialogs, NewOffersTheLibraryAndNeedsAName)
{
    TCategoryNewDlg dialog(Context(), Core().FindLibrary("lib1"));
    dialog.EnsureInitialized();
    auto* ok = dialog.findChild<QPushButton*>(QString::number(cIdOk));
    auto* name = dialog.findChild<QLineEdit*>(QString::number(cIdCategoryName));
    auto* cells = dialog.findChild<QListWidget*>(QString::number(cIdAvailableCells));
    auto* chosen = dialog.findChild<QListWidget*>(QString::number(cIdChosenCells));
    // Both lists show "library/name" entries sorted by name.
    EXPECT_EQ(Texts(cells), (QStringList{"lib1/cellA", "lib1/cellB", "lib1/cellC"}));
    EXPECT_EQ(Texts(dialog.findChild<QListWidget*>(QString::number(cIdAvailableCategories))),
              (QStringList{"lib1/mid", "lib1/other", "lib1/top"}));
    // OK stays disabled while the name field is empty and follows each edit of it.
    EXPECT_FALSE(ok->isEnabled());
    typing::gTypeInto(name, QStringLiteral("n"));
    EXPECT_TRUE(ok->isEnabled());
    typing::gTypeInto(name, QString());
    EXPECT_FALSE(ok->isEnabled());

    // Everything right and back: both lists as they were, sorted.
    auto* right = dialog.findChild<QPushButton*>(QString::number(cIdChooseCells));
    // The move button needs a selection. After all cells move right, none is selected, so it is
    // disabled again.
    EXPECT_FALSE(right->isEnabled());
    cells->selectAll();
    right->click();
    EXPECT_FALSE(right->isEnabled());
    EXPECT_EQ(cells->count(), 0);
    chosen->selectAll();
    dialog.findChild<QPushButton*>(QString::number(cIdUnchooseCells))->click();
    EXPECT_EQ(Texts(cells), (QStringList{"lib1/cellA", "lib1/cellB", "lib1/cellC"}));
}

TEST_F(CategoryDialogs, EditReturnsTheDifferenceAndNeverOffersACycle)
{
    TCategoryEditDlg dialog(Context(), Category("mid"));
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Category \"lib1/mid\""));
    auto* available = dialog.findChild<QListWidget*>(QString::number(cIdAvailableCategories));
    // top holds mid, mid itself: neither is offered.
    EXPECT_EQ(Texts(available), (QStringList{"lib1/other"}));
    auto* cells = dialog.findChild<QListWidget*>(QString::number(cIdAvailableCells));
    auto* members = dialog.findChild<QListWidget*>(QString::number(cIdChosenCells));
    EXPECT_EQ(Texts(members), (QStringList{"lib1/cellB"}));

    // cellB out and in again: no change; cellC in; other in.
    members->selectAll();
    dialog.findChild<QPushButton*>(QString::number(cIdUnchooseCells))->click();
    for (int i = 0; i < cells->count(); ++i)
        cells->item(i)->setSelected(cells->item(i)->text() != QStringLiteral("lib1/cellA"));
    dialog.findChild<QPushButton*>(QString::number(cIdChooseCells))->click();
    available->selectAll();
    dialog.findChild<QPushButton*>(QString::number(cIdChooseCategories))->click();
    // The result is read only after accept, as with every dialog here.
    dialog.accept();
    const TCategoryEditResult& result = dialog.GetResult();
    EXPECT_EQ(result.cellsToAdd, (std::vector<CStringU>{CStringU("cellC")}));
    EXPECT_TRUE(result.cellsToRemove.empty());
    EXPECT_EQ(result.categoriesToAdd, (std::vector<CStringU>{CStringU("other")}));
    EXPECT_TRUE(result.categoriesToRemove.empty());
}

TEST_F(CategoryDialogs, CopyAndRenameProposeNamesAndReturnWhatWasTyped)
{
    TCategoryCopyDlg copy(Context(), Category("top"));
    copy.EnsureInitialized();
    auto* library = copy.findChild<QComboBox*>(QString::number(cIdCategoryCopyLibrary));
    EXPECT_EQ(library->currentText(), QStringLiteral("lib1"));
    // Copy proposes the name with _copy appended, and the overwrite box starts unchecked.
    EXPECT_EQ(copy.findChild<QLineEdit*>(QString::number(cIdCategoryCopyName))->text(), QStringLiteral("top_copy"));
    EXPECT_FALSE(copy.findChild<QCheckBox*>(QString::number(cIdOverwrite))->isChecked());
    typing::gTypeInto(library, QStringLiteral("typed lib"));
    copy.accept();
    // The typed library text is returned as is, even though it names no library.
    EXPECT_EQ(std::string(copy.GetDestinationLibrary().GetContent()), "typed lib");

    TCategoryRenameDlg rename(Category("top"));
    rename.EnsureInitialized();
    EXPECT_EQ(rename.windowTitle(), QStringLiteral("Rename Category \"lib1/top\""));
    EXPECT_EQ(rename.findChild<QLineEdit*>(QString::number(cIdCategoryRenameName))->text(), QStringLiteral("top_ren"));
    typing::gTypeInto(rename.findChild<QLineEdit*>(QString::number(cIdCategoryRenameName)), QString());
    // Rename keeps OK enabled even for an empty name, leaving any check to the command.
    EXPECT_TRUE(rename.findChild<QPushButton*>(QString::number(cIdOk))->isEnabled()); // any input goes to the command
}

TEST_F(CategoryDialogs, ThePaneRunsAddBeforeRemoveAndTheCommandRefusesACycle)
{
    TCategoriesWnd pane(Context());
    TCategoryDialogsImpl dialogs(Context());
    pane.SetDialogs(&dialogs);
    // The library selection message fills the tree that FindCategoryItems searches next.
    pane.OnMessage(TNoLibrariesSelectionMsg({Core().FindLibrary("lib1")}));
    auto* item = pane.GetTree()->FindCategoryItems(CStringU("lib1"), CStringU("mid"), eItemCategory).front();
    pane.GetTree()->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    // The answerer drives the modal edit dialog when OnEditCategory opens it. It swaps cellB for
    // cellA, the first available cell.
    TModalDialogAnswerer answerer([](QDialog& dialog) {
        auto* members = dialog.findChild<QListWidget*>(QString::number(cIdChosenCells));
        members->selectAll();
        dialog.findChild<QPushButton*>(QString::number(cIdUnchooseCells))->click();
        auto* cells = dialog.findChild<QListWidget*>(QString::number(cIdAvailableCells));
        cells->item(0)->setSelected(true); // cellA
        dialog.findChild<QPushButton*>(QString::number(cIdChooseCells))->click();
        dialog.accept();
    });
    pane.OnEditCategory();
    // The pane turns the result into two commands, with the add issued before the remove.
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"category add -intocategory {lib1 mid} -cellnames cellA",
                                                      "category remove -fromcategory {lib1 mid} -cellnames cellB"}));
    // Typed by hand, the cycle is refused with a message naming it.
    EXPECT_NE(Run("category add -intocategory {lib1 mid} -categorynames top"), 0);
    bool named = false;
    // Any logged line that names both categories counts as naming the cycle.
    for (const std::string& line : Lines(3))
        named = named || (line.find("top") != std::string::npos && line.find("mid") != std::string::npos);
    EXPECT_TRUE(named) << LogText();
}

TEST(PropertyNameDialog, FormatsOfTheThreeModes)
{
    EXPECT_EQ(std::string(gPropertyNameDialogTitle(ePropertyNameDuplicate, CStringU("size")).GetContent()),
              "Duplicate Property \"size\"");
    EXPECT_EQ(std::string(gPropertyNameDialogTitle(ePropertyNamePasteAs, CStringU("width")).GetContent()),
              "Paste Copied Property \"width\" As");
    EXPECT_EQ(std::string(gPropertyNameDialogTitle(ePropertyNameRename, CStringU("size")).GetContent()),
              "Rename Property \"size\"");
    EXPECT_EQ(std::string(gPropertyNameDialogProposal(ePropertyNameDuplicate, CStringU("size")).GetContent()),
              "size_copy");
    // Paste As proposes the same _copy suffix as Duplicate, while Rename proposes _ren.
    EXPECT_EQ(std::string(gPropertyNameDialogProposal(ePropertyNamePasteAs, CStringU("width")).GetContent()),
              "width_copy");
    EXPECT_EQ(std::string(gPropertyNameDialogProposal(ePropertyNameRename, CStringU("size")).GetContent()), "size_ren");

    TPropertyNewNameDialog dialog(CStringU("size"), ePropertyNameRename);
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename Property \"size\""));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QString::number(cIdPropertyNewName))->text(), QStringLiteral("size_ren"));
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QString::number(cIdPropertyOverwrite))->isChecked());
}

// Each field must match its pattern as a whole text. "two words" is refused as a name, and "size"
// is accepted.
TEST(PropertyNewDialog, OkFollowsTheWholeTextPatterns)
{
    TPropertyNewDlg dialog(CStringU("New Property in cell lib1/cellA"));
    dialog.EnsureInitialized();
    auto* ok = dialog.findChild<QPushButton*>(QString::number(cIdOk));
    auto* name = dialog.findChild<QLineEdit*>(QString::number(cIdPropertyName));
    auto* type = dialog.findChild<QComboBox*>(QString::number(cIdPropertyType));
    auto* value = dialog.findChild<QLineEdit*>(QString::number(cIdPropertyValue));
    EXPECT_EQ(type->currentText(), QStringLiteral("string"));
    EXPECT_TRUE(value->text().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    typing::gTypeInto(name, QStringLiteral("two words"));
    EXPECT_FALSE(ok->isEnabled());
    typing::gTypeInto(name, QStringLiteral("size"));
    EXPECT_TRUE(ok->isEnabled());

    // setCurrentIndex does not emit activated, so the helper emits it by hand to run the dialog's
    // reaction to a user's choice.
    const auto choose = [type](const char* text) {
        const int index = type->findText(QString::fromUtf8(text));
        type->setCurrentIndex(index);
        emit type->activated(index);
    };
    choose("boolean");
    // Choosing a type replaces the value with that type's default: True, 0 or 0.0.
    EXPECT_EQ(value->text(), QStringLiteral("True"));
    // Invalid text is kept as typed, the field gets its "invalid" property, and OK turns off.
    typing::gTypeInto(value, QStringLiteral("Truex")); // typed, kept, marked, OK off
    EXPECT_EQ(value->text(), QStringLiteral("Truex"));
    EXPECT_TRUE(value->property("invalid").toBool());
    EXPECT_FALSE(ok->isEnabled());
    // "yes" is accepted as a boolean as well.
    typing::gTypeInto(value, QStringLiteral("yes"));
    EXPECT_TRUE(ok->isEnabled());
    choose("integer");
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    choose("float");
    EXPECT_EQ(value->text(), QStringLiteral("0.0"));
    // For float, "1e5" is refused but "1.e5" is accepted, so a dot must come before the exponent.
    typing::gTypeInto(value, QStringLiteral("1e5"));
    EXPECT_FALSE(ok->isEnabled());
    typing::gTypeInto(value, QStringLiteral("1.e5"));
    dialog.accept();
    // GetResult gives back the chosen type name and the value exactly as typed.
    EXPECT_EQ(std::string(dialog.GetResult().typeName.GetContent()), "float");
    EXPECT_EQ(std::string(dialog.GetResult().value.GetContent()), "1.e5");
}

} // namespace
} // namespace qor::gui::test
