// The three panes as widgets on the offscreen platform, on a real model:
// what the Available Libraries list announces, how the Categories tree is
// built, follows the model and turns drops and deletes into texts, and how
// the Properties grid shows and edits values.
#include "PaneFixture.h"
#include "PopupWatch.h"

#include "panes/CommandTable.h"
#include "panes/GuiContext.h"
#include "panes/GuiMessages.h"
#include "panes/categories/CategoriesWnd.h"
#include "panes/categories/CategoryTreeCtrl.h"
#include "panes/libraries/LibrariesWnd.h"
#include "panes/properties/PropertiesWnd.h"
#include "platform/core/TCategory.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/kit/PropertyGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qor::gui;
using panes_test::Str;

namespace {

/// Records the library messages in a readable form.
class LibrarySpy : public qor::core::TMessageListener<TLibrariesWndSelectionChangedMsg>,
                   public qor::core::TMessageListener<TNoLibrariesSelectionMsg> {
public:
    // Each message is appended as text: '+' or '-' with the changed library and the selected list,
    // or 'none' with the listed libraries.
    std::vector<std::string> seen;
    // Joins names with commas in the list's own order, so order differences show up in the
    // assertions.
    static std::string Names(const TLibraryList& libraries)
    {
        std::string text;
        for (const auto& library : libraries)
            text += (text.empty() ? "" : ",") + Str(library->GetName());
        return text;
    }
    void OnMessage(const TLibrariesWndSelectionChangedMsg& m) override
    {
        seen.push_back(std::string(m.IsSelected() ? "+" : "-") + Str(m.GetLibrary()->GetName()) + " " +
                       Names(m.GetSelectedLibraries()));
    }
    void OnMessage(const TNoLibrariesSelectionMsg& m) override { seen.push_back("none " + Names(m.GetLibraries())); }
};

// Converts CStringU values to std::string so vectors compare and print readably in gtest.
std::vector<std::string> Strs(const std::vector<CStringU>& texts)
{
    std::vector<std::string> out;
    for (const auto& t : texts)
        out.push_back(Str(t));
    return out;
}

} // namespace

class LibrariesPane : public panes_test::PaneFixture {};

TEST_F(LibrariesPane, AnnouncesSelectionChangesAndOrders)
{
    // Filling the pane with nothing selected sends the no-selection message, and
    // GetSelectedLibraries then returns every library.
    TLibrariesWnd pane;
    LibrarySpy spy;
    pane.SetLibraries(Core().GetLibraries(true));
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"none lib1,lib2,lib10"}));
    EXPECT_EQ(LibrarySpy::Names(pane.GetSelectedLibraries()), "lib1,lib2,lib10");

    spy.seen.clear();
    // The second call announces only the change: lib10 is added and lib1 is not announced again.
    pane.SelectByNames({CStringU("lib1")});
    pane.SelectByNames({CStringU("lib1"), CStringU("lib10")});
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"+lib1 lib1", "+lib10 lib1,lib10"}));

    // Case matters: LIB2 selects nothing, and the others end deselected.
    spy.seen.clear();
    // No name matches exactly, so the selection ends empty and the last message is the none
    // message naming all three libraries.
    pane.SelectByNames({CStringU("LIB2")});
    EXPECT_EQ(spy.seen.back(), "none lib1,lib2,lib10");
    EXPECT_FALSE(pane.HasSelection());

    // Ascending puts lib2 before lib10 by digit value. File order reproduces the lib.defs order,
    // which here is the same list.
    pane.SetSortOrder(eLibraryOrderAscending);
    EXPECT_EQ(Strs(pane.GetItemTexts()), (std::vector<std::string>{"lib1", "lib2", "lib10"}));
    pane.SetSortOrder(eLibraryOrderDescending);
    EXPECT_EQ(Strs(pane.GetItemTexts()), (std::vector<std::string>{"lib10", "lib2", "lib1"}));
    pane.SetSortOrder(eLibraryOrderFile);
    EXPECT_EQ(Strs(pane.GetItemTexts()), (std::vector<std::string>{"lib1", "lib2", "lib10"}));

    // Removing a selected library announces it with what stays selected.
    pane.SelectByNames({CStringU("lib2"), CStringU("lib10")});
    spy.seen.clear();
    pane.RemoveLibrary(Lib("lib2"));
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"-lib2 lib10"}));
    EXPECT_EQ(Strs(pane.GetItemTexts()), (std::vector<std::string>{"lib1", "lib10"}));
    spy.seen.clear();
    // An empty name list first deselects lib10 with its own message, then reports no selection,
    // listing the two libraries left.
    pane.SelectByNames({});
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"-lib10 lib1,lib10", "none lib1,lib10"}));
}

