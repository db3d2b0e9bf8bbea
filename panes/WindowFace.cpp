/*
 * Helpers shared by docking panes for their `window` face: joining dump texts, bringing a pane's
 * dock forward, and taking the first text of each item.
 */
#include "panes/WindowFace.h"

#include "command/WindowCommands.h"

#include <QDockWidget>

namespace qor::gui {

std::optional<CStringU> gJoinDumpLines(const std::vector<CStringU>& texts)
{
    // No texts gives no value rather than an empty text. Two texts give their escaped forms joined
    // by one line feed.
    if (texts.empty())
        return std::nullopt;
    CStringU text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0)
            text += "\n";
        text += gCsvEscape(texts[i]);
    }
    return text;
}

void gActivateDockedPane(QWidget* pane, QWidget* focus)
{
    if (pane == nullptr)
        return;
    // Stops at the nearest enclosing dock. A hidden dock returns before focus is set; a pane with
    // no dock above it just receives focus.
    for (QWidget* up = pane->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(up)) {
            if (dock->isHidden())
                return;
            dock->raise();
            break;
        }
    }
    if (focus != nullptr)
        focus->setFocus(Qt::OtherFocusReason);
}

std::vector<CStringU> gFirstOfEach(const std::vector<std::vector<CStringU>>& items)
{
    std::vector<CStringU> names;
    for (const auto& item : items)
        if (!item.empty())
            names.push_back(item.front());
    return names;
}

} // namespace qor::gui
