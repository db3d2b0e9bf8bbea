/*
 * Blocks user input across the application for as long as any TGuiBlocker lives, using a shared
 * count: the first blocker installs an event filter on the application and pushes the wait cursor,
 * and the last one to end removes both. Every blocker, nested or not, broadcasts its wait text
 * when created and an empty one when it ends. TWaitCursor only pushes and pops the cursor.
 */
#include "platform/ctrl/GuiBlocker.h"

#include "platform/ctrl/Notices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

namespace qctrl {

const char* const TGuiBlocker::mfcsDefaultMessage = "Please wait...";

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

namespace {

// A box the long step itself shows must still be answerable.
bool gInsideModalWindow(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && (widget == modal || modal->isAncestorOf(widget));
}

class TInputSwallower : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only events addressed to widgets are judged; accepting and returning true stops their
        // delivery, while widgets of the active modal window still get their input.
        if (watched != nullptr && watched->isWidgetType() && gIsUserInput(event->type()) &&
            !gInsideModalWindow(static_cast<QWidget*>(watched))) {
            event->accept();
            return true;
        }
        return false;
    }
};

// Number of live blockers; the filter exists only while this is above zero and a core application
// existed when it went from zero to one.
int gActive = 0;
TInputSwallower* gSwallower = nullptr;

} // namespace

TGuiBlocker::TGuiBlocker(const CStringU& message)
{
    // Only the outermost blocker installs the filter and pushes an override cursor, so nested
    // blockers push the cursor just once.
    if (gActive++ == 0) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            gSwallower = new TInputSwallower;
            app->installEventFilter(gSwallower);
        }
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    TNoticeBroadcaster::BroadcastMessage(TWaitMessage{message});
}

TGuiBlocker::~TGuiBlocker()
{
    // Runs only for the outermost blocker and before the count drops, so the flushed events still
    // pass through the installed filter.
    if (gActive == 1 && gSwallower != nullptr) {
        // Input the user made during the step may still be on its way from
        // the window system or waiting in the queue: take it in and drop it
        // now, or it would act after the step as if it were new.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
            QGuiApplication::sync();
        else
            QCoreApplication::processEvents();
    }
    if (--gActive == 0) {
        if (gSwallower != nullptr) {
            if (QCoreApplication* app = QCoreApplication::instance())
                app->removeEventFilter(gSwallower);
            delete gSwallower;
            gSwallower = nullptr;
        }
        // Pops the one cursor the first blocker pushed; without a GUI application nothing was
        // pushed.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }
    TNoticeBroadcaster::BroadcastMessage(TWaitMessage{});
}

int TGuiBlocker::GetActiveCount() { return gActive; }

// Each object pairs one push with one pop; without a GUI application both are skipped.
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
