// The grid on the offscreen platform: the header's filter buttons and the
// popup, the column chooser, a saved layout, and the selection kept by object.
#include "TableDesign.h"
#include "tests/foundation/Typing.h"

#include "panes/ColumnFilterPopup.h"
#include "panes/ReportControl.h"

#include "foundation/Profile.h"
#include "foundation/TriStateTreeControl.h"
#include "platform/core/TAttributes.h"
#include "platform/kit/ReportGeometry.h"
#include "platform/kit/ReportHeader.h"
#include "platform/kit/ReportView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace testing_panes {
namespace {

using qor::gui::TColumnFilter;
using qor::gui::TReportControl;
using qor::gui::TTriStateTreeControl;
namespace attr = qor::core::attr;

TEST(ReportGeometryTest, ButtonsWidthsAndPopupPlaces)
{
    // The expected rectangles show that a section 28 wide gets no filter button, while one 29 wide
    // starting at 100 gets a button spanning x 111 to 125 and y -1 to 22 in this 24-high header.
    const QRect header(0, 0, 500, 24);
    EXPECT_TRUE(kit::gFilterButtonRect(0, 28, header).isNull());
    EXPECT_EQ(kit::gFilterButtonRect(100, 29, header), QRect(QPoint(111, -1), QPoint(125, 22)));

    // Ten equal columns in 1000 pixels come out at 99 each, so their total of 990 stays under the
    // width given.
    std::vector<kit::TFitColumn> ten(10, {25, false, false});
    EXPECT_EQ(kit::gAutoFitWidths(ten, 1000, 0), std::vector<int>(10, 99));
    std::vector<kit::TFitColumn> fourteen(14, {25, false, false});
    // Fourteen columns in 400 pixels would get under 29 each; the expected 40 each, 560 in all,
    // shows a floor that lets the total pass the width.
    EXPECT_EQ(kit::gAutoFitWidths(fourteen, 400, 0), std::vector<int>(14, 40));
    std::vector<kit::TFitColumn> mixed = {{100, false, true}, {25, true, false}, {25, false, false}};
    // The first two columns keep their 100 and 25, while the third, with both flags false, takes
    // the expected 380.
    EXPECT_EQ(kit::gAutoFitWidths(mixed, 500, 16), (std::vector<int>{100, 25, 380}));

    const QRect screen(0, 0, 1920, 1080);
    // A popup 300 by 250 anchored at (800, 100) keeps its height but moves left to x 502.
    EXPECT_EQ(kit::gPlacePopup(QPoint(800, 100), 300, 250, screen, 24), QPoint(502, 100));
    // Anchored at x 200, the popup would start left of the screen, so it is kept at x 0.
    EXPECT_EQ(kit::gPlacePopup(QPoint(200, 100), 300, 250, screen, 24), QPoint(0, 100));
    // Anchored at y 900, the popup would pass the screen's bottom at 1080; the expected 626 equals
    // 900 minus the popup's 250 and the 24 passed last.
    EXPECT_EQ(kit::gPlacePopup(QPoint(800, 900), 300, 250, screen, 24), QPoint(502, 626));
}

TEST(TriStateTreeTest, SelectAllFollowsTheValuesAndBlankComesSecond)
{
    TTriStateTreeControl tree;
    // The empty value is listed as "(Blank)" in place 1, right after the (Select All) row at 0,
    // and its value stays empty; the real value "(Blank)" is a separate row.
    tree.SetItems({{"b", true}, {"", false}, {"(Blank)", true}});
    ASSERT_EQ(tree.GetItemCount(), 4);
    EXPECT_EQ(tree.GetText(1), QStringLiteral("(Blank)"));
    EXPECT_TRUE(tree.GetValue(1).IsEmpty());
    // With checked and unchecked values mixed, the (Select All) row shows partial.
    EXPECT_EQ(tree.GetState(0), TTriStateTreeControl::ePartial);

    tree.ClickBox(0); // partial -> all checked
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.GetState(i), TTriStateTreeControl::eChecked) << i;
    // A second click on a fully checked (Select All) clears every row, the values included.
    tree.ClickBox(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.GetState(i), TTriStateTreeControl::eUnchecked) << i;
    // Checking a single value brings (Select All) back to partial.
    tree.ClickBox(2);
    EXPECT_EQ(tree.GetState(0), TTriStateTreeControl::ePartial);