// A library read again from disk (an update) is a new object of the same
// name: its item keeps place and selection and hands out the new object,
// without announcing anything (the tables hear of the reload themselves).
TEST_F(LibrariesPane, ALibraryReadAgainKeepsItsItemAndHandsOutTheNewObject)
{
    TLibrariesWnd pane;
    pane.SetLibraries(Core().GetLibraries(true));
    pane.SelectByNames({CStringU("lib2")});
    const auto old = Lib("lib2");
    // ReloadContainer returns a distinct object of the same name; the assertion makes sure the
    // test really compares two objects.
    const auto fresh = Core().ReloadContainer(old);
    ASSERT_NE(fresh, old);
    LibrarySpy spy;
    // The spy is created after the selection, so only what ReplaceLibrary sends is recorded, and
    // that must be nothing.
    pane.ReplaceLibrary(fresh);
    EXPECT_TRUE(spy.seen.empty());
    EXPECT_EQ(Strs(pane.GetItemTexts()), (std::vector<std::string>{"lib1", "lib2", "lib10"}));
    EXPECT_EQ(pane.GetSelectedLibraries(), (TLibraryList{fresh}));
    EXPECT_EQ(pane.GetAllLibraries()[1], fresh);
    // Clearing the selection afterwards still lists lib2, and the pane keeps the new object rather
    // than bringing back the old one.
    pane.SelectByNames({});
    EXPECT_EQ(spy.seen.back(), "none lib1,lib2,lib10");
    EXPECT_EQ(pane.GetAllLibraries()[1], fresh);
}

// Many libraries fill the list in one insertion, with one announcement, in
// every order; a new order keeps the selection, the current row and the
// scrolled place and announces nothing.
TEST_F(LibrariesPane, ManyLibrariesFillTheListInOneInsertion)
{
    std::string defs;
    // Names are written from copy39 down to copy0, so file order is the reverse of ascending order
    // and the two can be told apart.
    for (int i = 39; i >= 0; --i)
        defs += "DEFINE copy" + std::to_string(i) + " lib1\n";
    Write("lib.defs", defs);
    ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    const auto libraries = Core().GetLibraries(true);
    ASSERT_EQ(libraries.size(), 40u);

    TLibrariesWnd pane;
    pane.show();
    // Counting model signals shows how the list is filled: one rowsInserted and no dataChanged
    // means all forty items arrive as one batch.
    QAbstractItemModel* model = pane.GetList()->model();
    int insertions = 0, changes = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    LibrarySpy spy;
    struct TCase {
        TLibraryOrder order;
        const char* first;
        const char* last;
    };
    for (const TCase& c :
         {TCase{eLibraryOrderFile, "copy39", "copy0"}, TCase{eLibraryOrderAscending, "copy0", "copy39"},
          TCase{eLibraryOrderDescending, "copy39", "copy0"}}) {
        // The order is set before each fill, so the single insertion already uses it.
        pane.SetSortOrder(c.order);
        insertions = changes = 0;
        spy.seen.clear();
        pane.SetLibraries(libraries);
        // Whatever the order, a fill sends exactly one message.
        EXPECT_EQ(insertions, 1) << c.first;
        EXPECT_EQ(changes, 0) << c.first;
        EXPECT_EQ(spy.seen.size(), 1u) << c.first;
        std::vector<std::string> texts = Strs(pane.GetItemTexts());
        ASSERT_EQ(texts.size(), 40u);
        EXPECT_EQ(texts.front(), c.first);
        EXPECT_EQ(texts.back(), c.last);
    }

    // The small size makes the list scroll, so it can be checked that the scroll position is kept.
    pane.resize(200, 150);
    QApplication::processEvents();
    pane.SelectByNames({CStringU("copy7"), CStringU("copy30")});
    // In file order copy39 is row 0, so copy30 sits at row 39 - 30 = 9. NoUpdate makes it current
    // without changing the selection.
    pane.GetList()->setCurrentRow(39 - 30, QItemSelectionModel::NoUpdate);
    QScrollBar* bar = pane.GetList()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 5);
    bar->setValue(5);
    spy.seen.clear();
    // Going from file order to ascending must keep the selection, current item and scroll value,
    // and send no message. The streamed front() is only evaluated when the check fails, that is
    // when seen is not empty.
    pane.SetSortOrder(eLibraryOrderAscending);
    EXPECT_EQ(bar->value(), 5) << "the list stays scrolled where it was";
    EXPECT_TRUE(spy.seen.empty()) << spy.seen.front();
    EXPECT_EQ(Strs(pane.GetItemTexts()).front(), "copy0");
    EXPECT_EQ(LibrarySpy::Names(pane.GetSelectedLibraries()), "copy7,copy30");
    EXPECT_EQ(pane.GetList()->currentItem()->text().toStdString(), "copy30");
}

