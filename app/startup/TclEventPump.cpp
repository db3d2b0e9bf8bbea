#include "app/startup/TclEventPump.h"

#include "command/CommandEngine.h"

namespace qor::gui {

namespace {
// Often enough that "after 10" is kept to within a few milliseconds, rarely
// enough to cost nothing measurable while idle.
constexpr int cTurnMs = 10;
// A flood of ready events (a chatty channel) still lets the window answer.
constexpr int cEventsPerTurn = 64;
} // namespace

TTclEventPump::TTclEventPump(TCommandEngine& engine, std::function<bool()> mustWait, QObject* parent)
    : QObject(parent), m_engine(engine), m_mustWait(std::move(mustWait))
{
    m_timer.setInterval(cTurnMs);
    connect(&m_timer, &QTimer::timeout, this, &TTclEventPump::ServeReadyEvents);
}

void TTclEventPump::Start() { m_timer.start(); }

void TTclEventPump::Stop() { m_timer.stop(); }

void TTclEventPump::ServeReadyEvents()
{
    if (m_mustWait && m_mustWait())
        return;
    m_engine.ServiceTclEvents(cEventsPerTurn); // nothing while a command runs
}

} // namespace qor::gui
