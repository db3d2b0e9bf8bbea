#pragma once
// The parts of the window that the model's listener and the `window`
// commands reach. The main frame makes the one registry and hands it down; a
// part registers each face it offers once and keeps the handle, and the face
// is unregistered when the handle goes (with the part):
//
//     m_registrations.push_back(windows.Register<TCategoriesPaneTarget>(*this));
//     ...
//     if (auto* pane = windows.Find<TCategoriesPaneTarget>()) pane->...;
//
// A face nobody registered is found as null: its calls are skipped, its
// `window` commands fail with "... is not available".

#include <map>
#include <memory>
#include <typeindex>
#include <utility>

namespace qor::gui {

class TWindowRegistry {
    using TKey = std::pair<std::type_index, int>;
    using TParts = std::map<TKey, void*>;

public:
    /// @brief Keeps a face registered while it lives; moving hands that on,
    /// an empty handle holds nothing. Outliving the registry is harmless.
    class TRegistration {
    public:
        TRegistration() = default;
        TRegistration(TRegistration&& other) noexcept;
        TRegistration& operator=(TRegistration&& other) noexcept;
        ~TRegistration();

    private:
        friend class TWindowRegistry;
        TRegistration(const std::shared_ptr<TParts>& parts, TKey key, void* part);
        void Release();

        std::weak_ptr<TParts> m_parts;
        TKey m_key{typeid(void), 0};
        void* m_part = nullptr;
    };

    TWindowRegistry();
    TWindowRegistry(const TWindowRegistry&) = delete;
    TWindowRegistry& operator=(const TWindowRegistry&) = delete;

    /// @brief Registers part as the one holder of Face (in slot, for faces
    /// that several parts offer, such as the three tables). A later
    /// registration of the same face and slot takes its place.
    template <class Face>
    [[nodiscard]] TRegistration Register(Face& part, int slot = 0)
    {
        return Add(TKey(typeid(Face), slot), static_cast<Face*>(&part));
    }

    /// @brief The part registered for Face (and slot); null when there is none.
    template <class Face>
    Face* Find(int slot = 0) const
    {
        return static_cast<Face*>(Get(TKey(typeid(Face), slot)));
    }

private:
    TRegistration Add(TKey key, void* part);
    void* Get(const TKey& key) const;

    std::shared_ptr<TParts> m_parts;
};

} // namespace qor::gui