class CategoriesPane : public panes_test::PaneFixture {
protected:
    std::vector<CStringU> run;
    std::unique_ptr<TCategoriesWnd> pane;
    // The pane's command road records every text in run and reports success. The pane then
    // receives lib2 and lib1 with no selection, and its tree shows them in alphabetical order.
    void SetUp() override
    {
        PaneFixture::SetUp();
        pane = std::make_unique<TCategoriesWnd>(TGuiContext(
            [this](const CStringU& text, int) {
                run.push_back(text);
                return 0;
            },
            Core()));
        pane->OnMessage(TNoLibrariesSelectionMsg({Lib("lib2"), Lib("lib1")}));
    }
    void TearDown() override
    {
        // The pane goes first, before the base TearDown resets the core and removes the design.
        pane.reset();
        PaneFixture::TearDown();
    }
    // Returns the first tree item with that library, text and kind, or null when there is none.
    // The kind separates a cell from a category of the same name.
    QTreeWidgetItem* Item(const char* library, const char* text, int kind)
    {
        const auto items = pane->GetTree()->FindCategoryItems(CStringU(library), CStringU(text), kind);
        return items.empty() ? nullptr : items.front();
    }
    std::vector<std::string> Dump() { return Strs(pane->GetItemTexts()); }
};

TEST_F(CategoriesPane, ShowsCategoriesAndOnRequestCells)
{
    // Roots in alphabetical order; only categories below them.
    EXPECT_EQ(Dump(), (std::vector<std::string>{"lib1", "logic", "seq", "misc", "lib2"}));
    // Showing categorized cells adds member cells under their categories: dff appears under seq,
    // which is itself nested in logic.
    pane->OnShowCategorizedCells();
    EXPECT_EQ(Dump(), (std::vector<std::string>{"lib1", "logic", "seq", "dff", "inv", "nand2", "misc", "lib2"}));
    // Uncategorized cells go at the top level after the categories: ctrl in lib1 and buf in lib2.
    pane->OnShowUncategorizedCells();
    EXPECT_EQ(Dump(),
              (std::vector<std::string>{"lib1", "logic", "seq", "dff", "inv", "nand2", "misc", "ctrl", "lib2", "buf"}));
    // The call toggles: a second call hides the categorized cells again, while the uncategorized
    // ones stay.
    pane->OnShowCategorizedCells();
    EXPECT_EQ(Dump(), (std::vector<std::string>{"lib1", "logic", "seq", "misc", "ctrl", "lib2", "buf"}));
}

TEST_F(CategoriesPane, ManyLibrariesAtOnceTakeThePlacesTheyTakeOneByOne)
{
    // Seven names that differ in case and digits, several sharing one folder. The lib10 and lib2
    // folders have no category files, so only lib1 shows categories.
    Write("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib10 lib10\nDEFINE Lib1x lib10\n"
                      "DEFINE LIB2 lib2\nDEFINE a_lib lib10\nDEFINE Lib10 lib10\n");
    // The old pane is dropped before the definitions are reopened.
    pane.reset();
    ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    auto libraries = Core().GetLibraries(true);
    // Reversing the list checks that neither fill path depends on the order the libraries arrive
    // in.
    std::reverse(libraries.begin(), libraries.end());
    const TGuiContext none([](const CStringU&, int) { return 0; }, Core());
    TCategoriesWnd batch(none), single(none);
    // One pane takes all libraries in one message, the other one at a time through AddLibrary;
    // both must end in the same order.
    batch.OnMessage(TNoLibrariesSelectionMsg(libraries));
    for (const auto& library : libraries)
        single.GetTree()->AddLibrary(library);
    // Case folded first, then exact; each library with its categories.
    const std::vector<std::string> expected{"a_lib", "lib1",  "logic", "seq",  "misc",
                                            "Lib10", "lib10", "Lib1x", "LIB2", "lib2"};
    EXPECT_EQ(Strs(batch.GetItemTexts()), expected);
    EXPECT_EQ(Strs(single.GetItemTexts()), expected);
}

