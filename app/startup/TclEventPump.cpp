#include "app/startup/TclEventPump.h"

#include "command/CommandEngine.h"
#include "command/InterpreterTree.h"
#include "foundation/CStringU.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/Translate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QWidget>

namespace qor::gui {

const char* const TTclEventPump::mfcsCancelledByEscape =
    "__$$Translatable$$_the command was cancelled: Escape was pressed while it waited";
const char* const TTclEventPump::mfcsCancelledByClose =
    "__$$Translatable$$_the command was cancelled: the window was closed while it waited";

namespace {

constexpr int cConditions[] = {TCL_READABLE, TCL_WRITABLE, TCL_EXCEPTION};
constexpr QSocketNotifier::Type cNotifierTypes[] = {QSocketNotifier::Read, QSocketNotifier::Write,
                                                    QSocketNotifier::Exception};

} // namespace

/// The socket notifiers of one descriptor Tcl watches, one per condition;
/// children of the pump.
struct TTclEventPump::TDescriptor {
    QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr};
};

/// A command's wait in progress: what ended it.
struct TTclEventPump::TWait {
    bool ended = false;
    /// Tcl's pass ends with the wait: conditions of a descriptor were queued,
    /// or the command was cancelled (Tcl handles that before its next wait).
    bool passEnds = false;
};

/// While a command waits: the user's input is swallowed, but for Escape and
/// the close of the main window, which cancel the command.
class TTclEventPump::TWaitInput : public QObject {
public:
    explicit TWaitInput(TTclEventPump& pump) : m_pump(pump) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_pump.CancelWait(mfcsCancelledByEscape, nullptr);
            return true;
        }
        // The main window, not a tool tip or a notice that goes away.
        if (type == QEvent::Close && qobject_cast<QMainWindow*>(watched) != nullptr) {
            event->ignore(); // closed again once the command has unwound
            m_pump.CancelWait(mfcsCancelledByClose, static_cast<QWidget*>(watched));
            return true;
        }
        if (qctrl::gIsUserInput(type)) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    TTclEventPump& m_pump;
};

TTclEventPump::TTclEventPump(TCommandEngine& engine, std::function<bool()> mustWait, QObject* parent)
    : QObject(parent), m_engine(engine), m_mustWait(std::move(mustWait))
{
    m_tclTimer.setSingleShot(true);
    m_tclTimer.setTimerType(Qt::PreciseTimer); // "after 10" means 10 ms, not up to 5 % more
    connect(&m_tclTimer, &QTimer::timeout, this, &TTclEventPump::Serve);
    m_serviceSoon.setSingleShot(true);
    connect(&m_serviceSoon, &QTimer::timeout, this, &TTclEventPump::Serve);

    TTclNotifier::Install();
    const int wakeFd = TTclNotifier::GetWakeDescriptor();
    if (wakeFd >= 0) {
        m_wake = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
        connect(m_wake, &QSocketNotifier::activated, this, &TTclEventPump::OnAlert);
    }
    TTclNotifier::Attach(this);
}

TTclEventPump::~TTclEventPump()
{
    TTclNotifier::Detach(this);
    m_descriptors.clear(); // their notifiers go with the pump
}

void TTclEventPump::Start()
{
    if (m_running)
        return;
    m_running = true;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TTclEventPump::OnLoopWaits,
                Qt::UniqueConnection);
    m_serviceSoon.start(0); // what start-up scripts left ready
}

void TTclEventPump::Stop()
{
    m_running = false;
    m_serviceSoon.stop();
}

void TTclEventPump::Serve()
{
    if (!m_running)
        return;
    if (m_mustWait && m_mustWait()) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    ++m_serves;
    if (m_engine.ServiceTclEvents() > 0 && m_onServed)
        m_onServed();
}

// A dialog closed or a command ended: events that had to wait may run now.
void TTclEventPump::OnLoopWaits()
{
    if (m_mustWait && m_mustWait())
        return;
    if (m_closeAfterCommand) {
        QWidget* window = m_closeAfterCommand;
        m_closeAfterCommand = nullptr;
        window->close(); // the close that cancelled the command
    }
    if (m_waiting && m_running)
        m_serviceSoon.start(0);
}

