#pragma once
// The three object tables of the central tabs view, by tab index, and the
// version-control kind of object each one shows (the way back, kind to
// table, is the frame's gObjectTypeToTab).

#include "platform/vcsobj/TVcsObject.h"

#include <array>
#include <optional>

namespace qor::gui {

/// @brief A table of the tabs view; the value is its tab index (the current
/// tab is stored in the profile by this number).
enum TTableTab : int { eNoTable = -1, eLibrariesTab = 0, eCellsTab = 1, eViewsTab = 2 };

/// @brief The three tables in tab order.
inline constexpr std::array<TTableTab, 3> cTableTabs{eLibrariesTab, eCellsTab, eViewsTab};

/// @brief The kind of object a table is for; eNoTable has none.
constexpr std::optional<qvcs::TVcsObjectType> gKindOfTable(TTableTab tab)
{
    switch (tab) {
    case eLibrariesTab:
        return qvcs::eVcsLibrary;
    case eCellsTab:
        return qvcs::eVcsCell;
    case eViewsTab:
        return qvcs::eVcsCellView;
    default:
        return std::nullopt;
    }
}

/// @brief True for the three tables, false for eNoTable and any other number.
constexpr bool gIsTableTab(int tab) { return tab >= eLibrariesTab && tab <= eViewsTab; }

} // namespace qor::gui
