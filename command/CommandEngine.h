#pragma once
// The command engine: the one Tcl interpreter, its log channels, and the
// road of every command through the application log.
//
// The road: ExecuteCommand adds the text to the log as an action; the log
// hands it synchronously to its viewer (the main frame), which has the
// application evaluate it (RunLogAction) and log a non-empty result.
// Everything happens on the UI thread before ExecuteCommand returns.

#include "command/LogChannels.h"
#include "command/ResultDisplay.h"

#include "platform/log/LogViewer.h"

#include "foundation/CStringU.h"

#include <tcl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qlog {
class TLog;
}

namespace qor::gui {

class TPendingChannelOutput;
class TWindowRegistry;

/// @brief Engine state: interpreter, log, result-display mode
/// (TResultDisplay), last Tcl code, the main thread. The application object
/// owns one and forwards its members of the same names to it.
class TCommandEngine {
public:
    /// @param log the application log (not owned; must outlive the engine).
    /// The constructing thread is the main thread. The newest engine alive
    /// is the current one (GetInstance).
    explicit TCommandEngine(qlog::TLog* log);
    /// @brief Shutdown, then forgets the engine.
    ~TCommandEngine();
    TCommandEngine(const TCommandEngine&) = delete;
    TCommandEngine& operator=(const TCommandEngine&) = delete;

    /// @brief The current engine, or null.
    static TCommandEngine* GetInstance();

    /// @brief The whole Tcl set-up: TCL_LIBRARY (only when the folder
    /// tcl/lib/tcl8.6 beside the executable exists), the executable's path,
    /// the three log channels as standard channels, the interpreter, the
    /// "unknown" override, the one quoting hook (read by the base
    /// application and the log library alike), the command
    /// registry and gRegisterCommands. Does nothing when the interpreter
    /// exists already.
    /// Side effects: changes the process's standard Tcl channels.
    void InitTcl();
    /// @brief Creates the interpreter and runs Tcl_Init; a failure of
    /// Tcl_Init is logged and set-up goes on. Called by InitTcl.
    void CreateInterp();

    /// @brief Runs one command text through the log.
    /// @param command the text (values already quoted)
    /// @param mode the result-display mode for this call (restored after)
    /// @return the Tcl code of the evaluation; TCL_ERROR, with the reason
    ///         logged as an error, when nothing was evaluated (no viewer, no
    ///         interpreter, the log did not hand the action back).
    int ExecuteCommand(const CStringU& command, TResultDisplay mode);
    /// @brief Evaluates the action the log stores under id and logs its
    /// result by the current mode; nothing when id names no action or there
    /// is no interpreter. A nested evaluation (one run while another runs)
    /// leaves the outer command's interpreter result and error state as
    /// they were.
    void RunLogAction(std::uint64_t actionId);

    /// @brief Runs the Tcl events that are ready now (timers of "after",
    /// channel handlers of "fileevent", idle callbacks), a bounded number,
    /// without waiting; Tcl then names the time of its next timer.
    /// While they run they count as a command (IsEvaluating). Does nothing
    /// while a command runs (its own "vwait" or "update" serves Tcl then) or
    /// after "exit". @return non-zero when an event or idle callback ran.
    int ServiceTclEvents();

    /// @brief Starts writing out what the scripts' blocking channels hold,
    /// in the interpreter and every one made under it, as tclsh does at
    /// exit; the caller lets it go on until it is done, then calls Shutdown.
    /// @return null while a command is being evaluated or without an
    /// interpreter.
    std::unique_ptr<TPendingChannelOutput> StartChannelOutputAtExit();

    /// @brief Deletes the interpreter and takes the log channels out of the
    /// standard channels (closing them), so the log can be deleted after.
    /// Command pipelines still open, also those of interpreters made under
    /// it, are closed without waiting for their children, which go on by
    /// themselves.
    /// @return false, changing nothing, while a command is being evaluated.
    bool Shutdown();

