/*
 * Lists the libraries as rows, each carrying an int id in cIdRole that maps through m_libraryById
 * to its library object. Changes of the list's selection are turned into broadcast messages.
 * m_selectedIds holds the ids whose selection has been announced. OnSelectionChanged checks the
 * widget's changes against that set, sends a TLibrariesWndSelectionChangedMsg per library entering
 * or leaving it, then a TNoLibrariesSelectionMsg once it is empty. m_quiet is raised around every
 * row change the pane makes itself, so those changes go unannounced. m_allLibraries keeps the
 * order libraries were added, which sorting uses as the file order.
 */
#include "panes/libraries/LibrariesWnd.h"

#include "foundation/CStringUQt.h"
#include "panes/PaneSupport.h"
#include "panes/WindowFace.h"
#include "platform/core/TDmObject.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace qor::gui {

namespace {
constexpr int cIdRole = Qt::UserRole + 1;

// Reads a row's id back; a row without the role reads 0.
std::int32_t gIdOf(const QListWidgetItem* item) { return item->data(cIdRole).toInt(); }
} // namespace

// The list is a child of this widget and fills it through a margin-free layout.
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
    // Both connections use the list's selection model; currentChanged only ever triggers the
    // no-selection message, and never while m_quiet is up.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TLibrariesWnd::OnSelectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this]() {
        if (!m_quiet)
            AnnounceNoSelectionIfEmpty();
    });
}

// Raising m_quiet here makes both handlers ignore signals sent while the child list is torn down.
TLibrariesWnd::~TLibrariesWnd() { m_quiet = true; }

void TLibrariesWnd::SetLibraries(const TLibraryList& libraries)
{
    // Starts from nothing: rows, ids, the announced selection and the file order are all reset.
    Clear();
    std::vector<TEntry> entries;
    entries.reserve(libraries.size());
    for (const auto& library : libraries) {
        if (!library)
            continue;
        // Next is handed the current id map, and the id it returns becomes this library's key and
        // its row's cIdRole value.
        const std::int32_t id = gLibraryItemIds().Next(m_libraryById);
        m_libraryById[id] = library;
        m_allLibraries.push_back(library);
        entries.push_back({gSlashName(library), id});
    }
    // In file order the entries already follow m_allLibraries, because both were filled in input
    // order.
    if (m_sortOrder != eLibraryOrderFile)
        SortEntries(entries); // in the file's order they are in place already
    AppendRows(entries);
    // Clear emptied the announced set and AppendRows ran quietly, so here the no-selection message
    // goes out with the caller's list.
    if (m_selectedIds.empty())
        qor::core::TMessageBroadcaster<TNoLibrariesSelectionMsg>::BroadcastMessage(TNoLibrariesSelectionMsg(libraries));
}

void TLibrariesWnd::AppendRows(const std::vector<TEntry>& entries)
{
    if (entries.empty())
        return;
    // All rows in one insertion: the view hears of it once, not once per
    // library, and lays itself out once.
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries.size()));
    for (const TEntry& entry : entries)
        texts.append(gToQString(entry.name));
    // Rows are appended in order, so entry i lands at row first + i.
    const int first = m_list->count();
    // m_quiet covers the insertion, so no selection or current-row change it causes is announced.
    m_quiet = true;
    m_list->addItems(texts);
    {
        // The new rows get their ids before anything has looked at them:
        // no one needs a notice of that change per row.
        const QSignalBlocker silent(m_list->model());
        for (std::size_t i = 0; i < entries.size(); ++i)
            m_list->item(first + static_cast<int>(i))->setData(cIdRole, entries[i].id);
    }
    m_quiet = false;
}

void TLibrariesWnd::AddLibrary(const TLibraryPtr& library)
{
    if (!library)
        return;
    // Appended as the last row whatever m_sortOrder is.
    const std::int32_t id = gLibraryItemIds().Next(m_libraryById);
    m_libraryById[id] = library;
    m_allLibraries.push_back(library);
    auto* item = new QListWidgetItem(gToQString(gSlashName(library)));
    item->setData(cIdRole, id);
    m_quiet = true;
    m_list->addItem(item);
    m_quiet = false;
}

