#pragma once
// What the docking panes share in their `window` face (activate, select,
// dump): each pane implements TWindowPaneTarget itself with these.

#include "foundation/CStringU.h"

#include <optional>
#include <vector>

class QWidget;

namespace qor::gui {

/// @brief One dump line per text, each a comma-separated field, with no line
/// feed after the last; nothing when there is no text.
std::optional<CStringU> gJoinDumpLines(const std::vector<CStringU>& texts);

/// @brief Brings the dock holding the pane to the front and gives focus the
/// focus; a closed dock stays closed.
void gActivateDockedPane(QWidget* pane, QWidget* focus);

/// @brief The first text of each item (panes whose items have one text).
std::vector<CStringU> gFirstOfEach(const std::vector<std::vector<CStringU>>& items);

} // namespace qor::gui