// Another thread queued an event for this one (a worker's answer).
void TTclEventPump::OnAlert()
{
    TTclNotifier::TakeAlert();
    if (m_wait != nullptr)
        m_wait->ended = true; // the waiting command's own pass serves it
    else if (m_running)
        m_serviceSoon.start(0);
}

void TTclEventPump::SetTimer(const Tcl_Time* time)
{
    if (time == nullptr)
        m_tclTimer.stop();
    else
        m_tclTimer.start(TTclNotifier::ToMilliseconds(*time));
}

void TTclEventPump::Watch(int fd, int conditions)
{
    std::unique_ptr<TDescriptor>& slot = m_descriptors[fd];
    if (!slot)
        slot = std::make_unique<TDescriptor>();
    for (int i = 0; i < 3; ++i) {
        QSocketNotifier*& notifier = slot->notifiers[i];
        const int condition = cConditions[i];
        const bool wanted = (conditions & condition) != 0;
        if (wanted && notifier == nullptr) {
            notifier = new QSocketNotifier(fd, cNotifierTypes[i], this);
            connect(notifier, &QSocketNotifier::activated, this, [this, fd, condition] {
                // Level-triggered: the notifier marks the condition ready,
                // which quiets it until Tcl has served what it saw.
                TTclNotifier::MarkReady(fd, condition);
                if (m_wait != nullptr) {
                    m_wait->passEnds = true;
                    m_wait->ended = true;
                } else if (m_running) {
                    m_serviceSoon.start(0);
                }
            });
        } else if (notifier != nullptr) {
            notifier->setEnabled(wanted);
        }
    }
}

void TTclEventPump::Forget(int fd)
{
    const auto it = m_descriptors.find(fd);
    if (it == m_descriptors.end())
        return;
    for (QSocketNotifier* notifier : it->second->notifiers) {
        if (notifier == nullptr)
            continue;
        // Gone later: this may run while the notifier tells of the descriptor.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_descriptors.erase(it);
}

int TTclEventPump::Wait(const Tcl_Time* time)
{
    // A look without waiting (a pass that serves what is ready), or a wait
    // with no loop to run: Tcl's own way.
    if ((time != nullptr && TTclNotifier::ToMilliseconds(*time) == 0) || QCoreApplication::instance() == nullptr)
        return TTclNotifier::PollWait(time);
    const Tcl_Time now{0, 0};
    if (TTclNotifier::PollWait(&now) != 0)
        return 1;

    // A command waits: the window's loop runs meanwhile, so the window keeps
    // painting; the user's input but Escape is swallowed.
    TWait wait;
    TWait* const outer = m_wait;
    m_wait = &wait;
    QTimer timeout;
    if (time != nullptr) {
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        connect(&timeout, &QTimer::timeout, this, [&wait] { wait.ended = true; });
        timeout.start(TTclNotifier::ToMilliseconds(*time));
    }
    TWaitInput input(*this);
    QCoreApplication::instance()->installEventFilter(&input);
    while (!wait.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::instance()->removeEventFilter(&input);
    m_wait = outer;
    return wait.passEnds ? 1 : 0;
}

void TTclEventPump::CancelCommand(const std::string& text)
{
    if (m_wait != nullptr) {
        m_wait->ended = true;
        m_wait->passEnds = true;
    }
    if (Tcl_Interp* interp = m_engine.GetInterp())
        gCancelInterpreterTree(interp, text);
}

// Tcl's own cancellation: the command unwinds, catch cannot hold it, and its
// error says why.
void TTclEventPump::CancelWait(const char* why, QWidget* closing)
{
    if (m_wait == nullptr)
        return;
    m_wait->ended = true;
    m_wait->passEnds = true;
    if (Tcl_Interp* interp = m_engine.GetInterp()) {
        gCancelInterpreterTree(interp, gToStandardUtf8(qlang::gTranslateU(why)));
    }
    if (closing != nullptr)
        m_closeAfterCommand = closing;
}

} // namespace qor::gui