void TLibrariesWnd::RemoveLibrary(const TLibraryPtr& library)
{
    if (!library)
        return;
    // By the object itself; a library the list holds under another object
    // (reloaded) is found by its exact name.
    QListWidgetItem* found = nullptr;
    // The first pass matches the held object pointer through each row's id.
    for (int row = 0; row < m_list->count() && found == nullptr; ++row) {
        QListWidgetItem* item = m_list->item(row);
        const auto it = m_libraryById.find(gIdOf(item));
        if (it != m_libraryById.end() && it->second == library)
            found = item;
    }
    if (found == nullptr) {
        const QString name = gToQString(gSlashName(library));
        // The second pass compares display texts exactly, and the first matching row wins.
        for (int row = 0; row < m_list->count() && found == nullptr; ++row)
            if (m_list->item(row)->text() == name)
                found = m_list->item(row);
    }
    if (found == nullptr)
        return;
    const std::int32_t id = gIdOf(found);
    const bool wasSelected = m_selectedIds.count(id) != 0;
    // The object is copied before its map entry goes, since m_allLibraries and the message still
    // need it.
    const TLibraryPtr object = m_libraryById[id];
    m_libraryById.erase(id);
    m_selectedIds.erase(id);
    // The row is deleted quietly; at most one message follows, and only when its id was in the
    // announced set.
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
    // Every held object with the same slash name but a different pointer is replaced by library,
    // in both the id map and m_allLibraries. Rows and ids stay as they are.
    for (auto& [id, held] : m_libraryById) {
        if (held == library || !(gSlashName(held) == name))
            continue;
        std::replace(m_allLibraries.begin(), m_allLibraries.end(), held, library);
        held = library;
    }
}

void TLibrariesWnd::Clear()
{
    // Only the widget's clear runs quietly; the maps are emptied afterwards.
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
        const QListWidgetItem* item = m_list->item(row);
        if (!item->isSelected())
            continue;
        const auto it = m_libraryById.find(gIdOf(item));
        if (it != m_libraryById.end())
            selected.push_back(it->second);
    }
    // An empty selection stands for all libraries in m_allLibraries order; otherwise the selected
    // ones come in row order.
    return selected.empty() ? m_allLibraries : selected;
}

void TLibrariesWnd::SetSortOrder(TLibraryOrder order)
{
    m_sortOrder = order;
    Sort();
}

void TLibrariesWnd::SortEntries(std::vector<TEntry>& entries)
{
    // Places looked up once, not searched for in every comparison.
    m_sortPositions.clear();
    // m_sortPositions maps each library's raw pointer to its index in m_allLibraries, so
    // FilePosition answers by map lookup during the sort. Emptying it afterwards sends
    // FilePosition back to its linear search.
    m_sortPositions.reserve(m_allLibraries.size());
    for (std::size_t i = 0; i < m_allLibraries.size(); ++i)
        m_sortPositions.emplace(m_allLibraries[i].get(), static_cast<std::int64_t>(i));
    std::stable_sort(entries.begin(), entries.end(), [this](const TEntry& a, const TEntry& b) {
        // File order compares positions; every other order compares names through
        // gCompareLibraryNames with that order.
        if (m_sortOrder == eLibraryOrderFile)
            return gCompareFileOrder(FilePosition(a.id), FilePosition(b.id)) < 0;
        return gCompareLibraryNames(a.name, b.name, m_sortOrder) < 0;
    });
    m_sortPositions.clear();
}

