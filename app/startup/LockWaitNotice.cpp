#include "app/startup/LockWaitNotice.h"

#include "app/startup/SvnWaitNotice.h"

#include <QApplication>
#include <QObject>

namespace qor::gui {

TLockWaitNotice::TLockWaitNotice(TSvnWaitNotice& notice) : m_notice(notice) { qor::core::gSetLockWaitHook(this); }

TLockWaitNotice::~TLockWaitNotice() { qor::core::gSetLockWaitHook(nullptr); }

void TLockWaitNotice::Begin(const std::string& what)
{
    m_what = QObject::tr("Waiting for %1...").arg(QString::fromStdString(what));
    m_holder.clear();
    m_notice.SetText(m_what);
    m_notice.Begin(QString::fromStdString(what));
}

bool TLockWaitNotice::Poll(int elapsedMs, const std::string& holder)
{
    if (holder != m_holder) {
        m_holder = holder;
        m_notice.SetText(m_what + QLatin1Char('\n') + QString::fromStdString(holder));
    }
    return m_notice.Poll(elapsedMs);
}

void TLockWaitNotice::End()
{
    m_notice.End();
    m_notice.SetText(QString());
}

bool TLockWaitNotice::CanCancel() const
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

} // namespace qor::gui
