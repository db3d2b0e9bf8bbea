#pragma once
/// @file CommandIdleQueue.h
/// @brief Work that arrives from outside a command (file-system notices, files
/// handed over by another instance) and must wait while a command runs.
///
/// A command may show a message box or pump events while it runs, and a modal
/// dialog may be open; anything posted meanwhile waits and then runs in the
/// order it came, one item per turn of the event loop (an item that opens a
/// box holds back the ones behind it).

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace qor::gui {

class TCommandIdleQueue : public QObject {
public:
    /// @param busy true while work must wait (a command runs, a modal dialog
    /// is open); may be empty (never busy)
    explicit TCommandIdleQueue(std::function<bool()> busy, QObject* parent = nullptr);

    /// @brief Queues work; it runs from the event loop once no command runs.
    void Post(std::function<void()> work);
    /// @brief Items still waiting.
    std::size_t GetPendingCount() const { return m_items.size(); }

private:
    void Drain();

    std::function<bool()> m_busy;
    std::deque<std::function<void()>> m_items;
    QTimer m_retry;
    bool m_draining = false;
};

} // namespace qor::gui
