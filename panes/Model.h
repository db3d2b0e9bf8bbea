#pragma once
// The row model of one object table, without any widget: the objects the
// table was given, the base list (all of them, or the rows kept by "Show only
// selected"), the column filters and the visible list (base objects passing
// every active filter, in sort order).
//
// Changes are recorded and applied together when the visible list is next
// read or Flush is called, so a command that adds or removes thousands of
// objects rebuilds the table once, not once per object.

#include "panes/ColumnFilter.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

/// @brief One sorted column: the attribute key and the direction.
struct TSortKey {
    CStringU key;
    bool ascending = true;
    friend bool operator==(const TSortKey&, const TSortKey&) = default;
};

/// @brief The row model of one table.
class TModel {
public:
    using TObjectPtr = std::shared_ptr<qor::core::TBaseObject>;
    using TObjects = std::vector<TObjectPtr>;

    /// @param columns the column names (attribute keys); each gets a filter
    explicit TModel(std::vector<CStringU> columns);

    const std::vector<CStringU>& GetColumns() const { return m_columns; }

    /// @brief Objects become exactly these (in this order); Show only
    /// selected ends; filters and sort stay.
    void SetObjects(TObjects objects);
    /// @brief Appends (no duplicate check); ends Show only selected, even
    /// when the list is empty.
    void AddObjects(const TObjects& objects);
    /// @brief For each given object, removes that object, else the first
    /// object with its "/" name (read now). An object of that name added
    /// during the same command takes the removed row's place. When at least
    /// one went, Show only selected ends; when none did, nothing changes.
    void RemoveObjects(const TObjects& objects);
    /// @brief The given objects (the selected rows, in row order) become the
    /// base list; every column filter is cleared.
    void ShowOnlySelected(const TObjects& selected);
    /// @brief Base list = all objects again (filters stay).
    void ShowAll();

    void SetFilters(const TColumnFilters& filters);
    void SetColumnFilter(const CStringU& column, const TColumnFilter& filter);
    void ClearFilters();
    const TColumnFilters& GetFilters() const { return m_filters; }
    const TColumnFilter& GetColumnFilter(const CStringU& column) const { return m_filters.Get(column); }

    /// @brief The sorted columns in their display (position) order; the last
    /// one decides, earlier ones break its ties; none keeps the base order.
    void SetSortKeys(std::vector<TSortKey> keys);
    const std::vector<TSortKey>& GetSortKeys() const { return m_sortKeys; }

    /// @brief Whether changes wait to be applied.
    bool IsStale() const { return m_stale; }
    /// @brief Applies waiting changes: removals, filters, sort.
    /// @return true when the visible list was rebuilt.
    bool Flush();

    /// @brief The visible list as of the last Flush.
    const TObjects& GetPublished() const { return m_visible; }
    /// @brief The visible list after every change so far.
    const TObjects& GetVisible()
    {
        Flush();
        return m_visible;
    }
    /// @brief The object of a visible row; null past the end.
    TObjectPtr GetRowObject(std::size_t row);

    /// @brief All objects given (flushed).
    const TObjects& GetObjects();
    std::size_t GetObjectCount();

    bool HasColumnFilters() const { return m_filters.HasActive(); }
    /// @brief Column filters active or the base list restricted.
    bool IsFiltered();
    bool IsRestricted();

    /// @brief Values of one column for its filter popup (see gColumnValues),
    /// over the base list.
    std::map<CStringU, bool> GetColumnValues(const CStringU& column);

private:
    struct TPending {
        bool remove = false;
        TObjects objects;
        std::uint64_t command = 0;   ///< the command during which the change came
        std::vector<CStringU> names; ///< removals: the objects' "/" names when removed
    };
    const TObjects& Base() const { return m_restricted ? *m_restricted : m_objects; }
    void ApplyPending();
    void Rebuild();

    void ForgetVacancies();

    std::vector<CStringU> m_columns;
    TObjects m_objects;
    /// m_objects with a hole where a removed object was, while an object of
    /// its name may still come back during the same command (a reload from
    /// disk is a removal and an addition, perhaps with a flush between).
    TObjects m_slots;
    std::unordered_map<CStringU, std::deque<std::size_t>> m_vacated; ///< name -> holes in m_slots
    std::uint64_t m_vacatedCommand = 0;
    std::optional<TObjects> m_restricted; ///< the base list while restricted
    std::vector<TPending> m_pending;
    TColumnFilters m_filters;
    std::vector<TSortKey> m_sortKeys;
    TObjects m_visible;
    bool m_stale = false;
};

/// @brief A byte string whose plain order is the number-aware name order,
/// for the texts where that is possible: ASCII only, and no number written
/// with a leading zero (other than "0" itself) nor with more than 255 digits.
/// @return false (key unusable) for any other text.
bool gNaturalSortKey(std::string_view text, std::string& key);

/// @brief Sorts objects in place by the keys (the last decides, earlier
/// ones break ties, then the given order): number-aware name order made
/// strict by byte order on ties; a missing attribute sorts as empty text.
void gSortObjects(TModel::TObjects& objects, const std::vector<TSortKey>& keys);

} // namespace qor::gui
