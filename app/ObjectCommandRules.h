#pragma once
/// @file ObjectCommandRules.h
/// @brief When the frame's object commands (open, new, copy, rename, delete,
/// replace instances) apply to the current table's selection, and which of
/// the selected objects they act on. GUI-free.

#include "app/GuiMessages.h"

#include <initializer_list>

namespace qor::gui {

/// @brief The tab that shows objects of a version-control kind (1 library
/// -> 0, 2 cell -> 1, 3 view -> 2); -1 for files and anything else.
int gObjectKindToTab(int kind);

/// @brief The objects of one kind, in selection order.
TObjectList gSelectByKind(const TObjectList& objects, int kind);

/// @brief For each kind in order: files (0) from the current table; other
/// kinds only when their tab is the current one. Appended in selection order.
TObjectList gGetSelectedObjectsOfTypes(int currentTab, const TObjectList& selection, std::initializer_list<int> kinds);

/// @brief The objects a copy, rename or delete acts on: those of the current
/// tab's own kind.
TObjectList gObjectsOfCurrentTab(int currentTab, const TObjectList& selection);

/// @brief Copy and Rename: a design is open and the current tab has exactly
/// one library (Libraries) or at least one cell or view (Cells, Views).
bool gCanCopyOrRename(bool loaded, int currentTab, const TObjectList& selection);
/// @brief Delete: a design is open and the current tab has an object of its kind.
bool gCanDelete(bool loaded, int currentTab, const TObjectList& selection);
/// @brief Replace instances: on the Views tab some selected view is a
/// schematic or a layout; elsewhere some cell, view or library is selected
/// on its own tab.
bool gCanReplaceInstances(int currentTab, const TObjectList& selection);

} // namespace qor::gui
