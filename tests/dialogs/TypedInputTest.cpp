// The object dialogs driven by the keyboard on a real design: what the user
// ends up typing is what the rules and the commands read, where the focus
// starts, how Tab walks, and what Enter and Escape do.
#include "DialogFixture.h"
#include "DialogKeysTest.h"

#include "dialogs/CopyDialogIds.h"
#include "dialogs/CopyDialogs.h"
#include "dialogs/DeleteRenameDialogIds.h"
#include "dialogs/DeleteRenameDialogs.h"
#include "dialogs/MultiChoice.h"
#include "dialogs/NewObjectDialogIds.h"
#include "dialogs/NewObjectDialogs.h"
#include "dialogs/ReplaceInstancesDlg.h"
#include "dialogs/category/CategoryDialogs.h"
#include "dialogs/property/PropertyDialogs.h"
#include "foundation/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace qor::gui::test {
namespace {

template <class T>
T* Find(QWidget& dialog, const char* id)
{
    T* control = dialog.findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

template <class T>
T* Find(QWidget& dialog, int id)
{
    return Find<T>(dialog, QString::number(id).toLatin1().constData());
}

// A control as gControlName names it: its id, after the id of the numbered
// group it sits in, or with the name of its part in a compound control.
std::string Id(int id) { return std::to_string(id); }
std::string Id(int group, int id) { return Id(group) + "/" + Id(id); }
std::string Id(int control, const char* part) { return Id(control) + "/" + part; }

std::vector<std::string> Texts(const std::vector<CStringU>& texts)
{
    std::vector<std::string> out;
    for (const CStringU& t : texts)
        out.push_back(t.GetBytes());
    return out;
}

class TypedInputTest : public DialogFixture {
public:
    using DialogFixture::Cell;
    using DialogFixture::Context;
    using DialogFixture::Core;
    using DialogFixture::Select;
    using DialogFixture::View;

protected:
    // Focuses a control by its id and types into it, key by key.
    void TypeInto(QWidget& dialog, int id, const char* text)
    {
        QWidget* control = Find<QWidget>(dialog, id);
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(gFocused(), control->focusProxy() ? control->focusProxy() : control) << id;
        gType(text);
    }
};

// ---- fill rules read the text the user ends up with ------------------------------

// Typing "lib2" shows "lib1" as the completion of the first key; the rule that
// fills In libraries from the destination must take "lib2", the text left in
// the field, whether the list is enabled before or after.
TEST_F(TypedInputTest, CopyFillsInLibrariesWithTheDestinationTheUserTyped)
{
    const TObjectVector views{View("lib1", "cellA", "layout")};
    const TObjectVector cells{Cell("lib1", "cellB")};
    struct TCase {
        const char* name;
        std::function<std::unique_ptr<TCopyDlg>()> make;
        int inCopiedOnly;
        bool enableFirst; // In libraries enabled before the destination is typed
        std::vector<std::pair<int, const char*>> fields;
        const char* expected;
    } cases[] = {
        {"views, enabled after",
         [&] { return std::make_unique<TCopyCellViewsDlg>(Context(), views); },
         cIdInCopiedViewsOnly,
         false,
         {{cIdCopyDestination, "lib2"}, {cIdCopyDestinationCell, "cellA"}, {cIdCopyViewSuffix, "lay2"}},
         "view copy -view {lib1 cellA layout} -newname lay2 -tocell {lib2 cellA} -replaceinstances "
         "-inlibraries lib2"},
        {"cells, enabled first",
         [&] { return std::make_unique<TCopyCellsDlg>(Context(), cells); },
         cIdInCopiedCellsOnly,
         true,
         {{cIdCopyDestination, "lib2"}, {cIdCopyCellSuffix, "cellB2"}},
         "cell copy -cell {lib1 cellB} -newname cellB2 -tolibrary lib2 -replaceinstances -inlibraries lib2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TCopyDlg> dialog = c.make();
        auto enableInLibraries = [&] {
            Find<QCheckBox>(*dialog, cIdUpdateInstances)->click();
            Find<QCheckBox>(*dialog, c.inCopiedOnly)->click(); // not only in the copies
        };
        TModalDialogAnswerer answer([&](QDialog&) {
            gShowActive(*dialog);
            if (c.enableFirst)
                enableInLibraries();
            for (const auto& [id, text] : c.fields) {
                TypeInto(*dialog, id, text);
                gPress(Qt::Key_Tab);
            }
            if (!c.enableFirst)
                enableInLibraries();
            EXPECT_EQ(dialog->InLibraries()->GetText(), CStringU("lib2"));
            gPress(Qt::Key_Return);
        });
        EXPECT_EQ(dialog->DoModal(), QDialog::Accepted);
        EXPECT_EQ(Texts(dialog->GetRunTexts()), std::vector<std::string>{c.expected});
    }
    EXPECT_TRUE(Exists("lib2/cellA/lay2"));
    EXPECT_TRUE(Exists("lib2/cellB2/layout"));
}

// The view name follows the view type the user settles on; a completion shown
// while typing ("schematic" after "s") is not it.
TEST_F(TypedInputTest, NewViewIsNamedAfterTheTypedType)
{
    Select(eViewsTab, {View("lib1", "cellA", "layout")});
    struct TCase {
        const char* typed;
        const char* name; // of the view after Tab
        const char* command;
    } cases[] = {
        {"spice", "spice", "view new -name spice -incell {lib1 cellA} -type spice"},
        {"veriloga", "veriloga", "view new -name veriloga -incell {lib1 cellA} -type veriloga"},
        // Tab keeps the completion the field shows: that is the text left there.
        {"sch", "schematic", "view new -name schematic -incell {lib1 cellA} -type schematic"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        TNewCellViewDlg dialog(Context());
        TModalDialogAnswerer answer([&](QDialog&) {
            gShowActive(dialog);
            ASSERT_EQ(gControlName(gFocused()), Id(cIdNewViewType)) << "library and cell are known: the type is next";
            gType(c.typed);
            EXPECT_TRUE(Find<QLineEdit>(dialog, cIdNewViewName)->text().isEmpty()) << "nothing is chosen while typing";
            gPress(Qt::Key_Tab);
            EXPECT_EQ(Find<QLineEdit>(dialog, cIdNewViewName)->text().toStdString(), c.name);
            gPress(Qt::Key_Return);
        });
        ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
        EXPECT_EQ(Texts(dialog.CommandTexts()), std::vector<std::string>{c.command});
    }
}

// ---- focus, Tab, Enter and Escape ---------------------------------------------

struct TDialogCase {
    const char* name;
    std::function<std::unique_ptr<TDialogBase>(TypedInputTest&)> make;
    std::string focus;             // where the focus is when the dialog opens
    std::vector<std::string> tabs; // where each Tab takes it, until it is back
};

class DialogFocusTest : public TypedInputTest, public ::testing::WithParamInterface<TDialogCase> {};

// Every dialog opens where the user types first and Tab visits its enabled
// controls as they read, top to bottom and left to right, OK and Cancel last.
// (Disabled controls are passed over; OK is one while it is.)
TEST_P(DialogFocusTest, OpensWhereTheUserTypesAndTabsInReadingOrder)
{
    const TDialogCase& c = GetParam();
    std::unique_ptr<TDialogBase> dialog = c.make(*this);
    dialog->EnsureInitialized();
    gShowActive(*dialog);
    EXPECT_EQ(gControlName(gFocused()), c.focus);
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < c.tabs.size() + 3; ++i) {
        gPress(Qt::Key_Tab);
        walked.push_back(gControlName(gFocused()));
        if (walked.back() == c.focus)
            break;
    }
    EXPECT_EQ(walked, c.tabs);
    // Shift+Tab walks back the same way.
    std::vector<std::string> back;
    for (std::size_t i = 0; i + 1 < c.tabs.size(); ++i) {
        gPress(Qt::Key_Backtab, Qt::ShiftModifier);
        back.push_back(gControlName(gFocused()));
    }
    std::vector<std::string> expectedBack(c.tabs.rbegin() + 1, c.tabs.rend());
    EXPECT_EQ(back, expectedBack);
    dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogFocusTest,
    ::testing::
        Values(TDialogCase{"NewLibrary",
                           [](TypedInputTest& t) { return std::make_unique<TNewLibraryDlg>(t.Context()); },
                           Id(cIdLibraryName),
                           {Id(cIdPath, "edit"), Id(cIdPath, "browse"), Id(cIdTechnologyGroup, cIdTechnologyFirst),
                            Id(cIdTechnologyGroup, cIdTechLibrary), Id(cIdManage), Id(cIdCancel), Id(cIdLibraryName)}},
               TDialogCase{"NewCellWithoutSelection",
                           [](TypedInputTest& t) { return std::make_unique<TNewCellDlg>(t.Context()); },
                           Id(cIdNewInLibrary),
                           {Id(cIdNewCellName), Id(cIdManage), Id(cIdCancel), Id(cIdNewInLibrary)}},
               TDialogCase{"NewCellInSelectedLibrary",
                           [](TypedInputTest& t) {
                               t.Select(eCellsTab, {t.Cell("lib1", "cellA")});
                               return std::make_unique<TNewCellDlg>(t.Context());
                           },
                           Id(cIdNewCellName),
                           {Id(cIdManage), Id(cIdCancel), Id(cIdNewInLibrary), Id(cIdNewCellName)}},
               TDialogCase{"NewViewInSelectedLibrary",
                           [](TypedInputTest& t) {
                               t.Select(eLibrariesTab, {t.Core().FindLibrary(CStringU("lib1"))});
                               return std::make_unique<TNewCellViewDlg>(t.Context());
                           },
                           Id(cIdNewViewCell),
                           {Id(cIdNewViewType), Id(cIdNewViewName), Id(cIdManage), Id(cIdCancel), Id(cIdNewInLibrary),
                            Id(cIdNewViewCell)}},
               TDialogCase{"CopyCells",
                           [](TypedInputTest& t) {
                               static TObjectVector objects;
                               objects = {t.Cell("lib1", "cellA"), t.Cell("lib1", "cellB")};
                               return std::make_unique<TCopyCellsDlg>(t.Context(), objects);
                           },
                           Id(cIdCopyDestination),
                           {Id(cIdCopyCellSuffix), Id(cIdCopyHierarchy), Id(cIdOverwrite), Id(cIdUpdateInstances),
                            Id(cIdManage), Id(cIdCancel), Id(cIdCopyDestination)}},
               TDialogCase{"CopyViews",
                           [](TypedInputTest& t) {
                               static TObjectVector objects;
                               objects = {t.View("lib1", "cellA", "layout")};
                               return std::make_unique<TCopyCellViewsDlg>(t.Context(), objects);
                           },
                           Id(cIdCopyDestination),
                           {Id(cIdCopyDestinationCell), Id(cIdCopyViewSuffix), Id(cIdCopyHierarchy), Id(cIdOverwrite),
                            Id(cIdUpdateInstances), Id(cIdManage), Id(cIdCancel), Id(cIdCopyDestination)}},
               TDialogCase{"CopyLibrary",
                           [](TypedInputTest& t) {
                               static TObjectVector objects;
                               objects = {t.Core().FindLibrary(CStringU("lib1"))};
                               return std::make_unique<TCopyLibraryDlg>(t.Context(), objects);
                           },
                           Id(cIdCopyNewName),
                           {Id(cIdPath, "edit"), Id(cIdPath, "browse"), Id(cIdCopyHierarchy), Id(cIdOverwrite),
                            Id(cIdUpdateInstances), Id(cIdManage), Id(cIdCancel), Id(cIdCopyNewName)}},
               TDialogCase{"RenameCell",
                           [](TypedInputTest& t) {
                               return std::make_unique<TRenameCellDlg>(t.Context(), t.Cell("lib1", "cellA"));
                           },
                           Id(cIdRenameNewName),
                           {Id(cIdOverwrite), Id(cIdUpdateInstances), Id(cIdCancel), Id(cIdRenameNewName)}},
               TDialogCase{"RenameLibrary",
                           [](TypedInputTest& t) {
                               return std::make_unique<TRenameLibraryDlg>(t.Context(),
                                                                          t.Core().FindLibrary(CStringU("lib1")));
                           },
                           Id(cIdLibraryName),
                           {Id(cIdUpdateInstances), Id(cIdCancel), Id(cIdLibraryName)}},
               TDialogCase{"RenameViews",
                           [](TypedInputTest& t) {
                               static TObjectVector objects;
                               objects = {t.View("lib1", "cellA", "layout"), t.View("lib1", "cellB", "layout")};
                               return std::make_unique<TRenameCellViewsDlg>(t.Context(), objects);
                           },
                           Id(cIdRenameSuffix),
                           {Id(cIdRenameApply), Id(cIdRenameGrid), Id(cIdOverwrite), Id(cIdUpdateInstances), Id(cIdOk),
                            Id(cIdCancel), Id(cIdRenameSuffix)}},
               TDialogCase{
                   "DeleteCells",
                   [](TypedInputTest& t) {
                       static TObjectVector objects;
                       objects = {t.Cell("lib1", "cellA")};
                       return std::make_unique<TDeleteCellsDlg>(t.Context(), objects);
                   },
                   Id(cIdDeleteHierarchy),
                   {Id(cIdDeleteWithInstances), Id(cIdPreserveIfInstantiated), Id(cIdOk), Id(cIdCancel),
                    Id(cIdDeleteHierarchy)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter presses OK from a text field and runs the dialog's commands; Escape
// cancels and runs nothing.
TEST_F(TypedInputTest, EnterPressesOkAndEscapeCancels)
{
    struct TCase {
        const char* name;
        Qt::Key key;
        bool accepted;
        const char* ran; // the command OK ran, or empty
    } cases[] = {
        {"Escape", Qt::Key_Escape, false, ""},
        {"Enter", Qt::Key_Return, true, "cell rename -cellmaps {{{lib1 cellC} cellD}}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRenameCellDlg dialog(Context(), Cell("lib1", "cellC"));
        TModalDialogAnswerer answer([&](QDialog&) {
            gShowActive(dialog);
            gType("cellD");
            gPress(c.key);
        });
        EXPECT_EQ(dialog.DoModal() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(Texts(dialog.GetRunTexts()), *c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
        EXPECT_EQ(Exists("lib1/cellD"), c.accepted);
    }
}

} // namespace
} // namespace qor::gui::test
