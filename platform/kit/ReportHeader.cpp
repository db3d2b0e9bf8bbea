/*
 * Paints each section through the style, then draws its own sort arrow and filter button over it,
 * with caption, arrow and button placed by the shared ArrowRectIn, CaptionRightIn and
 * ElidedCaption. Mouse events are caught before Qt's header: a left click on a button goes to the
 * handler and is consumed. The table's selection is kept aside while Qt's header gets an empty
 * one, and full-column selection is cached from the ranges to tell the style which neighbours are
 * selected.
 */
#include "platform/kit/ReportHeader.h"

#include "platform/kit/FullySelectedColumns.h"
#include "platform/kit/ReportGeometry.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionHeaderV2>

#include <algorithm>

namespace kit {

namespace {

constexpr int kSortArrowWidth = 7;
constexpr int kSortArrowHeight = 9;

// The filter button of a section drawn at section.
QRect gButtonIn(const QRect& section)
{
    // Moves the top down one pixel, because gFilterButtonRect starts the button one pixel above
    // the top it is given.
    return gFilterButtonRect(section.left(), section.width(), section.adjusted(0, 1, 0, 0));
}

} // namespace

TReportHeader::TReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Mouse moves then arrive without a pressed button, which the hover highlight needs.
    setMouseTracking(true);
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TReportHeader::SetOpenColumn(int logical)
{
    m_openColumn = logical;
    viewport()->update();
}

QRect TReportHeader::FilterButtonRect(int logical) const
{
    if (logical < 0 || logical >= count() || isSectionHidden(logical))
        return QRect();
    const int left = sectionViewportPosition(logical);
    // The rectangle starts at y 1 because gFilterButtonRect lifts it one pixel, so the button
    // starts at the viewport's top.
    return gFilterButtonRect(left, sectionSize(logical), QRect(0, 1, viewport()->width(), viewport()->height()));
}

int TReportHeader::FilterButtonAt(const QPoint& pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0)
        return -1;
    return FilterButtonRect(logical).contains(pos) ? logical : -1;
}

QRect TReportHeader::ArrowRectIn(const QRect& section, int logical) const
{
    if (!isSortIndicatorShown() || sortIndicatorSection() != logical)
        return QRect();
    const QRect button = gButtonIn(section);
    // The arrow ends two pixels left of the button, or three in from the right edge when the
    // column has no button. For a section at 100, 80 wide, the button starts at 162 and the arrow
    // spans x 154 to 160.
    const int right = button.isNull() ? section.right() - 3 : button.left() - 2;
    const QRect arrow(right - kSortArrowWidth + 1, section.center().y() - kSortArrowHeight / 2, kSortArrowWidth,
                      kSortArrowHeight);
    return arrow.left() > section.left() ? arrow : QRect();
}

int TReportHeader::CaptionRightIn(const QRect& section, int logical) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QRect arrow = ArrowRectIn(section, logical);
    if (!arrow.isNull())
        return arrow.left() - margin;
    const QRect button = gButtonIn(section);
    return (button.isNull() ? section.right() : button.left()) - margin;
}

QString TReportHeader::ElidedCaption(const QRect& section, int logical) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // Room from the left margin to the caption's end, both included: with a margin of 4 and the
    // arrow at 154 in a section at 100, room is 150 - 104 + 1 = 47 px. Negative room is clamped to
    // zero.
    const int room = CaptionRightIn(section, logical) - (section.left() + margin) + 1;
    const QString caption = model() != nullptr ? model()->headerData(logical, orientation()).toString() : QString();
    return fontMetrics().elidedText(caption, Qt::ElideRight, std::max(room, 0));
}

QRect TReportHeader::SortArrowRect(int logical) const
{
    if (logical < 0 || logical >= count() || isSectionHidden(logical))
        return QRect();
    return ArrowRectIn(QRect(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height()), logical);
}

QString TReportHeader::ShownCaption(int logical) const
{
    if (logical < 0 || logical >= count())
        return QString();
    return ElidedCaption(QRect(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height()),
                         logical);
}

