// The tabs view over a real design: what each table holds for the shown
// libraries, Show Files, objects coming and going, and who speaks for the
// selection.
#include "TableDesign.h"

#include "panes/TabsView.h"

#include "platform/core/TAttributes.h"
#include "platform/core/TLibDefs.h"

#include <QTabWidget>

namespace testing_panes {
namespace {

using qor::gui::TColumnFilter;
using qor::gui::TTabsView;

class TabsViewTest : public TableDesign {
protected:
    std::vector<std::string> Table(int tab) { return Names(view.GetTable(tab)->GetModel().GetVisible()); }
    TTabsView view;
};

TEST_F(TabsViewTest, RefreshFillsTheTablesFromTheLibrariesAndClearsFilters)
{
    view.RefreshTables({Library("lib")});
    EXPECT_EQ(Table(0), (std::vector<std::string>{"lib"}));
    EXPECT_EQ(Table(1), (std::vector<std::string>{"lib/x"}));
    EXPECT_EQ(Table(2), (std::vector<std::string>{"lib/x/layout"}));

    view.RefreshTables(Core().GetLibraries());
    EXPECT_EQ(Table(0), (std::vector<std::string>{"Lib3", "lib"}));
    EXPECT_EQ(Table(2).size(), 5u);

    TColumnFilter onlyX;
    onlyX.pattern = "x";
    auto* views = view.GetTable(2);
    views->SetColumnFilter(views->FindColumn(qor::core::attr::kCell), onlyX);
    views->OnHeaderClicked(views->FindColumn(qor::core::attr::kView));
    EXPECT_EQ(views->GetVisibleCount(), 1u);
    view.Refill();
    EXPECT_EQ(views->GetVisibleCount(), 5u) << "a refresh ends the filters";
    EXPECT_EQ(views->GetModel().GetSortKeys().size(), 1u) << "and keeps the sort";

    view.SetShowFiles(true);
    EXPECT_TRUE(CStringU(Table(0).front()).EndsWith("/lib.defs")) << Table(0).front();
    EXPECT_NE(std::find(Table(1).begin(), Table(1).end(), "Lib3/notes.txt"), Table(1).end());
    view.SetShowFiles(false);
    EXPECT_EQ(Table(0), (std::vector<std::string>{"Lib3", "lib"}));
}

TEST_F(TabsViewTest, ObjectsComeAndGoAcrossTheThreeTables)
{
    view.RefreshTables(Core().GetLibraries());
    auto cell = Core().CreateCell(Library("lib"), "fresh");
    Core().CreateView(cell, "schematic", "schematic");
    view.AddObject(cell);
    EXPECT_EQ(Table(1).back(), "lib/fresh");
    EXPECT_EQ(Table(2).back(), "lib/fresh/schematic");
    view.RemoveObject(Cell("Lib3", "c10"));
    EXPECT_EQ(Table(1).size(), 4u);
    EXPECT_EQ(Table(2).size(), 4u);
    view.SetCurrentTab(1);
    EXPECT_EQ(view.GetCounts().total, 4u);
}

TEST_F(TabsViewTest, OnlyTheTableInFrontSpeaksAndATabChangeAlwaysDoes)
{
    view.RefreshTables(Core().GetLibraries());
    view.Flush();
    std::vector<std::pair<int, std::size_t>> heard;
    view.SetSelectionHandler(
        [&](int tab, const TTabsView::TObjects& selected) { heard.emplace_back(tab, selected.size()); });
    ASSERT_EQ(view.GetCurrentTab(), 0);
    view.GetTable(2)->SelectAllRows();
    EXPECT_TRUE(heard.empty());
    view.GetTable(0)->SelectAllRows();
    EXPECT_EQ(heard, (std::vector<std::pair<int, std::size_t>>{{0, 2}}));
    view.SetCurrentTab(1);
    view.SetCurrentTab(2);
    view.SetCurrentTab(7);
    EXPECT_EQ(heard, (std::vector<std::pair<int, std::size_t>>{{0, 2}, {1, 0}, {2, 5}}));
    const auto counts = view.GetCounts();
    EXPECT_EQ(counts.selected, 5u);
    EXPECT_EQ(counts.visible, 5u);
}

} // namespace
} // namespace testing_panes
