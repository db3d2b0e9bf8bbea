#include "app/startup/WorkerExit.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <tcl.h>

#include <cstdint>
#include <mutex>
#include <thread>

namespace qor::gui {

namespace {

struct TRoute {
    std::mutex mutex;
    TWorkerExitHandler atOnce;
    TWorkerExitHandler handler;
    std::thread::id windowThread;
};

// Never destroyed: a worker may exit while the process ends.
TRoute& gRoute()
{
    static auto* route = new TRoute;
    return *route;
}

// The code reaches the window thread's handler, looked up there: the handler
// may be gone by the time the window thread gets to it.
void gHandOver(int code)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [code] {
            TWorkerExitHandler handler;
            {
                const std::lock_guard<std::mutex> lock(gRoute().mutex);
                handler = gRoute().handler;
            }
            if (handler)
                handler(code);
        },
        Qt::QueuedConnection);
}

// Tcl's exit calls this instead of ending the process; it must not return.
void gExitProc(ClientData data)
{
    const int code = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
    bool handedOver = false;
    {
        TRoute& route = gRoute();
        const std::lock_guard<std::mutex> lock(route.mutex);
        if (route.handler && std::this_thread::get_id() != route.windowThread &&
            QCoreApplication::instance() != nullptr) {
            if (route.atOnce)
                route.atOnce(code);
            gHandOver(code);
            handedOver = true;
        }
    }
    // Only the worker's thread ends; the program ends from the window thread.
    if (handedOver)
        Tcl_ExitThread(code);
    Tcl_SetExitProc(nullptr);
    Tcl_Exit(code);
}

} // namespace

void gSetWorkerExitHandlers(TWorkerExitHandler atOnce, TWorkerExitHandler onWindowThread)
{
    TRoute& route = gRoute();
    const bool set = static_cast<bool>(onWindowThread);
    {
        const std::lock_guard<std::mutex> lock(route.mutex);
        route.atOnce = std::move(atOnce);
        route.handler = std::move(onWindowThread);
        route.windowThread = std::this_thread::get_id();
    }
    Tcl_SetExitProc(set ? &gExitProc : nullptr);
}

} // namespace qor::gui
