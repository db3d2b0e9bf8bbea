/*
 * Decides for each column whether the selection covers every row by merging the ranges that cross
 * that column, without visiting the rows themselves.
 */
#include "platform/kit/FullySelectedColumns.h"

#include <algorithm>
#include <utility>

namespace kit {

std::vector<bool> gFullySelectedColumns(const QItemSelection& selection, int rows, int columns)
{
    std::vector<bool> full(static_cast<std::size_t>(std::max(columns, 0)), false);
    if (rows <= 0)
        return full;
    std::vector<std::pair<int, int>> spans; // top, bottom of the ranges covering the column
    for (int column = 0; column < columns; ++column) {
        spans.clear();
        for (const QItemSelectionRange& range : selection)
            if (range.isValid() && !range.parent().isValid() && range.left() <= column && column <= range.right())
                spans.emplace_back(range.top(), range.bottom());
        // Sorted by top, the spans extend a covered prefix from row 0 until a gap appears. For 5
        // rows, spans 0..2 and 2..4 reach row 4, so the column is full; a span of 1..4 alone
        // breaks at once.
        std::sort(spans.begin(), spans.end());
        int covered = -1; // rows 0..covered are selected
        for (const auto& [top, bottom] : spans) {
            if (top > covered + 1)
                break;
            covered = std::max(covered, bottom);
        }
        full[static_cast<std::size_t>(column)] = covered >= rows - 1;
    }
    return full;
}

} // namespace kit
