// The row model and the collector on a real design: sort, filters, Show
// only selected, removals, and which objects go to which table.
#include "TableDesign.h"

#include "panes/Model.h"
#include "panes/PerTabCollector.h"
#include "panes/ViewCommandRules.h"
#include "platform/cmd/DeferredWork.h"

#include "platform/cmd/ModelLookup.h"
#include "platform/core/TAttributes.h"

namespace testing_panes {

std::vector<std::string> Names(const TObjects& objects)
{
    std::vector<std::string> names;
    for (const auto& object : objects)
        names.push_back(std::string(qor::cmd::gSlashName(*object).GetContent()));
    return names;
}

namespace {

using qor::gui::TColumnFilter;
using qor::gui::TModel;
using qor::gui::TPerTabObjectCollector;
namespace attr = qor::core::attr;

class ModelTest : public TableDesign {
protected:
    TModel Model() { return TModel({attr::kLibrary, attr::kCell, attr::kView, attr::kViewType}); }
};

TEST_F(ModelTest, SortIsNumberAwareCaseExactAndLastSortedColumnDecides)
{
    TModel model = Model();
    model.SetObjects(Views());
    model.SetSortKeys({{attr::kCell, true}});
    EXPECT_EQ(Names(model.GetVisible()),
              (std::vector<std::string>{"Lib3/c1/symbol", "Lib3/c2/schematic", "Lib3/c10/layout", "Lib3/c10/schematic",
                                        "lib/x/layout"}));
    model.SetSortKeys({{attr::kCell, false}});
    EXPECT_EQ(Names(model.GetVisible()).front(), "lib/x/layout");

    // 'Lib3' sorts before 'lib' (no case folding).
    model.SetSortKeys({{attr::kLibrary, false}});
    EXPECT_EQ(Names(model.GetVisible()).front(), "lib/x/layout");
    model.SetSortKeys({{attr::kLibrary, true}});
    EXPECT_EQ(Names(model.GetVisible()).back(), "lib/x/layout");

    // Two sorted columns: the later (right) one decides, the earlier breaks ties.
    model.SetSortKeys({{attr::kCell, false}, {attr::kViewType, true}});
    EXPECT_EQ(Names(model.GetVisible()),
              (std::vector<std::string>{"lib/x/layout", "Lib3/c10/layout", "Lib3/c10/schematic", "Lib3/c2/schematic",
                                        "Lib3/c1/symbol"}));
    // A key no object carries sorts as empty text: the order stays.
    model.SetSortKeys({{CStringU("No Such"), true}});
    EXPECT_EQ(model.GetVisible().size(), 5u);
}

TEST(NaturalSortKeyTest, OrdersAsTheNumberAwareComparisonDoes)
{
    // Random short texts over letters of both cases, digits and separators:
    // wherever a key can be made, its byte order is the comparison's order.
    const std::string alphabet = "aB019-/._";
    unsigned seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (unsigned n = next() % 9; n > 0; --n)
            text += alphabet[next() % alphabet.size()];
        texts.push_back(text);
    }
    texts.push_back("cell2");
    texts.push_back("cell10");
    texts.push_back("0");
    int compared = 0;
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        std::string ka, kb;
        const std::string& a = texts[i];
        const std::string& b = texts[(i * 7 + 1) % texts.size()];
        if (!qor::gui::gNaturalSortKey(a, ka) || !qor::gui::gNaturalSortKey(b, kb))
            continue;
        int natural = gNaturalCompare(CStringU(a), CStringU(b));
        if (natural == 0)
            natural = a.compare(b);
        const int bytes = ka.compare(kb);
        EXPECT_EQ(natural < 0, bytes < 0) << a << " | " << b;
        EXPECT_EQ(natural == 0, bytes == 0) << a << " | " << b;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
    std::string key;
    EXPECT_FALSE(qor::gui::gNaturalSortKey("cell007", key)) << "leading zeros need the full comparison";
    EXPECT_FALSE(qor::gui::gNaturalSortKey("caf\xC3\xA9", key));
}

TEST_F(ModelTest, FiltersRestrictionsAndTheirStates)
{
    TModel model = Model();
    model.SetObjects(Views());
    EXPECT_FALSE(model.IsFiltered());

    TColumnFilter schematic;
    schematic.pattern = "schem";
    model.SetColumnFilter(attr::kViewType, schematic);
    EXPECT_EQ(model.GetVisible().size(), 2u);
    EXPECT_TRUE(model.HasColumnFilters());
    EXPECT_TRUE(model.IsFiltered());

    // The popup lists values possible under the other filters, with whether
    // this column's own filter lets them through.
    TColumnFilter onlyC10;
    onlyC10.pattern = "c10";
    onlyC10.wholeWord = true;
    model.SetColumnFilter(attr::kCell, onlyC10);
    const auto values = model.GetColumnValues(attr::kViewType);
    EXPECT_EQ(values, (std::map<CStringU, bool>{{"layout", false}, {"schematic", true}}));
    EXPECT_EQ(Names(model.GetVisible()), (std::vector<std::string>{"Lib3/c10/schematic"}));

    // Show only selected clears the filters and keeps exactly those rows.
    const TObjects some = {View("Lib3", "c1", "symbol"), View("lib", "x", "layout")};
    model.ShowOnlySelected(some);
    EXPECT_FALSE(model.HasColumnFilters());
    EXPECT_TRUE(model.IsFiltered());
    EXPECT_EQ(model.GetVisible().size(), 2u);
    EXPECT_EQ(model.GetObjectCount(), 5u);

    // A removal that finds nothing keeps the restriction; adding (even
    // nothing) ends it.
    model.RemoveObjects({Library("lib")});
    EXPECT_TRUE(model.IsRestricted());
    model.AddObjects({});
    EXPECT_FALSE(model.IsFiltered());
    EXPECT_EQ(model.GetVisible().size(), 5u);
    EXPECT_EQ(model.GetRowObject(5), nullptr);
}

TEST_F(ModelTest, RemovalsTakeTheFirstObjectOfEachNameAndBatchTogether)
{
    TModel model = Model();
    const auto layout = View("lib", "x", "layout");
    TObjects objects = Views();
    objects.push_back(layout); // twice
    model.SetObjects(objects);
    ASSERT_EQ(model.GetVisible().size(), 6u);
    model.RemoveObjects({layout});
    EXPECT_EQ(model.GetVisible().size(), 5u);
    // Many single removals apply in one pass and all count.
    for (const auto& view : Views())
        model.RemoveObjects({view});
    EXPECT_TRUE(model.IsStale());
    EXPECT_TRUE(model.GetVisible().empty());
}

TEST_F(ModelTest, AnObjectReadAgainFromDiskKeepsItsRow)
{
    TModel model = Model();
    const TObjects views = Views();
    model.SetObjects(views);
    const std::vector<std::string> before = Names(model.GetVisible());
    // A reload is the old object's removal and the new one's addition, here
    // in one batch with another view's removal and addition.
    const std::shared_ptr<qor::core::TBaseObject> reread =
        Core().ReloadContainer(std::static_pointer_cast<qor::core::TContainerDmObject>(views[1]));
    model.RemoveObjects({views[1]});
    model.RemoveObjects({views[3]});
    model.AddObjects({reread});
    model.AddObjects({views[3]});
    EXPECT_EQ(Names(model.GetVisible()), before);
    EXPECT_EQ(model.GetRowObject(1), reread);
    model.RemoveObjects({views[0]});
    EXPECT_EQ(Names(model.GetVisible()), (std::vector<std::string>(before.begin() + 1, before.end())));
}

TEST_F(ModelTest, AReloadKeepsItsRowAcrossFlushesUntilTheCommandEnds)
{
    TModel model = Model();
    const TObjects views = Views();
    model.SetObjects(views);
    const std::vector<std::string> before = Names(model.GetVisible());
    // The tables may be flushed between the removal and the addition (a
    // repaint while the cell is read again): the row waits for its object.
    const std::shared_ptr<qor::core::TBaseObject> reread =
        Core().ReloadContainer(std::static_pointer_cast<qor::core::TContainerDmObject>(views[1]));
    model.RemoveObjects({views[1]});
    EXPECT_EQ(model.GetVisible().size(), views.size() - 1);
    model.AddObjects({reread});
    EXPECT_EQ(Names(model.GetVisible()), before);
    EXPECT_EQ(model.GetRowObject(1), reread);
    // Once the command ended, an object of a removed name is a new row.
    model.RemoveObjects({reread});
    EXPECT_EQ(model.GetVisible().size(), views.size() - 1);
    qor::cmd::gRunDeferredWork();
    model.AddObjects({reread});
    EXPECT_EQ(Names(model.GetVisible()).back(), before[1]);
    EXPECT_EQ(model.GetObjectCount(), views.size());
}

TEST_F(ModelTest, CollectorSortsObjectsIntoTheThreeTables)
{
    struct TCase {
        bool showFiles;
        std::shared_ptr<qor::core::TBaseObject> object;
        std::size_t libraries, cells, views;
    };
    const auto library = Library("Lib3");
    const TCase cases[] = {
        {false, library, 1, 3, 4},
        // With files: the library's files go to Cells, a view's files (its
        // master.tag, master and one more) to Views.
        {true, library, 1, 3 + 1, 4 + 4 * 2 + 1},
        {false, Cell("Lib3", "c10"), 0, 1, 2},
        {false, Core().GetLibDefs(), 0, 0, 0},
        {true, Core().GetLibDefs(), 1, 0, 0},
    };
    for (const TCase& c : cases) {
        TPerTabObjectCollector collector(c.showFiles);
        collector.Visit(c.object);
        EXPECT_EQ(collector.GetLibraries().size(), c.libraries) << qor::cmd::gSlashName(*c.object).GetContent();
        EXPECT_GE(collector.GetCells().size(), c.cells) << qor::cmd::gSlashName(*c.object).GetContent();
        EXPECT_EQ(collector.GetViews().size(), c.views) << qor::cmd::gSlashName(*c.object).GetContent();
    }
    // A file handed in alone goes where its folder sends it.
    auto file = library->FindFile("notes.txt");
    ASSERT_TRUE(file);
    TPerTabObjectCollector collector(true);
    collector.Visit(file);
    EXPECT_EQ(Names(collector.GetCells()), (std::vector<std::string>{"Lib3/notes.txt"}));
}

TEST_F(ModelTest, FilterCommandsAreEnabledByTheTablesState)
{
    using qor::gui::TTableState;
    TModel model = Model();
    model.SetObjects(Views());
    const auto state = [&](std::size_t selected) {
        return TTableState{selected, model.GetVisible().size(), model.HasColumnFilters(), model.IsFiltered()};
    };
    EXPECT_FALSE(qor::gui::gCanShowOnlySelected(state(0)));
    EXPECT_TRUE(qor::gui::gCanShowOnlySelected(state(1)));
    EXPECT_FALSE(qor::gui::gCanClearAllFilters({state(0), state(0), state(0)}));

    // After Show only selected: Clear all filters, not Clear column filters.
    model.ShowOnlySelected({View("lib", "x", "layout")});
    EXPECT_FALSE(qor::gui::gCanShowOnlySelected(state(1))) << "one visible row";
    EXPECT_FALSE(qor::gui::gCanClearColumnFilters({TTableState{}, state(1), TTableState{}}));
    EXPECT_TRUE(qor::gui::gCanClearAllFilters({TTableState{}, state(1), TTableState{}}));

    TColumnFilter filter;
    filter.excluded = {CStringU("symbol")};
    model.SetColumnFilter(attr::kViewType, filter);
    EXPECT_TRUE(qor::gui::gCanClearColumnFilters({TTableState{}, TTableState{}, state(0)}));
    // Clearing the column filters keeps the restriction; showing all ends it.
    model.ClearFilters();
    EXPECT_TRUE(model.IsFiltered());
    model.ShowAll();
    EXPECT_FALSE(model.IsFiltered());
}

} // namespace
} // namespace testing_panes
