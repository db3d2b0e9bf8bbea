/*
 * Builds a tab widget with one TReportControl per table tab and keeps those tables filled from the
 * shown libraries. Library selection messages reach RequestRefresh through TListeners.
 * RequestRefresh stores the latest list in m_requested and schedules Flush both at command end and
 * on the next event-loop turn; whichever runs first refreshes, and the other finds nothing
 * pending. Version-control and category messages only repaint. AddObject and RemoveObject change
 * the tables row by row and defer a Flush to command end. Reads through GetCounts or a table's
 * catch-up hook flush first, so they see the pending rows.
 */
#include "panes/TabsView.h"

#include "panes/GuiMessages.h"
#include "panes/PerTabCollector.h"

#include "platform/cmd/DeferredWork.h"
#include "platform/core/TCategory.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TMessageBroadcaster.h"

#include "platform/core/SlashName.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/KeyboardContextMenu.h"
#include "platform/kit/ReportHeader.h"

#include <QMenu>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

namespace attr = qor::core::attr;

// Construction data for one table: object name, translatable caption, column attribute names in
// display order, and the set handed to TReportControl as its pinned columns.
struct TTableSetup {
    const char* name;
    const char* caption;
    std::vector<CStringU> columns;
    std::set<CStringU> pinned;
};

// Returned in tab order. The constructor pairs these with cTableTabs one by one, so the order must
// stay Libraries, Cells, Views.
std::vector<TTableSetup> TableSetups()
{
    return {
        {"Libraries",
         "__$$Translatable$$_Libraries",
         {attr::kLibrary, attr::kReadOnly, attr::kPath, attr::kCreated, attr::kModified, attr::kModifiedBy,
          attr::kRepoLockedBy, attr::kVcStatus, attr::kVersion, attr::kBranch},
         {attr::kLibrary}},
        {"Cells",
         "__$$Translatable$$_Cells",
         {attr::kLibrary, attr::kCell, attr::kCategories, attr::kReadOnly, attr::kPath, attr::kCreated, attr::kModified,
          attr::kModifiedBy, attr::kRepoLockedBy, attr::kVcStatus, attr::kVersion, attr::kBranch},
         {attr::kLibrary, attr::kCell}},
        {"Views",
         "__$$Translatable$$_Views",
         {attr::kLibrary, attr::kCell, attr::kView, attr::kViewType, attr::kReadOnly, attr::kPath, attr::kCreated,
          attr::kModified, attr::kModifiedBy, attr::kReservedBy, attr::kRepoLockedBy, attr::kVcStatus, attr::kVersion,
          attr::kBranch},
         {attr::kLibrary, attr::kCell, attr::kView}},
    };
}

template <class T>
using TListener = qor::core::TMessageListener<T>;
using qor::core::TCategory;

} // namespace

/// The messages the view hears: which libraries to show, and changes that
/// alter what rows show without adding or removing rows.
class TTabsView::TListeners : TListener<TLibrariesWndSelectionChangedMsg>,
                              TListener<TNoLibrariesSelectionMsg>,
                              TListener<TVcsInfoModifiedMsg>,
                              TListener<qor::core::TPostCreateMessage<TCategory>>,
                              TListener<qor::core::TPreDestroyMessage<TCategory>>,
                              TListener<qor::core::TPostModifyMessage<TCategory, qor::core::eCategoryMemberAdded>>,
                              TListener<qor::core::TPostModifyMessage<TCategory, qor::core::eCategoryMemberRemoved>>,
                              TListener<qor::core::TPostModifyMessage<TCategory, qor::core::eCategoryRenamed>> {
public:
    explicit TListeners(TTabsView& view) : m_view(view) {}

private:
    void OnMessage(const TLibrariesWndSelectionChangedMsg& m) override
    {
        m_view.RequestRefresh(m.GetSelectedLibraries());
    }
    void OnMessage(const TNoLibrariesSelectionMsg& m) override { m_view.RequestRefresh(m.GetLibraries()); }
    // These changes alter values or category membership shown in existing rows, so a repaint is
    // enough and no refill is needed.
    void OnMessage(const TVcsInfoModifiedMsg&) override { m_view.Redraw(); }
    void OnMessage(const qor::core::TPostCreateMessage<TCategory>&) override { m_view.Redraw(); }
    void OnMessage(const qor::core::TPreDestroyMessage<TCategory>&) override { m_view.Redraw(); }
    void OnMessage(const qor::core::TPostModifyMessage<TCategory, qor::core::eCategoryMemberAdded>&) override
    {
        m_view.Redraw();
    }
    void OnMessage(const qor::core::TPostModifyMessage<TCategory, qor::core::eCategoryMemberRemoved>&) override
    {
        m_view.Redraw();
    }
    void OnMessage(const qor::core::TPostModifyMessage<TCategory, qor::core::eCategoryRenamed>&) override
    {
        m_view.Redraw();
    }

    // The owning view destroys this object first in its destructor, so the reference is not used
    // after the view is gone.
    TTabsView& m_view;
};

