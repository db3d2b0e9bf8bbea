#pragma once
/// @file SelectionSource.h
/// @brief What the dialogs and the frame's object commands read of the
/// current table: which tab is current and what its table has selected.
/// The tabs view installs the source; without one nothing is selected.

#include "panes/TableTab.h"
#include "platform/core/TBaseObject.h"

#include <functional>
#include <memory>
#include <vector>

namespace qor::gui {

/// @brief The current table and its selected objects, in selection order.
struct TTableSelection {
    TTableTab tab = eNoTable;
    std::vector<std::shared_ptr<qor::core::TBaseObject>> objects;
};

using TSelectionSource = std::function<TTableSelection()>;

/// @brief Installs the source (the tabs view does; tests may); an empty
/// function removes it.
void gSetSelectionSource(TSelectionSource source);
/// @brief The current selection; an empty one (no table) without a source.
TTableSelection gGetCurrentSelection();

} // namespace qor::gui
