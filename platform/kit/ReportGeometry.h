#pragma once
// Geometry of the report grid: where a header's filter button sits, how
// free columns share the width, and where a filter popup opens. Plain
// functions, so the rules are tested without a window.

#include <QRect>
#include <vector>

namespace kit {

/// @brief Columns this narrow or narrower have no filter button.
inline constexpr int kNarrowColumn = 28;
/// @brief Narrowest share a free column gets from AutoFitWidths.
inline constexpr int kMinimumFitWidth = 40;

/// @brief The filter button of a column: 15 px wide, 4 px in from the
/// column's right edge, as tall as the header (one pixel up). Empty for a
/// column of kNarrowColumn px or less.
QRect gFilterButtonRect(int columnLeft, int columnWidth, const QRect& header);

/// @brief One column as AutoFitWidths sees it.
struct TFitColumn {
    int width = 0;
    bool hidden = false;
    bool fixed = false; ///< sized by the user or loaded from the profile
};

/// @brief Shares the width left by fixed columns among the other visible
/// ones (at least kMinimumFitWidth each). avail = width - 4 borders - the
/// vertical scroll bar when shown. Returns the new widths (unchanged for
/// hidden and fixed columns, and all unchanged when nothing is left).
std::vector<int> gAutoFitWidths(const std::vector<TFitColumn>& columns, int width, int scrollBarWidth);

/// @brief Top-left corner of a popup of size (w, h) opened under a column
/// whose bottom-right corner (screen) is anchor: right edges aligned (two
/// pixels over), pushed right to the screen's left edge, and opened above
/// the header when it would reach the screen's bottom.
QPoint gPlacePopup(const QPoint& anchor, int w, int h, const QRect& screen, int headerHeight);

} // namespace kit
