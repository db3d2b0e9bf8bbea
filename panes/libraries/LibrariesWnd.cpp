#include "panes/libraries/LibrariesWnd.h"

#include "foundation/CStringUQt.h"
#include "panes/PaneSupport.h"
#include "panes/WindowFace.h"
#include "platform/core/TDmObject.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qor::gui {

namespace {
constexpr int cIdRole = Qt::UserRole + 1;
}

/// A list item that sorts by the pane's current order.
class TLibrariesWnd::TItem : public QListWidgetItem {
public:
    TItem(const TLibrariesWnd* pane, const CStringU& name, std::int32_t id)
        : QListWidgetItem(gToQString(name)), m_pane(pane), m_name(name), m_id(id)
    {
        setData(cIdRole, id);
    }
    bool operator<(const QListWidgetItem& other) const override
    {
        const auto& that = static_cast<const TItem&>(other);
        if (m_pane->m_sortOrder == eLibraryOrderFile)
            return gCompareFileOrder(m_pane->FilePosition(m_id), m_pane->FilePosition(that.m_id)) < 0;
        return gCompareLibraryNames(m_name, that.m_name, m_pane->m_sortOrder) < 0;
    }
    std::int32_t GetId() const { return m_id; }

private:
    const TLibrariesWnd* m_pane;
    CStringU m_name;
    std::int32_t m_id;
};

TLibrariesWnd::TLibrariesWnd(QWidget* parent) : QWidget(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("TLibrariesWnd"));
    m_list->setObjectName(QString::number(cListId));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    // The selection stays visible when the list loses the focus.
    QPalette palette = m_list->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TLibrariesWnd::OnSelectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this]() {
        if (!m_quiet)
            AnnounceNoSelectionIfEmpty();
    });
}

TLibrariesWnd::~TLibrariesWnd() { m_quiet = true; }

void TLibrariesWnd::SetLibraries(const TLibraryList& libraries)
{
    Clear();
    for (const auto& library : libraries)
        AddLibrary(library);
    if (m_sortOrder != eLibraryOrderFile)
        Sort(); // in the file's order they are in place already: added in it
    if (m_selectedIds.empty())
        qor::core::TMessageBroadcaster<TNoLibrariesSelectionMsg>::BroadcastMessage(TNoLibrariesSelectionMsg(libraries));
}

void TLibrariesWnd::AddLibrary(const TLibraryPtr& library)
{
    if (!library)
        return;
    const std::int32_t id = gLibraryItemIds().Next(m_libraryById);
    m_libraryById[id] = library;
    m_allLibraries.push_back(library);
    m_quiet = true;
    m_list->addItem(new TItem(this, gSlashName(library), id));
    m_quiet = false;
}

void TLibrariesWnd::RemoveLibrary(const TLibraryPtr& library)
{
    if (!library)
        return;
    // By the object itself; a library the list holds under another object
    // (reloaded) is found by its exact name.
    QListWidgetItem* found = nullptr;
    for (int row = 0; row < m_list->count() && found == nullptr; ++row) {
        auto* item = static_cast<TItem*>(m_list->item(row));
        const auto it = m_libraryById.find(item->GetId());
        if (it != m_libraryById.end() && it->second == library)
            found = item;
    }
    if (found == nullptr) {
        const QString name = gToQString(gSlashName(library));
        for (int row = 0; row < m_list->count() && found == nullptr; ++row)
            if (m_list->item(row)->text() == name)
                found = m_list->item(row);
    }
    if (found == nullptr)
        return;
    const std::int32_t id = static_cast<TItem*>(found)->GetId();
    const bool wasSelected = m_selectedIds.count(id) != 0;
    const TLibraryPtr object = m_libraryById[id];
    m_libraryById.erase(id);
    m_selectedIds.erase(id);
    m_quiet = true;
    delete found;
    m_quiet = false;
    m_allLibraries.erase(std::remove(m_allLibraries.begin(), m_allLibraries.end(), object), m_allLibraries.end());
    if (wasSelected)
        qor::core::TMessageBroadcaster<TLibrariesWndSelectionChangedMsg>::BroadcastMessage(
            TLibrariesWndSelectionChangedMsg(object, false, GetSelectedLibraries()));
}

void TLibrariesWnd::ReplaceLibrary(const TLibraryPtr& library)
{
    if (!library)
        return;
    const CStringU name = gSlashName(library);
    for (auto& [id, held] : m_libraryById) {
        if (held == library || !(gSlashName(held) == name))
            continue;
        std::replace(m_allLibraries.begin(), m_allLibraries.end(), held, library);
        held = library;
    }
}

void TLibrariesWnd::Clear()
{
    m_quiet = true;
    m_list->clear();
    m_quiet = false;
    m_libraryById.clear();
    m_selectedIds.clear();
    m_allLibraries.clear();
}

