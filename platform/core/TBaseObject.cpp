#include "platform/core/TBaseObject.h"

namespace qor::core {

TBaseObject::~TBaseObject() = default;

TAttributes& TBaseObject::GetAttributes() const
{
    if (!m_attributes)
        m_attributes = std::make_unique<TAttributes>(*this);
    return *m_attributes;
}

const TProperties& TBaseObject::GetProperties() const
{
    if (!m_properties)
        m_properties = std::make_unique<TProperties>(LoadProperties());
    return *m_properties;
}

std::shared_ptr<TProperty> TBaseObject::FindProperty(const CStringU& name) const
{
    for (const auto& property : GetProperties())
        if (property->GetName() == name)
            return property;
    return nullptr;
}

void TBaseObject::InvalidateCache() const
{
    if (m_attributes)
        m_attributes->Invalidate();
    m_properties.reset();
}

} // namespace qor::core
