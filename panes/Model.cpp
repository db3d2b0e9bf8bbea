#include "panes/Model.h"

#include "platform/cmd/DeferredWork.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TBaseObject.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace qor::gui {

namespace {

const CStringU& EmptyText()
{
    static const CStringU empty;
    return empty;
}

/// Pointer to the value of one attribute, read once per object per sort.
/// known: whether the key is one of the attribute keys at all.
const CStringU* KeyOf(const qor::core::TBaseObject& object, const CStringU& key, bool known)
{
    if (!known)
        return &EmptyText();
    // The object, which the caller holds, keeps the value where it is for
    // the length of the sort.
    return &object.GetAttributes().GetValue(key);
}

bool IsAttributeKey(const CStringU& key)
{
    const auto& keys = qor::core::TAttributes::GetKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// Number-aware order made a strict weak ordering: equal under it but
/// different bytes fall back to the bytes.
int CompareValues(const CStringU& a, const CStringU& b)
{
    const int natural = gNaturalCompare(a, b);
    if (natural != 0)
        return natural < 0 ? -1 : 1;
    const int bytes = a.GetContent().compare(b.GetContent());
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

} // namespace

bool gNaturalSortKey(std::string_view text, std::string& key)
{
    // A number becomes a digit (so it compares with other characters as any
    // digit does), its length, then its digits: a longer number is greater.
    // A number of one digit grows by two bytes: three times the text is room
    // enough.
    key.resize(text.size() * 3);
    char* out = key.data();
    const char* p = text.data();
    const char* const stop = p + text.size();
    while (p < stop) {
        const char c = *p;
        if (c == 0 || static_cast<unsigned char>(c) >= 0x80)
            return false;
        if (c < '0' || c > '9') {
            *out++ = c;
            ++p;
            continue;
        }
        const char* end = p;
        while (end < stop && *end >= '0' && *end <= '9')
            ++end;
        const auto length = static_cast<std::size_t>(end - p);
        if ((c == '0' && length > 1) || length > 255)
            return false;
        *out++ = '0';
        *out++ = static_cast<char>(length);
        while (p < end)
            *out++ = *p++;
    }
    key.resize(static_cast<std::size_t>(out - key.data()));
    return true;
}

namespace {

/// Ranks of the objects' values of one key: equal texts share a rank, and
/// ranks follow CompareValues. The distinct texts are sorted once, so a
/// column with few distinct values (library, cell, view type) costs little
/// more than hashing its values.
std::vector<std::uint32_t> RankValues(const TModel::TObjects& objects, const CStringU& key)
{
    const std::size_t n = objects.size();
    std::vector<std::uint32_t> ranks(n, 0);
    if (!IsAttributeKey(key))
        return ranks;
    std::vector<const CStringU*> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = KeyOf(*objects[i], key, true);
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(n / 4 + 16);
    std::vector<const CStringU*> distinct;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [it, added] = ids.emplace(values[i]->GetContent(), static_cast<std::uint32_t>(distinct.size()));
        if (added)
            distinct.push_back(values[i]);
        ranks[i] = it->second;
    }
    std::vector<std::uint32_t> order(distinct.size());
    for (std::size_t d = 0; d < order.size(); ++d)
        order[d] = static_cast<std::uint32_t>(d);

    // Where the texts allow plain byte keys (names, paths and numbers
    // usually do), the sort compares 16 bytes of each key, held beside its
    // index, past the start all keys share; only ties compare the texts.
    // Keys are made in one reused buffer and never stored whole.
    std::string first, plain;
    bool allPlain = !distinct.empty() && gNaturalSortKey(distinct[0]->GetContent(), first);
    std::size_t shared = first.size();
    for (std::size_t d = 1; d < distinct.size() && allPlain; ++d) {
        allPlain = gNaturalSortKey(distinct[d]->GetContent(), plain);
        std::size_t i = 0;
        while (i < shared && i < plain.size() && plain[i] == first[i])
            ++i;
        shared = i;
    }
    if (allPlain) {
        struct TPrefixed {
            std::uint64_t high, low;
            std::uint32_t index;
        };
        const auto bytesAt = [](const std::string& k, std::size_t from) {
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < 8; ++i)
                v = (v << 8) | (from + i < k.size() ? static_cast<unsigned char>(k[from + i]) : 0u);
            return v;
        };
        std::vector<TPrefixed> prefixed(distinct.size());
        for (std::uint32_t d = 0; d < distinct.size(); ++d) {
            gNaturalSortKey(distinct[d]->GetContent(), plain);
            prefixed[d] = {bytesAt(plain, shared), bytesAt(plain, shared + 8), d};
        }
        std::sort(prefixed.begin(), prefixed.end(), [&](const TPrefixed& a, const TPrefixed& b) {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            return CompareValues(*distinct[a.index], *distinct[b.index]) < 0;
        });
        for (std::size_t r = 0; r < prefixed.size(); ++r)
            order[r] = prefixed[r].index;
    } else {
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return CompareValues(*distinct[a], *distinct[b]) < 0; });
    }
    std::vector<std::uint32_t> rankOf(distinct.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        rankOf[order[r]] = static_cast<std::uint32_t>(r);
    for (std::uint32_t& rank : ranks)
        rank = rankOf[rank];
    return ranks;
}

} // namespace