TTabsView::TTabsView(QWidget* parent) : QWidget(parent), m_listeners(std::make_unique<TListeners>(*this))
{
    setObjectName(QStringLiteral("TabsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QString::number(cTabsId));
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);
    // Walks cTableTabs in step with the setups. Moving columns out of each setup is fine because
    // TableSetups returns a fresh vector that lives for the whole loop.
    auto tabs = cTableTabs.begin();
    for (TTableSetup& setup : TableSetups()) {
        const TTableTab tab = *tabs++;
        auto* table = new TReportControl(QString::fromLatin1(setup.name), std::move(setup.columns),
                                         std::move(setup.pinned), m_tabs);
        // Indexed by tab value, so GetTable maps a tab straight to its table.
        m_tables[static_cast<std::size_t>(tab)] = table;
        // A read of the window commands sees the view's waiting refresh too.
        table->SetCatchUp([this] { Flush(); });
        // Each table reports its own tab; OnTableSelection drops reports from tables that are not
        // in front.
        table->SetSelectionHandler([this, tab] { OnTableSelection(tab); });
        table->SetRowsChangedHandler([this] {
            if (m_onRows)
                m_onRows();
        });
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        kit::gOpenContextMenuByKeys(*table);
        // The menu is built fresh on each request. If no builder is set, or the builder adds
        // nothing, no menu appears.
        QObject::connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& pos) {
            QMenu menu(table);
            if (m_buildMenu)
                m_buildMenu(menu);
            if (!menu.isEmpty())
                menu.exec(table->viewport()->mapToGlobal(pos));
        });
        table->GetHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(table->GetHeader(), &QWidget::customContextMenuRequested, this,
                         [this, tab](const QPoint& pos) { ShowColumnMenu(tab, pos); });
        QObject::connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
            if (m_onDoubleClick)
                m_onDoubleClick();
        });
        m_tabs->addTab(table, qlang::gTranslate(setup.caption));
    }
    // Seeds m_activeTab before currentChanged is connected, so selection reports from the front
    // table are accepted from the start.
    m_activeTab = GetCurrentTab();
    QObject::connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

TTabsView::~TTabsView()
{
    // Listeners go first, so no message reaches a half-destroyed view. Then a pending command-end
    // Flush is cancelled; the zero-delay timer uses this as its context, so Qt drops it with the
    // object.
    m_listeners.reset();
    qor::cmd::gCancelDeferredWork(this);
}

void TTabsView::Register(TWindowRegistry& windows)
{
    m_registrations.push_back(windows.Register<TTabsViewTarget>(*this));
    // Indexed by tab value, so its order must match cTableTabs.
    const TWindowPaneId ids[] = {TWindowPaneId::Libraries, TWindowPaneId::Cells, TWindowPaneId::Views};
    for (TTableTab tab : cTableTabs)
        m_registrations.push_back(windows.Register<TWindowTableTarget>(*GetTable(tab), gWindowSlot(ids[tab])));
}

void TTabsView::Redraw()
{
    for (TReportControl* table : m_tables)
        table->viewport()->update();
}