    // An unavailable row can't be toggled, and a click on (Select All) leaves it as it is.
    tree.SetState(3, TTriStateTreeControl::eUnavailable);
    EXPECT_FALSE(tree.ToggleState(3));
    tree.ClickBox(0);
    EXPECT_EQ(tree.GetState(3), TTriStateTreeControl::eUnavailable);

    // With no items, only the (Select All) row is left, and it reads as checked.
    tree.SetItems({});
    ASSERT_EQ(tree.GetItemCount(), 1);
    EXPECT_EQ(tree.GetState(0), TTriStateTreeControl::eChecked);
}

class ReportControlTest : public TableDesign {
protected:
    void SetUp() override
    {
        // The base SetUp writes and opens the design that Views() reads below.
        TableDesign::SetUp();
        // Five columns; Library, which is in the set, gets a disabled entry in the column menu,
        // while Path, outside it, can be hidden.
        table = std::make_unique<TReportControl>(
            QStringLiteral("Views"),
            std::vector<CStringU>{attr::kLibrary, attr::kCell, attr::kView, attr::kViewType, attr::kPath},
            std::set<CStringU>{attr::kLibrary, attr::kCell, attr::kView});
        table->resize(800, 300);
        // Each section is made 120 wide, enough for a filter button, since a 28-wide section gets
        // none.
        for (int i = 0; i < table->GetColumnCount(); ++i)
            table->GetHeader()->resizeSection(i, 120);
        typing::gFocus(table.get()); // the user's window, active
        table->SetObjects(Views());
        // The tests read rows and counts only after this Flush.
        table->Flush();
    }
    void TearDown() override
    {
        table.reset();
        TableDesign::TearDown();
    }
    void ClickHeader(const QPoint& pos)
    {
        // Press and release go straight to the header's viewport, where QHeaderView takes mouse
        // input, with the global point mapped from the same place.
        QMouseEvent press(QEvent::MouseButtonPress, pos, table->GetHeader()->mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->GetHeader()->viewport(), &press);
        // The release carries NoButton as the buttons still held, since the left button has just
        // come up.
        QMouseEvent release(QEvent::MouseButtonRelease, pos, table->GetHeader()->mapToGlobal(pos), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->GetHeader()->viewport(), &release);
    }

    std::unique_ptr<TReportControl> table;
};

TEST_F(ReportControlTest, FilterButtonOpensThePopupAndOkFiltersByCheckedValues)
{
    const int viewType = table->FindColumn(attr::kViewType);
    // The section is 120 wide from SetUp, so the button exists.
    const QRect button = table->GetHeader()->FilterButtonRect(viewType);
    ASSERT_FALSE(button.isNull());
    // The click lands on the button's center, so the header must open the popup and must not sort.
    ClickHeader(button.center());
    qor::gui::TColumnFilterDialog* popup = table->GetPopup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetColumn(), viewType);
    EXPECT_EQ(table->GetHeader()->GetOpenColumn(), viewType);
    EXPECT_EQ(table->GetModel().GetSortKeys().size(), 0u) << "a button click is no sort click";

    // (Select All) and the three types in CStringU order: uncheck layout, OK.
    TTriStateTreeControl* tree = popup->GetTree();
    // Item 0 is (Select All), then one row for each view type found in the five views: layout,
    // schematic and symbol.
    ASSERT_EQ(tree->GetItemCount(), 4);
    EXPECT_EQ(tree->GetValue(3), CStringU("schematic"));
    // The place of layout among items 1 to 3 is looked up, not assumed.
    int layout = 1;
    while (layout < 4 && !(tree->GetValue(layout) == CStringU("layout")))
        ++layout;
    ASSERT_LT(layout, 4);
    tree->ClickBox(layout);
    popup->GetButton(1)->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(table->GetHeader()->GetOpenColumn(), -1);
    // Unchecking layout hides the two layout views, Lib3/c10 and lib/x, which leaves 3 of 5.
    EXPECT_EQ(table->GetVisibleCount(), 3u);
    EXPECT_TRUE(table->GetColumnFilter(viewType).IsActive());

    // Reopened, the value is still unchecked; a search text narrows the list
    // and becomes the pattern; Cancel changes nothing.
    table->OnFilterButton(viewType);
    EXPECT_EQ(tree->GetState(layout), TTriStateTreeControl::eUnchecked);
    typing::gTypeInto(popup->GetSearch(), QStringLiteral("sch"));
    // Only (Select All) and schematic match "sch", so the list shrinks to 2 rows.
    EXPECT_EQ(tree->GetItemCount(), 2);
    popup->Cancel();
    // Cancel keeps the earlier filter, so the count stays at 3.
    EXPECT_EQ(table->GetVisibleCount(), 3u);

    // Clicking the open column's button again closes the popup.
    table->OnFilterButton(viewType);
    table->OnFilterButton(viewType);
    EXPECT_FALSE(popup->isVisible());

    table->OnFilterButton(viewType);
    popup->GetButton(254)->click(); // Clear Filter
    // Clearing ends the filter, so all five views are back.
    EXPECT_EQ(table->GetVisibleCount(), 5u);
    EXPECT_FALSE(table->GetColumnFilter(viewType).IsActive());
}

