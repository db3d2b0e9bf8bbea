#include "app/startup/CellariumApp.h"
#include "app/startup/VcsToolHooks.h"
#include "platform/vcs/TVcsPackage.h"

#include "app/commands/ModelAccess.h"
#include "app/commands/ServiceTargets.h"
#include "app/frame/AppStateMachine.h"
#include "app/frame/FrameStateContext.h"
#include "app/frame/MainFrame.h"
#include "app/startup/BuildStamp.h"
#include "app/startup/ChannelOutputWait.h"
#include "app/startup/CommandIdleQueue.h"
#include "app/startup/Environment.h"
#include "app/startup/ExitCommand.h"
#include "app/startup/FileSystemWatcher.h"
#include "app/startup/HandOverLimits.h"
#include "app/startup/InstanceChannel.h"
#include "app/startup/LockWaitNotice.h"
#include "app/startup/ShellRegistration.h"
#include "app/startup/StartupText.h"
#include "app/startup/SvnWaitNotice.h"
#include "app/startup/TclEventPump.h"
#include "app/startup/Transcript.h"
#include "app/startup/WorkerExit.h"
#include "command/ChannelsAtExit.h"
#include "command/CommandEngine.h"
#include "command/LibDefsCommandTexts.h"
#include "command/TclQuoting.h"
#include "foundation/CStringUQt.h"
#include "foundation/FileVersion.h"
#include "foundation/Foreground.h"
#include "foundation/Format.h"
#include "foundation/ModalDialog.h"
#include "foundation/Profile.h"
#include "foundation/TextFile.h"
#include "platform/appbase/OnlineHelp.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/ReadableStyle.h"
#include "platform/log/Log.h"
#include "platform/log/LogLink.h"
#include "platform/log/LogMessage.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QWindow>

#include <cstdio>
#include <string>

namespace qor::gui {

namespace {

TCellariumApp* gInstance = nullptr;

// Where the "Visit" line of the banner leads; set at build time.
#ifndef CELLARIUM_PRODUCT_URL
#define CELLARIUM_PRODUCT_URL "https://zantrel-eda.example/cellarium"
#endif

// A text file whose commit failed where no caller could be told (its
// destructor): the user reads it in the log; before and after the log, on
// standard error.
void gLogUnreportedFileError(const CStringU& message)
{
    if (qlog::TLog* log = qlog::TLog::GetApplicationLog())
        log->Add(qlog::TLogMessage("QOR", message, 1, qlog::eLogError, CStringU(), 0, false));
    else
        std::fprintf(stderr, "%s\n", gToStandardUtf8(message).c_str());
}

qlog::TLogMessage gMessage(const CStringU& source, const CStringU& text, std::uint64_t level, int type,
                           bool flag = false)
{
    return qlog::TLogMessage(source, text, level, type, CStringU(), 0, flag);
}

} // namespace

TCellariumApp::TCellariumApp(const QString& profileFile) : m_profileFile(profileFile)
{
    if (gInstance == nullptr)
        gInstance = this;
}

TCellariumApp::~TCellariumApp()
{
    ExitInstance();
    if (gInstance == this)
        gInstance = nullptr;
}

TCellariumApp* TCellariumApp::GetInstance() { return gInstance; }

bool TCellariumApp::Fail(const QString& reason)
{
    m_failureReason = reason;
    return false;
}

bool TCellariumApp::InitInstance(const std::vector<std::u16string>& args)
{
    if (gInstance != this)
        return Fail(QStringLiteral("another application object is running"));

    SetUpUiKit();                                                      // 1
    m_profile = m_profileFile.isEmpty() ? std::make_unique<TProfile>() // 2
                                        : std::make_unique<TProfile>(m_profileFile);
    m_log = qlog::TLog::CreateLog(CStringU(GetProductTitle())); // 3
    TTextFile::SetUnreportedErrorHook(gLogUnreportedFileError);
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        m_transcript = std::make_unique<TTranscriptWriter>(stderr);
    gParseCommandLine(m_commandLine, args);         // 4
    m_document = std::make_unique<TCellariumDoc>(); // 5
    StartLocalServer();                             // 6
    if (!m_handOverRefusal.isEmpty())
        return Fail(m_handOverRefusal);
    if (m_handedOver)
        return false;                      // the running instance opens the files
    RegisterShellIntegration();            // 7
    if (m_commandLine.IsRegistrationRun()) // 8
        return false;                      // a registration run ends after the registration
    gSetUpEnvironment();                   // 9
    InitTcl();                             // 10
    if (m_engine->GetInterp() == nullptr)
        return Fail(QStringLiteral("the Tcl interpreter could not be created"));
    if (!qlang::gInitializeTranslator()) // 11
        return Fail(QStringLiteral("the translations could not be set up"));
    InitDesignLibraries();                                                  // 12
    InitVersionControl();                                                   // 13
    m_frame = std::make_unique<TMainFrame>(*this, *m_profile, m_log.get()); // 14
    m_engine->SetWindows(&m_frame->GetWindows());                           // what `window` acts on
    if (!m_frame->Create())                                                 // 15
        return Fail(QStringLiteral("the main window could not be made"));
    m_frame->SetFileDropHandler([this](const QStringList& paths) { OpenFilesFromOutside(paths); }); // 16
    m_log->RegisterViewer(m_frame.get());                                                           // 17
    LogStartupBanner();                                                                             // 18
    StartStateMachine();                                                                            // 19
    m_frame->show();                                                                                // 20
    if (HasStartupWork())
        PaintWindowNow();            // the window, not a black hole, while the start-up open or scripts run
    ProcessShellCommand();           // 21
    qlang::gSetLanguage(CStringU()); // 22
    m_frame->update();               // 23
    if (!m_frame->isMinimized())     // 24
        gBringWindowToForeground(m_frame.get());
    m_docsPath = gExecutableDirectory() + "/docs"; // 25
    olh::OlhSetDocPath(QString::fromStdString(m_docsPath));
    RunStartupScripts(); // 26
    return true;         // 27
}

// The looks are palettes on the Fusion style, so every platform shows the same;
// our style draws the edges Fusion leaves faint.
void TCellariumApp::SetUpUiKit()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            app->setStyle(new kit::TReadableStyle(style));
    }
}