// An open of many libraries fills the tree as one insertion whatever their
// number, each library shown open with its categories.
TEST_F(CategoriesPane, ManyLibrariesFillTheTreeInOneInsertion)
{
    std::string defs;
    for (int i = 0; i < 40; ++i)
        defs += "DEFINE copy" + std::to_string(i) + " lib1\n";
    Write("lib.defs", defs);
    pane.reset();
    ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    const auto libraries = Core().GetLibraries(true);
    ASSERT_EQ(libraries.size(), 40u);
    const TGuiContext none([](const CStringU&, int) { return 0; }, Core());
    TCategoriesWnd shown(none);
    shown.show();
    QTreeWidget* tree = shown.GetTree();
    int insertions = 0;
    // Insertions are counted after the pane is shown and before the message, so only the fill
    // itself is measured.
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    shown.OnMessage(TNoLibrariesSelectionMsg(libraries));
    EXPECT_EQ(insertions, 1);
    ASSERT_EQ(tree->topLevelItemCount(), 40);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded()) << i;
        // Every library points at the lib1 folder, so each has the same two top-level categories,
        // with seq sitting below logic.
        EXPECT_EQ(tree->topLevelItem(i)->childCount(), 2) << i; // logic and misc
    }
}

TEST_F(CategoriesPane, FollowsTheModelAndKeepsKindsApart)
{
    // Both calls turn cell display on, so cells and categories share the tree.
    pane->OnShowCategorizedCells();
    pane->OnShowUncategorizedCells();
    // A category named like a cell: each stays an item of its own kind.
    Core().CreateCategory(Lib("lib1"), "ctrl", {});
    pane->OnCategoryCreated(Core().FindCategory("lib1", "ctrl"));
    EXPECT_EQ(Dump(), (std::vector<std::string>{"lib1", "logic", "seq", "dff", "inv", "nand2", "misc", "ctrl", "ctrl",
                                                "lib2", "buf"}));
    // Without a kind, FindCategoryItems returns both the category and the cell named ctrl.
    EXPECT_EQ(pane->GetTree()->FindCategoryItems(CStringU("lib1"), CStringU("ctrl")).size(), 2u);

    // The cell joins misc: it leaves the top level and shows below misc.
    auto misc = Core().FindCategory("lib1", "misc");
    // The dump is unchanged because, in depth-first order, the cell now under misc still comes
    // right after misc. The parent checks below show that it moved.
    Core().AddCategoryMembers(misc, {Cell("lib1", "ctrl")});
    pane->OnMemberAdded(misc, Cell("lib1", "ctrl"));
    EXPECT_EQ(Dump(), (std::vector<std::string>{"lib1", "logic", "seq", "dff", "inv", "nand2", "misc", "ctrl", "ctrl",
                                                "lib2", "buf"}));
    EXPECT_EQ(Item("lib1", "ctrl", eItemCell)->parent()->text(0), QStringLiteral("misc"));
    EXPECT_EQ(Item("lib1", "ctrl", eItemCategory)->parent()->text(0), QStringLiteral("lib1"));

    // Destroying the category named like the cell leaves the cell's item.
    auto ctrlCategory = Core().FindCategory("lib1", "ctrl");
    pane->RemoveCategory(ctrlCategory);
    EXPECT_EQ(Item("lib1", "ctrl", eItemCategory), nullptr);
    ASSERT_NE(Item("lib1", "ctrl", eItemCell), nullptr);

    // seq leaves logic: back at the top level.
    auto logic = Core().FindCategory("lib1", "logic");
    auto seq = Core().FindCategory("lib1", "seq");
    // As everywhere here, the core is changed first and the pane told after.
    Core().RemoveCategoryMembers(logic, {seq});
    pane->OnMemberRemoved(logic, seq);
    EXPECT_EQ(Item("lib1", "seq", eItemCategory)->parent()->text(0), QStringLiteral("lib1"));
}