void TTabsView::RequestRefresh(const TLibraries& libraries)
{
    // Only the first request since the last Flush schedules work; later ones just replace the
    // list. Example: three selection messages in one command schedule once, and one refresh runs
    // with the third list.
    const bool first = !m_requested.has_value();
    m_requested = libraries;
    if (!first)
        return;
    qor::cmd::gDeferUntilCommandEnd(this, [this] { Flush(); });
    // Both the command-end hook and the timer call Flush; the second to run finds m_requested
    // empty and only flushes the tables.
    QTimer::singleShot(0, this, [this] { Flush(); });
}

TReportControl* TTabsView::GetTable(TTableTab tab) const
{
    // Any value outside the table tabs, eNoTable included, gives null instead of indexing past
    // m_tables.
    return gIsTableTab(tab) ? m_tables[static_cast<std::size_t>(tab)] : nullptr;
}

TTableTab TTabsView::GetCurrentTab() const
{
    const int index = m_tabs->currentIndex();
    // An index outside the table tabs, such as -1 when no tab is current, maps to eNoTable.
    return gIsTableTab(index) ? static_cast<TTableTab>(index) : eNoTable;
}

TSharedObjectList TTabsView::GetSelectedObjects() const
{
    TReportControl* table = GetCurrentTable();
    return table ? table->GetSharedSelection() : TSharedObjectList();
}

void TTabsView::SetCurrentTab(TTableTab tab)
{
    if (gIsTableTab(tab))
        m_tabs->setCurrentIndex(tab);
}

void TTabsView::OnTabChanged(int index)
{
    if (!gIsTableTab(index))
        return;
    const TTableTab tab = static_cast<TTableTab>(index);
    // Updated before the broadcast, so later reports from the new front table pass the check in
    // OnTableSelection.
    m_activeTab = tab;
    TReportControl* table = GetTable(tab);
    table->AutoFit(m_tabs->width());
    // The new table's selection goes out even when it is empty.
    const TSharedObjectList selected = table->GetSharedSelection();
    qor::core::TMessageBroadcaster<TReportControlSelectionChangedMsg>::BroadcastMessage(
        TReportControlSelectionChangedMsg(selected));
    if (m_onSelection)
        m_onSelection(tab, selected);
}

void TTabsView::OnTableSelection(TTableTab tab)
{
    // Only the table in front speaks for the selection.
    if (tab != m_activeTab)
        return;
    const TSharedObjectList selected = GetTable(tab)->GetSharedSelection();
    qor::core::TMessageBroadcaster<TReportControlSelectionChangedMsg>::BroadcastMessage(
        TReportControlSelectionChangedMsg(selected));
    if (m_onSelection)
        m_onSelection(tab, selected);
}

void TTabsView::RefreshTables(const TLibraries& libraries)
{
    // Clears a pending request, so an already scheduled Flush does not refill a second time.
    m_requested.reset();
    m_libraries = libraries;
    // With Show Files, the files below the libraries are loaded before collecting, so the
    // collector can visit them.
    if (m_showFiles)
        qor::core::TContainerDmObject::LoadFilesBelow(libraries);
    TPerTabObjectCollector collector(m_showFiles);
    auto& core = qor::core::TCore::GetInstance();
    // The library definitions are visited only when loaded, and before the libraries.
    if (core.IsLibDefsLoaded())
        collector.Visit(core.GetLibDefs());
    for (const auto& library : libraries)
        collector.Visit(library);
    for (TTableTab tab : cTableTabs) {
        TReportControl* table = GetTable(tab);
        // Replaces the rows, then clears the model filters, which ends column filters and Show
        // only selected; the header is repainted to drop its filter marks.
        table->SetObjects(collector.GetTable(tab));
        table->GetModel().ClearFilters();
        table->GetHeader()->viewport()->update();
        table->AutoFit(m_tabs->width());
    }
}

