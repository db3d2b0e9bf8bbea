/*
 * Checks the static broadcaster of TPing messages. Each TRecorder joins through its
 * TMessageListener base when it is constructed. It appends its name and the ping's value to a log
 * string that the test owns, so the log shows which listeners heard which broadcast and in what
 * order. The tests cover enabling a listener, registering it twice, removing it by destruction or
 * by unregistering, and listeners destroyed or created from inside a broadcast through the
 * onMessage callback.
 */
#include "platform/core/TMessageBroadcaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct TPing {
    int value = 0;
};

class TRecorder : public qor::core::TMessageListener<TPing> {
public:
    TRecorder(std::string name, std::string& log, bool enabled = true)
        : qor::core::TMessageListener<TPing>(enabled), m_name(std::move(name)), m_log(log)
    {}
    // Logs before calling onMessage, so a callback that destroys or creates another listener acts
    // only after this listener's own entry is written.
    void OnMessage(const TPing& ping) override
    {
        m_log += m_name + std::to_string(ping.value) + " ";
        if (onMessage)
            onMessage();
    }
    std::function<void()> onMessage;

private:
    std::string m_name;
    // Refers to the test's own string, so every recorder must be destroyed before the log it
    // writes to.
    std::string& m_log;
};

using Broadcaster = qor::core::TMessageBroadcaster<TPing>;

TEST(MessageBroadcaster, EnabledListenersHearBroadcastsInConstructionOrder)
{
    std::string log;
    Broadcaster::BroadcastMessage({0}); // nobody listens: nothing happens
    {
        TRecorder a("a", log);
        TRecorder b("b", log, false);
        TRecorder c("c", log);
        Broadcaster::BroadcastMessage({1});
        b.SetEnabled(true);
        Broadcaster::BroadcastMessage({2});
        Broadcaster::RegisterListener(&a); // already there: the list is unchanged
        Broadcaster::BroadcastMessage({3});
    }
    Broadcaster::BroadcastMessage({4}); // destroyed listeners are gone
    // Broadcast 1 skips the disabled b. Broadcast 4 comes after all three were destroyed and adds
    // nothing, and the count of 0 shows that destruction took them off the list.
    EXPECT_EQ(log, "a1 c1 a2 b2 c2 a3 b3 c3 ");
    EXPECT_EQ(Broadcaster::GetListenerCount(), 0u);
}

TEST(MessageBroadcaster, ListenerRemovedDuringBroadcastIsNotCalled)
{
    std::string log;
    TRecorder first("a", log);
    auto second = std::make_unique<TRecorder>("b", log);
    // Destroying b from inside a's callback, before b's turn comes, must leave b out of broadcast
    // 1, so the log holds only "a1 ".
    first.onMessage = [&] { second.reset(); };
    Broadcaster::BroadcastMessage({1});
    EXPECT_EQ(log, "a1 ");

    // A listener added during a broadcast first hears the next one.
    std::unique_ptr<TRecorder> late;
    first.onMessage = [&] {
        if (!late)
            late = std::make_unique<TRecorder>("z", log);
    };
    Broadcaster::BroadcastMessage({2});
    Broadcaster::BroadcastMessage({3});
    EXPECT_EQ(log, "a1 a2 a3 z3 ");
}

TEST(MessageBroadcaster, UnregisteringAnUnknownListenerDoesNothing)
{
    std::string log;
    TRecorder a("a", log);
    // After the second call a is off the list, so the broadcast logs nothing. The null pointer and
    // the repeated unregister are expected to pass without effect.
    Broadcaster::UnregisterListener(nullptr);
    Broadcaster::UnregisterListener(&a);
    Broadcaster::UnregisterListener(&a);
    Broadcaster::BroadcastMessage({1});
    EXPECT_EQ(log, "");
}

} // namespace
