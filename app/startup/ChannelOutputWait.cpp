/*
 * Runs a nested Qt event loop so the scripts' pending channel output is written as readers take
 * it. The follow step reads the descriptors still written to, keeps their existing watches, adds a
 * write notifier on a close-on-exec copy of each new one, and drops the rest. Each readiness
 * writes more, then queues follow again. The loop ends when the output is done, when nothing can
 * be watched, or when a main window gets a close event, seen by a filter on the whole application.
 */
#include "app/startup/ChannelOutputWait.h"

#include "command/ChannelsAtExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

namespace qor::gui {

namespace {

// A close of the main window ends the wait; the window closes after.
class TCloseGivesUp : public QObject {
public:
    explicit TCloseGivesUp(QEventLoop& loop) : m_loop(loop) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && qobject_cast<QMainWindow*>(watched) != nullptr)
            m_loop.quit();
        // Returning false passes the close on, so the window still closes once the loop has been
        // told to quit.
        return false;
    }

private:
    QEventLoop& m_loop;
};

// A notifier on a copy of the descriptor: Tcl's own notifier may watch the
// descriptor itself.
struct TWatch {
    int copy = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    ~TWatch()
    {
        // The notifier goes before its descriptor is closed, so it never watches a closed or
        // reused descriptor.
        notifier.reset();
        if (copy >= 0)
            ::close(copy);
    }
};

} // namespace

void gWaitForChannelOutput(TPendingChannelOutput& output)
{
    if (output.IsDone() || QCoreApplication::instance() == nullptr)
        return;
    QEventLoop loop;
    std::map<int, std::unique_ptr<TWatch>> watches;
    std::function<void()> follow; // watches exactly the descriptors still written to
    follow = [&] {
        if (output.IsDone()) {
            loop.quit();
            return;
        }
        std::map<int, std::unique_ptr<TWatch>> kept;
        for (const int fd : output.GetDescriptors()) {
            // A descriptor listed twice gets a single watch.
            if (kept.count(fd) != 0)
                continue;
            const auto it = watches.find(fd);
            if (it != watches.end()) {
                kept[fd] = std::move(it->second);
                continue;
            }
            auto watch = std::make_unique<TWatch>();
            watch->copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            // A descriptor that cannot be copied is skipped; when none can be copied, the wait
            // ends at once.
            if (watch->copy < 0)
                continue;
            watch->notifier = std::make_unique<QSocketNotifier>(watch->copy, QSocketNotifier::Write);
            QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, &loop, [&] {
                output.WriteOn();
                QMetaObject::invokeMethod(&loop, follow, Qt::QueuedConnection); // not while a notifier tells
            });
            kept[fd] = std::move(watch);
        }
        // After the swap, the watches of descriptors no longer listed are in kept, and clearing
        // kept closes their copies.
        watches.swap(kept);
        if (watches.empty())
            loop.quit(); // nothing to wait on
        kept.clear();
    };
    TCloseGivesUp closing(loop);
    QCoreApplication::instance()->installEventFilter(&closing);
    follow();
    // When follow found nothing to watch, exec is skipped, because a quit made before exec does
    // not end it.
    if (!watches.empty())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::instance()->removeEventFilter(&closing);
}

} // namespace qor::gui