TLibraryList TLibrariesWnd::GetSelectedLibraries() const
{
    TLibraryList selected;
    for (int row = 0; row < m_list->count(); ++row) {
        auto* item = static_cast<TItem*>(m_list->item(row));
        if (!item->isSelected())
            continue;
        const auto it = m_libraryById.find(item->GetId());
        if (it != m_libraryById.end())
            selected.push_back(it->second);
    }
    return selected.empty() ? m_allLibraries : selected;
}

void TLibrariesWnd::SetSortOrder(TLibraryOrder order)
{
    m_sortOrder = order;
    Sort();
}

void TLibrariesWnd::Sort()
{
    // Places looked up once, not searched for in every comparison.
    m_sortPositions.clear();
    m_sortPositions.reserve(m_allLibraries.size());
    for (std::size_t i = 0; i < m_allLibraries.size(); ++i)
        m_sortPositions.emplace(m_allLibraries[i].get(), static_cast<std::int64_t>(i));
    m_quiet = true;
    m_list->sortItems(Qt::AscendingOrder);
    m_quiet = false;
    m_sortPositions.clear();
}

std::int64_t TLibrariesWnd::FilePosition(std::int32_t id) const
{
    const auto it = m_libraryById.find(id);
    if (it == m_libraryById.end())
        return -1;
    if (!m_sortPositions.empty()) {
        const auto place = m_sortPositions.find(it->second.get());
        return place == m_sortPositions.end() ? -1 : place->second;
    }
    const auto position = std::find(m_allLibraries.begin(), m_allLibraries.end(), it->second);
    return position == m_allLibraries.end() ? -1 : position - m_allLibraries.begin();
}

std::vector<CStringU> TLibrariesWnd::GetItemTexts() const
{
    std::vector<CStringU> texts;
    for (int row = 0; row < m_list->count(); ++row)
        texts.push_back(gFromQString(m_list->item(row)->text()));
    return texts;
}

void TLibrariesWnd::SelectByNames(const std::vector<CStringU>& names)
{
    // One change of the selection model: the pane announces each library
    // whose state changed, the listeners see one burst.
    const bool hadSelection = m_list->selectionModel()->hasSelection();
    QItemSelection selection;
    for (int row = 0; row < m_list->count(); ++row) {
        const CStringU text = gFromQString(m_list->item(row)->text());
        if (std::find(names.begin(), names.end(), text) != names.end()) {
            const QModelIndex index = m_list->model()->index(row, 0);
            selection.select(index, index);
        }
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (selection.isEmpty() && !hadSelection)
        AnnounceNoSelectionIfEmpty(); // nothing changed: the list tells no one else
}

void TLibrariesWnd::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_quiet)
        return;
    for (const QModelIndex& index : deselected.indexes()) {
        const std::int32_t id = index.data(cIdRole).toInt();
        if (m_selectedIds.count(id) == 0)
            continue;
        const auto it = m_libraryById.find(id);
        if (it != m_libraryById.end()) {
            m_selectedIds.erase(id); // the announced selection no longer holds it
            qor::core::TMessageBroadcaster<TLibrariesWndSelectionChangedMsg>::BroadcastMessage(
                TLibrariesWndSelectionChangedMsg(it->second, false, GetSelectedLibraries()));
        }
        m_selectedIds.erase(id);
    }
    for (const QModelIndex& index : selected.indexes()) {
        const std::int32_t id = index.data(cIdRole).toInt();
        if (m_selectedIds.count(id) != 0)
            return; // already known: nothing more to announce
        const auto it = m_libraryById.find(id);
        if (it != m_libraryById.end()) {
            qor::core::TMessageBroadcaster<TLibrariesWndSelectionChangedMsg>::BroadcastMessage(
                TLibrariesWndSelectionChangedMsg(it->second, true, GetSelectedLibraries()));
            m_selectedIds.insert(id);
        }
    }
    AnnounceNoSelectionIfEmpty();
}

void TLibrariesWnd::AnnounceNoSelectionIfEmpty()
{
    if (m_selectedIds.empty())
        qor::core::TMessageBroadcaster<TNoLibrariesSelectionMsg>::BroadcastMessage(
            TNoLibrariesSelectionMsg(m_allLibraries));
}

void TLibrariesWnd::Register(TWindowRegistry& windows)
{
    m_registrations.push_back(windows.Register<TLibrariesPaneTarget>(*this));
    m_registrations.push_back(
        windows.Register<TWindowPaneTarget>(*this, gWindowSlot(TWindowPaneId::AvailableLibraries)));
}

void TLibrariesWnd::Activate() { gActivateDockedPane(this, m_list); }

void TLibrariesWnd::Select(const std::vector<std::vector<CStringU>>& items) { SelectByNames(gFirstOfEach(items)); }

std::optional<CStringU> TLibrariesWnd::Dump() { return gJoinDumpLines(GetItemTexts()); }

} // namespace qor::gui