void gSortObjects(TModel::TObjects& objects, const std::vector<TSortKey>& keys)
{
    if (keys.empty() || objects.size() < 2)
        return;
    const std::size_t n = objects.size();
    const std::size_t k = keys.size();
    // Columns in deciding order: the last sorted one first.
    std::vector<std::vector<std::uint32_t>> ranks;
    for (std::size_t c = 0; c < k; ++c)
        ranks.push_back(RankValues(objects, keys[k - 1 - c].key));
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t c = 0; c < k; ++c) {
            const std::uint32_t ra = ranks[c][a], rb = ranks[c][b];
            if (ra != rb)
                return keys[k - 1 - c].ascending ? ra < rb : ra > rb;
        }
        return false;
    });
    TModel::TObjects sorted;
    sorted.reserve(n);
    for (std::uint32_t i : order)
        sorted.push_back(std::move(objects[i]));
    objects = std::move(sorted);
}

namespace {

// Counts the commands that ended: changes that came during one command
// share its number.
std::uint64_t gEndedCommands = 0;
const int gCommandEndKey = 0;

std::uint64_t gCurrentCommand()
{
    qor::cmd::gDeferUntilCommandEnd(&gCommandEndKey, [] { ++gEndedCommands; });
    return gEndedCommands;
}

} // namespace

TModel::TModel(std::vector<CStringU> columns) : m_columns(std::move(columns)) { m_filters.Reset(m_columns); }

void TModel::SetObjects(TObjects objects)
{
    m_pending.clear();
    m_objects = std::move(objects);
    ForgetVacancies();
    m_restricted.reset();
    m_stale = true;
}

void TModel::AddObjects(const TObjects& objects)
{
    m_pending.push_back({false, objects, gCurrentCommand(), {}});
    m_stale = true;
}

void TModel::RemoveObjects(const TObjects& objects)
{
    if (objects.empty())
        return;
    // Named now, while they are whole: by the time the change is applied
    // the parent of a destroyed object may be gone.
    std::vector<CStringU> names;
    names.reserve(objects.size());
    for (const auto& object : objects)
        names.push_back(object ? qor::cmd::gSlashName(*object) : CStringU());
    m_pending.push_back({true, objects, gCurrentCommand(), std::move(names)});
    m_stale = true;
}

void TModel::ShowOnlySelected(const TObjects& selected)
{
    ApplyPending();
    m_filters.ClearAll();
    // Every object selected in the given order is no restriction at all.
    if (selected == m_objects)
        m_restricted.reset();
    else
        m_restricted = selected;
    m_stale = true;
}

void TModel::ShowAll()
{
    ApplyPending();
    m_restricted.reset();
    m_stale = true;
}

void TModel::SetFilters(const TColumnFilters& filters)
{
    if (&filters != &m_filters)
        m_filters = filters;
    m_filters.Reset(m_columns);
    m_stale = true;
}

void TModel::SetColumnFilter(const CStringU& column, const TColumnFilter& filter)
{
    m_filters.Set(column, filter);
    m_stale = true;
}

void TModel::ClearFilters()
{
    m_filters.ClearAll();
    m_stale = true;
}

void TModel::SetSortKeys(std::vector<TSortKey> keys)
{
    if (keys == m_sortKeys)
        return;
    m_sortKeys = std::move(keys);
    m_stale = true;
}

void TModel::ForgetVacancies()
{
    m_vacated.clear();
    m_slots.clear();
}