TEST_F(ReportControlTest, TogglesOfThePopupExcludeEachOther)
{
    table->OnFilterButton(table->FindColumn(attr::kViewType));
    qor::gui::TColumnFilterDialog* popup = table->GetPopup();
    QPushButton* whole = popup->GetButton(1128);
    QPushButton* regex = popup->GetButton(1129);
    whole->click();
    EXPECT_TRUE(whole->isChecked());
    // Turning regex on turns whole off, and a second click on regex leaves neither on.
    regex->click();
    EXPECT_TRUE(regex->isChecked());
    EXPECT_FALSE(whole->isChecked());
    regex->click();
    EXPECT_FALSE(regex->isChecked());
    // This button sets matchCase in the filter being edited in the popup.
    popup->GetButton(1127)->click();
    EXPECT_TRUE(popup->GetEditedFilter().matchCase);
    // Whole word on, the search text "layout" lists only that value.
    whole->click();
    typing::gTypeInto(popup->GetSearch(), QStringLiteral("LAYOUT"));
    // With match case on, "LAYOUT" matches no value, so only the (Select All) row is left.
    EXPECT_EQ(popup->GetTree()->GetItemCount(), 1);
    popup->GetButton(1127)->click();
    // With match case off again, layout matches, giving (Select All) plus layout.
    EXPECT_EQ(popup->GetTree()->GetItemCount(), 2);
    popup->GetButton(1)->click();
    // OK applies the filter, and only the two layout views stay.
    EXPECT_EQ(table->GetVisibleCount(), 2u);
}

TEST_F(ReportControlTest, SelectionIsKeptByObjectAcrossSortAndFilter)
{
    // Counts how often the selection handler runs.
    int notices = 0;
    table->SetSelectionHandler([&] { ++notices; });
    // Two objects from different libraries are picked by identity, and the whole change gives one
    // notice.
    table->SelectObjectsByName({View("lib", "x", "layout"), View("Lib3", "c2", "schematic")});
    EXPECT_EQ(notices, 1);
    table->SelectObjectsByName({View("lib", "x", "layout")}); // already selected: nothing
    EXPECT_EQ(notices, 1);
    // An empty list leaves the selection as it is; both objects are still selected after the sort
    // below.
    table->SelectObjectsByName({});
    EXPECT_EQ(notices, 1);

    // The first click sorts Cell ascending and the second turns it descending, so x comes before
    // c2 and the selection follows the rows.
    table->OnHeaderClicked(table->FindColumn(attr::kCell));
    table->OnHeaderClicked(table->FindColumn(attr::kCell)); // descending
    EXPECT_EQ(Names(table->GetSelectedObjects()),
              (std::vector<std::string>{"lib/x/layout", "Lib3/c2/schematic"})); // row order
    EXPECT_EQ(notices, 1) << "a re-sort keeps the selection and says nothing";

    TColumnFilter layouts;
    layouts.pattern = "layout";
    // Only layout views pass, so Lib3/c2/schematic is hidden and drops out of the selection.
    table->SetColumnFilter(table->FindColumn(attr::kViewType), layouts);
    EXPECT_EQ(Names(table->GetSelectedObjects()), (std::vector<std::string>{"lib/x/layout"}));
    EXPECT_EQ(notices, 2) << "a row left the selection";

    // Only the one selected row is shown.
    table->ShowOnlySelected();
    EXPECT_EQ(table->GetVisibleCount(), 1u);
    EXPECT_EQ(table->GetSelectedCount(), 1u);
    // ShowAll brings back all five rows, so it drops the view-type filter too, while the one
    // selected row stays selected.
    table->ShowAll();
    EXPECT_EQ(table->GetVisibleCount(), 5u);
    EXPECT_EQ(table->GetSelectedCount(), 1u);
}

