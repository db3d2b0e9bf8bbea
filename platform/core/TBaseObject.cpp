/*
 * Builds an object's attributes and properties lazily and keeps a process-wide counter that grows
 * each time cached properties are replaced or dropped. A reader can therefore tell from
 * gGetPropertiesGeneration whether any properties changed since it last looked. Relaxed order
 * means the counter carries no ordering with other data; only its value is compared.
 */
#include "platform/core/TBaseObject.h"
#include "platform/core/PropertiesGeneration.h"

#include "platform/core/WorkerPool.h"

#include <atomic>

namespace qor::core {

namespace {

std::atomic<std::uint64_t> g_propertiesGeneration{1};

} // namespace

TBaseObject::~TBaseObject() = default;

std::uint64_t gGetPropertiesGeneration() { return g_propertiesGeneration.load(std::memory_order_relaxed); }

TAttributes& TBaseObject::GetAttributes() const
{
    if (!m_attributes)
        m_attributes = std::make_unique<TAttributes>(*this);
    return *m_attributes;
}

const TProperties& TBaseObject::GetProperties() const
{
    // LoadProperties writes its problem text into m_propertiesProblem while the properties are
    // built.
    if (!m_properties)
        m_properties = std::make_unique<TProperties>(LoadProperties(m_propertiesProblem));
    return *m_properties;
}

const std::string& TBaseObject::GetPropertiesProblem() const
{
    // Loads first so the problem text matches the cached properties.
    GetProperties();
    return m_propertiesProblem;
}

void TBaseObject::LoadPropertiesOf(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    std::vector<const TBaseObject*> unread;
    for (const auto& object : objects)
        if (object && !object->m_properties)
            unread.push_back(object.get());
    // Each object is read by one thread; the model does not change meanwhile.
    detail::gParallelFor(unread.size(), [&](std::size_t i) {
        unread[i]->m_properties =
            std::make_unique<TProperties>(unread[i]->LoadProperties(unread[i]->m_propertiesProblem));
    });
}

std::shared_ptr<TProperty> TBaseObject::FindProperty(const CStringU& name) const
{
    for (const auto& property : GetProperties())
        if (property->GetName() == name)
            return property;
    return nullptr;
}

void TBaseObject::KeepProperties(TProperties properties) const
{
    m_properties = std::make_unique<TProperties>(std::move(properties));
    m_propertiesProblem.clear();
    g_propertiesGeneration.fetch_add(1, std::memory_order_relaxed);
}

void TBaseObject::InvalidateCache() const
{
    if (m_attributes)
        m_attributes->Invalidate();
    // The counter moves only when cached properties are dropped; Invalidate keeps the
    // version-control values, as it only clears freshness flags.
    if (m_properties)
        g_propertiesGeneration.fetch_add(1, std::memory_order_relaxed);
    m_properties.reset();
    m_propertiesProblem.clear();
}

} // namespace qor::core
