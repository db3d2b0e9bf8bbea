/*
 * Implements the object table widget over a TModel: rows, selection, sorting, column filters, the
 * saved column layout and the `window` command entry points. Row changes go to the model, and a
 * zero-delay timer flushes them once per event-loop pass. Flush rebuilds the rows through
 * TTableItemModel, restores the previous selection by object identity, and reports a selection
 * change only when the selected count differs. m_quiet counts nested selection changes made by the
 * code, so the selectionChanged slot stays silent during them and callers notify once afterwards.
 * The selection list is cached against the published rows' buffer and size, and any row or
 * selection signal invalidates the cache.
 */
#include "panes/ReportControl.h"

#include "panes/ColumnFilterPopup.h"
#include "panes/TableItemModel.h"

#include "foundation/CStringUQt.h"
#include "foundation/Profile.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/core/TBaseObject.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/ReportGeometry.h"
#include "platform/kit/ReportHeader.h"

#include <QGuiApplication>
#include <QItemSelection>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace qor::gui {

TReportControl::TReportControl(QString name, std::vector<CStringU> columns, std::set<CStringU> pinned, QWidget* parent)
    : kit::TReportView(parent), m_name(std::move(name)), m_pinned(std::move(pinned)),
      m_model(std::make_unique<TModel>(std::move(columns))), m_items(std::make_unique<TTableItemModel>(*m_model)),
      m_popup(std::make_unique<TColumnFilterDialog>(this))
{
    setObjectName(m_name);
    setModel(m_items.get());
    // The sort state, user-sized and width-loaded arrays are indexed by logical column and sized
    // here to the model's column count.
    const std::size_t n = m_model->GetColumns().size();
    m_sort.assign(n, 0);
    m_userSized.assign(n, false);
    m_widthLoaded.assign(n, false);
    // Every section starts 25 pixels wide until a width from the profile or an auto-fit changes
    // it.
    for (std::size_t i = 0; i < n; ++i)
        GetHeader()->resizeSection(static_cast<int>(i), 25);

    kit::TReportHeader* header = GetHeader();
    header->SetFilterActiveQuery([this](int logical) { return GetColumnFilter(logical).IsActive(); });
    header->SetFilterButtonHandler([this](int logical) { OnFilterButton(logical); });
    QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { OnHeaderClicked(logical); });
    // Only drags by the user mark a column as user-sized. Resizes made by code, such as auto-fit,
    // leave the mark unset, so AutoFit may keep sizing that column.
    QObject::connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (GetHeader()->IsUserResizing() && logical >= 0 && static_cast<std::size_t>(logical) < m_userSized.size())
            m_userSized[static_cast<std::size_t>(logical)] = true;
    });
    QObject::connect(header, &QHeaderView::sectionMoved, this, [this](int logical, int from, int to) {
        if (IsPinned(logical)) {
            // Pinned columns stay where they are.
            QSignalBlocker block(GetHeader());
            // The signal is blocked so that moving back does not re-enter this slot; from and to
            // are visual positions, so the section goes from to back to from.
            GetHeader()->moveSection(to, from);
            return;
        }
        // Sort keys follow display order, so a move can change which sorted column decides.
        UpdateSortKeys();
    });
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this](const QItemSelection&, const QItemSelection&) {
                         // Any selection change drops the cached list. Outside a quiet section the
                         // owner is told at once.
                         m_shownValid = false;
                         if (m_quiet == 0)
                             NotifySelection();
                     });
    // A reset clears the selection without a signal; new rows are new objects.
    const auto rowsChanged = [this] { m_shownValid = false; };
    QObject::connect(m_items.get(), &QAbstractItemModel::modelReset, this, rowsChanged);
    QObject::connect(m_items.get(), &QAbstractItemModel::layoutChanged, this, rowsChanged);
    QObject::connect(m_items.get(), &QAbstractItemModel::rowsInserted, this, rowsChanged);
    QObject::connect(m_items.get(), &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    QObject::connect(m_items.get(), &QAbstractItemModel::rowsMoved, this, rowsChanged);
    // An applied filter goes through SetColumnFilter, which flushes at once. Closing the popup
    // clears the header's open-column mark.
    m_popup->SetApplyHandler([this](int column, const TColumnFilter& filter) { SetColumnFilter(column, filter); });
    m_popup->SetCloseHandler([this] { GetHeader()->SetOpenColumn(-1); });
    m_popup->hide();
}