TEST_F(ReportControlTest, AScriptSelectionScrollsItsFirstRowIntoSight)
{
    const int rowHeight = table->rowHeight(0);
    // The table is made high enough for the header and two rows, so the last of the five rows
    // starts below the viewport.
    table->resize(800, table->GetHeader()->height() + rowHeight * 2 + 2 * table->frameWidth());
    table->scrollToTop();
    const int count = table->model()->rowCount();
    ASSERT_GE(count, 4);
    // Rebuilds a row's object from the library, cell and view text it shows, since
    // SelectObjectsByName takes objects, not rows.
    const auto rowObject = [&](int row) {
        std::vector<std::string> name;
        for (int column :
             {table->FindColumn(attr::kLibrary), table->FindColumn(attr::kCell), table->FindColumn(attr::kView)})
            name.push_back(table->model()->index(row, column).data().toString().toStdString());
        return View(name[0].c_str(), name[1].c_str(), name[2].c_str());
    };
    const QModelIndex last = table->model()->index(count - 1, 0);
    ASSERT_FALSE(table->viewport()->rect().contains(table->visualRect(last))) << "the last row starts out of sight";
    // The rows are passed last first; the one expected in sight is count-2, the first of them in
    // row order.
    table->SelectObjectsByName({rowObject(count - 1), rowObject(count - 2)});
    const QModelIndex first = table->model()->index(count - 2, 0);
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(first)));
    table->scrollToTop();
    table->SelectObjectsByName({rowObject(count - 1)}); // already selected: still brought into sight
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(last)));
}

TEST_F(ReportControlTest, ColumnMenuAndSavedLayout)
{
    QMenu menu;
    table->FillColumnMenu(menu);
    // One action for each column, five in all.
    ASSERT_EQ(menu.actions().size(), 5);
    // Library, in the constructor's set, can't be hidden; Path can.
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_TRUE(menu.actions()[4]->isEnabled());
    menu.actions()[4]->trigger(); // Path off
    EXPECT_TRUE(table->GetHeader()->isSectionHidden(4));

    // Logical section 3 goes to visual place 4.
    table->GetHeader()->moveSection(3, 4); // View Type last (visual)
    const std::string ini = Path("layout.ini");
    {
        TProfile profile(QString::fromStdString(ini));
        table->SaveColumnState(profile);
        profile.Flush();
    }
    // A new control with a smaller set still takes the saved hidden column and order.
    TReportControl fresh(QStringLiteral("Views"),
                         std::vector<CStringU>{attr::kLibrary, attr::kCell, attr::kView, attr::kViewType, attr::kPath},
                         std::set<CStringU>{attr::kLibrary});
    TProfile profile(QString::fromStdString(ini));
    fresh.LoadColumnState(profile);
    EXPECT_TRUE(fresh.GetHeader()->isSectionHidden(4));
    EXPECT_EQ(fresh.GetHeader()->visualIndex(3), 4);

    // A damaged order (two columns in one place) is not used, and is reported.
    profile.WriteSectionInt(QStringLiteral("Views/Cell"), QStringLiteral("Index"), 0);
    profile.WriteSectionInt(QStringLiteral("Views/Library"), QStringLiteral("Index"), 0);
    TReportControl other(QStringLiteral("Views"),
                         std::vector<CStringU>{attr::kLibrary, attr::kCell, attr::kView, attr::kViewType, attr::kPath},
                         std::set<CStringU>{});
    QString warning;
    other.SetWarningHandler([&](const QString& text) { warning = text; });
    other.LoadColumnState(profile);
    EXPECT_FALSE(warning.isEmpty());
    // The order is dropped, so View Type stays at its own place 3.
    EXPECT_EQ(other.GetHeader()->visualIndex(3), 3);
    EXPECT_TRUE(other.GetHeader()->isSectionHidden(4)) << "the rest of the layout still applies";
}

