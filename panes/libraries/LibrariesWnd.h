#pragma once
/// @file LibrariesWnd.h
/// @brief The Available Libraries pane: the libraries of the open library
/// definition file as a one-column list. Its selection decides what the
/// tables and the Categories pane show: it announces each library that
/// becomes selected or deselected, and every library when none is selected.

#include "command/WindowRegistry.h"
#include "command/WindowTargets.h"
#include "foundation/CStringU.h"
#include "panes/GuiMessages.h"
#include "panes/PaneTargets.h"
#include "panes/libraries/LibraryOrder.h"

#include <QWidget>

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class QListWidget;
class QItemSelection;

namespace qor::gui {

class TLibrariesWnd : public QWidget, public TLibrariesPaneTarget, public TWindowPaneTarget {
public:
    static constexpr int cListId = 203; ///< object name of the list
    using TLibraryPtr = std::shared_ptr<qor::core::TContainerDmObject>;

    explicit TLibrariesWnd(QWidget* parent = nullptr);
    ~TLibrariesWnd() override;

    /// @brief Refills the list in the current order and announces that
    /// nothing is selected (with every library).
    void SetLibraries(const TLibraryList& libraries) override;
    /// @brief Appends a library (not sorted; SetSortOrder sorts).
    void AddLibrary(const TLibraryPtr& library) override;
    /// @brief Removes the item of this library object; a selected one is
    /// announced as deselected with the remaining selection.
    void RemoveLibrary(const TLibraryPtr& library) override;
    /// @brief The item of the library's name holds this object now (a
    /// library read again); nothing is announced, as the tables hear of the
    /// reload themselves. No item of that name: nothing changes.
    void ReplaceLibrary(const TLibraryPtr& library) override;
    /// @brief Empties the list without announcing anything.
    void Clear() override;
    /// @brief The selected libraries in list order; every library in file
    /// order when none is selected.
    TLibraryList GetSelectedLibraries() const override;
    /// @brief Every library in the order they were added.
    const TLibraryList& GetAllLibraries() const override { return m_allLibraries; }
    bool HasSelection() const override { return !m_selectedIds.empty(); }

    /// @brief Sets the order and sorts the list (the selection stays).
    void SetSortOrder(TLibraryOrder order) override;
    TLibraryOrder GetSortOrder() const override { return m_sortOrder; }

    /// @brief The item texts in list order (what `window dump` writes).
    std::vector<CStringU> GetItemTexts() const;
    /// @brief Selects exactly the items whose text equals one of the names
    /// (case matters); every other item ends deselected.
    void SelectByNames(const std::vector<CStringU>& names);

    QListWidget* GetList() const { return m_list; }

    /// @brief Registers the pane for the listener and the `window` commands
    /// for as long as it lives.
    void Register(TWindowRegistry& windows);
    // The `window` face: items are library names; the dump is one per line.
    void Activate() override;
    void Select(const std::vector<std::vector<CStringU>>& items) override;
    std::optional<CStringU> Dump() override;

private:
    struct TEntry {
        CStringU name;
        std::int32_t id = 0;
    };
    /// Appends a row for each entry, in one insertion.
    void AppendRows(const std::vector<TEntry>& entries);
    /// Sorts entries by the current order.
    void SortEntries(std::vector<TEntry>& entries);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void AnnounceNoSelectionIfEmpty();
    std::int64_t FilePosition(std::int32_t id) const;
    void Sort();

    QListWidget* m_list;
    TLibraryList m_allLibraries;
    /// While sorting: each library's place in m_allLibraries (the first).
    std::unordered_map<const qor::core::TContainerDmObject*, std::int64_t> m_sortPositions;
    std::map<std::int32_t, TLibraryPtr> m_libraryById;
    std::set<std::int32_t> m_selectedIds;
    TLibraryOrder m_sortOrder = eLibraryOrderFile;
    bool m_quiet = false; ///< while items are removed: their deselection is handled by hand
    std::vector<TWindowRegistry::TRegistration> m_registrations;
};

} // namespace qor::gui
