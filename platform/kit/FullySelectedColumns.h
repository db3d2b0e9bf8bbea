#pragma once
// Which columns of a table have every row selected, from the selection's
// ranges alone: Qt's own answer (QItemSelectionModel::isColumnSelected)
// visits every row of the column, which a header asks for each column it
// paints after each change of a large selection.

#include <QItemSelection>

#include <vector>

namespace kit {

/// @brief For each of @p columns columns: whether the ranges of @p selection
/// (of top-level rows, every row selectable) cover all @p rows rows in it.
/// No column is when there are no rows.
std::vector<bool> gFullySelectedColumns(const QItemSelection& selection, int rows, int columns);

} // namespace kit
