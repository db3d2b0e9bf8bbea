#pragma once
// Typed messages: a sender broadcasts a T, every enabled listener of T gets
// it at once, in registration order, on the sender's thread.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor::core {

namespace detail {
inline std::uint64_t gBroadcastCount = 0;
} // namespace detail

/// @brief How many messages of any type were broadcast so far: a reader that
/// saw the same count before knows the model announced nothing since.
inline std::uint64_t gGetBroadcastCount() { return detail::gBroadcastCount; }

template <class T>
class TMessageBroadcaster;

/// @brief Base of a class that listens to messages of type T. Registers
/// itself on construction and unregisters on destruction. A class that
/// listens to several types derives from one TMessageListener<T> per type.
template <class T>
class TMessageListener {
public:
    explicit TMessageListener(bool enabled = true) : m_enabled(enabled)
    {
        TMessageBroadcaster<T>::RegisterListener(this);
    }
    TMessageListener(const TMessageListener&) = delete;
    TMessageListener& operator=(const TMessageListener&) = delete;
    virtual ~TMessageListener() { TMessageBroadcaster<T>::UnregisterListener(this); }

    /// @brief The reaction; called synchronously inside BroadcastMessage.
    virtual void OnMessage(const T& message) = 0;

    /// @brief A disabled listener stays registered but receives nothing.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled;
};

/// @brief The registry of listeners of T (static members only). Not locked:
/// registration and broadcasts happen on one thread.
template <class T>
class TMessageBroadcaster {
public:
    /// @brief Appends the listener unless it is already registered.
    static void RegisterListener(TMessageListener<T>* listener)
    {
        auto& list = Listeners();
        if (listener && std::find(list.begin(), list.end(), listener) == list.end())
            list.push_back(listener);
    }
    /// @brief Removes every occurrence of the listener (none: nothing).
    static void UnregisterListener(TMessageListener<T>* listener)
    {
        auto& list = Listeners();
        list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    }
    /// @brief Calls OnMessage of every enabled listener, first registered
    /// first. A listener removed during the broadcast is not called after its
    /// removal; one added during it first hears the next broadcast.
    static void BroadcastMessage(const T& message)
    {
        ++detail::gBroadcastCount;
        const std::vector<TMessageListener<T>*> snapshot = Listeners();
        for (TMessageListener<T>* listener : snapshot) {
            const auto& live = Listeners();
            if (std::find(live.begin(), live.end(), listener) == live.end())
                continue;
            if (listener->IsEnabled())
                listener->OnMessage(message);
        }
    }
    /// @brief Number of registered listeners (enabled or not).
    static std::size_t GetListenerCount() { return Listeners().size(); }

private:
    static std::vector<TMessageListener<T>*>& Listeners()
    {
        static std::vector<TMessageListener<T>*> list;
        return list;
    }
};

} // namespace qor::core