void TModel::ApplyPending()
{
    std::vector<TPending> pending;
    pending.swap(m_pending);
    if (pending.empty())
        return;
    // Each removed object takes away the first object of its name and
    // leaves a hole. An object of that name added during the same command
    // (a reload from disk) fills the first hole, so its row stays where it
    // was, even when the tables were flushed between.
    if (m_vacated.empty() &&
        std::none_of(pending.begin(), pending.end(), [](const TPending& step) { return step.remove; })) {
        // Only additions and no hole to fill: appended.
        for (const TPending& step : pending) {
            for (const auto& object : step.objects)
                if (object)
                    m_objects.push_back(object);
            m_restricted.reset();
        }
        return;
    }
    if (m_slots.empty())
        m_slots = m_objects;
    // A removed object is found as itself first: one whose parent is gone
    // no longer knows its full name. Else the first object of its name.
    std::unordered_map<const qor::core::TBaseObject*, std::deque<std::size_t>> same;
    std::unordered_map<CStringU, std::deque<std::size_t>> live;
    bool indexed = false, changed = false, erased = false;
    const auto index = [&] {
        if (indexed)
            return;
        indexed = true;
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i]) {
                same[m_slots[i].get()].push_back(i);
                live[qor::cmd::gSlashName(*m_slots[i])].push_back(i);
            }
    };
    const auto take = [&](std::deque<std::size_t>& slots, const qor::core::TBaseObject* object) {
        while (!slots.empty() && (!m_slots[slots.front()] || (object && m_slots[slots.front()].get() != object)))
            slots.pop_front();
        if (slots.empty())
            return std::optional<std::size_t>();
        const std::size_t slot = slots.front();
        slots.pop_front();
        return std::optional<std::size_t>(slot);
    };
    for (TPending& step : pending) {
        if (!m_vacated.empty() && step.command != m_vacatedCommand) {
            // Holes of an earlier command are closed.
            TObjects kept;
            kept.reserve(m_slots.size());
            for (auto& object : m_slots)
                if (object)
                    kept.push_back(std::move(object));
            m_slots = std::move(kept);
            m_vacated.clear();
            live.clear();
            same.clear();
            indexed = false;
        }
        if (step.remove) {
            index();
            for (std::size_t i = 0; i < step.objects.size(); ++i) {
                const auto& object = step.objects[i];
                if (!object)
                    continue;
                const CStringU& name = step.names[i];
                std::optional<std::size_t> slot;
                if (const auto found = same.find(object.get()); found != same.end())
                    slot = take(found->second, object.get());
                if (!slot)
                    if (const auto found = live.find(name); found != live.end())
                        slot = take(found->second, nullptr);
                if (!slot)
                    continue;
                m_slots[*slot] = nullptr;
                m_vacated[name].push_back(*slot);
                m_vacatedCommand = step.command;
                changed = erased = true;
            }
            continue;
        }
        for (const auto& object : step.objects) {
            changed = true;
            if (object && (indexed || !m_vacated.empty())) {
                const CStringU name = qor::cmd::gSlashName(*object);
                const auto holes = m_vacated.find(name);
                if (holes != m_vacated.end() && !holes->second.empty()) {
                    const std::size_t slot = holes->second.front();
                    holes->second.pop_front();
                    m_slots[slot] = object;
                    if (indexed) {
                        live[name].push_front(slot);
                        same[object.get()].push_front(slot);
                    }
                    continue;
                }
                if (indexed) {
                    live[name].push_back(m_slots.size());
                    same[object.get()].push_back(m_slots.size());
                }
            }
            m_slots.push_back(object);
        }
        m_restricted.reset();
    }
    if (erased)
        m_restricted.reset();
    if (!changed) {
        if (m_vacated.empty())
            m_slots.clear();
        return;
    }
    m_objects.clear();
    m_objects.reserve(m_slots.size());
    for (const auto& object : m_slots)
        if (object)
            m_objects.push_back(object);
    // Without holes waiting the rows are m_objects alone.
    bool waiting = false;
    for (const auto& [name, holes] : m_vacated)
        waiting = waiting || !holes.empty();
    if (!waiting)
        ForgetVacancies();
}

void TModel::Rebuild()
{
    const TObjects& base = Base();
    TObjects visible;
    if (!m_filters.HasActive()) {
        visible = base;
    } else {
        // Values read from the disk are read for all rows at once, in parallel.
        qor::core::TAttributes::ReadDiskValues(base, m_filters.GetActiveNames());
        visible.reserve(base.size());
        for (const auto& object : base)
            if (object && m_filters.Accepts(*object))
                visible.push_back(object);
    }
    std::vector<CStringU> sortKeys;
    for (const auto& key : m_sortKeys)
        sortKeys.push_back(key.key);
    qor::core::TAttributes::ReadDiskValues(visible, sortKeys);
    gSortObjects(visible, m_sortKeys);
    m_visible = std::move(visible);
}

bool TModel::Flush()
{
    if (!m_stale)
        return false;
    ApplyPending();
    Rebuild();
    m_stale = false;
    return true;
}

TModel::TObjectPtr TModel::GetRowObject(std::size_t row)
{
    Flush();
    return row < m_visible.size() ? m_visible[row] : nullptr;
}

const TModel::TObjects& TModel::GetObjects()
{
    ApplyPending();
    return m_objects;
}

std::size_t TModel::GetObjectCount() { return GetObjects().size(); }

bool TModel::IsRestricted()
{
    ApplyPending();
    return m_restricted.has_value();
}

bool TModel::IsFiltered() { return HasColumnFilters() || IsRestricted(); }

std::map<CStringU, bool> TModel::GetColumnValues(const CStringU& column)
{
    ApplyPending();
    std::vector<CStringU> keys = m_filters.GetActiveNames();
    keys.push_back(column);
    qor::core::TAttributes::ReadDiskValues(Base(), keys);
    return gColumnValues(Base(), m_filters, column);
}

} // namespace qor::gui