// A start from the desktop entry first offers its files to the instance already
// running; otherwise this instance listens, so later starts from the desktop
// reach it. A plain start from a shell never hands over.
void TCellariumApp::StartLocalServer()
{
    m_idleQueue = std::make_unique<TCommandIdleQueue>([this] { return MustOutsideWorkWait(); });
    if (m_commandLine.IsRegistrationRun())
        return;
    QString error;
    const QString socketPath = gInstanceSocketPath(&error);
    if (m_commandLine.IsShellOpen() && !m_commandLine.GetShellOpenFiles().empty()) {
        QStringList paths;
        for (const CStringU& file : m_commandLine.GetShellOpenFiles())
            paths.push_back(gToQString(file));
        const bool written = gHandOverToRunningInstance(socketPath, paths);
        if (RefuseOverLimitHandOver(socketPath, paths, written))
            return;
        if (written) {
            m_handedOver = true;
            return;
        }
    }
    m_instanceServer =
        std::make_unique<TInstanceServer>([this](const QStringList& paths) { OpenFilesFromOutside(paths); });
    m_instanceServer->SetProblemHandler([this](const QString& text) {
        m_log->Add(gMessage(CStringU("QOR"), CStringU(text.toStdU16String()), 1, qlog::eLogWarning));
    });
    if (socketPath.isEmpty())
        m_log->Add(gMessage(CStringU("QOR"),
                            gFormat(CStringU("files opened from the desktop start their own instance: %s"),
                                    CStringU(error.toStdU16String())),
                            1, qlog::eLogWarning));
    else
        m_instanceServer->Listen(socketPath); // another instance may be the one that listens
}

// A list beyond a bound of the hand-over went to the running instance, which
// refuses it and logs why: this start says which bound and ends with an error.
// With nobody running it opens the files itself.
bool TCellariumApp::RefuseOverLimitHandOver(const QString& socketPath, const QStringList& paths, bool written)
{
    const QString broken = gHandOverLimitBroken(paths);
    if (broken.isEmpty() || (!written && !gInstanceAnswers(socketPath)))
        return false;
    m_handOverRefusal = QStringLiteral("the running instance refuses these files: %1").arg(broken);
    return true;
}

void TCellariumApp::StopLocalServer() { m_instanceServer.reset(); }

bool TCellariumApp::MustOutsideWorkWait() const
{
    return m_shutdownRequested || (m_engine && m_engine->IsEvaluating()) || gIsModalDialogOpen();
}

// Files from the desktop or dropped on the window open one after another, each
// by its own command, once no command runs.
void TCellariumApp::OpenFilesFromOutside(const QStringList& paths)
{
    for (const QString& path : paths)
        m_idleQueue->Post([this, path] { OpenDocumentFile(CStringU(path.toStdU16String())); });
}

