#pragma once
// Column filters of the object tables: a text pattern and a set of excluded
// values per column, keyed by the column's name (which is also the attribute
// key the column shows).

#include "foundation/CStringU.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

/// @brief The value of an object's attribute; empty when the object lacks it.
CStringU gAttributeValue(const qor::core::TBaseObject& object, const CStringU& key);

/// @brief Whole-value wildcard match on UTF-16 units: `*` any run, `?` one
/// unit, everything else literal; case as given (callers fold when wanted).
bool gWildcardMatch(std::u16string_view value, std::u16string_view pattern);

/// @brief The filter of one column.
struct TColumnFilter {
    std::set<CStringU> excluded; ///< values hidden whatever the pattern says
    CStringU pattern;            ///< search text; empty matches everything
    bool matchCase = false;
    bool wholeWord = false; ///< the value must equal the pattern
    bool wildcard = false;  ///< the pattern is a whole-value wildcard; wins over wholeWord

    /// @brief Active when it can hide anything: a pattern or an excluded value.
    bool IsActive() const { return !pattern.IsEmpty() || !excluded.empty(); }
    void Clear() { *this = TColumnFilter(); }

    /// @brief Whether a value passes. The excluded set is consulted only when
    /// checkExcluded is true; an empty pattern passes in every mode (so
    /// unchecking one value with Whole on hides only that value).
    bool Matches(const CStringU& value, bool checkExcluded) const;

    friend bool operator==(const TColumnFilter&, const TColumnFilter&) = default;
};

/// @brief The filters of one table, one per column name.
class TColumnFilters {
public:
    /// @brief Adds a cleared filter for every name that has none yet.
    void Reset(const std::vector<CStringU>& names);
    /// @brief Clears the filter of a name; nothing when absent.
    void Clear(const CStringU& name);
    /// @brief Clears every filter.
    void ClearAll();
    /// @brief Whether the object passes every active filter (inactive
    /// filters read no attribute).
    bool Accepts(const qor::core::TBaseObject& object) const;
    bool HasActive() const;
    /// @brief The names of the active filters.
    std::vector<CStringU> GetActiveNames() const;

    /// @brief The filter of a name; a cleared one when absent.
    const TColumnFilter& Get(const CStringU& name) const;
    void Set(const CStringU& name, const TColumnFilter& filter) { m_filters[name] = filter; }

    friend bool operator==(const TColumnFilters&, const TColumnFilters&) = default;

private:
    std::unordered_map<CStringU, TColumnFilter> m_filters;
};

/// @brief The values a column's filter popup lists: every value the objects
/// show in that column among those that pass the other columns' active
/// filters, with whether it passes this column's own filter. Ordered by
/// CStringU order.
template <class ObjectRange>
std::map<CStringU, bool> gColumnValues(const ObjectRange& objects, const TColumnFilters& filters,
                                       const CStringU& column)
{
    TColumnFilters others = filters;
    others.Clear(column);
    const TColumnFilter& own = filters.Get(column);
    std::map<CStringU, bool> values;
    for (const auto& object : objects) {
        if (!object || !others.Accepts(*object))
            continue;
        CStringU value = gAttributeValue(*object, column);
        if (values.find(value) == values.end()) {
            const bool passes = own.Matches(value, true);
            values.emplace(std::move(value), passes);
        }
    }
    return values;
}

} // namespace qor::gui
