#include "platform/ctrl/GuiBlocker.h"

#include "platform/ctrl/Notices.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>

namespace qctrl {

const char* const TGuiBlocker::mfcsDefaultMessage = "Please wait...";

namespace {

bool gIsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

class TInputSwallower : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != nullptr && watched->isWidgetType() && gIsUserInput(event->type())) {
            event->accept();
            return true;
        }
        return false;
    }
};

int gActive = 0;
TInputSwallower* gSwallower = nullptr;

} // namespace

TGuiBlocker::TGuiBlocker(const CStringU& message)
{
    if (gActive++ == 0) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            gSwallower = new TInputSwallower;
            app->installEventFilter(gSwallower);
        }
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    TMessageBroadcaster::BroadcastMessage(TWaitMessage{message});
}

TGuiBlocker::~TGuiBlocker()
{
    if (--gActive == 0) {
        if (gSwallower != nullptr) {
            if (QCoreApplication* app = QCoreApplication::instance())
                app->removeEventFilter(gSwallower);
            delete gSwallower;
            gSwallower = nullptr;
        }
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }
    TMessageBroadcaster::BroadcastMessage(TWaitMessage{});
}

int TGuiBlocker::GetActiveCount() { return gActive; }

TWaitCursor::TWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace qctrl