// Registers the .defs type for this user at every start; the files are only
// rewritten when they differ.
void TCellariumApp::RegisterShellIntegration()
{
    QGuiApplication::setDesktopFileName(QLatin1String(cDesktopAppId));
    const TShellRegistration registration(TShellRegistration::gDefaultDataHome(),
                                          QCoreApplication::applicationFilePath());
    const TShellRegistrationResult result = registration.Register();
    if (m_commandLine.IsRegistrationRun()) {
        if (result.ok) {
            std::fprintf(stdout, "cellarium: .defs files are registered for this user in %s\n",
                         qUtf8Printable(registration.DesktopEntryPath()));
        } else {
            std::fprintf(stderr, "cellarium: registration failed: %s\n", qUtf8Printable(result.error));
            m_exitCode = 1;
        }
        return;
    }
    if (!result.ok)
        m_log->Add(gMessage(CStringU("QOR"),
                            gFormat(CStringU("the .defs file type could not be registered: %s"),
                                    CStringU(result.error.toStdU16String())),
                            1, qlog::eLogWarning));
}

void TCellariumApp::InitTcl()
{
    m_engine = std::make_unique<TCommandEngine>(m_log.get());
    // Tcl's notifier before the interpreter: every channel it watches is
    // watched by the event loop.
    m_tclEvents = std::make_unique<TTclEventPump>(*m_engine, [this] { return MustOutsideWorkWait(); });
    m_engine->InitTcl();
    m_tclEvents->SetServedHandler([this] {
        if (m_frame)
            m_frame->OnTclEventsServed(); // what the scripts changed, the commands' states follow
    });
    m_tclEvents->Start(); // runs once the event loop does
    gRegisterExitCommand(m_engine->GetInterp(), [this](int code) {
        // The evaluation now unwinds with an error that only says "exit": it is
        // the program ending as asked, so the engine neither shows nor logs it.
        m_engine->SetExitRequested(true);
        RequestShutdown(code);
    });
    gSetWorkerExitHandlers([engine = m_engine.get()](int code) { engine->NoteExitFromAnotherThread(code); },
                           [this](int code) {
                               if (m_shutdownRequested || !m_engine)
                                   return; // the first exit gives the code, as in tclsh
                               m_engine->SetExitRequested(true);
                               if (m_engine->IsEvaluating() && m_tclEvents)
                                   m_tclEvents->CancelCommand("exit " + std::to_string(code));
                               RequestShutdown(code);
                           });
}

// The design model on disk needs no start-up call of its own.
void TCellariumApp::InitDesignLibraries() {}

// The version-control package with the program's tool specifics.
void TCellariumApp::InitVersionControl()
{
    qvcs_ctrl::TVcsPackage& package = qvcs_ctrl::TVcsPackage::Create();
    gInstallToolHooks(package);
    package.SetTclInterpreter(m_engine->GetInterp());
    m_svnWait = std::make_unique<TSvnWaitNotice>();
    qvcs::svn::gSetSvnWaitHook(m_svnWait.get());
    m_lockWait = std::make_unique<TLockWaitNotice>(*m_svnWait);
}

// The window starts without a file: the backstage opens. A file named on the
// command line opens afterwards by command and moves the machine on.
void TCellariumApp::StartStateMachine()
{
    m_stateContext = std::make_unique<TFrameStateContext>(*m_frame);
    m_stateMachine = std::make_unique<TAppStateMachine>(*m_stateContext);
    m_frame->SetStateMachine(m_stateMachine.get());
    m_watcherRegistration =
        m_frame->GetWindows().Register<TDirectoryWatcherTarget>(*this); // started when a file opened
    m_stateMachine->Initiate();
    m_stateMachine->ProcessEvent(TOpenedWithoutLibDefsEvent());
}

