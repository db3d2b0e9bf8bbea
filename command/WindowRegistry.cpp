/*
 * Keeps a map from a face type and slot to a raw part pointer. The registry owns the map through a
 * shared_ptr, and each TRegistration holds it only weakly. Add stores or replaces an entry and
 * returns a handle. Destroying or reassigning the handle erases the entry only while it still
 * points at the handle's own part, and does nothing once the map is gone.
 */
#include "command/WindowRegistry.h"

namespace qor::gui {

TWindowRegistry::TRegistration::TRegistration(const std::shared_ptr<TParts>& parts, TKey key, void* part)
    : m_parts(parts), m_key(key), m_part(part)
{}

// The moved-from handle keeps a null part, so its own Release erases nothing.
TWindowRegistry::TRegistration::TRegistration(TRegistration&& other) noexcept
    : m_parts(std::move(other.m_parts)), m_key(other.m_key), m_part(std::exchange(other.m_part, nullptr))
{}

TWindowRegistry::TRegistration& TWindowRegistry::TRegistration::operator=(TRegistration&& other) noexcept
{
    if (this != &other) {
        // The old entry is released before this handle takes over the other one.
        Release();
        m_parts = std::move(other.m_parts);
        m_key = other.m_key;
        m_part = std::exchange(other.m_part, nullptr);
    }
    return *this;
}

TWindowRegistry::TRegistration::~TRegistration() { Release(); }

void TWindowRegistry::TRegistration::Release()
{
    // Only this part's own entry goes: a part registered later in its place stays.
    if (const std::shared_ptr<TParts> parts = m_parts.lock(); parts && m_part) {
        const auto found = parts->find(m_key);
        if (found != parts->end() && found->second == m_part)
            parts->erase(found);
    }
    m_parts.reset();
    m_part = nullptr;
}

TWindowRegistry::TWindowRegistry() : m_parts(std::make_shared<TParts>()) {}

TWindowRegistry::TRegistration TWindowRegistry::Add(TKey key, void* part)
{
    (*m_parts)[key] = part;
    return TRegistration(m_parts, key, part);
}

void* TWindowRegistry::Get(const TKey& key) const
{
    const auto found = m_parts->find(key);
    return found == m_parts->end() ? nullptr : found->second;
}

} // namespace qor::gui
