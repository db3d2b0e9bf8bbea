#include "app/startup/TclEventPump.h"

#include "command/CommandEngine.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

#include <poll.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace qor::gui {

namespace {

// The pump that is Tcl's notifier now; Tcl's hooks are process-wide.
TTclEventPump* gInstalled = nullptr;

constexpr int cConditions[] = {TCL_READABLE, TCL_WRITABLE, TCL_EXCEPTION};
constexpr QSocketNotifier::Type cNotifierTypes[] = {QSocketNotifier::Read, QSocketNotifier::Write,
                                                    QSocketNotifier::Exception};

int gMilliseconds(const Tcl_Time& time)
{
    const long long ms = static_cast<long long>(time.sec) * 1000 + (static_cast<long long>(time.usec) + 999) / 1000;
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

// The queued event of a descriptor; the handler is looked up again when it
// runs, since it may be gone by then.
struct TFileEvent {
    Tcl_Event header;
    int fd;
};

} // namespace

struct TTclEventPump::TFileHandler {
    int fd = -1;
    int mask = 0;  ///< the conditions Tcl watches
    int ready = 0; ///< conditions seen and queued, not yet handed to Tcl
    Tcl_FileProc* proc = nullptr;
    ClientData data = nullptr;
    QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr}; ///< per condition; children of the pump
};

TTclEventPump::TTclEventPump(TCommandEngine& engine, std::function<bool()> mustWait, QObject* parent)
    : QObject(parent), m_engine(engine), m_mustWait(std::move(mustWait))
{
    m_tclTimer.setSingleShot(true);
    m_tclTimer.setTimerType(Qt::PreciseTimer); // "after 10" means 10 ms, not up to 5 % more
    connect(&m_tclTimer, &QTimer::timeout, this, &TTclEventPump::Serve);
    m_serviceSoon.setSingleShot(true);
    connect(&m_serviceSoon, &QTimer::timeout, this, &TTclEventPump::Serve);

    Tcl_NotifierProcs hooks{};
    hooks.setTimerProc = &TTclEventPump::HookSetTimer;
    hooks.waitForEventProc = &TTclEventPump::HookWaitForEvent;
    hooks.createFileHandlerProc = &TTclEventPump::HookCreateFileHandler;
    hooks.deleteFileHandlerProc = &TTclEventPump::HookDeleteFileHandler;
    // Tcl's own would start its notifier thread, which nothing here uses.
    hooks.serviceModeHookProc = &TTclEventPump::HookServiceMode;
    Tcl_SetNotifier(&hooks);
    gInstalled = this;
}

TTclEventPump::~TTclEventPump()
{
    if (gInstalled == this) {
        Tcl_NotifierProcs own{};
        Tcl_SetNotifier(&own);
        gInstalled = nullptr;
    }
}

void TTclEventPump::Start()
{
    if (m_running)
        return;
    m_running = true;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TTclEventPump::OnLoopWaits,
                Qt::UniqueConnection);
    m_serviceSoon.start(0); // what start-up scripts left ready
}

void TTclEventPump::Stop()
{
    m_running = false;
    m_serviceSoon.stop();
}

void TTclEventPump::Serve()
{
    if (!m_running)
        return;
    if (m_mustWait && m_mustWait()) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    ++m_serves;
    if (m_engine.ServiceTclEvents() > 0 && m_onServed)
        m_onServed();
}

// A dialog closed or a command ended: events that had to wait may run now.
void TTclEventPump::OnLoopWaits()
{
    if (m_waiting && m_running && !(m_mustWait && m_mustWait()))
        m_serviceSoon.start(0);
}

// ---- Tcl's notifier hooks ----

void TTclEventPump::HookSetTimer(const Tcl_Time* time)
{
    if (gInstalled && QThread::currentThread() == gInstalled->thread())
        gInstalled->SetTimer(time);
}

int TTclEventPump::HookWaitForEvent(const Tcl_Time* time)
{
    if (gInstalled && QThread::currentThread() == gInstalled->thread())
        return gInstalled->WaitForEvent(time);
    // Another thread has no descriptors here: it can only wait out its time.
    if (time == nullptr)
        return -1;
    ::poll(nullptr, 0, gMilliseconds(*time));
    return 0;
}

void TTclEventPump::HookCreateFileHandler(int fd, int mask, Tcl_FileProc* proc, ClientData data)
{
    if (gInstalled && QThread::currentThread() == gInstalled->thread())
        gInstalled->CreateFileHandler(fd, mask, proc, data);
}

void TTclEventPump::HookDeleteFileHandler(int fd)
{
    if (gInstalled && QThread::currentThread() == gInstalled->thread())
        gInstalled->DeleteFileHandler(fd);
}

void TTclEventPump::HookServiceMode(int) {}

