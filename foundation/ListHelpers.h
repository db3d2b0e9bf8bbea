#pragma once
/// @file ListHelpers.h
/// @brief Reading combo boxes and moving items between list widgets, shared by
/// the dialogs.

#include "foundation/CStringU.h"

#include <vector>

class QComboBox;
class QListWidget;

namespace qor::gui {

/// @brief The text of a combo box's edit field (or of its current item when it
/// has no edit field).
CStringU gGetComboWindowText(const QComboBox& combo);

/// @brief The chosen or typed text of a combo box: the current item's text
/// when one is chosen and the edit field still shows it; otherwise the typed
/// text, as typed when verbatim is set, else the item it names without regard
/// to case (the item's own spelling), or an empty text when it names none.
CStringU gGetComboText(const QComboBox& combo, bool verbatim);

/// @brief The second '/'-separated field of every non-empty item, in list
/// order ("lib/cat" gives "cat"); an item without '/' gives an empty text.
std::vector<CStringU> gReadListBoxPairs(const QListWidget& list);

/// @brief Moves the selected items of source to target (a sorting target
/// sorts them in), keeping the order of what stays.
void gMoveSelectedListBoxItems(QListWidget& source, QListWidget& target);

} // namespace qor::gui
