#pragma once
/// @file KeyboardContextMenu.h
/// @brief The Menu key and Shift+F10 open an item view's context menu at its
/// current item, as a right click there does.

class QAbstractItemView;

namespace kit {

/// @brief From now on the keys ask the view for its context menu
/// (customContextMenuRequested, at the middle of the current item, in
/// viewport coordinates; where there is no current item, at a point outside
/// every item). The platform's own keyboard request is taken by these keys
/// instead, so the menu opens once.
void gOpenContextMenuByKeys(QAbstractItemView& view);

} // namespace kit
