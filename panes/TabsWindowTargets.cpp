/*
 * Adapts each table tab of a TTabsView to the `window` command target interface. It installs these
 * adapters in the TWindowTargets singleton while a TTabsWindowTargets lives. Each read goes
 * through Table(), which flushes the view first, so a command sees pending refreshes and queued
 * row changes.
 */
#include "panes/TabsWindowTargets.h"

#include "panes/TabsView.h"

#include "platform/kit/ReportHeader.h"

namespace qor::gui {

namespace {

// Indexed by tab value; the order must match cTableTabs.
const TWindowPaneId kIds[] = {TWindowPaneId::Libraries, TWindowPaneId::Cells, TWindowPaneId::Views};

class TTableTarget final : public TWindowTableTarget {
public:
    TTableTarget(TTabsView& view, TTableTab tab) : m_view(view), m_tab(tab) {}

    void Activate() override { m_view.SetCurrentTab(m_tab); }

    std::vector<TColumn> GetColumns() override
    {
        TReportControl& table = Table();
        const QHeaderView* header = table.GetHeader();
        std::vector<TColumn> columns;
        // Columns are listed in visual order; each visual position is mapped to its logical column
        // for the name. Hidden columns are included with false.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            columns.push_back({table.GetColumnName(logical), !header->isSectionHidden(logical)});
        }
        return columns;
    }

    TObjects GetVisibleObjects() override { return Table().GetModel().GetVisible(); }

    void ClearSelection() override { Table().ClearSelectionAndNotify(); }

    void SelectObjectsByName(const TObjects& objects) override { Table().SelectObjectsByName(objects); }

private:
    TReportControl& Table() const
    {
        m_view.Flush();
        return *m_view.GetTable(m_tab);
    }

    TTabsView& m_view;
    TTableTab m_tab;
};

} // namespace

TTabsWindowTargets::TTabsWindowTargets(TTabsView& view, std::function<void(bool)> showFiles)
{
    auto& targets = TWindowTargets::GetInstance();
    for (TTableTab tab : cTableTabs) {
        m_tables[static_cast<std::size_t>(tab)] = std::make_unique<TTableTarget>(view, tab);
        // The targets are owned here; the singleton holds only raw pointers.
        targets.SetTable(kIds[tab], m_tables[static_cast<std::size_t>(tab)].get());
    }
    targets.SetShowFilesHandler(std::move(showFiles));
}

TTabsWindowTargets::~TTabsWindowTargets()
{
    auto& targets = TWindowTargets::GetInstance();
    // A slot is cleared only if it still holds this object's target, so a target registered later
    // in its place stays.
    for (TTableTab tab : cTableTabs)
        if (targets.GetTable(kIds[tab]) == m_tables[static_cast<std::size_t>(tab)].get())
            targets.SetTable(kIds[tab], nullptr);
    targets.SetShowFilesHandler(nullptr);
}

} // namespace qor::gui