void TReportHeader::setSelectionModel(QItemSelectionModel* selectionModel)
{
    // Connections made for the previous model are cut first, so the header stops reacting to an
    // old table.
    for (const QMetaObject::Connection& connection : m_watch)
        QObject::disconnect(connection);
    m_watch.clear();
    // A QPointer, so it reads null once the selection model is destroyed, and FullySelected then
    // gives an empty result.
    m_tableSelection = selectionModel;
    m_fullyKnown = false;
    QAbstractItemModel* items = selectionModel ? selectionModel->model() : nullptr;
    if (items == nullptr) {
        // With no model there is nothing to shadow: Qt's header gets the given model and no
        // signals are watched.
        QHeaderView::setSelectionModel(selectionModel);
        return;
    }
    // Parented to this header and replaced only when the item model changes, so repeated calls for
    // one table reuse it.
    if (m_noSelection == nullptr || m_noSelection->model() != items) {
        delete m_noSelection;
        m_noSelection = new QItemSelectionModel(items, this);
    }
    // Qt's header now finds nothing selected; paintSection supplies the neighbours' selected look
    // itself.
    QHeaderView::setSelectionModel(m_noSelection);
    const auto changed = [this] { OnTableSelectionChanged(); };
    m_watch = {
        connect(selectionModel, &QItemSelectionModel::selectionChanged, this, changed),
        connect(items, &QAbstractItemModel::modelReset, this, changed),
        connect(items, &QAbstractItemModel::layoutChanged, this, changed),
        connect(items, &QAbstractItemModel::rowsInserted, this, changed),
        connect(items, &QAbstractItemModel::rowsRemoved, this, changed),
        connect(items, &QAbstractItemModel::columnsInserted, this, changed),
        connect(items, &QAbstractItemModel::columnsRemoved, this, changed),
    };
}

void TReportHeader::OnTableSelectionChanged()
{
    // The old answer is taken before the cache is cleared, so only a real change of the fully
    // selected columns repaints.
    const std::vector<bool> before = FullySelected();
    m_fullyKnown = false;
    if (FullySelected() != before)
        viewport()->update();
}

const std::vector<bool>& TReportHeader::FullySelected() const
{
    if (!m_fullyKnown) {
        const QAbstractItemModel* items = model();
        m_fullySelected = m_tableSelection && items
                              ? gFullySelectedColumns(m_tableSelection->selection(), items->rowCount(rootIndex()),
                                                      items->columnCount(rootIndex()))
                              : std::vector<bool>();
        m_fullyKnown = true;
    }
    return m_fullySelected;
}

bool TReportHeader::IsColumnFullySelected(int logical) const
{
    const std::vector<bool>& full = FullySelected();
    // Out-of-range indices answer false, which covers the -1 that logicalIndex gives beyond the
    // first or last visual section.
    return logical >= 0 && static_cast<std::size_t>(logical) < full.size() && full[static_cast<std::size_t>(logical)];
}

void TReportHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // The section as the style draws it, with the caption cut to its room
    // and without the style's own arrow, which would sit under the button.
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    option.rect = rect;
    initStyleOptionForIndex(&option, logical);
    // What Qt's header says of the neighbours when it has the table's
    // selection (it has an empty one: see setSelectionModel).
    const int visual = visualIndex(logical);
    // Neighbours are taken in visual order, so moved columns still look right.
    const bool previous = IsColumnFullySelected(logicalIndex(visual - 1));
    const bool next = IsColumnFullySelected(logicalIndex(visual + 1));
    option.selectedPosition = previous && next ? QStyleOptionHeader::NextAndPreviousAreSelected
                              : previous       ? QStyleOptionHeader::PreviousIsSelected
                              : next           ? QStyleOptionHeader::NextIsSelected
                                               : QStyleOptionHeader::NotAdjacent;
    option.text = ElidedCaption(rect, logical);
    // The text is already cut to its room, so the style must not elide it again.
    option.textElideMode = Qt::ElideNone;
    option.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
    const QRect arrow = ArrowRectIn(rect, logical);
    if (!arrow.isNull()) {
        // An arrow with a shaft, so that descending cannot be taken for the
        // filter button's solid triangle beside it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(palette().color(QPalette::ButtonText), 1));
        const int x = arrow.left() + arrow.width() / 2;
        const bool up = sortIndicatorOrder() == Qt::AscendingOrder;
        // Ascending points up: the tip is the top row and the head's lines run down from it.
        const int tip = up ? arrow.top() : arrow.bottom();
        const int step = up ? 1 : -1;
        painter->drawLine(x, arrow.top(), x, arrow.bottom());
        // The head is drawn twice, one pixel further along the shaft the second time, for a head
        // two pixels thick; with the 7 px width each line runs 3 px sideways.
        for (int thick = 0; thick < 2; ++thick) {
            const int y = tip + thick * step;
            painter->drawLine(x, y, arrow.left(), y + step * (arrow.width() / 2));
            painter->drawLine(x, y, arrow.right(), y + step * (arrow.width() / 2));
        }
        painter->restore();
    }
    if (rect.width() <= kNarrowColumn)
        return;
    const QRect button = gButtonIn(rect);
    // Highlighted while its popup is open or the mouse is over it.
    if (logical == m_openColumn || button.contains(m_hover))
        painter->fillRect(button, palette().color(QPalette::Highlight).lighter(160));
    const QColor ink = palette().color(QPalette::WindowText);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(ink, 1));
    painter->setBrush(ink);
    const int l = button.left();
    const int t = button.top();
    const int w = button.width();
    const int h = button.height();
    QPolygon glyph;
    if (m_filterActive && m_filterActive(logical)) {
        const int x = l + (w - 13) / 2;
        const int y = t + (h - 12) / 2;
        glyph << QPoint(x + 1, y) << QPoint(x + 11, y) << QPoint(x + 7, y + 7) << QPoint(x + 7, y + 12)
              << QPoint(x + 5, y + 12) << QPoint(x + 5, y + 7);
    } else {
        // A 7 px downward triangle centred across the button: with a 15 px button, d is 4, giving
        // corners at l+4 and l+10 and the tip at l+7.
        const int d = (w - 7) / 2;
        const int b = button.bottom() - (h - 7) / 2 + 1;
        glyph << QPoint(l + d, b - 3 - 3) << QPoint(l + d + 6, b - 3 - 3) << QPoint(l + d + 3, b - 3);
    }
    painter->drawPolygon(glyph);
    painter->restore();
}

bool TReportHeader::IsOnBorder(const QPoint& pos) const
{
    // Qt's grip is a few pixels either side of a section's right edge.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
    // On a border when the columns a grip's width to each side differ; with a grip margin of 4 it
    // compares x-5 and x+5.
    return logicalIndexAt(pos.x() - grip) != logicalIndexAt(pos.x() + grip);
}

void TReportHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int logical = FilterButtonAt(event->position().toPoint());
        // A click on a button never reaches QHeaderView, so it starts no section click or move.
        if (logical >= 0) {
            if (m_onFilterButton)
                m_onFilterButton(logical);
            event->accept();
            return;
        }
        m_userResizing = IsOnBorder(event->position().toPoint());
    }
    QHeaderView::mousePressEvent(event);
}

void TReportHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt finishes the drag first; the flag is cleared only after that.
    QHeaderView::mouseReleaseEvent(event);
    m_userResizing = false;
}

void TReportHeader::mouseMoveEvent(QMouseEvent* event)
{
    m_hover = event->position().toPoint();
    viewport()->update();
    QHeaderView::mouseMoveEvent(event);
}

void TReportHeader::leaveEvent(QEvent* event)
{
    // A y of -1 lies above every button, so no highlight stays.
    m_hover = QPoint(-1, -1);
    viewport()->update();
    QHeaderView::leaveEvent(event);
}

} // namespace kit
