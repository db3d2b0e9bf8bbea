/*
 * Decides which attribute values pass a column filter and which objects pass a table's filters.
 * Matches tests the excluded set first, then compares value and pattern, folded alike, by
 * wildcard, whole-value equality or substring. TColumnFilters keeps one filter per column name,
 * and Accepts asks only the active ones for the object's attribute keyed by that name.
 */
#include "panes/ColumnFilter.h"

#include "platform/core/TBaseObject.h"

namespace qor::gui {

namespace {

// Lower-cases each UTF-16 unit unless matchCase; value and pattern are folded the same way so the
// comparisons agree.
std::u16string Folded(const CStringU& text, bool matchCase)
{
    std::u16string wide = text.ToWide();
    if (!matchCase)
        for (char16_t& c : wide)
            c = gCharLower(c);
    return wide;
}

} // namespace

CStringU gAttributeValue(const qor::core::TBaseObject& object, const CStringU& key)
{
    return object.GetAttributes().GetValue(key);
}

bool gWildcardMatch(std::u16string_view value, std::u16string_view pattern)
{
    // Greedy scan with one back-track point: linear in practice, never
    // exponential on patterns with many stars.
    std::size_t v = 0, p = 0;
    std::size_t starP = std::u16string_view::npos, starV = 0;
    while (v < value.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == value[v])) {
            ++v;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starV = v;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool TColumnFilter::Matches(const CStringU& value, bool checkExcluded) const
{
    if (pattern.IsEmpty() && excluded.empty())
        return true;
    // Exclusion comes before the pattern, so an excluded value is hidden even when the pattern
    // matches it.
    if (checkExcluded && excluded.count(value) != 0)
        return false;
    if (pattern.IsEmpty())
        return true;
    const std::u16string v = Folded(value, matchCase);
    const std::u16string p = Folded(pattern, matchCase);
    // Wildcard wins over wholeWord; with neither set, any substring hit passes.
    if (wildcard)
        return gWildcardMatch(v, p);
    if (wholeWord)
        return v == p;
    return v.find(p) != std::u16string::npos;
}

void TColumnFilters::Reset(const std::vector<CStringU>& names)
{
    // try_emplace leaves existing filters untouched, and names missing from the list keep theirs.
    for (const CStringU& name : names)
        m_filters.try_emplace(name);
}

void TColumnFilters::Clear(const CStringU& name)
{
    auto found = m_filters.find(name);
    if (found != m_filters.end())
        found->second.Clear();
}

void TColumnFilters::ClearAll()
{
    for (auto& [name, filter] : m_filters)
        filter.Clear();
}

bool TColumnFilters::Accepts(const qor::core::TBaseObject& object) const
{
    for (const auto& [name, filter] : m_filters)
        if (filter.IsActive() && !filter.Matches(gAttributeValue(object, name), true))
            return false;
    return true;
}

bool TColumnFilters::HasActive() const
{
    for (const auto& [name, filter] : m_filters)
        if (filter.IsActive())
            return true;
    return false;
}

std::vector<CStringU> TColumnFilters::GetActiveNames() const
{
    std::vector<CStringU> names;
    for (const auto& [name, filter] : m_filters)
        if (filter.IsActive())
            names.push_back(name);
    return names;
}

const TColumnFilter& TColumnFilters::Get(const CStringU& name) const
{
    // Unknown names share one static cleared filter, so the returned reference outlives the call.
    static const TColumnFilter cleared;
    auto found = m_filters.find(name);
    return found == m_filters.end() ? cleared : found->second;
}

} // namespace qor::gui
