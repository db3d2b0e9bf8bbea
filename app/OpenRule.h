#pragma once
/// @file OpenRule.h
/// @brief Whether Open applies to a table's selection, and the small object
/// tests it needs. GUI-free.

#include "app/GuiMessages.h"
#include "panes/properties/PropertyMerge.h" // gFilterOutFiles

namespace qor::gui {

/// @brief Version-control kind of an object: 0 file, 1 library, 2 cell, 3 view; -1 for null.
int gObjectKind(const std::shared_ptr<qor::core::TBaseObject>& object);
/// @brief A file no viewer opens: named exactly "data.dm" or "tech.db", or
/// with the extension "Cat" or "TopCat" (case matters).
bool gIsNonOpenableFile(const qor::core::TBaseObject& object);
/// @brief True when the list is not empty and every object is non-openable.
bool gAreAllNonOpenableFiles(const TObjectList& objects);
/// @brief The Open test: false without a selection or on the Libraries tab (0)
/// or without a tab; on the Cells tab (1) false when every object is a cell;
/// otherwise true unless every object is a non-openable file.
bool gCanOpenSelection(int currentTab, const TObjectList& selection);

} // namespace qor::gui
