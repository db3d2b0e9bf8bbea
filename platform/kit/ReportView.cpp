/*
 * Sets up the report table and its cell delegate. The view installs a TReportHeader, whole-row
 * selection, fixed row heights and no editing. The delegate draws each cell's right edge and shows
 * the full text as a tool tip when it is cut. AutoFitColumns reads the header into TFitColumn
 * entries, lets gAutoFitWidths share the width and writes back only the changed widths.
 */
#include "platform/kit/ReportView.h"

#include "platform/kit/ReportGeometry.h"
#include "platform/kit/ReportHeader.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace kit {

namespace {

/// Draws a cell and then its right edge: the grid has vertical lines only.
/// A cell whose text is cut shows the whole text as its tool tip.
class TVerticalLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Only tool tips on real cells are handled here; other help events keep the base
        // behaviour.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The text counts as cut when its width exceeds the text rectangle less a focus margin on
        // each side; passing the cell's rectangle lets the tip follow that cell only.
        if (cell.fontMetrics.horizontalAdvance(cell.text) > textRect.width() - 2 * margin)
            QToolTip::showText(event->globalPos(), cell.text, view->viewport(), option.rect);
        else
            QToolTip::hideText();
        // Returning true, even after hiding, keeps the view from showing the model's own tool tip.
        return true;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        // With setShowGrid(false) these right edges are the grid's only lines.
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

TReportView::TReportView(QWidget* parent) : QTableView(parent), m_header(new TReportHeader(this))
{
    setHorizontalHeader(m_header);
    setItemDelegate(new TVerticalLinesDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are selected as a whole: Tab leaves the table for the next control.
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    // Fixed row heights: Qt never measures 200,000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels above the font height give each fixed row a little padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // ArrowRectIn draws no arrow while this stays off.
    m_header->setSortIndicatorShown(false);
}

void TReportView::AutoFitColumns(int width, const std::vector<bool>& fixed)
{
    std::vector<TFitColumn> columns;
    const int n = m_header->count();
    for (int i = 0; i < n; ++i)
        columns.push_back({m_header->sectionSize(i), m_header->isSectionHidden(i),
                           static_cast<std::size_t>(i) < fixed.size() && fixed[static_cast<std::size_t>(i)]});
    // The scroll bar's width is taken only while it is shown.
    const int scroll = verticalScrollBar()->isVisible() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const std::vector<int> widths = gAutoFitWidths(columns, width, scroll);
    // Only changed, visible sections are resized, so unchanged columns emit no resize.
    for (int i = 0; i < n; ++i)
        if (widths[static_cast<std::size_t>(i)] != columns[static_cast<std::size_t>(i)].width &&
            !columns[static_cast<std::size_t>(i)].hidden)
            m_header->resizeSection(i, widths[static_cast<std::size_t>(i)]);
}

} // namespace kit