namespace {

/// The library of the same name in the list becomes this one (read again
/// from disk): a later refill shows the model's objects, not the old ones.
void gReplaceLibrary(TTabsView::TLibraries& libraries, const std::shared_ptr<qor::core::TContainerDmObject>& library)
{
    // Matches by slash name and skips null entries and the entry that already is this object.
    // Every match is replaced, so duplicates in the list all point to the new object.
    const CStringU name = qor::core::gSlashName(library);
    for (auto& held : libraries)
        if (held && held != library && qor::core::gSlashName(held) == name)
            held = library;
}

} // namespace

void TTabsView::AddObject(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    // Only library containers touch the held lists, both the shown one and a pending request, so
    // neither a later Refill nor the pending refresh brings back the old object.
    if (auto container = std::dynamic_pointer_cast<qor::core::TContainerDmObject>(object);
        container && container->GetKind() == qor::core::TContainerKind::Library) {
        gReplaceLibrary(m_libraries, container);
        if (m_requested)
            gReplaceLibrary(*m_requested, container);
    }
    TPerTabObjectCollector collector(m_showFiles);
    collector.Visit(object);
    // Each table receives only its own share, possibly empty; applying the change waits for the
    // deferred Flush.
    for (TTableTab tab : cTableTabs)
        GetTable(tab)->AddObjects(collector.GetTable(tab));
    qor::cmd::gDeferUntilCommandEnd(this, [this] { Flush(); });
}

void TTabsView::RemoveObject(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    TPerTabObjectCollector collector(m_showFiles);
    collector.Visit(object);
    for (TTableTab tab : cTableTabs)
        GetTable(tab)->RemoveObjects(collector.GetTable(tab));
    qor::cmd::gDeferUntilCommandEnd(this, [this] { Flush(); });
}

void TTabsView::Flush()
{
    if (m_requested) {
        // Taken out as a local copy because RefreshTables resets m_requested, which would destroy
        // a list passed by reference while it is being read.
        const TLibraries libraries = std::move(*m_requested);
        m_requested.reset();
        RefreshTables(libraries);
    }
    // Then every table applies its waiting changes.
    for (TReportControl* table : m_tables)
        table->Flush();
}

void TTabsView::Reset()
{
    // Drops a pending request, so a Flush that is still scheduled does not refill the emptied
    // tables.
    m_requested.reset();
    m_libraries.clear();
    for (TReportControl* table : m_tables) {
        table->SetObjects({});
        table->GetModel().ClearFilters();
        table->Flush();
    }
}

void TTabsView::SetShowFiles(bool show)
{
    m_showFiles = show;
    // Refill rebuilds at once from m_libraries and so also drops any pending request.
    Refill();
}

TTabsView::TCounts TTabsView::GetCounts()
{
    // Flushes first so the counts include pending refreshes. With no table tab current, all three
    // counts are zero.
    Flush();
    TReportControl* table = GetCurrentTable();
    if (!table)
        return {};
    return {table->GetSelectedCount(), table->GetVisibleCount(), table->GetObjectCount()};
}

void TTabsView::ShowColumnMenu(TTableTab tab, const QPoint& pos)
{
    TReportControl* table = GetTable(tab);
    if (!table)
        return;
    QMenu menu(table);
    QMenu* columns = menu.addMenu(qlang::gTranslate("__$$Translatable$$_Columns"));
    table->FillColumnMenu(*columns);
    menu.exec(table->GetHeader()->mapToGlobal(pos));
}

void TTabsView::LoadLayout(TProfile& profile)
{
    for (TReportControl* table : m_tables)
        table->LoadColumnState(profile);
}

void TTabsView::SaveLayout(TProfile& profile) const
{
    for (TReportControl* table : m_tables)
        table->SaveColumnState(profile);
}

void TTabsView::SetWarningHandler(std::function<void(const QString&)> warn)
{
    for (TReportControl* table : m_tables)
        table->SetWarningHandler(warn);
}

void TTabsView::resizeEvent(QResizeEvent* event)
{
    // Every table refits, not only the current one.
    QWidget::resizeEvent(event);
    for (TReportControl* table : m_tables)
        table->AutoFit(event->size().width());
}

} // namespace qor::gui
