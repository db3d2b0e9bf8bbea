#include "command/CommandWatchdog.h"

namespace qor::gui {

namespace {

// Tcl reaches a handler between two bytecodes, or between the slices of its
// own sleep (half a second); later than this it was not running Tcl.
constexpr std::chrono::milliseconds cLateMark{600};

} // namespace

TCommandWatchdog::TCommandWatchdog(std::function<void()> turn, std::chrono::milliseconds interval)
    : m_turn(std::move(turn)), m_interval(interval)
{}

TCommandWatchdog::~TCommandWatchdog()
{
    Change([this] { m_quit = true; });
    if (m_thread.joinable())
        m_thread.join();
    // Only now: the thread marks the handler.
    if (m_handler != nullptr)
        Tcl_AsyncDelete(m_handler);
}

template <typename TChange>
void TCommandWatchdog::Change(TChange change)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        change();
        ++m_generation;
    }
    m_changed.notify_all();
}

void TCommandWatchdog::CommandBegins()
{
    // Made on first use: Tcl runs the handler on the thread that made it, and
    // Tcl is set up by the time a command runs.
    if (m_handler == nullptr)
        m_handler = Tcl_AsyncCreate(&AsyncProc, this);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Watch(); });
    Change([this] { m_running = true; });
}

void TCommandWatchdog::CommandEnds()
{
    Change([this] { m_running = false; });
}

void TCommandWatchdog::LoopRuns(bool runs)
{
    Change([this, runs] { m_loopRuns += runs ? 1 : -1; });
}

void TCommandWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_running || m_marked || m_loopRuns > 0) {
            m_changed.wait(lock);
            continue;
        }
        const std::uint64_t generation = m_generation;
        if (!m_changed.wait_for(lock, m_interval, [&] { return m_quit || m_generation != generation; })) {
            m_marked = true;
            m_markedAt = std::chrono::steady_clock::now();
            ++m_marks;
            Tcl_AsyncMark(m_handler);
        }
    }
}

// Window thread, at a point where Tcl may run a handler; interp is null when
// Tcl's event loop runs it.
int TCommandWatchdog::AsyncProc(ClientData data, Tcl_Interp*, int code)
{
    auto* watchdog = static_cast<TCommandWatchdog*>(data);
    bool due = false;
    const auto now = std::chrono::steady_clock::now();
    watchdog->Change([watchdog, &due, now] {
        // Not marked just before the command ended, nor long ago.
        due = watchdog->m_marked && now - watchdog->m_markedAt < cLateMark && watchdog->m_running &&
              watchdog->m_loopRuns == 0;
        watchdog->m_marked = false;
    });
    if (!due || watchdog->m_inTurn)
        return code;
    watchdog->m_inTurn = true;
    ++watchdog->m_turns;
    watchdog->m_turn();
    watchdog->m_inTurn = false;
    return code;
}

} // namespace qor::gui
