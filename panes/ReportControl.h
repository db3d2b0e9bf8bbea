#pragma once
// One object table: the kit grid over a TModel, with sorting by header
// click, column filters through the header's filter buttons, the column
// chooser, a saved column layout, and a selection that is kept by object
// across every re-sort, re-filter and refill. It is its own face for the
// `window` commands.

#include "command/WindowTargets.h"
#include "panes/Model.h"
#include "panes/SharedObjectList.h"

#include "platform/kit/ReportView.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QMenu;
class TProfile;

namespace qor::gui {

class TColumnFilterDialog;
class TTableItemModel;

class TReportControl : public kit::TReportView, public TWindowTableTarget {
public:
    using TObjectPtr = TModel::TObjectPtr;
    using TObjects = TModel::TObjects;

    /// @param name the table's fixed name ("Libraries", "Cells", "Views"):
    ///        the profile section of its layout
    /// @param columns column names (= captions = attribute keys), in order
    /// @param pinned columns the user can neither move nor hide
    TReportControl(QString name, std::vector<CStringU> columns, std::set<CStringU> pinned, QWidget* parent = nullptr);
    ~TReportControl() override;

    const QString& GetTableName() const { return m_name; }
    TModel& GetModel() { return *m_model; }

    // ---- rows ----
    void SetObjects(TObjects objects);
    void AddObjects(const TObjects& objects);
    void RemoveObjects(const TObjects& objects);
    /// @brief Keeps only the selected rows (column filters cleared).
    void ShowOnlySelected();
    /// @brief Column filters cleared; Show only selected stays.
    void ClearColumnFilters();
    /// @brief Every object shown again and column filters cleared.
    void ShowAll();
    /// @brief Applies waiting changes now (the table also does so when the
    /// event loop next runs). Keeps the selection by object and reports a
    /// changed selection.
    void Flush();

    /// @brief Number of visible rows / of objects given (after Flush).
    std::size_t GetVisibleCount();
    std::size_t GetObjectCount();

    // ---- selection ----
    /// @brief Objects of the selected rows, in row order.
    TObjects GetSelectedObjects();
    /// @brief The same as one shared list, made again only when the
    /// selection or the rows changed since it was last asked.
    TSharedObjectList GetSharedSelection();
    /// @brief How many lists of the selected objects the table made (for tests).
    std::uint64_t GetSelectionListsMade() const { return m_selectionListsMade; }
    std::size_t GetSelectedCount();
    /// @brief Selects the rows of objects with the same "/" names (rows
    /// already selected stay); reports the change when a row was added.
    void SelectObjectsByName(const TObjects& objects);
    /// @brief Deselects everything and reports it.
    void ClearSelectionAndNotify();
    void SelectAllRows();
    /// @brief Called after every change of the selection, by the user or by
    /// the program.
    void SetSelectionHandler(std::function<void()> handler) { m_onSelection = std::move(handler); }
    /// @brief Called after the rows were rebuilt (sort, filter, refill).
    void SetRowsChangedHandler(std::function<void()> handler) { m_onRows = std::move(handler); }

    // ---- sorting ----
    /// @brief Header click: sorts by that column only; a second click on
    /// the only sorted column turns its direction.
    void OnHeaderClicked(int logical);
    /// @brief Marks one column sorted or not (others keep their state); the
    /// sorted column furthest right on screen decides.
    void SetColumnSort(int logical, bool sorted, bool ascending = true);

    // ---- filters ----
    void SetColumnFilter(int logical, const TColumnFilter& filter);
    const TColumnFilter& GetColumnFilter(int logical) const;
    std::map<CStringU, bool> GetColumnValues(int logical);
    /// @brief Opens (or, for the column already open, closes) the filter popup.
    void OnFilterButton(int logical);
    TColumnFilterDialog* GetPopup() const { return m_popup.get(); }

    // ---- columns ----
    int GetColumnCount() const;
    /// @brief Logical index of a column name, or -1.
    int FindColumn(const CStringU& name) const;
    const CStringU& GetColumnName(int logical) const;
    bool IsPinned(int logical) const;
    /// @brief Fills a menu with one checkable action per column in screen
    /// order (pinned ones disabled); choosing one toggles the column.
    void FillColumnMenu(QMenu& menu);
    void SetColumnVisible(int logical, bool visible);
    /// @brief Columns the user sized keep their width; the others share the rest.
    void AutoFit(int width);
    void LoadColumnState(TProfile& profile);
    void SaveColumnState(TProfile& profile) const;
    /// @brief Where a damaged saved layout is reported.
    void SetWarningHandler(std::function<void(const QString&)> warn) { m_warn = std::move(warn); }

    // ---- the `window` commands ----
    /// @brief What a read of the window commands brings up to date first
    /// (the tabs view: its waiting refresh and all three tables); without it
    /// the table's own waiting changes.
    void SetCatchUp(std::function<void()> catchUp) { m_catchUp = std::move(catchUp); }
    /// @brief Brings the table's tab to the front.
    void Activate() override;
    std::vector<TColumn> GetColumns() override;
    TObjects GetVisibleObjects() override;
    void ClearSelection() override;
    void AddToSelectionByName(const TObjects& objects) override;

private:
    void CatchUp();
    void ScheduleFlush();
    /// The objects of the rows selected on screen (no Flush).
    const TSharedObjectList& ShownSelection();
    void UpdateSortKeys();
    void RestoreSelection(const TObjects& previous);
    void NotifySelection();

    QString m_name;
    std::set<CStringU> m_pinned;
    std::unique_ptr<TModel> m_model;
    std::unique_ptr<TTableItemModel> m_items;
    std::unique_ptr<TColumnFilterDialog> m_popup;
    std::vector<int> m_sort; ///< per logical column: 0 not sorted, 1 ascending, -1 descending
    std::vector<bool> m_userSized;
    std::vector<bool> m_widthLoaded;
    std::function<void()> m_onSelection;
    std::function<void()> m_onRows;
    std::function<void(const QString&)> m_warn;
    std::function<void()> m_catchUp;
    bool m_flushScheduled = false;
    int m_quiet = 0;                   ///< selection signals of our own rebuilds are not reported
    TSharedObjectList m_shown;         ///< ShownSelection's answer while m_shownValid
    bool m_shownValid = false;         ///< no change of the selection or the rows since
    const void* m_shownRows = nullptr; ///< the rows m_shown was made of
    std::size_t m_shownRowCount = 0;
    std::uint64_t m_selectionListsMade = 0;
};

} // namespace qor::gui
