#include "app/startup/LockWaitNotice.h"

#include "app/startup/SvnWaitNotice.h"

#include "foundation/Format.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QApplication>
#include <QObject>
#include <QThread>

namespace qor::gui {

TLockWaitNotice::TLockWaitNotice(TSvnWaitNotice& notice) : m_notice(notice) { qor::core::gSetLockWaitHook(this); }

TLockWaitNotice::~TLockWaitNotice() { qor::core::gSetLockWaitHook(nullptr); }

void TLockWaitNotice::Begin(const std::string& what, const std::string& lockedBy)
{
    LogBegin(what, lockedBy);
    // The folder, an absolute path at the end of what is waited for, comes
    // first on a line of its own (a long one then loses only its middle in
    // the notice, and nothing is added after its name); the wait follows.
    const QString text = QString::fromStdString(what);
    const qsizetype folder = text.indexOf(QStringLiteral(" /"));
    m_what = folder < 0 ? QObject::tr("Waiting for %1").arg(text)
                        : QObject::tr("%1\nWaiting for %2 this folder").arg(text.mid(folder + 1), text.left(folder));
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

// A wait may last long, and without a screen nothing else shows it: the
// log says at once who holds the folder and since when.
void TLockWaitNotice::LogBegin(const std::string& what, const std::string& lockedBy) const
{
    qlog::TLog* log = qlog::TLog::GetApplicationLog();
    if (log == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    CStringU text = gFormat(qlang::gTranslateU("__$$Translatable$$_Waiting for %s: the folder %s"),
                            gFromStandardUtf8(what), gFromStandardUtf8(lockedBy));
    if (!CanCancel())
        text = gFormat(qlang::gTranslateU("__$$Translatable$$_%s; the change fails if it is still locked in %d s"),
                       text, qor::core::gHeadlessLockWaitMs() / 1000);
    log->Add(qlog::TLogMessage(CStringU("QOR"), text, 1, qlog::eLogInfo, CStringU(), 0, false));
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
