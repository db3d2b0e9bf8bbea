#include "command/WindowTargets.h"

namespace qor::gui {

TWindowTargets& TWindowTargets::GetInstance()
{
    static TWindowTargets targets;
    return targets;
}

void TWindowTargets::SetTable(TWindowPaneId id, TWindowTableTarget* table) { m_tables[static_cast<int>(id)] = table; }

void TWindowTargets::SetPane(TWindowPaneId id, TWindowPaneTarget* pane) { m_panes[static_cast<int>(id)] = pane; }

TWindowTableTarget* TWindowTargets::GetTable(TWindowPaneId id) const { return m_tables[static_cast<int>(id)]; }

TWindowPaneTarget* TWindowTargets::GetPane(TWindowPaneId id) const { return m_panes[static_cast<int>(id)]; }

void TWindowTargets::Clear()
{
    for (auto& table : m_tables)
        table = nullptr;
    for (auto& pane : m_panes)
        pane = nullptr;
    m_showFiles = nullptr;
}

const char* gWindowPaneName(TWindowPaneId id)
{
    switch (id) {
    case TWindowPaneId::AvailableLibraries:
        return "Available Libraries";
    case TWindowPaneId::Libraries:
        return "Libraries";
    case TWindowPaneId::Cells:
        return "Cells";
    case TWindowPaneId::Views:
        return "Views";
    case TWindowPaneId::Properties:
        return "Properties";
    case TWindowPaneId::Categories:
        return "Categories";
    }
    return "";
}

} // namespace qor::gui
