#pragma once
/// @file CellariumApp.h
/// @brief The application object: owns the log, the command engine, the
/// parsed command line, the document and the main frame; starts them up in
/// order and shuts them down in the reverse order.
///
/// Exactly one exists at a time; main() makes it after the QApplication.
/// Without a screen (Qt's offscreen or minimal platform) the log is also
/// written to standard error as it grows, so scripted runs can be followed.
/// A start-up script runs before the event loop exists, so the Tcl "exit"
/// records its code and asks for shut-down; Run() honours a request made
/// during start-up without entering the loop.

#include "app/commands/ServiceTargets.h"
#include "app/frame/FrameHost.h"
#include "app/startup/CellariumDoc.h"
#include "app/startup/CommandLineInfo.h"
#include "command/WindowRegistry.h"

#include "foundation/CStringU.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TProfile;

namespace qlog {
class TLog;
}

namespace qor::gui {

class TAppStateMachine;
class TCommandEngine;
class TCommandIdleQueue;
class TFileSystemWatcher;
class TInstanceServer;
class TSvnWaitNotice;
class TLockWaitNotice;
class TTclEventPump;
class TFrameStateContext;
class TMainFrame;
class TTranscriptWriter;

class TCellariumApp : public TFrameHost, public TDirectoryWatcherTarget {
public:
    /// @param profileFile INI file of the settings; empty: the user's profile
    explicit TCellariumApp(const QString& profileFile = QString());
    /// @brief Runs ExitInstance when it has not run yet.
    ~TCellariumApp() override;
    TCellariumApp(const TCellariumApp&) = delete;
    TCellariumApp& operator=(const TCellariumApp&) = delete;

    /// @brief The application object alive, or null.
    static TCellariumApp* GetInstance();

    /// @brief The start-up sequence, for the process arguments without the
    /// program name. Ends with the start-up scripts, each evaluated before the
    /// next is added.
    /// @return false when start-up ends here: a registration run (not a
    /// failure) or a failure, whose reason GetFailureReason gives.
    bool InitInstance(const std::vector<std::u16string>& args);
    /// @brief The event loop, unless shut-down was asked for already.
    /// @return the exit code: the code given to exit, or the loop's.
    int Run();
    /// @brief The shut-down sequence: settings saved, state machine
    /// terminated, viewer unregistered, frame gone, interpreter deleted, log channels detached, log deleted.
    /// Runs once. Called while a command is being evaluated, it only asks for
    /// shut-down and leaves everything in place. @return the exit code.
    int ExitInstance();

    /// @brief Records the exit code and asks the program to shut down; the
    /// event loop ends when control returns to it (at once when it is not
    /// running yet, see Run).
    void RequestShutdown(int code);
    bool IsShutdownRequested() const { return m_shutdownRequested; }
    int GetExitCode() const { return m_exitCode; }

    bool IsRegistrationRun() const { return m_commandLine.IsRegistrationRun(); }
    /// @brief True when a start from the desktop handed its files to the
    /// instance already running; start-up then ends with exit code 0.
    bool IsHandedOver() const { return m_handedOver; }

    /// @brief Watches the folder of the library definition file at path, and
    /// only that folder from now on; starts the watcher on the first call.
    void WatchFolderOf(const CStringU& path) override;
    /// @brief The watcher; null before the first file was opened.
    TFileSystemWatcher* GetDirectoryWatcher() const { return m_watcher.get(); }
    /// @brief Work from outside a command (notices, handed-over files) waits here
    /// while a command runs.
    TCommandIdleQueue* GetIdleQueue() const { return m_idleQueue.get(); }
    const QString& GetFailureReason() const { return m_failureReason; }
    /// @brief Whether work from outside a command must wait now: a command
    /// runs, a modal dialog or box is open, or the program is ending.
    bool MustOutsideWorkWait() const;

    /// @brief Opens a library definition file by command ("libdefs open -path"
    /// with its result shown, eResultShown); a failure is shown and logged.
    TCellariumDoc* OpenDocumentFile(const CStringU& path);
    /// @brief Writes the start-up lines to the log.
    void LogStartupBanner();

    // TFrameHost, forwarded to the engine and the model.
    void RunLogAction(std::uint64_t actionId) override;
    int ExecuteCommand(const CStringU& command, TResultDisplay mode) override;
    CStringU GetLoadedLibDefsPath() const override;
    CStringU GetFileTimeText(const CStringU& path) const override;
    void OnLogMessageAdded() override;

    qlog::TLog* GetLog() const { return m_log.get(); }
    TCommandEngine* GetEngine() const { return m_engine.get(); }
    TMainFrame* GetMainFrame() const { return m_frame.get(); }
    /// @brief The state machine of the library definition file; null before
    /// start-up reaches it and after shut-down.
    TAppStateMachine* GetStateMachine() const { return m_stateMachine.get(); }
    TProfile& GetProfile() const { return *m_profile; }
    const TCommandLineInfo& GetCommandLineInfo() const { return m_commandLine; }
    /// @brief Folder of the documentation shown by online help.
    const std::string& GetDocsPath() const { return m_docsPath; }

    /// @brief Product title of the program.
    static const char* GetProductTitle() { return "Zantrel Cellarium"; }

private:
    bool Fail(const QString& reason);
    void SetUpUiKit();
    void StartLocalServer();
    bool RefuseOverLimitHandOver(const QString& socketPath, const QStringList& paths, bool written);
    void RegisterShellIntegration();
    void InitTcl();
    void InitDesignLibraries();
    void InitVersionControl();
    void StartStateMachine();
    /// Whether start-up opens a file or runs scripts once the window shows.
    bool HasStartupWork() const;
    void PaintWindowNow();
    void ProcessShellCommand();
    void RunStartupScripts();
    void StopDirectoryWatcher();
    void StopLocalServer();
    void OpenFilesFromOutside(const QStringList& paths);

    QString m_profileFile;
    std::unique_ptr<TProfile> m_profile;
    std::unique_ptr<qlog::TLog> m_log;
    std::unique_ptr<TTranscriptWriter> m_transcript; ///< runs without a screen only
    std::unique_ptr<TCommandEngine> m_engine;
    std::unique_ptr<TSvnWaitNotice> m_svnWait;   ///< the svn runs' wait notice
    std::unique_ptr<TLockWaitNotice> m_lockWait; ///< the same notice for waits on design folders
    TCommandLineInfo m_commandLine;
    std::unique_ptr<TCellariumDoc> m_document;
    std::unique_ptr<TMainFrame> m_frame;
    std::unique_ptr<TCommandIdleQueue> m_idleQueue;
    std::unique_ptr<TInstanceServer> m_instanceServer;
    std::unique_ptr<TTclEventPump> m_tclEvents;
    std::unique_ptr<TFileSystemWatcher> m_watcher;
    TWindowRegistry::TRegistration m_watcherRegistration; ///< the listener starts the watcher
    bool m_handedOver = false;
    QString m_handOverRefusal; ///< why the running instance refuses this start's files
    std::unique_ptr<TFrameStateContext> m_stateContext;
    std::unique_ptr<TAppStateMachine> m_stateMachine; ///< terminated before the frame goes
    std::string m_docsPath;
    QString m_failureReason;
    bool m_shutdownRequested = false;
    bool m_loopRunning = false;
    int m_exitCode = 0;
    bool m_exited = false;
};

} // namespace qor::gui