TReportControl::~TReportControl()
{
    // The view lets go of the item model before the model goes.
    setModel(nullptr);
}

// ---- rows ----

void TReportControl::SetObjects(TObjects objects)
{
    m_model->SetObjects(std::move(objects));
    ScheduleFlush();
}

void TReportControl::AddObjects(const TObjects& objects)
{
    m_model->AddObjects(objects);
    ScheduleFlush();
}

void TReportControl::RemoveObjects(const TObjects& objects)
{
    m_model->RemoveObjects(objects);
    ScheduleFlush();
}

void TReportControl::ShowOnlySelected()
{
    // The selection is read before the base list is restricted, and the flush runs now rather than
    // on the timer, so the rows shrink immediately.
    m_model->ShowOnlySelected(GetSelectedObjects());
    Flush();
}

void TReportControl::ClearColumnFilters()
{
    m_model->ClearFilters();
    Flush();
    GetHeader()->viewport()->update();
}

void TReportControl::ShowAll()
{
    m_model->ShowAll();
    // Unlike TModel::ShowAll, this also clears the column filters; ClearColumnFilters does the
    // flush and repaints the header's filter marks.
    ClearColumnFilters();
}

void TReportControl::ScheduleFlush()
{
    // At most one timer is pending. The flag is cleared before flushing, so a change made during
    // the flush schedules another. The timer is bound to this, so it does not fire after the
    // control is gone.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        Flush();
    });
}

void TReportControl::Flush()
{
    // Without waiting changes nothing is rebuilt, so the selection and row callbacks fire only
    // after real changes.
    if (!m_model->IsStale())
        return;
    // The selection is copied as objects before the rows change, because row indexes point at
    // other objects afterwards and the cached list is rebuilt.
    const TSharedObjectList previous = ShownSelection();
    ++m_quiet;
    m_items->Flush();
    RestoreSelection(previous);
    --m_quiet;
    // Restoring keeps only the previous objects that are still visible. When some were filtered
    // out or removed the count drops, and listeners hear of it once; for example three selected
    // and one removed gives 2 against 3, so NotifySelection runs.
    if (GetSelectedCount() != previous.size())
        NotifySelection();
    if (m_onRows)
        m_onRows();
}

std::size_t TReportControl::GetVisibleCount() { return m_model->GetVisible().size(); }

std::size_t TReportControl::GetObjectCount() { return m_model->GetObjectCount(); }

// ---- selection ----

namespace {

/// Marks of the selected rows of a view (one byte per row).
std::vector<char> SelectedRowMarks(const QItemSelectionModel& selection, std::size_t rows)
{
    // Rows outside 0..rows-1 are skipped, so ranges left from before a rebuild cannot index past
    // the marks.
    std::vector<char> marks(rows, 0);
    for (const QItemSelectionRange& range : selection.selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && static_cast<std::size_t>(row) < rows)
                marks[static_cast<std::size_t>(row)] = 1;
    return marks;
}

} // namespace

TReportControl::TObjects TReportControl::GetSelectedObjects() { return GetSharedSelection(); }

TSharedObjectList TReportControl::GetSharedSelection()
{
    // Inside a quiet section the flush is skipped, so the answer reflects the published rows as
    // they stand mid-update.
    if (m_quiet == 0)
        Flush();
    return ShownSelection();
}

const TSharedObjectList& TReportControl::ShownSelection()
{
    const TObjects& rows = m_model->GetPublished();
    // The rows themselves are compared too: the model may publish new rows
    // before the item model tells the view.
    if (m_shownValid && m_shownRows == rows.data() && m_shownRowCount == rows.size())
        return m_shown;
    // Marking rows first gives the list in row order, whatever order the ranges were selected in.
    const std::vector<char> marks = SelectedRowMarks(*selectionModel(), rows.size());
    TObjects selected;
    selected.reserve(static_cast<std::size_t>(std::count(marks.begin(), marks.end(), 1)));
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (marks[i])
            selected.push_back(rows[i]);
    m_shown = TSharedObjectList(std::move(selected));
    m_shownValid = true;
    m_shownRows = rows.data();
    m_shownRowCount = rows.size();
    // Counts how often the list was built anew rather than taken from the cache.
    ++m_selectionListsMade;
    return m_shown;
}