void TCellariumApp::WatchFolderOf(const CStringU& path)
{
    const QString folder = QFileInfo(gToQString(path)).absolutePath();
    if (!m_watcher) {
        m_watcher = std::make_unique<TFileSystemWatcher>();
        // One item waits in the queue at most: it takes whatever is pending when
        // it runs, and the watcher signals again only after that.
        QObject::connect(m_watcher.get(), &TFileSystemWatcher::ChangesPending, m_watcher.get(), [this] {
            m_idleQueue->Post([this] {
                if (!m_watcher)
                    return;
                for (const TFileSystemNotice& notice : m_watcher->TakeChanges())
                    for (EFileSystemChange kind : notice.kinds)
                        if (m_frame)
                            m_frame->OnFileSystemChange(CStringU(notice.path.toStdU16String()), kind);
            });
        });
        QObject::connect(
            m_watcher.get(), &TFileSystemWatcher::WatchLimitReached, m_watcher.get(), [this](const QString& directory) {
                m_log->Add(gMessage(CStringU("QOR"),
                                    gFormat(CStringU("the system's limit of watched folders is reached: changes "
                                                     "of the library definition file in %s are not noticed"),
                                            CStringU(directory.toStdU16String())),
                                    1, qlog::eLogWarning));
            });
    }
    // Only the open file is acted on: the other entries of its folder may
    // change without pause (another program's work) and cost nothing here.
    const QStringList names{QFileInfo(gToQString(path)).fileName()};
    if (m_watcher->GetDirectory() != folder || m_watcher->GetNames() != names)
        m_watcher->StartWatching(folder, names);
}

void TCellariumApp::StopDirectoryWatcher()
{
    if (m_watcher)
        m_watcher->Stop();
    m_watcher.reset();
}

bool TCellariumApp::HasStartupWork() const
{
    return (m_commandLine.IsShellOpen() && !m_commandLine.GetShellOpenFiles().empty()) ||
           m_commandLine.m_nShellCommand == TStandardCommandLine::EShellCommand::FileOpen ||
           !m_commandLine.GetScripts().empty();
}

// The event loop has not started: the window system is given the moment it
// needs to show the window, and the window paints itself now. Only the
// window system's own events run meanwhile: no input, no timer, no socket.
void TCellariumApp::PaintWindowNow()
{
    if (m_frame == nullptr || !m_frame->isVisible())
        return;
    constexpr int cWaitForScreenMs = 2000;
    QElapsedTimer waited;
    waited.start();
    const auto flags =
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    while ((m_frame->windowHandle() == nullptr || !m_frame->windowHandle()->isExposed()) &&
           waited.elapsed() < cWaitForScreenMs)
        QCoreApplication::processEvents(flags, 50);
    m_frame->repaint();
}

void TCellariumApp::ProcessShellCommand()
{
    if (m_commandLine.IsShellOpen()) {
        for (const CStringU& file : m_commandLine.GetShellOpenFiles())
            OpenDocumentFile(file);
        return;
    }
    if (m_commandLine.m_nShellCommand == TStandardCommandLine::EShellCommand::FileOpen)
        OpenDocumentFile(m_commandLine.m_strFileName);
}

TCellariumDoc* TCellariumApp::OpenDocumentFile(const CStringU& path)
{
    ExecuteCommand(gBuildLibDefsOpenCommand(path), eResultShown);
    return m_document.get();
}

// Each script runs through the log before the next is added; a script that
// asked to exit ends the list. Without a screen nobody could read a failed
// script's error and close the window, so such a run ends with exit code 1
// once every script ran.
void TCellariumApp::RunStartupScripts()
{
    bool failed = false;
    // A worker's exit is on its way to the window thread once noted.
    const auto exiting = [this] { return m_shutdownRequested || m_engine->IsExitRequested(); };
    for (const CStringU& script : m_commandLine.GetScripts()) {
        if (exiting())
            break;
        const CStringU text = gFormat(CStringU("source -encoding utf-8 %s"), gTclSanitizeInputU(script));
        m_log->Add(gMessage(CStringU(), text, 1, qlog::eLogAction));
        failed = failed || (!exiting() && m_engine->GetLastTclCode() == TCL_ERROR);
    }
    if (failed && !exiting() && m_transcript /* made only without a screen */) {
        m_log->Add(gMessage(CStringU("QOR"),
                            qlang::gTranslateU("__$$Translatable$$_A start-up script failed and there is no screen: "
                                               "the program ends with exit code 1."),
                            1, qlog::eLogError));
        RequestShutdown(1);
    }
}

