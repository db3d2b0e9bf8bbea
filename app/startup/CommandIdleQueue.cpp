#include "app/startup/CommandIdleQueue.h"

namespace qor::gui {

namespace {
constexpr int cRetryMs = 50;
}

TCommandIdleQueue::TCommandIdleQueue(std::function<bool()> busy, QObject* parent)
    : QObject(parent), m_busy(std::move(busy))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TCommandIdleQueue::Drain);
}

void TCommandIdleQueue::Post(std::function<void()> work)
{
    m_items.push_back(std::move(work));
    if (!m_retry.isActive())
        m_retry.start(0);
}

void TCommandIdleQueue::Drain()
{
    if (m_draining)
        return; // an item is running (a box of its own pumps events); it drains the rest
    const bool busy = m_busy && m_busy();
    if (!busy && !m_items.empty()) {
        // One item per turn: the window answers between two opened files.
        m_draining = true;
        std::function<void()> work = std::move(m_items.front());
        m_items.pop_front();
        work();
        m_draining = false;
    }
    if (!m_items.empty())
        m_retry.start(busy ? cRetryMs : 0);
}

} // namespace qor::gui
