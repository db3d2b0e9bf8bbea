#include "app/startup/SvnWaitNotice.h"

#include "platform/ctrl/GuiBlocker.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace qor::gui {

const char* const TSvnWaitNotice::mfcsNoticeName = "svnWaitNotice";
const char* const TSvnWaitNotice::mfcsCancelName = "svnWaitCancel";

namespace {

// Input as the blocker sees it, and a window's close besides.
bool gIsInput(QEvent::Type type) { return type == QEvent::Close || qctrl::gIsUserInput(type); }

// The notice's window: Escape is its Cancel, as in every dialog.
class TNoticeWindow final : public QWidget {
public:
    explicit TNoticeWindow(std::function<void()> cancel)
        : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
          m_cancel(std::move(cancel))
    {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            m_cancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_cancel;
};

// Each line at most maxWidth wide: a long path loses its middle, so its
// start and its last folders stay readable.
QString gElideLines(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, maxWidth);
    return lines.join(u'\n');
}

} // namespace

/// Lets the notice have its events; of the rest, drops input, timers,
/// socket notices and painting (painted again afterwards).
class TSvnWaitNotice::TFilter : public QObject {
public:
    explicit TFilter(TSvnWaitNotice& owner) : m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsNotice(watched))
            return false;
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::SockAct:
        case QEvent::SockClose:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
            return true;
        default:
            break;
        }
        if (gIsInput(event->type())) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    bool IsNotice(QObject* watched) const
    {
        QWidget* notice = m_owner.m_notice;
        if (!notice || !watched)
            return false;
        if (watched == notice->windowHandle())
            return true;
        for (QObject* object = watched; object; object = object->parent())
            if (object == notice)
                return true;
        return false;
    }

    TSvnWaitNotice& m_owner;
};

TSvnWaitNotice::TSvnWaitNotice(int showAfterMs) : m_showAfterMs(showAfterMs) {}

TSvnWaitNotice::~TSvnWaitNotice()
{
    qvcs::svn::gSetSvnWaitHook(nullptr);
    delete m_notice.data();
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_filter.get());
}

QString TSvnWaitNotice::LabelText() const
{
    return m_text.isEmpty() ? QObject::tr("Waiting for the Subversion client (%1)...").arg(m_doing) : m_text;
}

void TSvnWaitNotice::SetText(const QString& text)
{
    m_text = text;
    ShowLabelText();
}

void TSvnWaitNotice::ShowLabelText()
{
    if (!m_label)
        return;
    // The notice stays well inside its screen however long a path it names;
    // the whole text is its tooltip.
    const QScreen* screen = m_label->screen();
    const int maxWidth = std::max(320, (screen != nullptr ? screen->availableGeometry().width() : 1024) * 3 / 5);
    const QString text = LabelText();
    m_label->setText(gElideLines(text, m_label->fontMetrics(), maxWidth));
    m_label->setToolTip(text);
}

void TSvnWaitNotice::Begin(const QString& doing)
{
    if (m_depth++ > 0)
        return;
    m_doing = doing;
    m_cancelled = false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_filter = std::make_unique<TFilter>(*this);
    QCoreApplication::instance()->installEventFilter(m_filter.get());
}

bool TSvnWaitNotice::Poll(int elapsedMs)
{
    if (!m_filter)
        return false;
    if (!m_notice && elapsedMs >= m_showAfterMs) {
        auto* notice = new TNoticeWindow([this] { m_cancelled = true; });
        notice->setObjectName(QString::fromLatin1(mfcsNoticeName));
        notice->setWindowTitle(QApplication::applicationDisplayName());
        notice->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(notice);
        m_label = new QLabel(notice);
        m_label->setTextFormat(Qt::PlainText);
        ShowLabelText();
        layout->addWidget(m_label);
        auto* cancel = new QPushButton(QObject::tr("Cancel"), notice);
        cancel->setObjectName(QString::fromLatin1(mfcsCancelName));
        QObject::connect(cancel, &QPushButton::clicked, notice, [this] { m_cancelled = true; });
        layout->addWidget(cancel);
        m_notice = notice;
        notice->show();
        notice->raise();
    }
    // Only a long run pumps events, for the notice: a short one (many run
    // while the window updates itself) is over before the user could act.
    // Window-system events and the notice's own: never timers or socket
    // notices, which stay pending until the command has ended.
    if (m_notice)
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    return m_cancelled;
}

void TSvnWaitNotice::End()
{
    if (--m_depth > 0)
        return;
    delete m_notice.data();
    if (m_filter) {
        QCoreApplication::instance()->removeEventFilter(m_filter.get());
        m_filter.reset();
        // What was not painted meanwhile is painted now.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                widget->update();
    }
}

} // namespace qor::gui
