#pragma once
/// @file ObjectCommands.h
/// @brief The frame's commands on design objects: Open, New (library, cell,
/// view), Copy, Rename, Delete and Replace instances. Each opens its dialog
/// over the current table's selection; every change is a command text on the
/// command road.

namespace qor::gui {

struct TCommandSite;

/// @brief Attaches the handlers and update rules of the object commands to
/// the window's command table; they and their dialogs work in the site's
/// context (its command road, model and current selection).
void gAttachObjectCommands(const TCommandSite& site);

} // namespace qor::gui