TEST_F(CategoriesPane, DropsRunTheMenuTextsAndNeverMakeACycle)
{
    pane->OnShowCategorizedCells();
    // Makes dragged the only selected item, then returns the texts BuildDropTexts builds for a
    // drop onto target.
    auto drop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy) {
        pane->GetTree()->setCurrentItem(dragged, 0, QItemSelectionModel::ClearAndSelect);
        return Strs(pane->BuildDropTexts(dragged, target, copy));
    };
    QTreeWidgetItem* dff = Item("lib1", "dff", eItemCell);
    // A move out of seq removes the cell from seq and then adds it to misc, in that order; a copy
    // keeps only the add.
    EXPECT_EQ(drop(dff, Item("lib1", "misc", eItemCategory), false),
              (std::vector<std::string>{"category remove -fromcategory {lib1 seq} -cellnames dff",
                                        "category add -intocategory {lib1 misc} -cellnames dff"}));
    EXPECT_EQ(drop(dff, Item("lib1", "misc", eItemCategory), true),
              (std::vector<std::string>{"category add -intocategory {lib1 misc} -cellnames dff"}));
    // Already a member of logic: inv onto logic runs nothing; onto a cell neither.
    EXPECT_TRUE(drop(Item("lib1", "inv", eItemCell), Item("lib1", "logic", eItemCategory), false).empty());
    EXPECT_TRUE(drop(dff, Item("lib1", "inv", eItemCell), false).empty());
    // logic into seq (its own member) is refused.
    EXPECT_TRUE(drop(Item("lib1", "logic", eItemCategory), Item("lib1", "seq", eItemCategory), false).empty());
    EXPECT_EQ(drop(Item("lib1", "misc", eItemCategory), Item("lib1", "seq", eItemCategory), false),
              (std::vector<std::string>{"category add -intocategory {lib1 seq} -categorynames misc"}));
}

// The pane's commands are rows of the window's table while the pane lives:
// the table's pass gives their states, a click through the table runs the
// pane, and no rule of a gone pane runs.
TEST_F(CategoriesPane, CommandsAreRowsOfTheWindowTableWhileThePaneLives)
{
    TCommandTable table;
    const TGuiContext none([](const CStringU&, int) { return 0; }, Core());
    // Handing the table to the pane registers the pane's commands there, so the table and the pane
    // give out the same QAction.
    auto shared = std::make_unique<TCategoriesWnd>(none, nullptr, &table);
    QAction* expand = table.GetAction(eCmdExpandAllCategories);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(shared->GetAction(eCmdExpandAllCategories), expand);
    EXPECT_FALSE(expand->isEnabled()); // an empty tree
    shared->GetTree()->AddLibrary(Lib("lib1"));
    // UpdateNow runs the rules at once, enabling Expand All now that the tree holds a library.
    table.UpdateNow();
    EXPECT_TRUE(expand->isEnabled());
    // Execute through the table reaches the pane, and the action's check state follows the tree's
    // setting.
    EXPECT_TRUE(table.Execute(eCmdShowCategorizedCells));
    EXPECT_TRUE(shared->GetTree()->GetShowCategorizedCells());
    EXPECT_TRUE(table.GetAction(eCmdShowCategorizedCells)->isChecked());
    // Destroying the pane takes its rows out of the table, so the action is gone. The pass count
    // of two covers both UpdateNow calls.
    shared.reset();
    EXPECT_EQ(table.GetAction(eCmdExpandAllCategories), nullptr);
    table.UpdateNow();
    EXPECT_EQ(table.GetUpdatePassCount(), 2);
}

TEST_F(CategoriesPane, DeleteAsksAndNamesWhatGoes)
{
    // The answerer replies OK to each box and records its request, so titles can be read without a
    // real dialog.
    std::vector<qctrl::TMessageBoxRequest> asked;
    qctrl::TMessageBoxAnswerer answerer([&asked](const qctrl::TMessageBoxRequest& request) {
        asked.push_back(request);
        return qctrl::IDOK;
    });
    // With lib1/misc selected as a pair, Delete is enabled; a single category gives the singular
    // title with its full name.
    pane->SelectPairs({{CStringU("lib1"), CStringU("misc")}});
    EXPECT_TRUE(pane->GetAction(eCmdDeleteCategories)->isEnabled());
    EXPECT_FALSE(pane->GetAction(eCmdEditCategory)->isEnabled()); // no dialogs yet
    pane->OnDeleteCategories();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Str(asked[0].title), "Delete Category \"lib1/misc\"");
    EXPECT_EQ(Strs(run), (std::vector<std::string>{"category delete -categories {{lib1 misc}}"}));

    run.clear();
    pane->GetTree()->clearSelection();
    // lib1 and its seq are both selected. The plan keeps only the root, titles it with lib1's
    // three categories, and runs one delete by library.
    pane->GetTree()->FindLibraryItem(CStringU("lib1"))->setSelected(true);
    Item("lib1", "seq", eItemCategory)->setSelected(true);
    pane->OnDeleteCategories();
    EXPECT_EQ(Str(asked[1].title), "Delete 3 Categories");
    EXPECT_EQ(Strs(run), (std::vector<std::string>{"category delete -libraries lib1"}));
}

