#pragma once
// Qt's thread checks made fatal in the tests that run a QApplication: a
// widget or window made off the window thread, or any of Qt's warnings of
// an object used from another thread, ends the program at once with the
// reason. Off the window thread such a thing does not fail where it is
// made: it hangs or crashes later, if ever.

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <thread>

// Qt's table of hooks for tools that watch objects (the AddQObject entry
// is called at the end of every QObject's construction).
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace qor::test {

namespace detail {

inline std::thread::id& gWindowThread()
{
    static std::thread::id thread;
    return thread;
}

inline quintptr& gEarlierAddHook()
{
    static quintptr hook = 0;
    return hook;
}

inline QtMessageHandler& gEarlierHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

/// Qt's words for an object used from a thread that does not own it.
inline bool gIsThreadWarning(const QString& text)
{
    static const char* const parts[] = {"different thread",
                                        "another thread",
                                        "GUI thread",
                                        "main thread",
                                        "Cannot create children for a parent",
                                        "Cannot send events to objects owned by"};
    for (const char* part : parts)
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

inline void gOnObjectMade(QObject* object)
{
    // The widget and window flags are set before QObject's own constructor
    // ends; the thread is compared without asking Qt (which would make an
    // object of its own for a thread it does not know yet).
    if ((object->isWidgetType() || object->isWindowType()) && std::this_thread::get_id() != gWindowThread()) {
        std::fprintf(stderr, "FATAL: a %s was made off the window thread\n",
                     object->isWidgetType() ? "widget" : "window");
        std::abort();
    }
    if (const quintptr earlier = gEarlierAddHook())
        reinterpret_cast<void (*)(QObject*)>(earlier)(object);
}

inline void gOnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && gIsThreadWarning(text)) {
        std::fprintf(stderr, "FATAL: Qt's thread check: %s\n", text.toLocal8Bit().constData());
        std::abort();
    }
    if (QtMessageHandler earlier = gEarlierHandler())
        earlier(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace detail

/// @brief Makes Qt's thread checks fatal; call once on the window thread
/// (the test main's), before the QApplication is made.
inline void gMakeQtThreadChecksFatal()
{
    constexpr int addQObject = 3; // Qt's hook index of AddQObject
    detail::gWindowThread() = std::this_thread::get_id();
    detail::gEarlierAddHook() = qtHookData[addQObject];
    qtHookData[addQObject] = reinterpret_cast<quintptr>(&detail::gOnObjectMade);
    detail::gEarlierHandler() = qInstallMessageHandler(&detail::gOnMessage);
}

} // namespace qor::test
