#pragma once
// When the filter commands of the View tab are enabled, from the state of
// the tables (no widget needed).

#include <array>
#include <cstddef>

namespace qor::gui {

/// @brief What the rules need to know of one table.
struct TTableState {
    std::size_t selected = 0;
    std::size_t visible = 0;
    bool hasColumnFilters = false;
    bool isFiltered = false; ///< column filters or Show only selected
};

/// @brief Show only selected: the current table has a selected row and at
/// least two visible rows (keeping everything would change nothing).
inline bool gCanShowOnlySelected(const TTableState& current) { return current.selected >= 1 && current.visible >= 2; }

/// @brief Clear column filters: some table has an active column filter.
inline bool gCanClearColumnFilters(const std::array<TTableState, 3>& tables)
{
    for (const TTableState& t : tables)
        if (t.hasColumnFilters)
            return true;
    return false;
}

/// @brief Clear all filters: some table is filtered or restricted.
inline bool gCanClearAllFilters(const std::array<TTableState, 3>& tables)
{
    for (const TTableState& t : tables)
        if (t.isFiltered)
            return true;
    return false;
}

} // namespace qor::gui