class PropertiesPane : public panes_test::PaneFixture {
protected:
    // The value every run text returns; a test sets it to 1 to make a command fail.
    int result = 0;
    std::vector<CStringU> run;
    std::unique_ptr<TPropertiesWnd> pane;
    void SetUp() override
    {
        PaneFixture::SetUp();
        pane = std::make_unique<TPropertiesWnd>(TGuiContext(
            [this](const CStringU& text, int) {
                run.push_back(text);
                return result;
            },
            Core()));
    }
    void TearDown() override
    {
        pane.reset();
        PaneFixture::TearDown();
    }
    // Flattens the grid into its caption followed by name,value lines; an empty vector means
    // GetDumpRows had nothing to show.
    std::vector<std::string> Dump()
    {
        CStringU caption;
        std::vector<std::pair<CStringU, CStringU>> rows;
        if (!pane->GetDumpRows(caption, rows))
            return {};
        std::vector<std::string> lines{Str(caption)};
        for (const auto& [name, value] : rows)
            lines.push_back(Str(name) + "," + Str(value));
        return lines;
    }
    // Finds a row by its shown caption among all grid items. Leaf rows show the last part of a
    // dotted name, such as runs for sim.runs.
    QTreeWidgetItem* Row(const char* caption)
    {
        for (int i = 0; i < pane->GetGrid()->GetCount(); ++i)
            if (pane->GetGrid()->GetItem(i)->text(0) == QString::fromUtf8(caption))
                return pane->GetGrid()->GetItem(i);
        return nullptr;
    }
    /// Types a value into the row's in-place editor and presses Enter.
    void EditInPlace(QTreeWidgetItem* row, const QString& value)
    {
        // EditItem opens the in-place editor, which is then found by its object name. selectAll
        // makes the typed text replace the old value.
        pane->GetGrid()->EditItem(row);
        auto* editor = pane->GetGrid()->findChild<QLineEdit*>(QStringLiteral("PropertyGridEditor"));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt commits after the key event, and the grid reports after the commit.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

TEST_F(PropertiesPane, ShowsCommonPropertiesAsATree)
{
    // inv and nand2 share owner, mixed, sim.runs and sim.fast, but only.inv belongs to inv alone,
    // so four properties are common. owner and mixed show no value.
    pane->OnMessage(TReportControlSelectionChangedMsg({Cell("lib1", "inv"), Cell("lib1", "nand2")}));
    EXPECT_EQ(Dump(), (std::vector<std::string>{"Objects: 2; properties: 4", "mixed,", "owner,", "sim,",
                                                "sim.fast,True", "sim.runs,12"}));
    // mixed, whose type differs between the cells, and the group row sim are read-only. owner
    // differs only in value and stays editable.
    EXPECT_TRUE(pane->GetGrid()->IsReadOnly(Row("mixed")));
    EXPECT_TRUE(pane->GetGrid()->IsReadOnly(Row("sim")));
    EXPECT_FALSE(pane->GetGrid()->IsReadOnly(Row("owner")));

    // Collapsed rows stay collapsed across a refill; no selection empties.
    Row("sim")->setExpanded(false);
    pane->Refill({Cell("lib1", "inv")});
    EXPECT_EQ(Dump().front(), "Object: lib1/inv; properties: 5");
    EXPECT_FALSE(Row("sim")->isExpanded());
    EXPECT_TRUE(pane->GetAction(eCmdExpandAllProperties)->isEnabled());
    // An empty selection leaves GetDumpRows with nothing, and both the expand and the collapse
    // commands are disabled.
    pane->Refill({});
    EXPECT_TRUE(Dump().empty());
    EXPECT_FALSE(pane->GetAction(eCmdExpandAllProperties)->isEnabled());
    EXPECT_FALSE(pane->GetAction(eCmdCollapseAllProperties)->isEnabled());
}

TEST_F(PropertiesPane, AnInPlaceEditRunsOneSetTextAndAFailurePutsTheShownValueBack)
{
    pane->Refill({Cell("lib1", "inv"), Cell("lib1", "nand2")});
    result = 1; // the command fails
    EditInPlace(Row("owner"), QStringLiteral("carol"));
    EXPECT_EQ(Strs(run), (std::vector<std::string>{
                             "property set -property owner -value carol -incells {{lib1 inv} {lib1 nand2}}"}));
    // The row showed no value (the objects differ), and shows none again.
    EXPECT_EQ(pane->GetGrid()->GetValue(Row("owner")), QString());

    // With success restored, editing the leaf row runs puts the full dotted name sim.runs into the
    // set text.
    run.clear();
    result = 0;
    EditInPlace(Row("runs"), QStringLiteral("13"));
    EXPECT_EQ(Strs(run), (std::vector<std::string>{
                             "property set -property sim.runs -value 13 -incells {{lib1 inv} {lib1 nand2}}"}));
}

TEST_F(PropertiesPane, CopyPasteOnceAndGreyedRules)
{
    // The copy is taken from inv's sim.fast and pasted on nand2 after a refill, so what was copied
    // outlives the refill.
    pane->Refill({Cell("lib1", "inv")});
    pane->GetGrid()->SelectItem(Row("fast"));
    pane->UpdateCommands();
    EXPECT_TRUE(pane->GetAction(eCmdCopyProperty)->isEnabled());
    pane->OnCopyProperty();
    pane->Refill({Cell("lib1", "nand2")});
    pane->GetGrid()->SelectItem(Row("sim"));
    pane->UpdateCommands();
    EXPECT_FALSE(pane->GetAction(eCmdDeleteProperty)->isEnabled()); // a group row
    EXPECT_TRUE(pane->GetAction(eCmdPasteProperty)->isEnabled());
    // Paste runs one property copy from inv to nand2 and is disabled afterwards, so a copy pastes
    // once.
    pane->OnPasteProperty();
    EXPECT_EQ(Strs(run), (std::vector<std::string>{"property copy -property sim.fast -newname sim.fast -fromcell "
                                                   "{lib1 inv} -tocells {{lib1 nand2}}"}));
    EXPECT_FALSE(pane->GetAction(eCmdPasteProperty)->isEnabled());
    pane->Refill({Cell("lib1", "inv"), Cell("lib1", "nand2")});
    pane->GetGrid()->SelectItem(Row("owner"));
    pane->UpdateCommands();
    EXPECT_FALSE(pane->GetAction(eCmdCopyProperty)->isEnabled()); // two objects
}

// A keyboard user in the grid: Tab reaches it, F2, Enter or a typed character
// edits the current value; Escape cancels, Enter or leaving commits.
TEST_F(PropertiesPane, TheKeyboardEditsTheCurrentValue)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    pane->setParent(&window);
    // The unique_ptr owns the pane, so the pane is given back before window is destroyed.
    // Otherwise window would delete it as a child; giveBack is declared later, so it runs first.
    const std::unique_ptr<QWidget, void (*)(QWidget*)> giveBack(pane.get(), [](QWidget* p) { p->setParent(nullptr); });
    layout->addWidget(before);
    layout->addWidget(pane.get());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->Refill({Cell("lib1", "inv")});
    QTreeWidget* tree = pane->GetGrid()->GetTree();
    // The open editor (a closed one lingers until it is deleted).
    const auto editor = [this]() -> QLineEdit* {
        for (auto* edit : pane->GetGrid()->findChildren<QLineEdit*>(QStringLiteral("PropertyGridEditor")))
            if (edit->isVisible())
                return edit;
        return nullptr;
    };
    // Three rounds of event processing let the commit and the grid's report both run, as in
    // EditInPlace.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };

    // The line edit comes before the pane in the layout, so Tab from it must land on the grid's
    // tree.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(tree->hasFocus()) << "Tab leads into the grid";
    tree->setCurrentItem(Row("owner"));

    QTest::keyClick(tree, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr) << "F2 edits";
    EXPECT_EQ(editor()->text(), QStringLiteral("alice"));
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("dave"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    settle();
    // After Escape the editor is gone, nothing has run, and focus is back on the tree, so the next
    // key reaches it.
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(run.empty()) << "Escape cancels";
    EXPECT_TRUE(tree->hasFocus());

    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_NE(editor(), nullptr) << "Enter edits";
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("dave"));
    QTest::keyClick(editor(), Qt::Key_Return);
    settle();
    EXPECT_EQ(editor(), nullptr);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(Str(run[0]), "property set -property owner -value dave -incells {{lib1 inv}}");

    run.clear();
    tree->setFocus();
    tree->setCurrentItem(Row("runs"));
    // A typed character opens the editor with that character as its whole text. The second key
    // appends to it, giving 42.
    QTest::keyClicks(tree, QStringLiteral("4"));
    ASSERT_NE(editor(), nullptr) << "a typed character edits";
    EXPECT_EQ(editor()->text(), QStringLiteral("4")) << "and becomes the new text";
    QTest::keyClicks(editor(), QStringLiteral("2"));
    before->setFocus(); // leaving commits
    settle();
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(Str(run[0]), "property set -property sim.runs -value 42 -incells {{lib1 inv}}");

    // A read-only row stays as it is.
    tree->setFocus();
    // sim is a group row and read-only, so F2 opens no editor.
    tree->setCurrentItem(Row("sim"));
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(editor(), nullptr);
}

// Shift+F10 and the Menu key open the context menu at the current row.
TEST_F(PropertiesPane, MenuKeysOpenTheContextMenuAtTheCurrentRow)
{
    pane->resize(400, 400);
    pane->show();
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    pane->Refill({Cell("lib1", "inv")});
    QTreeWidget* tree = pane->GetGrid()->GetTree();
    tree->setFocus();
    tree->setCurrentItem(Row("owner"));
    // The row's rectangle is mapped to global coordinates, because the menu's reported top-left is
    // compared against it.
    const QRect row = QRect(tree->viewport()->mapToGlobal(tree->visualItemRect(Row("owner")).topLeft()),
                            tree->visualItemRect(Row("owner")).size());
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                         std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        // gMenuDuring runs the key press and returns the menu seen during it, if any. The name
        // check ties that menu to the pane's menu id.
        const auto menu = panes_test::gMenuDuring([&] { QTest::keyClick(tree, key, modifiers); });
        ASSERT_TRUE(menu.has_value()) << key;
        EXPECT_EQ(menu->name, QString::number(TPropertiesWnd::cMenuId));
        EXPECT_TRUE(row.contains(menu->topLeft)) << key;
    }
    EXPECT_FALSE(panes_test::gMenuDuring([&] { QTest::keyClick(tree, Qt::Key_F10); }).has_value())
        << "F10 alone is not a menu key";
}

