#include "panes/properties/PropertyTally.h"

#include "foundation/Format.h"
#include "platform/core/PropertiesGeneration.h"
#include "platform/core/TBaseObject.h"
#include "platform/core/TProperty.h"

#include <algorithm>
#include <set>

namespace qor::gui {

namespace {

/// Calls f(key, property) for the first property of each name the object
/// lists (a name listed twice counts once).
template <class F>
void gForEachFirstOfName(const qor::core::TBaseObject& object, F&& f)
{
    std::set<std::string_view> seen;
    for (const auto& property : object.GetProperties()) {
        const std::string& key = property->GetName().GetStored();
        if (seen.insert(key).second)
            f(key, *property);
    }
}

} // namespace

void TPropertyTally::SetObjects(const TSharedObjectList& objects)
{
    const std::uint64_t generation = qor::core::gGetPropertiesGeneration();
    if (generation != m_generation || m_objects.empty() || objects.empty()) {
        Rebuild(objects);
        return;
    }
    // A row that joins or leaves a selection in row order changes its ends
    // or one place between them: what lies between the equal ends changed.
    const std::size_t common = std::min(m_objects.size(), objects.size());
    std::size_t head = 0;
    while (head < common && m_objects[head] == objects[head])
        ++head;
    std::size_t tail = 0;
    while (tail < common - head && m_objects[m_objects.size() - 1 - tail] == objects[objects.size() - 1 - tail])
        ++tail;
    const std::size_t left = m_objects.size() - head - tail, came = objects.size() - head - tail;
    // The counted names are those of the pivot: it must stay selected.
    std::size_t pivots = m_pivots;
    for (std::size_t i = head; i < head + left; ++i)
        pivots -= m_objects[i].get() == m_pivot ? 1 : 0;
    for (std::size_t i = head; i < head + came; ++i)
        pivots += objects[i].get() == m_pivot ? 1 : 0;
    if (pivots == 0 || left + came >= objects.size()) {
        Rebuild(objects);
        return;
    }
    TObjectVector arrived(objects.begin() + static_cast<std::ptrdiff_t>(head),
                          objects.begin() + static_cast<std::ptrdiff_t>(head + came));
    qor::core::TBaseObject::LoadPropertiesOf(arrived);
    for (std::size_t i = head; i < head + left; ++i)
        Count(m_objects[i].get(), false);
    for (const auto& object : arrived)
        Count(object.get(), true);
    m_objects = objects;
    m_pivots = pivots;
}

void TPropertyTally::Rebuild(const TSharedObjectList& objects)
{
    m_generation = qor::core::gGetPropertiesGeneration();
    m_objects = objects;
    m_names.clear();
    m_problems = 0;
    m_pivot = nullptr;
    m_pivots = 0;
    if (objects.empty())
        return;
    // The pivot from the middle: a range that grows or shrinks at its ends
    // keeps it longest.
    for (std::size_t step = 0; step < objects.size() && m_pivot == nullptr; ++step) {
        const std::size_t i = (objects.size() / 2 + step) % objects.size();
        m_pivot = objects[i].get();
    }
    qor::core::TBaseObject::LoadPropertiesOf(objects);
    if (m_pivot != nullptr)
        gForEachFirstOfName(*m_pivot, [this](const std::string& key, const qor::core::TProperty&) { m_names[key]; });
    for (const auto& object : objects) {
        Count(object.get(), true);
        m_pivots += object.get() == m_pivot && m_pivot != nullptr ? 1 : 0;
    }
    // Read again only when a list is replaced after this.
    m_generation = qor::core::gGetPropertiesGeneration();
}

void TPropertyTally::Count(const qor::core::TBaseObject* object, bool in)
{
    if (object == nullptr)
        return;
    ++m_counted;
    if (!object->GetPropertiesProblem().empty())
        in ? ++m_problems : --m_problems;
    if (m_names.empty())
        return;
    gForEachFirstOfName(*object, [&](const std::string& key, const qor::core::TProperty& property) {
        const auto it = m_names.find(key);
        if (it == m_names.end())
            return;
        TName& name = it->second;
        const int type = static_cast<int>(property.GetType());
        if (in) {
            if (name.objects++ == 0) {
                name.reference = property.GetValue();
                name.equal = 0;
            }
            if (property.GetValue() == name.reference)
                ++name.equal;
            ++name.types[type];
            return;
        }
        --name.objects;
        if (property.GetValue() == name.reference && name.equal > 0)
            --name.equal;
        if (--name.types[type] == 0)
            name.types.erase(type);
    });
}

void TPropertyTally::Recount(const std::string& key, TName& name) const
{
    name.equal = 0;
    bool first = true;
    for (const auto& object : m_objects) {
        if (!object)
            continue;
        gForEachFirstOfName(*object, [&](const std::string& own, const qor::core::TProperty& property) {
            if (own != key)
                return;
            if (first) {
                name.reference = property.GetValue();
                first = false;
            }
            if (property.GetValue() == name.reference)
                ++name.equal;
        });
    }
}

std::vector<TCommonProperty> TPropertyTally::GetCommon()
{
    std::vector<TCommonProperty> result;
    if (m_objects.empty() || !m_objects.front())
        return result;
    // In the order of the first object's list, then by name.
    gForEachFirstOfName(*m_objects.front(), [&](const std::string& key, const qor::core::TProperty&) {
        const auto it = m_names.find(key);
        if (it == m_names.end() || it->second.objects != m_objects.size())
            return;
        TName& name = it->second;
        // The objects with the reference value have all left: the value is
        // common when the others share one.
        if (name.equal == 0)
            Recount(key, name);
        TCommonProperty common;
        common.name = CStringU(key);
        for (const auto& [type, objects] : name.types)
            common.types.insert(type);
        if (name.equal == name.objects && common.types.size() == 1)
            common.value = name.reference;
        result.push_back(std::move(common));
    });
    std::stable_sort(result.begin(), result.end(), [](const TCommonProperty& a, const TCommonProperty& b) {
        return gCompareNoCaseUtf8(a.name.GetContent(), b.name.GetContent()) < 0;
    });
    return result;
}

CStringU TPropertyTally::GetProblem() const { return m_problems == 0 ? CStringU() : gPropertiesProblem(m_objects); }

} // namespace qor::gui