TEST_F(ReportControlTest, HeaderShowsTheSortArrowAndElidesTheCaptionBeforeArrowAndButton)
{
    kit::TReportHeader* header = table->GetHeader();
    const int cell = table->FindColumn(attr::kCell);
    const int type = table->FindColumn(attr::kViewType);
    // Clicking 10 pixels into Cell keeps clear of the filter button at the section's right, so
    // this is a sort click.
    ClickHeader(QPoint(header->sectionViewportPosition(cell) + 10, header->height() / 2));
    EXPECT_FALSE(header->SortArrowRect(cell).isNull());
    // Only the sorted column has an arrow.
    EXPECT_TRUE(header->SortArrowRect(type).isNull());

    // Wide enough: the whole caption; narrow: elided, always ending before
    // the arrow (sorted column) or the filter button.
    struct Case {
        int column;
        int width;
        bool whole;
    };
    // Each column shows its whole caption at 200 and an elided one at 70 or 45; type is unsorted
    // and cell is sorted.
    for (const Case& c : {Case{type, 200, true}, Case{type, 70, false}, Case{cell, 200, true}, Case{cell, 45, false}}) {
        header->resizeSection(c.column, c.width);
        const QString shown = header->ShownCaption(c.column);
        const QString caption = table->model()->headerData(c.column, Qt::Horizontal).toString();
        EXPECT_EQ(shown == caption, c.whole) << shown.toStdString();
        const QRect arrow = header->SortArrowRect(c.column);
        // The caption must end before the arrow when the column is sorted, and before the filter
        // button otherwise.
        const int end = arrow.isNull() ? header->FilterButtonRect(c.column).left() : arrow.left();
        const int left = header->sectionViewportPosition(c.column);
        EXPECT_LE(left + header->fontMetrics().horizontalAdvance(shown), end) << shown.toStdString();
        // The arrow and the filter button must not overlap.
        if (!arrow.isNull())
            EXPECT_FALSE(arrow.intersects(header->FilterButtonRect(c.column)));
    }
    // Sorting by View Type moves the arrow off Cell.
    ClickHeader(QPoint(header->sectionViewportPosition(type) + 10, header->height() / 2));
    EXPECT_TRUE(header->SortArrowRect(cell).isNull());
    EXPECT_FALSE(header->SortArrowRect(type).isNull());
}

// Widths of the runs of ink in each row of a place of the header, top down;
// rows without ink are left out.
std::vector<int> InkRowWidths(const QImage& image, const QRect& place, const QColor& ink)
{
    std::vector<int> widths;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        int width = 0;
        for (int x = place.left(); x <= place.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts as ink when the summed distances of its red, green and blue from ink
            // are under 90, so close shades count too.
            if (std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
                    std::abs(pixel.blue() - ink.blue()) <
                90)
                ++width;
        }
        // Every matching pixel of a row is counted, whether or not they touch; rows with none are
        // skipped, so widths hold only the glyph's rows.
        if (width > 0)
            widths.push_back(width);
    }
    return widths;
}

TEST_F(ReportControlTest, TheDescendingSortArrowIsNotShapedLikeTheFilterButton)
{
    kit::TReportHeader* header = table->GetHeader();
    const int cell = table->FindColumn(attr::kCell);
    // A 200-wide section leaves room for both the arrow and the button.
    header->resizeSection(cell, 200);
    ClickHeader(QPoint(header->sectionViewportPosition(cell) + 10, header->height() / 2));
    // The second click on the same column turns the sort descending.
    ClickHeader(QPoint(header->sectionViewportPosition(cell) + 10, header->height() / 2));
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    const QImage shot = header->grab().toImage();
    // The filter button's glyph is a solid triangle, widest at its top.
    const std::vector<int> button =
        InkRowWidths(shot, header->FilterButtonRect(cell), header->palette().color(QPalette::WindowText));
    ASSERT_GE(button.size(), 3u);
    EXPECT_EQ(button.front(), *std::max_element(button.begin(), button.end()));
    const std::vector<int> arrow =
        InkRowWidths(shot, header->SortArrowRect(cell), header->palette().color(QPalette::ButtonText));
    ASSERT_GE(arrow.size(), 3u);
    // The arrow's top row must be narrower than its widest row.
    EXPECT_LT(arrow.front(), *std::max_element(arrow.begin(), arrow.end()))
        << "a descending arrow widest at its top reads as a second filter button";
}

