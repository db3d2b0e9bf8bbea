#pragma once
// Sees every event of the application before its receiver does: what was
// painted, shown or focused while a command ran.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace qor::gui::test {

class TEventSpy : public QObject {
public:
    explicit TEventSpy(std::function<void(QObject*, QEvent*)> see) : m_see(std::move(see))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        m_see(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_see;
};

} // namespace qor::gui::test