TEST_F(CategoriesPane, MenuKeysOpenTheContextMenuAtTheCurrentItem)
{
    pane->resize(400, 400);
    pane->show();
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    QTreeWidget* tree = pane->GetTree();
    tree->setFocus();
    tree->setCurrentItem(Item("lib1", "logic", eItemCategory));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                         std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        const auto menu = panes_test::gMenuDuring([&] { QTest::keyClick(tree, key, modifiers); });
        ASSERT_TRUE(menu.has_value()) << key;
        const QRect item = tree->visualItemRect(tree->currentItem());
        EXPECT_TRUE(QRect(tree->viewport()->mapToGlobal(item.topLeft()), item.size()).contains(menu->topLeft));
    }
}

// A pass over the commands' rules reads the table's selection once, however
// many rules ask for it; outside a pass every question reads it afresh.
TEST_F(CategoriesPane, AnUpdatePassReadsTheSelectionOnce)
{
    int reads = 0;
    // The selection source counts its calls and always reports the Views table, so each rule
    // enables its command.
    const TGuiContext context([](const CStringU&, int) { return 0; }, Core(),
                              [&reads] {
                                  ++reads;
                                  return TTableSelection{eViewsTab, {}};
                              });
    TCommandTable table;
    const QObject owner;
    // Forty commands, each asking context for the selection inside its rule.
    for (unsigned id = 90001; id < 90041; ++id)
        table.AddCommand(
            {id, "a command"}, &owner, [] {},
            [context] {
                return TCommandUpdate{context.Selection().tab == eViewsTab, std::nullopt};
            });
    reads = 0; // each row added is brought up to date by itself
    table.UpdateNow();
    // One pass over forty rules makes one read: the context keeps the selection for the length of
    // the pass.
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(table.GetAction(90001)->isEnabled());
    table.UpdateNow();
    EXPECT_EQ(reads, 2) << "a new pass reads it again";
    // Outside a pass each call reads again, taking reads from 2 to 4.
    context.Selection();
    context.Selection();
    EXPECT_EQ(reads, 4);
}
