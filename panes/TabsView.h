#pragma once
// The central view of the main frame: the tabs Libraries, Cells and Views,
// each holding one object table, filled from the shown libraries. The view is
// the listener's face of the tables; each table is its own `window` face.

#include "command/WindowRegistry.h"
#include "panes/PaneTargets.h"
#include "panes/ReportControl.h"
#include "panes/TableTab.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTabWidget;
class TProfile;

namespace qor::core {
class TContainerDmObject;
}

namespace qor::gui {

class TTabsView : public QWidget, public TTabsViewTarget {
public:
    static constexpr int cTabsId = 202; ///< object name of the tab control
    using TObjects = TReportControl::TObjects;
    using TLibraries = std::vector<std::shared_ptr<qor::core::TContainerDmObject>>;

    explicit TTabsView(QWidget* parent = nullptr);
    ~TTabsView() override;

    /// @brief The table of a tab; null for eNoTable.
    TReportControl* GetTable(TTableTab tab) const;
    TReportControl* GetCurrentTable() const { return GetTable(GetCurrentTab()); }
    TTableTab GetCurrentTab() const override;
    /// @brief The selected objects of the current table, in selection order.
    TSharedObjectList GetSelectedObjects() const override;
    /// @brief Makes a tab current; eNoTable (or any other number) is ignored.
    void SetCurrentTab(TTableTab tab);
    QTabWidget* GetTabWidget() const { return m_tabs; }

    /// @brief Refills the three tables from these libraries (and the library
    /// definitions file with Show Files): filters and Show only selected end,
    /// sorting stays.
    void RefreshTables(const TLibraries& libraries) override;
    /// @brief Refills from the libraries of the last RefreshTables.
    void Refill() { RefreshTables(m_libraries); }
    /// @brief How many libraries the tables show.
    std::size_t GetLibraryCount() const { return m_libraries.size(); }
    /// @brief Refills from these libraries when the running command ends,
    /// the event loop next runs, or the tables are next read, whichever comes
    /// first: selecting many libraries at once refreshes once.
    void RequestRefresh(const TLibraries& libraries);
    /// @brief Adds what the object brings to each table (ends Show only
    /// selected in all three, even where it brings nothing). The tables
    /// rebuild once when the running command ends, however many objects came.
    void AddObject(const std::shared_ptr<qor::core::TBaseObject>& object) override;
    /// @brief Removes what the object brings from each table (rebuilt as
    /// after AddObject).
    void RemoveObject(const std::shared_ptr<qor::core::TBaseObject>& object) override;
    /// @brief Applies a requested refresh and the waiting changes of the
    /// three tables now.
    void Flush();
    /// @brief Empties the three tables and forgets the libraries.
    void Reset();

    bool GetShowFiles() const { return m_showFiles; }
    /// @brief Switches Show Files and refills the tables.
    void SetShowFiles(bool show);

    /// @brief Status counts of the current table: selected, visible, total.
    struct TCounts {
        std::size_t selected = 0, visible = 0, total = 0;
    };
    TCounts GetCounts();

    /// @brief Called with the current table's selection whenever it changes
    /// and whenever another tab becomes current (also with no selection).
    void SetSelectionHandler(std::function<void(TTableTab tab, const TObjects& selected)> handler)
    {
        m_onSelection = std::move(handler);
    }
    /// @brief Called after the rows of any table were rebuilt.
    void SetRowsChangedHandler(std::function<void()> handler) { m_onRows = std::move(handler); }
    /// @brief Fills the context menu of the tables (the frame's commands).
    void SetContextMenuBuilder(std::function<void(QMenu&)> build) { m_buildMenu = std::move(build); }
    /// @brief A double-click on a row (the frame runs Open when it is enabled).
    void SetDoubleClickHandler(std::function<void()> handler) { m_onDoubleClick = std::move(handler); }

    /// @brief Opens the column chooser of a table at a point (header coordinates).
    void ShowColumnMenu(TTableTab tab, const QPoint& pos);

    /// @brief Registers the view (for the listener) and its three tables
    /// (for the `window` commands) for as long as the view lives.
    void Register(TWindowRegistry& windows);

    void LoadLayout(TProfile& profile);
    void SaveLayout(TProfile& profile) const;
    void SetWarningHandler(std::function<void(const QString&)> warn);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TListeners;
    void OnTabChanged(int tab);
    void Redraw();
    void OnTableSelection(TTableTab tab);

    QTabWidget* m_tabs = nullptr;
    std::array<TReportControl*, 3> m_tables{};
    TLibraries m_libraries;
    bool m_showFiles = false;
    TTableTab m_activeTab = eNoTable;
    std::function<void(TTableTab, const TObjects&)> m_onSelection;
    std::function<void(QMenu&)> m_buildMenu;
    std::function<void()> m_onDoubleClick;
    std::function<void()> m_onRows;
    std::optional<TLibraries> m_requested;
    std::unique_ptr<TListeners> m_listeners;
    std::vector<TWindowRegistry::TRegistration> m_registrations;
};

} // namespace qor::gui