int TTclEventPump::FileEventProc(Tcl_Event* event, int flags)
{
    if ((flags & TCL_FILE_EVENTS) == 0)
        return 0; // stays queued for a pass that serves files
    if (gInstalled)
        gInstalled->RunFileEvent(reinterpret_cast<TFileEvent*>(event)->fd);
    return 1;
}

void TTclEventPump::SetTimer(const Tcl_Time* time)
{
    if (time == nullptr)
        m_tclTimer.stop();
    else
        m_tclTimer.start(gMilliseconds(*time));
}

// Tcl waits itself ("vwait", "update" inside a command): on its descriptors
// only, as long as it asks; Qt's loop does not run meanwhile.
int TTclEventPump::WaitForEvent(const Tcl_Time* time)
{
    const int timeout = time ? gMilliseconds(*time) : -1;
    std::vector<pollfd> watched;
    for (const auto& [fd, handler] : m_files) {
        short events = 0;
        if (handler->mask & TCL_READABLE)
            events |= POLLIN;
        if (handler->mask & TCL_WRITABLE)
            events |= POLLOUT;
        if (handler->mask & TCL_EXCEPTION)
            events |= POLLPRI;
        if (events != 0)
            watched.push_back(pollfd{fd, events, 0});
    }
    if (watched.empty() && timeout < 0)
        return -1; // nothing could ever come: Tcl reports the wait as endless
    if (::poll(watched.data(), watched.size(), timeout) <= 0)
        return 0;
    bool found = false;
    for (const pollfd& polled : watched) {
        int mask = 0;
        if (polled.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            mask |= TCL_READABLE;
        if (polled.revents & (POLLOUT | POLLERR | POLLNVAL))
            mask |= TCL_WRITABLE;
        if (polled.revents & (POLLPRI | POLLNVAL))
            mask |= TCL_EXCEPTION;
        const auto it = m_files.find(polled.fd);
        if (mask == 0 || it == m_files.end())
            continue;
        MarkReady(*it->second, mask & it->second->mask);
        found = true;
    }
    return found ? 1 : 0;
}

void TTclEventPump::CreateFileHandler(int fd, int mask, Tcl_FileProc* proc, ClientData data)
{
    std::unique_ptr<TFileHandler>& slot = m_files[fd];
    if (!slot) {
        slot = std::make_unique<TFileHandler>();
        slot->fd = fd;
    }
    TFileHandler& handler = *slot;
    handler.mask = mask;
    handler.proc = proc;
    handler.data = data;
    for (int i = 0; i < 3; ++i) {
        QSocketNotifier*& notifier = handler.notifiers[i];
        const int condition = cConditions[i];
        if ((mask & condition) != 0 && notifier == nullptr) {
            notifier = new QSocketNotifier(fd, cNotifierTypes[i], this);
            connect(notifier, &QSocketNotifier::activated, this, [this, fd, condition, notifier] {
                // Level-triggered: quiet until Tcl has served what it saw.
                notifier->setEnabled(false);
                const auto it = m_files.find(fd);
                if (it == m_files.end())
                    return;
                MarkReady(*it->second, condition & it->second->mask);
                if (m_running)
                    m_serviceSoon.start(0);
            });
        } else if ((mask & condition) == 0 && notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    }
    WatchAgain(handler);
}

void TTclEventPump::DeleteFileHandler(int fd)
{
    const auto it = m_files.find(fd);
    if (it == m_files.end())
        return;
    for (QSocketNotifier* notifier : it->second->notifiers) {
        if (notifier == nullptr)
            continue;
        // Gone later: this may run while the notifier tells of the descriptor.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_files.erase(it);
}

void TTclEventPump::MarkReady(TFileHandler& handler, int mask)
{
    if (mask == 0)
        return;
    const bool queued = handler.ready != 0;
    handler.ready |= mask;
    if (queued)
        return;
    auto* event = reinterpret_cast<TFileEvent*>(Tcl_Alloc(sizeof(TFileEvent)));
    event->header.proc = &TTclEventPump::FileEventProc;
    event->header.nextPtr = nullptr;
    event->fd = handler.fd;
    Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
}

void TTclEventPump::RunFileEvent(int fd)
{
    const auto it = m_files.find(fd);
    if (it == m_files.end())
        return;
    TFileHandler& handler = *it->second;
    const int mask = handler.ready & handler.mask;
    handler.ready = 0;
    WatchAgain(handler);
    Tcl_FileProc* proc = handler.proc;
    ClientData data = handler.data;
    if (mask != 0 && proc != nullptr)
        proc(data, mask); // may delete the handler
}

void TTclEventPump::WatchAgain(TFileHandler& handler)
{
    for (int i = 0; i < 3; ++i)
        if (handler.notifiers[i] != nullptr)
            handler.notifiers[i]->setEnabled((handler.ready & cConditions[i]) == 0);
}

} // namespace qor::gui