void TCellariumApp::LogStartupBanner()
{
    const CStringU qor("QOR");
    TFileVersion version;
    const QString exe = QCoreApplication::applicationFilePath();
    if (!exe.isEmpty() && gGetFileVersion(CStringU(exe.toStdU16String()), &version)) {
        m_log->Add(gMessage(qor,
                            gFormat(qlang::gTranslateU("__$$Translatable$$_Started: %s v%d.%d build %d"),
                                    GetProductTitle(), version.major, version.minor, version.build),
                            1, qlog::eLogInfo, true));
        const TBuildStamp stamp = gParseBuildStamp(gProgramCompileDate(), gProgramCompileTime());
        const QDateTime when(QDate(stamp.year, stamp.month, stamp.day), QTime(stamp.hour, stamp.minute, stamp.second));
        const QString text = when.isValid() ? QLocale::system().toString(when, QLocale::LongFormat) : QString();
        m_log->Add(gMessage(qor,
                            gFormat(qlang::gTranslateU("__$$Translatable$$_Build %d compilation time stamp: %s"),
                                    version.build, text.toStdU16String()),
                            3, qlog::eLogInfo));
    }
    qlog::TLogMessage visit = gMessage(qor, qlang::gTranslateU("__$$Translatable$$_Visit "), 1, qlog::eLogInfo);
    const std::u16string caption = qlang::gTranslate("__$$Translatable$$_Zantrel EDA Online!").toStdU16String();
    visit << qlog::TLogMsgLink(gFormat(CStringU("<%s>%s%s%s%s</%s>"), qlog::cszShell, caption,
                                       CStringU(qlog::csLogBeginTargetMark).ToWide(), CELLARIUM_PRODUCT_URL,
                                       CStringU(qlog::csLogEndTargetMark).ToWide(), qlog::cszShell));
    m_log->Add(visit);
}

int TCellariumApp::Run()
{
    if (m_shutdownRequested)
        return m_exitCode; // asked for during start-up: the loop never starts
    m_loopRunning = true;
    const int loopCode = QApplication::exec();
    m_loopRunning = false;
    return m_shutdownRequested ? m_exitCode : loopCode;
}

void TCellariumApp::RequestShutdown(int code)
{
    m_exitCode = code;
    m_shutdownRequested = true;
    if (m_loopRunning)
        QCoreApplication::exit(code);
}

int TCellariumApp::ExitInstance()
{
    if (m_exited)
        return m_exitCode;
    if (m_engine && m_engine->IsEvaluating()) {
        // Asked from inside a command: the frame and the interpreter are still in
        // use on the stack. Shut down once the evaluation has ended instead.
        RequestShutdown(m_exitCode);
        return m_exitCode;
    }
    m_exited = true;
    m_shutdownRequested = true; // nothing from outside starts a command now
    if (m_tclEvents)
        m_tclEvents->Stop();
    // What scripts wrote reaches its readers, as at tclsh's exit, while the
    // window still paints.
    if (m_engine)
        if (const std::unique_ptr<TPendingChannelOutput> output = m_engine->StartChannelOutputAtExit())
            gWaitForChannelOutput(*output);
    StopLocalServer();
    StopDirectoryWatcher();
    if (m_frame)
        m_frame->Destroy(); // settings and pane layout into the profile
    // The machine's last state is left while the window it acts on still
    // exists (a loading state releases its blocker).
    if (m_stateMachine)
        m_stateMachine->Terminate();
    if (m_frame) {
        m_frame->SetStateMachine(nullptr);
        m_watcherRegistration = {};
    }
    m_stateMachine.reset();
    m_stateContext.reset();
    if (m_log)
        m_log->RegisterViewer(nullptr);
    if (m_engine)
        m_engine->SetWindows(nullptr);
    m_frame.reset();
    OnLogMessageAdded(); // the last lines of the transcript
    // The log goes only after the interpreter and its channels are gone; while
    // an evaluation still runs, both stay (a leak is better than a dangling log).
    gSetWorkerExitHandlers(nullptr, nullptr); // they act on the engine
    if (m_engine && !m_engine->Shutdown()) {
        (void)m_engine.release();
        (void)m_log.release();
        return m_exitCode;
    }
    m_tclEvents.reset(); // after the interpreter: its channels take their handlers back first
    m_engine.reset();
    m_log.reset();
    m_transcript.reset();
    if (m_profile)
        m_profile->Flush();
    return m_exitCode;
}

void TCellariumApp::RunLogAction(std::uint64_t actionId)
{
    if (m_engine)
        m_engine->RunLogAction(actionId);
}

int TCellariumApp::ExecuteCommand(const CStringU& command, TResultDisplay mode)
{
    return m_engine ? m_engine->ExecuteCommand(command, mode) : TCL_ERROR;
}

CStringU TCellariumApp::GetLoadedLibDefsPath() const { return gLoadedLibDefsPath(); }

CStringU TCellariumApp::GetFileTimeText(const CStringU& path) const { return gFileTimeText(path); }

void TCellariumApp::OnLogMessageAdded()
{
    if (m_transcript && m_log)
        m_transcript->WriteNew(*m_log);
}

} // namespace qor::gui