void TLibrariesWnd::Sort()
{
    std::vector<TEntry> entries;
    entries.reserve(static_cast<std::size_t>(m_list->count()));
    for (int row = 0; row < m_list->count(); ++row)
        entries.push_back({gFromQString(m_list->item(row)->text()), gIdOf(m_list->item(row))});
    // Sorting a copy lets the old row order be compared; if every row keeps its id in place,
    // nothing is rebuilt.
    std::vector<TEntry> sorted = entries;
    SortEntries(sorted);
    if (std::equal(sorted.begin(), sorted.end(), entries.begin(),
                   [](const TEntry& a, const TEntry& b) { return a.id == b.id; }))
        return;
    // The rows are made again in the new order, in one insertion; the
    // selection and the current row stay where they were, unannounced.
    const QListWidgetItem* current = m_list->currentItem();
    // -1 means no current row. The current id and scroll value are taken before clear discards
    // them.
    const std::int32_t currentId = current ? gIdOf(current) : -1;
    const int scrolled = m_list->verticalScrollBar()->value();
    m_quiet = true;
    m_list->clear();
    m_quiet = false;
    AppendRows(sorted);
    QItemSelection selection;
    QModelIndex currentIndex;
    // The selection is rebuilt from m_selectedIds, the announced set, matched by id rather than by
    // row.
    for (int row = 0; row < m_list->count(); ++row) {
        const std::int32_t id = gIdOf(m_list->item(row));
        const QModelIndex index = m_list->model()->index(row, 0);
        if (m_selectedIds.count(id) != 0)
            selection.select(index, index);
        if (id == currentId)
            currentIndex = index;
    }
    // m_selectedIds already matches, so restoring the current row and selection under m_quiet
    // keeps both handlers silent.
    m_quiet = true;
    if (currentIndex.isValid())
        m_list->selectionModel()->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_quiet = false;
    // The list stays scrolled where it was.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(scrolled);
}

std::int64_t TLibrariesWnd::FilePosition(std::int32_t id) const
{
    const auto it = m_libraryById.find(id);
    // An unknown id gives -1, as does a library missing from m_allLibraries.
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
    // Returns the displayed texts in current row order.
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
        // Every row whose text equals any of the names is selected, so rows sharing a text are all
        // selected.
        if (std::find(names.begin(), names.end(), text) != names.end()) {
            const QModelIndex index = m_list->model()->index(row, 0);
            selection.select(index, index);
        }
    }
    // ClearAndSelect replaces the whole selection; the resulting signal reaches
    // OnSelectionChanged, which does the announcing.
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (selection.isEmpty() && !hadSelection)
        AnnounceNoSelectionIfEmpty(); // nothing changed: the list tells no one else
}

void TLibrariesWnd::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Changes the pane makes to its own rows are not announced.
    if (m_quiet)
        return;
    // Deselections go first. For each announced id, the id is dropped and then its message is
    // sent, with GetSelectedLibraries already reflecting the widget's new selection.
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
    // Then selections: each newly selected known id is announced and added to m_selectedIds after
    // its message.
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
    // Sends the no-selection message once no announced id is left.
    AnnounceNoSelectionIfEmpty();
}

void TLibrariesWnd::AnnounceNoSelectionIfEmpty()
{
    // The message carries every library in m_allLibraries order.
    if (m_selectedIds.empty())
        qor::core::TMessageBroadcaster<TNoLibrariesSelectionMsg>::BroadcastMessage(
            TNoLibrariesSelectionMsg(m_allLibraries));
}

void TLibrariesWnd::Register(TWindowRegistry& windows)
{
    // Both registration handles are kept in m_registrations: one as the libraries pane target, one
    // as a window pane in the available-libraries slot.
    m_registrations.push_back(windows.Register<TLibrariesPaneTarget>(*this));
    m_registrations.push_back(
        windows.Register<TWindowPaneTarget>(*this, gWindowSlot(TWindowPaneId::AvailableLibraries)));
}

void TLibrariesWnd::Activate() { gActivateDockedPane(this, m_list); }

void TLibrariesWnd::Select(const std::vector<std::vector<CStringU>>& items) { SelectByNames(gFirstOfEach(items)); }

// The dump is the row texts in current order, joined by gJoinDumpLines.
std::optional<CStringU> TLibrariesWnd::Dump() { return gJoinDumpLines(GetItemTexts()); }

} // namespace qor::gui
