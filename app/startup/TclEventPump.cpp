#include "app/startup/TclEventPump.h"

#include "command/CommandEngine.h"
#include "command/CommandWatchdog.h"
#include "command/InterpreterTree.h"
#include "foundation/CStringU.h"
#include "foundation/Format.h"
#include "foundation/UrlMask.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/Notices.h"
#include "platform/ctrl/Translate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QWidget>

#include <poll.h>

#include <string>

namespace qor::gui {

const char* const TTclEventPump::mfcsCancelledByEscape =
    "__$$Translatable$$_the command was cancelled: Escape was pressed while it waited";
const char* const TTclEventPump::mfcsCancelledByClose =
    "__$$Translatable$$_the command was cancelled: the window was closed while it waited";

namespace {

constexpr int cConditions[] = {TCL_READABLE, TCL_WRITABLE, TCL_EXCEPTION};
constexpr QSocketNotifier::Type cNotifierTypes[] = {QSocketNotifier::Read, QSocketNotifier::Write,
                                                    QSocketNotifier::Exception};

// Often enough to paint smoothly and answer Escape at once.
constexpr std::chrono::milliseconds cTurnInterval{40};
// A command shorter than this says nothing: the status bar would only flicker.
constexpr int cSayWhatRunsAfterMs = 300;
constexpr int cShownCommandLength = 80;

// The command's first line, cut short for the status bar. The status bar is
// no place for the password of a URL the command names, as the log is not.
CStringU gShownCommand(const std::string& script)
{
    std::string shown = gMaskUrlUserInfo(std::string_view(script).substr(0, script.find('\n')));
    if (shown.size() > cShownCommandLength) {
        shown.resize(cShownCommandLength);
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back(); // no half character
        if (!shown.empty())
            shown.pop_back();
        shown += "...";
    }
    return gFromStandardUtf8(shown);
}

} // namespace

/// The socket notifiers of one descriptor Tcl watches, one per condition;
/// children of the pump.
struct TTclEventPump::TDescriptor {
    QSocketNotifier* notifiers[3] = {nullptr, nullptr, nullptr};
};

/// A command's wait in progress: what ended it.
struct TTclEventPump::TWait {
    /// A wait of a command blocked in C, not of Tcl's event loop: Tcl's
    /// events are not its business and wait for the command to end.
    bool blocking = false;
    bool ended = false;
    /// Tcl's pass ends with the wait: conditions of a descriptor were queued,
    /// or the command was cancelled (Tcl handles that before its next wait).
    bool passEnds = false;
    bool ready = false;       ///< the descriptor of a blocking wait showed its events
    bool endsOnAlert = false; ///< a blocking wait for another thread's alert
    bool cancelled = false;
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
    m_sayWhatRuns.setSingleShot(true);
    connect(&m_sayWhatRuns, &QTimer::timeout, this, &TTclEventPump::SayWhatRuns);

    TTclNotifier::Install();
    const int wakeFd = TTclNotifier::GetWakeDescriptor();
    if (wakeFd >= 0) {
        m_wake = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
        connect(m_wake, &QSocketNotifier::activated, this, &TTclEventPump::OnAlert);
    }
    TTclNotifier::Attach(this);
    m_watchdog = std::make_unique<TCommandWatchdog>([this] { Turn(); }, cTurnInterval);
    m_engine.SetEvaluationHook([this](bool begins) { OnCommand(begins); });
    gSetCommandWaitLoop(this);
}

TTclEventPump::~TTclEventPump()
{
    if (gGetCommandWaitLoop() == this)
        gSetCommandWaitLoop(nullptr);
    m_engine.SetEvaluationHook({});
    m_watchdog.reset();
    TTclNotifier::Detach(this);
    m_descriptors.clear(); // their notifiers go with the pump
}

void TTclEventPump::OnCommand(bool begins)
{
    if (begins) {
        m_watchdog->CommandBegins();
        m_sayWhatRuns.start(cSayWhatRunsAfterMs); // fires only if the loop turns meanwhile
        return;
    }
    m_watchdog->CommandEnds();
    m_sayWhatRuns.stop();
    if (m_saidWhatRuns) {
        m_saidWhatRuns = false;
        qctrl::TNoticeBroadcaster::BroadcastMessage(qctrl::TWaitMessage{});
    }
}

void TTclEventPump::SayWhatRuns()
{
    if (!m_engine.IsEvaluating() || m_saidWhatRuns)
        return;
    m_saidWhatRuns = true;
    const std::string& script = m_engine.GetRunningScript();
    const CStringU text =
        script.empty()
            ? qlang::gTranslateU("__$$Translatable$$_Running a script of a Tcl event (Escape stops it)...")
            : gFormat(qlang::gTranslateU("__$$Translatable$$_Running %s (Escape stops it)..."), gShownCommand(script));
    qctrl::TNoticeBroadcaster::BroadcastMessage(qctrl::TWaitMessage{text});
}

// From the watchdog's handler, between two steps of a command that computes.
void TTclEventPump::Turn()
{
    QCoreApplication* app = QCoreApplication::instance();
    // A long step of the program's own keeps the window as it wants it.
    if (app == nullptr || qctrl::TGuiBlocker::IsBlocking())
        return;
    TWaitInput input(*this);
    app->installEventFilter(&input);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&input);
}