std::size_t TReportControl::GetSelectedCount()
{
    if (m_quiet == 0)
        Flush();
    // Counted from the ranges (merged where they overlap), not row by row.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::size_t count = 0;
    int end = -1;
    // The spans are sorted by top, and each counts only the rows past the furthest bottom seen so
    // far. For example, (2,5) adds 4 and sets end 5; (4,8) then starts at 6 and adds 3, for 7
    // rows, 2 through 8.
    for (const auto& [top, bottom] : spans) {
        const int from = std::max(top, end + 1);
        if (bottom >= from)
            count += static_cast<std::size_t>(bottom - from + 1);
        end = std::max(end, bottom);
    }
    return count;
}

void TReportControl::RestoreSelection(const TObjects& previous)
{
    if (previous.empty())
        return;
    // Matching is by object identity, so an object replaced by a different object of the same name
    // is not reselected.
    std::unordered_set<const qor::core::TBaseObject*> wanted;
    wanted.reserve(previous.size());
    for (const auto& object : previous)
        wanted.insert(object.get());
    const TObjects& rows = m_model->GetPublished();
    const int lastColumn = m_items->columnCount() - 1;
    QItemSelection selection;
    std::size_t i = 0;
    // Each run of consecutive wanted rows becomes one range over all columns, so a run of N rows
    // costs one range rather than N.
    while (i < rows.size()) {
        if (!wanted.count(rows[i].get())) {
            ++i;
            continue;
        }
        const std::size_t top = i;
        while (i < rows.size() && wanted.count(rows[i].get()))
            ++i;
        selection.append(QItemSelectionRange(m_items->index(static_cast<int>(top), 0),
                                             m_items->index(static_cast<int>(i - 1), lastColumn)));
    }
    // ClearAndSelect also drops whatever selection the view kept through the rebuild.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TReportControl::SelectObjectsByName(const TObjects& objects)
{
    Flush();
    const TObjects& rows = m_model->GetPublished();
    // With nothing named or no rows, the selection stays as it is and nobody is notified.
    if (objects.empty() || rows.empty())
        return;
    // The objects a script names are usually the rows' own objects: those
    // are found by identity; names are made only for the others.
    std::unordered_set<const qor::core::TBaseObject*> given;
    for (const auto& object : objects)
        if (object)
            given.insert(object.get());
    std::vector<char> wanted(rows.size(), 0);
    std::unordered_set<const qor::core::TBaseObject*> found;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] && given.count(rows[i].get())) {
            wanted[i] = 1;
            found.insert(rows[i].get());
        }
    // Names are made only when some given object is not itself a row. A name matching several rows
    // selects all of them.
    if (found.size() < given.size()) {
        std::unordered_set<CStringU> names;
        for (const auto* object : given)
            if (!found.count(object))
                names.insert(qor::cmd::gSlashName(*object));
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!wanted[i] && rows[i] && names.count(qor::cmd::gSlashName(*rows[i])))
                wanted[i] = 1;
    }
    // Rows already selected stay; runs of newly selected rows become one range each.
    // The first named row comes into sight, as a click on a found item does.
    const auto first = std::find(wanted.begin(), wanted.end(), 1);
    if (first != wanted.end())
        scrollTo(m_items->index(static_cast<int>(first - wanted.begin()), 0));
    const std::vector<char> marks = SelectedRowMarks(*selectionModel(), rows.size());
    const int lastColumn = m_items->columnCount() - 1;
    QItemSelection added;
    std::size_t i = 0;
    while (i < rows.size()) {
        // Rows already selected are skipped, so Select adds only new ranges. When every named row
        // was already selected, no range is added and no notification is sent.
        if (!wanted[i] || marks[i]) {
            ++i;
            continue;
        }
        const std::size_t top = i;
        while (i < rows.size() && wanted[i] && !marks[i])
            ++i;
        added.append(QItemSelectionRange(m_items->index(static_cast<int>(top), 0),
                                         m_items->index(static_cast<int>(i - 1), lastColumn)));
    }
    if (added.isEmpty())
        return;
    // The selectionChanged slot stays quiet during the call, and one notification follows.
    ++m_quiet;
    selectionModel()->select(added, QItemSelectionModel::Select);
    --m_quiet;
    NotifySelection();
}

