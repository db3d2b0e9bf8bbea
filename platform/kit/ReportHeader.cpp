#include "platform/kit/ReportHeader.h"

#include "platform/kit/ReportGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace kit {

TReportHeader::TReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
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
    return gFilterButtonRect(left, sectionSize(logical), QRect(0, 1, viewport()->width(), viewport()->height()));
}

int TReportHeader::FilterButtonAt(const QPoint& pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0)
        return -1;
    return FilterButtonRect(logical).contains(pos) ? logical : -1;
}

void TReportHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    if (rect.width() <= kNarrowColumn)
        return;
    const QRect button = gFilterButtonRect(rect.left(), rect.width(), rect.adjusted(0, 1, 0, 0));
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
    return logicalIndexAt(pos.x() - grip) != logicalIndexAt(pos.x() + grip);
}

void TReportHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int logical = FilterButtonAt(event->position().toPoint());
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
    m_hover = QPoint(-1, -1);
    viewport()->update();
    QHeaderView::leaveEvent(event);
}

} // namespace kit