void TTclEventPump::RunLoopUntilEnded(TWait& wait)
{
    TWait* const outer = m_wait;
    m_wait = &wait;
    m_watchdog->LoopRuns(true);
    TWaitInput input(*this);
    QCoreApplication::instance()->installEventFilter(&input);
    while (!wait.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::instance()->removeEventFilter(&input);
    m_watchdog->LoopRuns(false);
    m_wait = outer;
}

// Outside a command nobody could cancel a wait, and Tcl's events would run
// from the loop inside Tcl.
bool TTclEventPump::CanWait() const { return QCoreApplication::instance() != nullptr && m_engine.IsEvaluating(); }

TCommandWaitLoop::TEnd TTclEventPump::WaitFor(int fd, short events, int ms)
{
    TWait wait;
    wait.blocking = true;
    if (fd >= 0 && fd == TTclNotifier::GetWakeDescriptor()) {
        wait.endsOnAlert = true; // the pump's own notifier tells of it
        fd = -1;
    }
    QTimer timeout;
    if (ms >= 0) {
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        connect(&timeout, &QTimer::timeout, this, [&wait] { wait.ended = true; });
        timeout.start(ms);
    }
    // One notifier per descriptor and kind: Tcl's own, if any, rests meanwhile.
    const QSocketNotifier::Type type = (events & POLLOUT) != 0 ? QSocketNotifier::Write : QSocketNotifier::Read;
    QSocketNotifier* resting = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    if (fd >= 0) {
        const auto it = m_descriptors.find(fd);
        if (it != m_descriptors.end()) {
            QSocketNotifier* own = it->second->notifiers[type == QSocketNotifier::Write ? 1 : 0];
            if (own != nullptr && own->isEnabled()) {
                own->setEnabled(false);
                resting = own;
            }
        }
        notifier = std::make_unique<QSocketNotifier>(fd, type);
        connect(notifier.get(), &QSocketNotifier::activated, this, [&wait] {
            wait.ready = true;
            wait.ended = true;
        });
    }
    RunLoopUntilEnded(wait);
    notifier.reset();
    if (resting != nullptr)
        resting->setEnabled(true);
    return wait.cancelled ? eCancelled : wait.ready ? eReady : eTimedOut;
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
    if (m_wait != nullptr && !m_wait->blocking)
        m_wait->ended = true; // the waiting command's own pass serves it
    else if (m_wait != nullptr && m_wait->endsOnAlert)
        m_wait->ready = m_wait->ended = true;
    else if (m_wait != nullptr)
        m_waiting = true; // served once the command has ended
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
                if (m_wait != nullptr && !m_wait->blocking) {
                    m_wait->passEnds = true;
                    m_wait->ended = true;
                } else if (m_wait != nullptr) {
                    m_waiting = true;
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
    QTimer timeout;
    if (time != nullptr) {
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        connect(&timeout, &QTimer::timeout, this, [&wait] { wait.ended = true; });
        timeout.start(TTclNotifier::ToMilliseconds(*time));
    }
    RunLoopUntilEnded(wait);
    return wait.passEnds ? 1 : 0;
}

void TTclEventPump::CancelCommand(const std::string& text)
{
    if (m_wait != nullptr) {
        m_wait->ended = true;
        m_wait->passEnds = true;
        m_wait->cancelled = true; // a command blocked in C stops waiting too
    }
    if (Tcl_Interp* interp = m_engine.GetInterp())
        gCancelInterpreterTree(interp, text);
}

// Tcl's own cancellation: the command unwinds, catch cannot hold it, and its
// error says why.
void TTclEventPump::CancelWait(const char* why, QWidget* closing)
{
    if (!m_engine.IsEvaluating())
        return;
    if (m_wait != nullptr) {
        m_wait->ended = true;
        m_wait->passEnds = true;
        m_wait->cancelled = true;
    }
    if (Tcl_Interp* interp = m_engine.GetInterp()) {
        gCancelInterpreterTree(interp, gToStandardUtf8(qlang::gTranslateU(why)));
    }
    if (closing != nullptr)
        m_closeAfterCommand = closing;
}

} // namespace qor::gui
