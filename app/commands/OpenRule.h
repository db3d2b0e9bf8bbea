#pragma once
/// @file OpenRule.h
/// @brief Whether Open applies to a table's selection, and the small object
/// tests it needs. GUI-free.

#include "panes/GuiMessages.h"
#include "panes/ObjectKind.h"
#include "panes/TableTab.h"
#include "panes/properties/PropertyMerge.h" // gFilterOutFiles

#include <optional>

namespace qor::gui {

/// @brief A file no viewer opens: named exactly "data.dm" or "tech.db", or
/// with the extension "Cat" or "TopCat" (case matters).
bool gIsNonOpenableFile(const qor::core::TBaseObject& object);
/// @brief True when the list is not empty and every object is non-openable.
bool gAreAllNonOpenableFiles(const TObjectList& objects);
/// @brief The Open test: false without a selection or on the Libraries tab
/// or without a tab; on the Cells tab false when every object is a cell;
/// otherwise true unless every object is a non-openable file.
bool gCanOpenSelection(TTableTab currentTab, const TObjectList& selection);

} // namespace qor::gui