void TReportControl::ClearSelectionAndNotify()
{
    Flush();
    ++m_quiet;
    selectionModel()->clearSelection();
    --m_quiet;
    NotifySelection();
}

void TReportControl::SelectAllRows()
{
    Flush();
    ++m_quiet;
    selectAll();
    --m_quiet;
    NotifySelection();
}

void TReportControl::NotifySelection()
{
    if (m_onSelection)
        m_onSelection();
}

// ---- sorting ----

void TReportControl::OnHeaderClicked(int logical)
{
    // A click makes this column the only sorted one. Clicking the sole sorted column flips its
    // direction, and every other case starts ascending. For example, with only column 2 sorted
    // (+1), a click on 2 gives -1; with columns 1 and 2 sorted, a click on 2 gives +1 on column 2
    // alone.
    if (logical < 0 || static_cast<std::size_t>(logical) >= m_sort.size())
        return;
    const bool onlyThis = m_sort[static_cast<std::size_t>(logical)] != 0 &&
                          std::count(m_sort.begin(), m_sort.end(), 0) == static_cast<std::ptrdiff_t>(m_sort.size()) - 1;
    const bool ascending = onlyThis ? m_sort[static_cast<std::size_t>(logical)] < 0 : true;
    std::fill(m_sort.begin(), m_sort.end(), 0);
    m_sort[static_cast<std::size_t>(logical)] = ascending ? 1 : -1;
    UpdateSortKeys();
}

void TReportControl::SetColumnSort(int logical, bool sorted, bool ascending)
{
    if (logical < 0 || static_cast<std::size_t>(logical) >= m_sort.size())
        return;
    // Unlike a header click, this changes one column and leaves the other columns sorted.
    m_sort[static_cast<std::size_t>(logical)] = sorted ? (ascending ? 1 : -1) : 0;
    UpdateSortKeys();
}

void TReportControl::UpdateSortKeys()
{
    std::vector<TSortKey> keys;
    int deciding = -1;
    kit::TReportHeader* header = GetHeader();
    // The walk follows visual order so the keys come in display order. The last sorted column met
    // decides and gets the header's sort indicator.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || m_sort[static_cast<std::size_t>(logical)] == 0)
            continue;
        keys.push_back({GetColumnName(logical), m_sort[static_cast<std::size_t>(logical)] > 0});
        deciding = logical;
    }
    header->setSortIndicatorShown(deciding >= 0);
    if (deciding >= 0)
        header->setSortIndicator(deciding, m_sort[static_cast<std::size_t>(deciding)] > 0 ? Qt::AscendingOrder
                                                                                          : Qt::DescendingOrder);
    m_model->SetSortKeys(std::move(keys));
    ScheduleFlush();
}

// ---- filters ----

void TReportControl::SetColumnFilter(int logical, const TColumnFilter& filter)
{
    if (logical < 0 || logical >= GetColumnCount())
        return;
    m_model->SetColumnFilter(GetColumnName(logical), filter);
    // Filters apply at once rather than on the timer, and the header is repainted so its filter
    // mark follows.
    Flush();
    GetHeader()->viewport()->update();
}

const TColumnFilter& TReportControl::GetColumnFilter(int logical) const
{
    // An out-of-range column gets a static default filter, so a reference can still be returned.
    static const TColumnFilter none;
    if (logical < 0 || logical >= GetColumnCount())
        return none;
    return m_model->GetColumnFilter(GetColumnName(logical));
}

std::map<CStringU, bool> TReportControl::GetColumnValues(int logical)
{
    if (logical < 0 || logical >= GetColumnCount())
        return {};
    return m_model->GetColumnValues(GetColumnName(logical));
}

