#include "command/TclNotifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace qor::gui {

namespace {

struct TFileHandler {
    int mask = 0;  ///< the conditions Tcl watches
    int ready = 0; ///< conditions seen and queued, not yet handed to Tcl
    Tcl_FileProc* proc = nullptr;
    ClientData data = nullptr;
};

// One thread's notifier. Only the wake descriptor is touched by other
// threads (through an alert); everything else belongs to the thread.
struct TThreadNotifier {
    int wakeFd = -1;
    std::map<int, TFileHandler> files;
    TTclNotifierLoop* loop = nullptr;
};

// The queued event of a descriptor; its handler is looked up again when the
// event runs, since it may be gone by then.
struct TFileEvent {
    Tcl_Event header;
    int fd;
};

std::atomic<bool> gInstalled{false};
std::atomic<std::uint64_t> gWaits{0};
thread_local TThreadNotifier* tCurrent = nullptr;

// The notifiers alive, so that an alert of one Tcl made itself before the
// hooks were installed is told apart. Never destroyed: a worker may alert
// while the process ends.
std::mutex& gRegistryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<TThreadNotifier*>& gRegistry()
{
    static auto* notifiers = new std::set<TThreadNotifier*>;
    return *notifiers;
}

TThreadNotifier* gMake()
{
    auto* notifier = new TThreadNotifier;
    notifier->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const std::lock_guard<std::mutex> lock(gRegistryMutex());
    gRegistry().insert(notifier);
    return notifier;
}

// The calling thread's notifier; made here for a thread whose notifier Tcl
// set up before the hooks were installed.
TThreadNotifier& gCurrent()
{
    if (tCurrent == nullptr)
        tCurrent = gMake();
    return *tCurrent;
}

int gWaitingFor(const TFileHandler& handler) { return handler.mask & ~handler.ready; }

// ---- Tcl's notifier hooks ----

// A loop may have asked for the thread's notifier before Tcl set up its own
// part of the thread: Tcl takes that one.
ClientData gInitNotifier()
{
    if (tCurrent == nullptr)
        tCurrent = gMake();
    return tCurrent;
}

void gFinalizeNotifier(ClientData data)
{
    auto* notifier = static_cast<TThreadNotifier*>(data);
    {
        const std::lock_guard<std::mutex> lock(gRegistryMutex());
        if (gRegistry().erase(notifier) == 0)
            return; // not one of ours
    }
    if (tCurrent == notifier)
        tCurrent = nullptr;
    if (notifier->wakeFd >= 0)
        ::close(notifier->wakeFd);
    delete notifier;
}

// Any thread. Tcl never alerts a notifier it has finalized.
void gAlertNotifier(ClientData data)
{
    auto* notifier = static_cast<TThreadNotifier*>(data);
    const std::lock_guard<std::mutex> lock(gRegistryMutex());
    if (gRegistry().count(notifier) == 0 || notifier->wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is still readable: the alert is not lost.
    while (::write(notifier->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void gSetTimer(const Tcl_Time* time)
{
    // Without a loop the thread is always inside Tcl_DoOneEvent, which hands
    // the time to the wait.
    if (TTclNotifierLoop* loop = gCurrent().loop)
        loop->SetTimer(time);
}

int gWaitForEvent(const Tcl_Time* time)
{
    ++gWaits;
    if (TTclNotifierLoop* loop = gCurrent().loop)
        return loop->Wait(time);
    return TTclNotifier::PollWait(time);
}

void gCreateFileHandler(int fd, int mask, Tcl_FileProc* proc, ClientData data)
{
    TThreadNotifier& notifier = gCurrent();
    TFileHandler& handler = notifier.files[fd];
    handler.mask = mask;
    handler.proc = proc;
    handler.data = data;
    if (notifier.loop != nullptr)
        notifier.loop->Watch(fd, gWaitingFor(handler));
}

void gDeleteFileHandler(int fd)
{
    TThreadNotifier& notifier = gCurrent();
    if (notifier.files.erase(fd) != 0 && notifier.loop != nullptr)
        notifier.loop->Forget(fd);
}

// Tcl's own would start a helper thread here, which nothing needs.
void gServiceModeHook(int) {}

int gFileEventProc(Tcl_Event* event, int flags)
{
    if ((flags & TCL_FILE_EVENTS) == 0)
        return 0; // stays queued for a pass that serves files
    TThreadNotifier& notifier = gCurrent();
    const int fd = reinterpret_cast<TFileEvent*>(event)->fd;
    const auto it = notifier.files.find(fd);
    if (it == notifier.files.end())
        return 1;
    TFileHandler& handler = it->second;
    const int mask = handler.ready & handler.mask;
    handler.ready = 0;
    Tcl_FileProc* proc = handler.proc;
    ClientData data = handler.data;
    if (notifier.loop != nullptr)
        notifier.loop->Watch(fd, handler.mask);
    if (mask != 0 && proc != nullptr)
        proc(data, mask); // may delete the handler
    return 1;
}

} // namespace

void TTclNotifier::Install()
{
    if (gInstalled.exchange(true))
        return;
    Tcl_NotifierProcs hooks{};
    hooks.setTimerProc = &gSetTimer;
    hooks.waitForEventProc = &gWaitForEvent;
    hooks.createFileHandlerProc = &gCreateFileHandler;
    hooks.deleteFileHandlerProc = &gDeleteFileHandler;
    hooks.initNotifierProc = &gInitNotifier;
    hooks.finalizeNotifierProc = &gFinalizeNotifier;
    hooks.alertNotifierProc = &gAlertNotifier;
    hooks.serviceModeHookProc = &gServiceModeHook;
    Tcl_SetNotifier(&hooks);
}

bool TTclNotifier::IsInstalled() { return gInstalled; }

void TTclNotifier::Attach(TTclNotifierLoop* loop)
{
    TThreadNotifier& notifier = gCurrent();
    notifier.loop = loop;
    if (loop == nullptr)
        return;
    for (const auto& [fd, handler] : notifier.files)
        loop->Watch(fd, gWaitingFor(handler));
}

void TTclNotifier::Detach(TTclNotifierLoop* loop)
{
    TThreadNotifier& notifier = gCurrent();
    if (notifier.loop == loop)
        notifier.loop = nullptr;
}

int TTclNotifier::GetWakeDescriptor() { return gCurrent().wakeFd; }

bool TTclNotifier::TakeAlert()
{
    std::uint64_t count = 0;
    const int fd = gCurrent().wakeFd;
    return fd >= 0 && ::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

int TTclNotifier::GetHandledConditions(int fd)
{
    const TThreadNotifier& notifier = gCurrent();
    const auto it = notifier.files.find(fd);
    return it == notifier.files.end() ? 0 : it->second.mask;
}

void TTclNotifier::MarkReady(int fd, int conditions)
{
    TThreadNotifier& notifier = gCurrent();
    const auto it = notifier.files.find(fd);
    if (it == notifier.files.end())
        return;
    TFileHandler& handler = it->second;
    const int mask = conditions & handler.mask;
    if (mask == 0)
        return;
    const bool queued = handler.ready != 0;
    handler.ready |= mask;
    if (notifier.loop != nullptr)
        notifier.loop->Watch(fd, gWaitingFor(handler));
    if (queued)
        return;
    auto* event = reinterpret_cast<TFileEvent*>(Tcl_Alloc(sizeof(TFileEvent)));
    event->header.proc = &gFileEventProc;
    event->header.nextPtr = nullptr;
    event->fd = fd;
    Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
}

int TTclNotifier::PollWait(const Tcl_Time* time)
{
    TThreadNotifier& notifier = gCurrent();
    std::vector<pollfd> watched;
    watched.reserve(notifier.files.size() + 1);
    for (const auto& [fd, handler] : notifier.files) {
        const int conditions = gWaitingFor(handler);
        short events = 0;
        if (conditions & TCL_READABLE)
            events |= POLLIN;
        if (conditions & TCL_WRITABLE)
            events |= POLLOUT;
        if (conditions & TCL_EXCEPTION)
            events |= POLLPRI;
        if (events != 0)
            watched.push_back(pollfd{fd, events, 0});
    }
    const std::size_t files = watched.size();
    if (notifier.wakeFd >= 0)
        watched.push_back(pollfd{notifier.wakeFd, POLLIN, 0});
    const int timeout = time ? ToMilliseconds(*time) : -1;
    if (::poll(watched.data(), watched.size(), timeout) <= 0)
        return 0; // the time passed, or a signal came: Tcl looks again
    // An alert taken here is an event to serve: nothing would wake a later
    // wait for it.
    bool found = files < watched.size() && watched[files].revents != 0 && TakeAlert();
    for (std::size_t i = 0; i < files; ++i) {
        const pollfd& polled = watched[i];
        int mask = 0;
        if (polled.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            mask |= TCL_READABLE;
        if (polled.revents & (POLLOUT | POLLERR | POLLNVAL))
            mask |= TCL_WRITABLE;
        if (polled.revents & (POLLPRI | POLLNVAL))
            mask |= TCL_EXCEPTION;
        if (mask == 0)
            continue;
        MarkReady(polled.fd, mask);
        found = true;
    }
    return found ? 1 : 0;
}

std::uint64_t TTclNotifier::GetWaitCount() { return gWaits; }

int TTclNotifier::ToMilliseconds(const Tcl_Time& time)
{
    const long long ms = static_cast<long long>(time.sec) * 1000 + (static_cast<long long>(time.usec) + 999) / 1000;
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

} // namespace qor::gui
