#pragma once
/// @file ViewTabCommands.h
/// @brief The View tab's table commands: pane toggles, Show Files (also the
/// switch of `window setflag`), Show only selected, Clear column filters and
/// Clear all filters, with their update rules; and the tables' context menu
/// and double-click.

#include "command/WindowRegistry.h"
#include "command/WindowTargets.h"

#include <QObject>

#include <array>

class QMenu;

namespace qor::gui {

class TMainFrame;
class TTabsView;
struct TTableState;

class TViewTabCommands : public QObject, public TShowFilesTarget {
public:
    /// @brief Attaches the commands to the frame's command table and the
    /// Show Files switch to its window registry. A child of the frame.
    TViewTabCommands(TMainFrame& frame, TTabsView& view);
    ~TViewTabCommands() override;

    /// @brief Show Files on or off (check state and tables).
    void SetShowFiles(bool show) override;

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
    TWindowRegistry::TRegistration m_registration;
};

} // namespace qor::gui