    Tcl_Interp* GetInterp() const { return m_interp; }
    qlog::TLog* GetLog() const { return m_log; }
    TResultDisplay GetResultMode() const { return m_resultMode; }
    void SetResultMode(TResultDisplay mode) { m_resultMode = mode; }
    int GetLastTclCode() const { return m_lastTclCode; }
    std::thread::id GetMainThreadId() const { return m_mainThread; }
    bool IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    /// @brief Marks that the program is shutting down on request (`exit`):
    /// the evaluations running now end in the error of their unwinding,
    /// which is neither shown nor logged. Evaluations started afterwards
    /// report their errors as usual.
    void SetExitRequested(bool requested);
    bool IsExitRequested() const { return m_exitRequested || m_exitFromAnotherThread; }
    /// @brief Any thread: another thread (a worker's `exit`) asked the
    /// program to end with code; the window thread is told separately. The
    /// evaluations running now are cancelled and end as with `exit`.
    void NoteExitFromAnotherThread(int code);
    /// @brief How many evaluations are running (nested); 0 when idle. An
    /// evaluation runs until its result has been shown, box included.
    int GetEvaluationDepth() const { return m_depth; }
    bool IsEvaluating() const { return m_depth > 0; }
    /// @brief Called with true when an evaluation begins while none runs,
    /// and with false when it ends (also by unwinding).
    void SetEvaluationHook(std::function<void(bool)> hook) { m_evaluationHook = std::move(hook); }
    /// @brief The text of the outermost command running now; empty while
    /// none runs or while Tcl's events run.
    const std::string& GetRunningScript() const { return m_runningScript; }

    /// @brief The window the `window` commands act on: the main frame's
    /// registry while the frame is there; null otherwise. Not owned.
    void SetWindows(TWindowRegistry* windows) { m_windows = windows; }

private:
    /// A puts command of the interpreter, and what it ran before it was
    /// wrapped: after each puts the log channels end the write, so one puts
    /// is one message whatever its length.
    struct TWrappedPuts {
        Tcl_ObjCmdProc* proc = nullptr;
        ClientData data = nullptr;
        TLogChannelState* states[2] = {nullptr, nullptr};
    };
    static int WrappedPutsCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    static int BackgroundErrorCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    void WrapPuts(const char* name, TWrappedPuts& wrapped);

    void LogNotEvaluated(const char* reason);
    /// Ends, at the top level, a cancellation that unwound the command.
    void EndUnwoundCancellation();
    /// The same, also after "exit" (which unwinds by a cancellation).
    void EndKeptCancellation();
    /// Logs the interpreter's result by the current mode (and shows it in a
    /// box when the mode says so).
    void ShowResult(int code);

    qlog::TLog* m_log;
    TWindowRegistry* m_windows = nullptr;
    Tcl_Interp* m_interp = nullptr;
    int m_lastTclCode = 0;
    TResultDisplay m_resultMode = eResultLogged;
    int m_depth = 0;
    std::function<void(bool)> m_evaluationHook;
    std::string m_runningScript;
    bool m_exitRequested = false;
    std::atomic<bool> m_exitFromAnotherThread{false};
    bool m_cancelShown = false; ///< the last command ended cancelled, and said so
    int m_unwindingLevels = 0;  ///< evaluations (outermost first) that exit unwinds
    std::uint64_t m_lastEvaluatedAction = 0;
    std::thread::id m_mainThread;
    TLogChannelState m_channelStates[3];
    Tcl_Channel m_channels[3] = {nullptr, nullptr, nullptr};
    TWrappedPuts m_puts[2];
};

/// @brief Scope guard: sets a result-display mode and writes the saved mode
/// back when it ends, also by an exception.
class TRestoreResultMode {
public:
    TRestoreResultMode(TCommandEngine& engine, TResultDisplay mode);
    ~TRestoreResultMode();
    TRestoreResultMode(const TRestoreResultMode&) = delete;
    TRestoreResultMode& operator=(const TRestoreResultMode&) = delete;

private:
    TCommandEngine& m_engine;
    TResultDisplay m_saved;
};

/// @brief Evaluates the handed-back action in the current engine.
void gRunLogAction(std::uint64_t actionId);

/// @brief The engine's part of the viewer's hand-back: an action (type 4) is
/// evaluated; other types need nothing from the engine. TEngineLogViewer
/// calls it (the main frame runs actions through its host instead).
void gOnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t actionId);

/// @brief A viewer that does only the engine's part of the hand-back, for
/// an engine without a main frame (tests).
class TEngineLogViewer final : public qlog::TLogViewer {
public:
    void OnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t actionId) override
    {
        gOnLogViewUpdate(type, actionId);
    }
};

} // namespace qor::gui
