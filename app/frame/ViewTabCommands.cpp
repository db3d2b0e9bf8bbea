/*
 * Attaches the tabs view's table commands to the frame's command table, each with a run handler
 * and an update handler that returns enablement and check state. The table rules read the three
 * tables through GetTableStates, so enablement follows the current selection and filters. For its
 * whole lifetime the object is registered as the Show Files target in the frame's window registry.
 * It also gives the view a context menu and a double-click action built from the same command
 * table actions.
 */
#include "app/frame/ViewTabCommands.h"

#include "app/commands/CommandIds.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameHost.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "command/WindowCommandTexts.h"
#include "panes/CommandTable.h"
#include "panes/TabsView.h"
#include "panes/ViewCommandRules.h"

#include <QMenu>
#include <QTimer>

#include "platform/core/TCore.h"
#include "platform/ctrl/Translate.h"

namespace qor::gui {

// The frame is the QObject parent, so these commands go away with the frame; m_registration keeps
// the Show Files target registered until then.
TViewTabCommands::TViewTabCommands(TMainFrame& frame, TTabsView& view)
    : QObject(&frame), m_frame(frame), m_view(view),
      m_registration(frame.GetWindows().Register<TShowFilesTarget>(*this))
{
    setObjectName(QStringLiteral("TViewTabCommands"));
    AttachCommands();
    m_view.SetContextMenuBuilder([this](QMenu& menu) { FillContextMenu(menu); });
    // A double-click opens, when Open may run now.
    m_view.SetDoubleClickHandler(
        [this] { QTimer::singleShot(0, this, [this] { m_frame.GetCommandTable().Execute(cmd::cOpen); }); });
}

void TViewTabCommands::FillContextMenu(QMenu& menu)
{
    TCommandTable& table = m_frame.GetCommandTable();
    // Brings every command's update state up to date first, so the actions added below show
    // current enablement and check marks.
    table.UpdateNow();
    // A command with no action in the table is skipped, so no empty entry is added.
    const auto add = [&](QMenu& into, unsigned id) {
        if (QAction* action = table.GetAction(id))
            into.addAction(action);
    };
    add(menu, cmd::cOpen);
    menu.setDefaultAction(table.GetAction(cmd::cOpen));
    QMenu* created = menu.addMenu(qlang::gTranslate("__$$Translatable$$_New"));
    for (unsigned id : {cmd::cNewLibrary, cmd::cNewCell, cmd::cNewView})
        add(*created, id);
    for (unsigned id : {cmd::cCopy, cmd::cRename, cmd::cDelete})
        add(menu, id);
    QMenu* versions = menu.addMenu(qlang::gTranslate("__$$Translatable$$_Version Control"));
    for (unsigned id : {cmd::cHistory, cmd::cCommit})
        add(*versions, id);
}

TViewTabCommands::~TViewTabCommands() = default;

void TViewTabCommands::SetShowFiles(bool show) { m_frame.SetShowFiles(show); }

void TViewTabCommands::TogglePane(unsigned paneId)
{
    TDockingPane* pane = m_frame.FindPane(paneId);
    // An id with no pane does nothing, and the libraries pane is never toggled.
    if (!pane || paneId == cPaneLibraries)
        return;
    // The new state comes from the frame's stored check state, not from the pane's visibility;
    // e.g. turning on a pane that is already open only sets the check.
    const bool on = !m_frame.GetCommandState(paneId);
    m_frame.SetCommandState(paneId, on);
    if (on && pane->IsClosed()) {
        pane->show();
        pane->raise();
    } else if (!on && !pane->IsClosed()) {
        pane->close();
    }
}

void TViewTabCommands::ShowOnlySelected()
{
    if (TReportControl* table = m_view.GetCurrentTable())
        table->ShowOnlySelected();
}

void TViewTabCommands::ClearColumnFilters()
{
    for (TTableTab tab : cTableTabs)
        m_view.GetTable(tab)->ClearColumnFilters();
}

void TViewTabCommands::ClearAllFilters()
{
    for (TTableTab tab : cTableTabs)
        m_view.GetTable(tab)->ShowAll();
}

std::array<TTableState, 3> TViewTabCommands::GetTableStates() const
{
    std::array<TTableState, 3> states;
    for (TTableTab tab : cTableTabs) {
        TReportControl* table = m_view.GetTable(tab);
        // Each table's slot is the numeric value of its tab, so the array order follows the tab
        // enumeration.
        TTableState& state = states[static_cast<std::size_t>(tab)];
        state.selected = table->GetSelectedCount();
        state.visible = table->GetVisibleCount();
        state.hasColumnFilters = table->GetModel().HasColumnFilters();
        state.isFiltered = table->GetModel().IsFiltered();
    }
    return states;
}

void TViewTabCommands::AttachCommands()
{
    TCommandTable& table = m_frame.GetCommandTable();
    const std::pair<unsigned, unsigned> toggles[] = {{cmd::cToggleCategories, cPaneCategories},
                                                     {cmd::cToggleProperties, cPaneProperties},
                                                     {cmd::cToggleCommandLine, cPaneCommandLine}};
    // Toggles are always enabled, each checked from the frame's stored state for its pane id.
    for (const auto& [id, pane] : toggles)
        table.SetHandler(
            id, [this, pane = pane] { TogglePane(pane); },
            [this, pane = pane] {
                return TCommandUpdate{true, m_frame.GetCommandState(pane)};
            });
    // Show Files goes the road of a command, so a script can do the same.
    table.SetHandler(
        cmd::cShowFiles,
        [this] {
            // Runs a built window command with the inverse of the current check state and logs the
            // result, rather than changing the frame directly.
            m_frame.GetContext().Run(gBuildWindowSetFlagCommand(!m_frame.GetCommandState(cmd::cShowFiles)),
                                     eResultLogged);
        },
        [this] {
            // Enabled only once library definitions are loaded.
            return TCommandUpdate{m_frame.GetContext().Model().IsLibDefsLoaded(),
                                  m_frame.GetCommandState(cmd::cShowFiles)};
        });
    table.SetHandler(
        cmd::cShowOnlySelected, [this] { ShowOnlySelected(); },
        [this] {
            const TTableTab tab = m_view.GetCurrentTab();
            // eNoTable is tested first, so the state array is indexed only for a real table.
            return TCommandUpdate{
                tab != eNoTable && gCanShowOnlySelected(GetTableStates()[static_cast<std::size_t>(tab)]), {}};
        });
    table.SetHandler(
        cmd::cClearColumnFilters, [this] { ClearColumnFilters(); },
        [this] {
            // Both clear rules receive all three table states, as both commands act on every
            // table.
            return TCommandUpdate{gCanClearColumnFilters(GetTableStates()), {}};
        });
    table.SetHandler(
        cmd::cClearAllFilters, [this] { ClearAllFilters(); },
        [this] {
            return TCommandUpdate{gCanClearAllFilters(GetTableStates()), {}};
        });
}

} // namespace qor::gui
