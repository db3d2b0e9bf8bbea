#pragma once
/// @file ObjectCommandRules.h
/// @brief When the frame's object commands (open, new, copy, rename, delete,
/// replace instances) apply to the current table's selection, and which of
/// the selected objects they act on. GUI-free.

#include "panes/GuiMessages.h"
#include "panes/TableTab.h"

#include <initializer_list>

namespace qor::gui {

/// @brief The objects of one kind, in selection order.
TObjectList gSelectByKind(const TObjectList& objects, qvcs::TVcsObjectType kind);

/// @brief For each kind in order: files from the current table; other kinds
/// only when their tab is the current one. Appended in selection order.
TObjectList gGetSelectedObjectsOfTypes(TTableTab currentTab, const TObjectList& selection,
                                       std::initializer_list<qvcs::TVcsObjectType> kinds);

/// @brief The objects a copy, rename or delete acts on: those of the current
/// tab's own kind.
TObjectList gObjectsOfCurrentTab(TTableTab currentTab, const TObjectList& selection);

/// @brief Copy and Rename: a design is open and the current tab has exactly
/// one library (Libraries) or at least one cell or view (Cells, Views).
bool gCanCopyOrRename(bool loaded, TTableTab currentTab, const TObjectList& selection);
/// @brief Delete: a design is open and the current tab has an object of its kind.
bool gCanDelete(bool loaded, TTableTab currentTab, const TObjectList& selection);
/// @brief Replace instances: on the Views tab some selected view is a
/// schematic or a layout; elsewhere some cell, view or library is selected
/// on its own tab.
bool gCanReplaceInstances(TTableTab currentTab, const TObjectList& selection);

} // namespace qor::gui
