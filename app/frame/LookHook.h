#pragma once
/// @file LookHook.h
/// @brief How window parts follow the application look. Every look change
/// is broadcast as a TLookChangedMsg after the palette and style sheet are in
/// place; a table, grid, tree or list that themes itself beyond the palette
/// derives from qor::core::TMessageListener<TLookChangedMsg> and, when it is
/// built, applies gGetCurrentLook() once itself:
///
///   class TMyTable : public QTableView, qor::core::TMessageListener<TLookChangedMsg> {
///       TMyTable() { ApplyLook(gGetCurrentLook()); }
///       void OnMessage(const TLookChangedMsg& m) override { ApplyLook(m.look); }
///   };
///
/// gFindLookThemeNumbers(look) (LookTables.h) gives the look's theme numbers
/// per kind of control; gIsDarkLook says whether dark colours are in use.

#include "platform/core/TMessageBroadcaster.h"

namespace qor::gui {

struct TLookChangedMsg {
    unsigned look;
};

/// @brief The look applied last (the default look before the first).
unsigned gGetCurrentLook();
/// @brief Records the look and broadcasts the change (the main frame calls it).
void gSetCurrentLook(unsigned look);
/// @brief True for the dark look (32914).
bool gIsDarkLook(unsigned look);

} // namespace qor::gui