TEST_F(ReportControlTest, ACutCellShowsItsWholeTextAsToolTip)
{
    const int path = table->FindColumn(attr::kPath);
    const QModelIndex index = table->model()->index(0, path);
    const QString text = index.data().toString();
    // The path is long enough to be cut at 40 pixels.
    ASSERT_GT(text.size(), 12);
    // At 1200 the whole path fits and no tip may show; at 40 it is cut, and the tip must hold the
    // whole text.
    for (const auto& [width, tip] : {std::pair{1200, false}, std::pair{40, true}}) {
        table->GetHeader()->resizeSection(path, width);
        // Any tip left from the previous case is hidden first.
        QToolTip::hideText();
        const QPoint at = table->visualRect(index).center();
        // A ToolTip help event goes straight to the viewport, where the view handles it, instead
        // of waiting for a hover.
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == text, tip) << width;
    }
}

TEST_F(ReportControlTest, TabLeavesTheTableForTheNextControlAndShiftTabForThePrevious)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    // The table joins the window between a line edit and a button, so Tab and Shift+Tab have a
    // next and a previous control.
    table->setParent(&window);
    auto* after = new QPushButton(QStringLiteral("OK"), &window);
    layout->addWidget(before);
    layout->addWidget(table.get());
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Tab must leave the table for the button after it, and Backtab with Shift for the line edit
    // before it, instead of moving between cells.
    for (const auto& [key, expected] : {std::pair<Qt::Key, QWidget*>{Qt::Key_Tab, after}, {Qt::Key_Backtab, before}}) {
        table->setFocus();
        // Each pass starts with focus on the table and its first cell current.
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table.get(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), expected) << key;
    }
    // The table is taken back out of the window, because the window deletes its children when it
    // goes out of scope while the fixture's unique_ptr still owns the table.
    table->setParent(nullptr);
}

// A table of many rows that counts the indexes asked of it.
class TCountingRows : public QAbstractTableModel {
public:
    // 10000 rows of 4 columns at top level; a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 10000; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Each cell shows its row number.
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        // Every index asked for is counted, which tells the test below whether painting walked the
        // rows; mutable lets the const index() change the count.
        ++asked;
        return QAbstractTableModel::index(row, column, parent);
    }
    mutable std::uint64_t asked = 0;
};

// The header shows which columns have every row selected as Qt's selection
// model tells it, but finds it from the ranges: painting it after a change
// of a large selection visits no row.
TEST(ReportHeaderTest, FullySelectedColumnsComeFromTheRangesWithoutVisitingRows)
{
    struct TCase {
        const char* name;
        std::vector<std::array<int, 4>> ranges; ///< top, left, bottom, right
    };
    // Every row, the two ranges that meet and the two that overlap select whole columns; all but
    // the first row, all but the last and the one-row gap don't; columns in parts fully selects
    // columns 0, 2 and 3 but column 1 only in rows 0 to 4999.
    const TCase cases[] = {
        {"nothing", {}},
        {"every row", {{0, 0, 9999, 3}}},
        {"all but the last", {{0, 0, 9998, 3}}},
        {"all but the first", {{1, 0, 9999, 3}}},
        {"two ranges that meet", {{0, 0, 4999, 3}, {5000, 0, 9999, 3}}},
        {"two that overlap, out of order", {{6000, 0, 9999, 3}, {0, 0, 7000, 3}}},
        {"a gap of one row", {{0, 0, 4999, 3}, {5001, 0, 9999, 3}}},
        {"two columns only", {{0, 1, 9999, 2}}},
        {"columns in parts", {{0, 0, 9999, 0}, {0, 1, 4999, 3}, {5000, 2, 9999, 3}}},
    };
    TCountingRows rows;
    kit::TReportView view;
    view.setModel(&rows);
    view.resize(600, 300);
    view.show();
    auto* header = static_cast<kit::TReportHeader*>(view.horizontalHeader());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QItemSelection selection;
        // Each range runs from its top-left index to its bottom-right one.
        for (const auto& [top, left, bottom, right] : c.ranges)
            selection.select(rows.index(top, left), rows.index(bottom, right));
        // ClearAndSelect replaces the selection left by the previous case.
        view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        for (int column = 0; column < rows.columnCount(); ++column)
            EXPECT_EQ(header->IsColumnFullySelected(column), view.selectionModel()->isColumnSelected(column, {}))
                << "column " << column;
        // The count before painting; grab paints the header, which must ask fewer than 100 indexes
        // of the 10000 rows.
        const std::uint64_t before = rows.asked;
        (void)header->grab();
        EXPECT_LT(rows.asked - before, 100u) << "painting the header visited the rows";
    }
}

} // namespace
} // namespace testing_panes
