// The tabs view over a real design: what each table holds for the shown
// libraries, Show Files, objects coming and going, and who speaks for the
// selection.
#include "PopupWatch.h"
#include "TableDesign.h"

#include "panes/TabsView.h"

#include "platform/core/TAttributes.h"
#include "platform/core/TLibDefs.h"

#include <QMenu>
#include <QTabWidget>
#include <QTest>

namespace testing_panes {
namespace {

using qor::gui::TColumnFilter;
using qor::gui::TTableTab;
using qor::gui::TTabsView;
using enum qor::gui::TTableTab;

class TabsViewTest : public TableDesign {
protected:
    // Names of the objects a tab's table shows now, after filters, in row order.
    std::vector<std::string> Table(TTableTab tab) { return Names(view.GetTable(tab)->GetModel().GetVisible()); }
    TTabsView view;
};

TEST_F(TabsViewTest, RefreshFillsTheTablesFromTheLibrariesAndClearsFilters)
{
    // Given only lib, each table holds just its library, cell and view.
    view.RefreshTables({Library("lib")});
    EXPECT_EQ(Table(eLibrariesTab), (std::vector<std::string>{"lib"}));
    EXPECT_EQ(Table(eCellsTab), (std::vector<std::string>{"lib/x"}));
    EXPECT_EQ(Table(eViewsTab), (std::vector<std::string>{"lib/x/layout"}));

    // With all libraries, Lib3 sorts before lib, and the views table holds all five views.
    view.RefreshTables(Core().GetLibraries());
    EXPECT_EQ(Table(eLibrariesTab), (std::vector<std::string>{"Lib3", "lib"}));
    EXPECT_EQ(Table(eViewsTab).size(), 5u);

    TColumnFilter onlyX;
    onlyX.pattern = "x";
    auto* views = view.GetTable(eViewsTab);
    // A filter on Cell and a sort by View narrow the views to lib/x/layout.
    views->SetColumnFilter(views->FindColumn(qor::core::attr::kCell), onlyX);
    views->OnHeaderClicked(views->FindColumn(qor::core::attr::kView));
    EXPECT_EQ(views->GetVisibleCount(), 1u);
    // Refill keeps the sort key but drops the filter: 5 rows and one sort key.
    view.Refill();
    EXPECT_EQ(views->GetVisibleCount(), 5u) << "a refresh ends the filters";
    EXPECT_EQ(views->GetModel().GetSortKeys().size(), 1u) << "and keeps the sort";

    // With Show Files on, the libraries table starts with the lib.defs file, and the cells table
    // lists the library's own file notes.txt.
    view.SetShowFiles(true);
    EXPECT_TRUE(CStringU(Table(eLibrariesTab).front()).EndsWith("/lib.defs")) << Table(eLibrariesTab).front();
    EXPECT_NE(std::find(Table(eCellsTab).begin(), Table(eCellsTab).end(), "Lib3/notes.txt"), Table(eCellsTab).end());
    // With Show Files off again, the table holds only the two libraries.
    view.SetShowFiles(false);
    EXPECT_EQ(Table(eLibrariesTab), (std::vector<std::string>{"Lib3", "lib"}));
}

TEST_F(TabsViewTest, ObjectsComeAndGoAcrossTheThreeTables)
{
    view.RefreshTables(Core().GetLibraries());
    // A new cell with one view is added by the cell alone, and its view still shows in the views
    // table.
    auto cell = Core().CreateCell(Library("lib"), "fresh");
    Core().CreateView(cell, "schematic", "schematic");
    view.AddObject(cell);
    EXPECT_EQ(Table(eCellsTab).back(), "lib/fresh");
    EXPECT_EQ(Table(eViewsTab).back(), "lib/fresh/schematic");
    // Removing c10 takes its cell and its two views: cells go from 5 to 4, and views from 6 to 4.
    view.RemoveObject(Cell("Lib3", "c10"));
    EXPECT_EQ(Table(eCellsTab).size(), 4u);
    EXPECT_EQ(Table(eViewsTab).size(), 4u);
    view.SetCurrentTab(eCellsTab);
    // GetCounts reports on the current tab, here the 4 cells.
    EXPECT_EQ(view.GetCounts().total, 4u);
}

// A library read again from disk is a new object: a later refill (Show
// Files here) must start from it, not from the one shown before.
TEST_F(TabsViewTest, ARefillAfterALibraryWasReadAgainShowsWhatItHoldsNow)
{
    view.RefreshTables(Core().GetLibraries());
    // The new view is on disk only; the library read earlier doesn't hold it.
    MakeView("lib", "y", "layout", "layout");
    const auto old = Library("lib");
    const auto fresh = Core().ReloadContainer(old);
    ASSERT_NE(fresh, old);
    // The old library is removed and the reloaded one, with y among its cells, is added in its
    // place.
    view.RemoveObject(old);
    view.AddObject(fresh);
    EXPECT_EQ(Table(eViewsTab).back(), "lib/y/layout");
    // Turning Show Files on and off refills from the libraries held now, which must be the
    // reloaded one: six views, y's layout among them.
    view.SetShowFiles(true);
    view.SetShowFiles(false);
    const auto views = view.GetTable(eViewsTab)->GetModel().GetVisible();
    EXPECT_EQ(Names(views).size(), 6u);
    // == on shared pointers compares identity, so the row must be the very object the core returns
    // now.
    EXPECT_TRUE(
        std::any_of(views.begin(), views.end(), [&](const auto& row) { return row == View("lib", "y", "layout"); }));
}

TEST_F(TabsViewTest, OnlyTheTableInFrontSpeaksAndATabChangeAlwaysDoes)
{
    view.RefreshTables(Core().GetLibraries());
    view.Flush();
    std::vector<std::pair<TTableTab, std::size_t>> heard;
    view.SetSelectionHandler(
        [&](TTableTab tab, const TTabsView::TObjects& selected) { heard.emplace_back(tab, selected.size()); });
    ASSERT_EQ(view.GetCurrentTab(), eLibrariesTab);
    // The views table is not in front, so selecting all its rows is not reported.
    view.GetTable(eViewsTab)->SelectAllRows();
    EXPECT_TRUE(heard.empty());
    // The libraries table is in front, so there is one report with its two libraries.
    view.GetTable(eLibrariesTab)->SelectAllRows();
    EXPECT_EQ(heard, (std::vector<std::pair<TTableTab, std::size_t>>{{eLibrariesTab, 2}}));
    // Each tab change reports the new tab's selection, even an empty one (cells) or one made while
    // the tab was hidden (views, 5).
    view.SetCurrentTab(eCellsTab);
    view.SetCurrentTab(eViewsTab);
    // 7 names no tab, so nothing is reported and the views tab stays current, as the counts show.
    view.SetCurrentTab(static_cast<TTableTab>(7));
    EXPECT_EQ(heard,
              (std::vector<std::pair<TTableTab, std::size_t>>{{eLibrariesTab, 2}, {eCellsTab, 0}, {eViewsTab, 5}}));
    const auto counts = view.GetCounts();
    EXPECT_EQ(counts.selected, 5u);
    EXPECT_EQ(counts.visible, 5u);
}

TEST_F(TabsViewTest, MenuKeysOpenTheTablesContextMenuAtTheCurrentRow)
{
    // The builder fills the menu and names it so the test can tell it from other popups.
    view.SetContextMenuBuilder([](QMenu& menu) {
        menu.setObjectName(QStringLiteral("tableMenu"));
        menu.addAction(QStringLiteral("Open"));
    });
    view.resize(800, 400);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.RefreshTables(Core().GetLibraries());
    view.Flush();
    view.SetCurrentTab(eViewsTab);
    auto* table = view.GetTable(eViewsTab);
    table->setFocus();
    // Row 2 is made current, and its rectangle in global coordinates is where the menu must open.
    const QModelIndex current = table->model()->index(2, 0);
    table->setCurrentIndex(current);
    const QRect row(table->viewport()->mapToGlobal(table->visualRect(current).topLeft()),
                    table->visualRect(current).size());
    // Shift+F10 and the Menu key must both open the menu at the current row.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                         std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        const auto menu = panes_test::gMenuDuring([&] { QTest::keyClick(table, key, modifiers); });
        ASSERT_TRUE(menu.has_value()) << key;
        EXPECT_EQ(menu->name, QStringLiteral("tableMenu"));
        EXPECT_TRUE(row.contains(menu->topLeft)) << key;
    }
}

} // namespace
} // namespace testing_panes