void TReportControl::OnFilterButton(int logical)
{
    kit::TReportHeader* header = GetHeader();
    // A second click on the button of the column whose popup is open closes the popup.
    if (m_popup->isVisible() && m_popup->GetColumn() == logical) {
        m_popup->Cancel();
        return;
    }
    if (m_popup->JustClosed(logical))
        return;
    // The anchor is the bottom-right corner of the section in global coordinates. The popup is
    // placed within the anchor's screen, else the primary screen, else a large fixed area.
    const QPoint anchor = header->mapToGlobal(
        QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical), header->height()));
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QSize size = m_popup->minimumSize();
    // The popup is loaded with the current filter and the column's values over the base list
    // before it is shown.
    m_popup->Load(logical, GetColumnFilter(logical), GetColumnValues(logical));
    header->SetOpenColumn(logical);
    m_popup->setGeometry(QRect(kit::gPlacePopup(anchor, size.width(), size.height(), area, header->height()), size));
    m_popup->show();
    m_popup->raise();
    m_popup->activateWindow();
}

// ---- columns ----

int TReportControl::GetColumnCount() const { return static_cast<int>(m_model->GetColumns().size()); }

int TReportControl::FindColumn(const CStringU& name) const
{
    const auto& columns = m_model->GetColumns();
    const auto found = std::find(columns.begin(), columns.end(), name);
    return found == columns.end() ? -1 : static_cast<int>(found - columns.begin());
}

const CStringU& TReportControl::GetColumnName(int logical) const
{
    // at() throws std::out_of_range for a bad index, so callers pass checked or header-given
    // columns.
    return m_model->GetColumns().at(static_cast<std::size_t>(logical));
}

bool TReportControl::IsPinned(int logical) const
{
    return logical >= 0 && logical < GetColumnCount() && m_pinned.count(GetColumnName(logical)) != 0;
}

void TReportControl::FillColumnMenu(QMenu& menu)
{
    kit::TReportHeader* header = GetHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        QAction* action = menu.addAction(gToQString(GetColumnName(logical)));
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(logical));
        // Pinned columns are listed but greyed out, so the menu cannot hide them.
        action->setEnabled(!IsPinned(logical));
        QObject::connect(action, &QAction::toggled, this, [this, logical](bool on) { SetColumnVisible(logical, on); });
    }
}

void TReportControl::SetColumnVisible(int logical, bool visible)
{
    if (logical < 0 || logical >= GetColumnCount() || (IsPinned(logical) && !visible))
        return;
    GetHeader()->setSectionHidden(logical, !visible);
    // A column whose section had shrunk to zero width returns at the minimum fit width.
    if (visible && GetHeader()->sectionSize(logical) == 0)
        GetHeader()->resizeSection(logical, kit::kMinimumFitWidth);
}

void TReportControl::AutoFit(int width)
{
    // Columns the user sized, or whose width came from the profile, keep their width; auto-fit
    // sizes only the others.
    std::vector<bool> fixed(static_cast<std::size_t>(GetColumnCount()));
    for (std::size_t i = 0; i < fixed.size(); ++i)
        fixed[i] = m_userSized[i] || m_widthLoaded[i];
    AutoFitColumns(width, fixed);
}

