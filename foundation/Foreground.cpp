#include "foundation/Foreground.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

namespace {

int gStrategy = -1;

// Leading decimal number of the text, as the C library reads it; 0 when none.
int gReadStrategy()
{
    const char* value = std::getenv("ZANTREL_ALT");
    if (value == nullptr)
        return 3;
    return static_cast<int>(std::strtol(value, nullptr, 10));
}

} // namespace

int gForegroundStrategy()
{
    if (gStrategy == -1)
        gStrategy = gReadStrategy();
    return gStrategy;
}

void gResetForegroundStrategy() { gStrategy = -1; }

void gBringWindowToForeground(QWidget* window)
{
    if (window == nullptr)
        return;
    const int strategy = gForegroundStrategy();
    if (strategy == 3 && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier))
        return; // the user is switching windows: do not steal the front
    window->raise();
    window->activateWindow();
}

void gEndWaitCursor()
{
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}
