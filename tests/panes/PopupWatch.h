#pragma once
// Watches for a menu popping up while an action runs (a menu's exec does not
// come back until the menu closes): the menu seen is recorded and closed.

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <optional>

namespace panes_test {

struct TSeenMenu {
    QString name;
    QPoint topLeft; ///< global
};

inline std::optional<TSeenMenu> gMenuDuring(const std::function<void()>& action)
{
    std::optional<TSeenMenu> seen;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = TSeenMenu{menu->objectName(), menu->geometry().topLeft()};
            menu->close();
        }
    });
    watch.start();
    action();
    watch.stop();
    return seen;
}

} // namespace panes_test