void TReportControl::LoadColumnState(TProfile& profile)
{
    struct TSaved {
        int visible, width, index;
    };
    const int n = GetColumnCount();
    std::vector<TSaved> saved;
    for (int i = 0; i < n; ++i) {
        const QString section = m_name + '/' + gToQString(GetColumnName(i));
        // -1 stands for "not saved" in all three fields.
        saved.push_back({profile.GetSectionInt(section, QStringLiteral("Visible"), -1),
                         profile.GetSectionInt(section, QStringLiteral("Width"), -1),
                         profile.GetSectionInt(section, QStringLiteral("Index"), -1)});
    }
    // The whole layout is read before any of it is applied; positions that
    // are out of range or given twice make the order unusable.
    bool orderUsable = true;
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    for (const TSaved& s : saved) {
        if (s.index == -1)
            continue;
        // For example, with 3 columns the indexes 0, 2, 2 fail on the repeated 2, and 0, 5, -1
        // fail on the 5; a -1 never counts.
        if (s.index < 0 || s.index >= n || taken[static_cast<std::size_t>(s.index)]) {
            orderUsable = false;
            break;
        }
        taken[static_cast<std::size_t>(s.index)] = true;
    }
    kit::TReportHeader* header = GetHeader();
    // Blocking the header's signals keeps the moves from running the sectionMoved slot, which
    // would undo moves of pinned columns, and keeps resizes from marking columns user-sized; the
    // sort keys are updated once at the end.
    QSignalBlocker block(header);
    for (int i = 0; i < n; ++i) {
        const TSaved& s = saved[static_cast<std::size_t>(i)];
        // Visibility and widths apply even when the order is unusable. Pinned columns are never
        // hidden from the profile, and any saved value other than 1 hides a column.
        if (s.visible != -1 && !IsPinned(i))
            header->setSectionHidden(i, s.visible != 1);
        if (s.width > 0) {
            header->resizeSection(i, s.width);
            m_widthLoaded[static_cast<std::size_t>(i)] = true;
        }
    }
    if (!orderUsable) {
        if (m_warn)
            m_warn(qlang::gTranslate("__$$Translatable$$_The saved column order of the %1 table is damaged and was "
                                     "not used.")
                       .arg(m_name));
    } else {
        // Columns with a saved place take it; the others keep their order in the gaps.
        std::vector<int> places(static_cast<std::size_t>(n), -1);
        std::vector<int> rest;
        for (int i = 0; i < n; ++i) {
            const int want = saved[static_cast<std::size_t>(i)].index;
            if (want != -1)
                places[static_cast<std::size_t>(want)] = i;
            else
                rest.push_back(header->visualIndex(i));
        }
        std::sort(rest.begin(), rest.end());
        std::size_t next = 0;
        // For example, with 4 columns, column 2 saved at place 0 and the others unsaved at visual
        // 0, 1 and 3, places becomes {2,0,1,3}.
        for (int& place : places)
            if (place == -1 && next < rest.size())
                place = header->logicalIndex(rest[next++]);
        // Places are filled left to right; each move shifts only columns at or after target, so
        // places already set stay put.
        for (int target = 0; target < n; ++target)
            header->moveSection(header->visualIndex(places[static_cast<std::size_t>(target)]), target);
    }
    // The sort keys are rebuilt because the new display order may change which sorted column
    // decides.
    UpdateSortKeys();
}

void TReportControl::SaveColumnState(TProfile& profile) const
{
    const kit::TReportHeader* header = GetHeader();
    for (int i = 0; i < GetColumnCount(); ++i) {
        const QString section = m_name + '/' + gToQString(GetColumnName(i));
        profile.WriteSectionInt(section, QStringLiteral("Visible"), header->isSectionHidden(i) ? 0 : 1);
        // A width is saved only for columns the user dragged, so auto-fitted widths are worked out
        // again on the next load.
        if (m_userSized[static_cast<std::size_t>(i)])
            profile.WriteSectionInt(section, QStringLiteral("Width"), header->sectionSize(i));
        profile.WriteSectionInt(section, QStringLiteral("Index"), header->visualIndex(i));
    }
}

// ---- the `window` commands ----

void TReportControl::CatchUp()
{
    // A catch-up handler, when set, takes the place of the plain flush.
    if (m_catchUp)
        m_catchUp();
    else
        Flush();
}

void TReportControl::Activate()
{
    // Only the nearest tab widget up the parent chain is used; without one, nothing happens.
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
            tabs->setCurrentWidget(this);
            return;
        }
    }
}

std::vector<TReportControl::TColumn> TReportControl::GetColumns()
{
    // Each `window` command entry catches up first, so its answer includes every change made so
    // far.
    CatchUp();
    const QHeaderView* header = GetHeader();
    std::vector<TColumn> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        columns.push_back({GetColumnName(logical), !header->isSectionHidden(logical)});
    }
    return columns;
}

TReportControl::TObjects TReportControl::GetVisibleObjects()
{
    CatchUp();
    return GetModel().GetVisible();
}

void TReportControl::ClearSelection()
{
    CatchUp();
    ClearSelectionAndNotify();
}

void TReportControl::AddToSelectionByName(const TObjects& objects)
{
    CatchUp();
    SelectObjectsByName(objects);
}

} // namespace qor::gui
