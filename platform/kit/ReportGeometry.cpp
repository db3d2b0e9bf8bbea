/*
 * Pure geometry for the report grid: each function takes plain numbers and rectangles and returns
 * a result without touching a widget, for the header and view to apply.
 */
#include "platform/kit/ReportGeometry.h"

namespace kit {

QRect gFilterButtonRect(int columnLeft, int columnWidth, const QRect& header)
{
    if (columnWidth <= kNarrowColumn)
        return QRect();
    constexpr int inset = 4;
    const int right = columnLeft + columnWidth;
    // The button ends four pixels in from the column's right edge and is 15 wide: a column at 100,
    // 80 wide, gives x 162 to 176.
    const int left = right - inset - 14;
    return QRect(QPoint(left, header.top() - 1), QPoint(left + 15 - 1, header.bottom() - 1));
}

std::vector<int> gAutoFitWidths(const std::vector<TFitColumn>& columns, int width, int scrollBarWidth)
{
    std::vector<int> widths;
    widths.reserve(columns.size());
    for (const TFitColumn& c : columns)
        widths.push_back(c.width);
    int avail = width - 4;
    int free = static_cast<int>(columns.size());
    for (const TFitColumn& c : columns) {
        if (c.hidden) {
            --free;
        } else if (c.fixed) {
            --free;
            avail -= c.width;
        }
    }
    // Example: width 500, three columns, one fixed at 100, scroll bar 16: avail 380, free 2, each
    // free column gets 190.
    avail -= scrollBarWidth;
    if (free <= 0 || avail <= 0)
        return widths;
    int share = avail / free;
    // The floor can push the total past the width; the grid then scrolls sideways.
    if (share <= kMinimumFitWidth)
        share = kMinimumFitWidth;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].hidden && !columns[i].fixed)
            widths[i] = share;
    return widths;
}

QPoint gPlacePopup(const QPoint& anchor, int w, int h, const QRect& screen, int headerHeight)
{
    int x = anchor.x() - w + 2;
    if (anchor.x() - w < screen.left())
        x = screen.left();
    int y = anchor.y();
    if (anchor.y() + h >= screen.bottom() + 1)
        y = anchor.y() - h - headerHeight;
    return QPoint(x, y);
}

} // namespace kit
