#pragma once
/// @file TablesWindow.h
/// @brief The tabs view as the frame's tabs-view target, and the View tab's
/// table commands: pane toggles, Show Files, Show only selected, Clear column
/// filters and Clear all filters, with their update rules; the selection
/// count in the status bar follows the current table.

#include "app/frame/ViewTargets.h"

#include <QObject>

#include <array>

class QMenu;

namespace qor::gui {

class TMainFrame;
class TTabsView;
struct TTableState;

class TTablesWindow : public QObject, public TTabsViewTarget {
public:
    /// @brief Attaches the view to the frame's targets and the commands to
    /// its command table. A child of the frame.
    TTablesWindow(TMainFrame& frame, TTabsView& view);
    ~TTablesWindow() override;

    // TTabsViewTarget
    void AddObject(const std::shared_ptr<qor::core::TBaseObject>& object) override;
    void RemoveObject(const std::shared_ptr<qor::core::TBaseObject>& object) override;
    void RefreshTables(const TLibraryList& libraries) override;
    TTableTab GetCurrentTab() const override;
    TObjectList GetSelectedObjects() const override;

    /// @brief Flips a pane's state: shows it when it was closed, closes it
    /// when it was open. The Available Libraries pane always stays.
    void TogglePane(unsigned paneId);
    void ShowOnlySelected();
    void ClearColumnFilters();
    void ClearAllFilters();
    /// @brief The rule inputs of table 0, 1 and 2.
    std::array<TTableState, 3> GetTableStates() const;

private:
    void AttachCommands();
    /// The tables' context menu: the frame's own commands.
    void FillContextMenu(QMenu& menu);

    TMainFrame& m_frame;
    TTabsView& m_view;
};

} // namespace qor::gui
