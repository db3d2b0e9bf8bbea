#include "command/CommandEngine.h"

#include "platform/cmd/DeferredWork.h"

#include "command/BlockingCommands.h"
#include "command/ChannelsAtExit.h"
#include "command/InterpreterTree.h"
#include "command/RegisterCommands.h"
#include "command/TclNotifier.h"
#include "command/TclQuoting.h"
#include "command/UnknownCommand.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/TclValue.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"
#include "platform/log/TclQuotingHook.h"

#include "foundation/Format.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace qor::gui {

namespace {

TCommandEngine* gCurrentEngine = nullptr;

const int gStdTypes[3] = {TCL_STDIN, TCL_STDOUT, TCL_STDERR};

std::filesystem::path gExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

// The error of options is Tcl's cancellation (of "interp cancel", Escape, exit).
bool gIsCancellation(Tcl_Obj* options)
{
    Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* errorCode = nullptr;
    Tcl_Obj* first = nullptr;
    Tcl_Obj* second = nullptr;
    const bool cancelled = Tcl_DictObjGet(nullptr, options, key, &errorCode) == TCL_OK && errorCode != nullptr &&
                           Tcl_ListObjIndex(nullptr, errorCode, 0, &first) == TCL_OK && first != nullptr &&
                           Tcl_ListObjIndex(nullptr, errorCode, 1, &second) == TCL_OK && second != nullptr &&
                           std::strcmp(Tcl_GetString(first), "TCL") == 0 &&
                           std::strcmp(Tcl_GetString(second), "CANCEL") == 0;
    Tcl_DecrRefCount(key);
    return cancelled;
}

// Keeps the depth counter right also when an evaluation unwinds, and tells
// the hook when the outermost evaluation begins and ends.
class TDepthGuard {
public:
    TDepthGuard(int& depth, const std::function<void(bool)>& hook) : m_depth(depth), m_hook(hook)
    {
        if (m_depth++ == 0 && m_hook)
            m_hook(true);
    }
    ~TDepthGuard()
    {
        if (--m_depth == 0 && m_hook)
            m_hook(false);
    }

private:
    int& m_depth;
    const std::function<void(bool)>& m_hook;
};

} // namespace

TCommandEngine::TCommandEngine(qlog::TLog* log) : m_log(log), m_mainThread(std::this_thread::get_id())
{
    m_channelStates[0].type = qlog::eLogInfo;
    m_channelStates[1].type = qlog::eLogInfo;
    m_channelStates[2].type = qlog::eLogError;
    gCurrentEngine = this;
}

TCommandEngine::~TCommandEngine()
{
    Shutdown();
    if (gCurrentEngine == this)
        gCurrentEngine = nullptr;
}

TCommandEngine* TCommandEngine::GetInstance() { return gCurrentEngine; }

void TCommandEngine::InitTcl()
{
    if (m_interp)
        return;
    const std::filesystem::path executable = gExecutablePath();
    // Debian's Tcl finds its own script library; a library shipped beside
    // the executable wins when there is one.
    const std::filesystem::path library = executable.parent_path() / "tcl" / "lib" / "tcl8.6";
    std::error_code error;
    if (!executable.empty() && std::filesystem::is_directory(library, error))
        ::setenv("TCL_LIBRARY", library.c_str(), 1);

    // Every thread's notifier, the window's and those of Tcl's worker threads,
    // is the program's own from Tcl's first step on.
    TTclNotifier::Install();
    static std::once_flag once;
    std::call_once(once, [&executable] { Tcl_FindExecutable(executable.empty() ? nullptr : executable.c_str()); });

    // Fresh channel states: a set-up after Shutdown writes to the log again.
    for (TLogChannelState& state : m_channelStates) {
        state.log = m_log;
        state.pending.clear();
        state.held.clear();
        state.inputDelivered = false;
    }
    m_channels[0] = gCreateLogChannel("log0", &m_channelStates[0], TCL_READABLE, TCL_STDIN);
    m_channels[1] = gCreateLogChannel("log1", &m_channelStates[1], TCL_WRITABLE, TCL_STDOUT);
    m_channels[2] = gCreateLogChannel("log2", &m_channelStates[2], TCL_WRITABLE, TCL_STDERR);

    CreateInterp();
    if (!m_interp)
        return;
    // The interpreter takes its hold on the standard channels now, as a shell
    // does at start; otherwise a child interpreter that closes one before this
    // interpreter touched it would close it for the whole process.
    Tcl_GetChannel(m_interp, "stdout", nullptr);
    Tcl_Eval(m_interp, "rename unknown oldunknown");
    gWrapBlockingCommands(m_interp);
    Tcl_ResetResult(m_interp);
    Tcl_CreateObjCommand(m_interp, "unknown", gTclUnknownCmd, this, nullptr);
    WrapPuts("::puts", m_puts[0]);
    WrapPuts("::tcl::chan::puts", m_puts[1]);
    Tcl_CreateObjCommand(m_interp, "::tcl::ReportBackgroundError", BackgroundErrorCmd, this, nullptr);
    Tcl_EvalEx(m_interp, "interp bgerror {} ::tcl::ReportBackgroundError", -1, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(m_interp);
    // One hook serves the base application and the log view alike.
    qlog::gSetTclSanitizeInputUPointer(gTclSanitizeInputU);
    qor::cmd::TCommandRegistry::Create(m_interp, m_log);
    gRegisterCommands([this] { return m_windows; });
}

void TCommandEngine::WrapPuts(const char* name, TWrappedPuts& wrapped)
{
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(m_interp, name, &info) || !info.isNativeObjectProc || !info.objProc)
        return;
    wrapped.proc = info.objProc;
    wrapped.data = info.objClientData;
    wrapped.states[0] = &m_channelStates[1];
    wrapped.states[1] = &m_channelStates[2];
    Tcl_CreateObjCommand(m_interp, name, WrappedPutsCmd, &wrapped, nullptr);
}

int TCommandEngine::WrappedPutsCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto* wrapped = static_cast<const TWrappedPuts*>(data);
    const int code = wrapped->proc(wrapped->data, interp, objc, objv);
    // A text that filled the last buffer exactly (puts -nonewline) has no
    // shorter piece to end it: the puts's own end does.
    for (TLogChannelState* state : wrapped->states)
        gEndLogChannelWrite(state);
    return code;
}

// A cancellation that unwound a command also fails the scripts its waits ran
// ("after" scripts), each a background error: the command's own error says
// it once. Every other background error goes to Tcl's own handler (a
// script's bgerror, else standard error).
int TCommandEngine::BackgroundErrorCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto* engine = static_cast<const TCommandEngine*>(data);
    if (objc == 3 && engine->m_cancelShown && gIsCancellation(objv[2]))
        return TCL_OK;
    std::vector<Tcl_Obj*> words(objv, objv + objc);
    words[0] = Tcl_NewStringObj("::tcl::Bgerror", -1);
    Tcl_IncrRefCount(words[0]);
    const int code = Tcl_EvalObjv(interp, objc, words.data(), TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(words[0]);
    return code;
}

void TCommandEngine::CreateInterp()
{
    m_interp = Tcl_CreateInterp();
    if (!m_interp)
        return;
    const int code = Tcl_Init(m_interp);
    if (code == TCL_OK) {
        Tcl_ResetResult(m_interp);
        Tcl_AddErrorInfo(m_interp, "No error");
        return;
    }
    if (m_log) {
        const CStringU text =
            gFormat("Tcl_Init failed %d (%s)", code, gFromStandardUtf8(Tcl_GetStringResult(m_interp)));
        m_log->Add(qlog::TLogMessage("QOR", text, 1, qlog::eLogError, CStringU(), 0, false));
    }
}

int TCommandEngine::ExecuteCommand(const CStringU& command, TResultDisplay mode)
{
    TRestoreResultMode restore(*this, mode);
    m_lastTclCode = TCL_OK;
    if (!m_log) {
        m_lastTclCode = TCL_ERROR;
        return TCL_ERROR;
    }
    const std::uint64_t id = m_log->Add(qlog::TLogMessage("QOR", command, 1, qlog::eLogAction, CStringU(), 0, false));
    if (id == 0 || m_lastEvaluatedAction != id) {
        if (!m_interp)
            LogNotEvaluated("__$$Translatable$$_there is no Tcl interpreter");
        else if (!m_log->GetViewer())
            LogNotEvaluated("__$$Translatable$$_no viewer of the log is registered");
        else
            LogNotEvaluated("__$$Translatable$$_the log did not hand the action back");
        m_lastTclCode = TCL_ERROR;
        return TCL_ERROR;
    }
    return m_lastTclCode;
}

void TCommandEngine::LogNotEvaluated(const char* reason)
{
    const CStringU text = gFormat(qlang::gTranslateU("__$$Translatable$$_The command was not evaluated: %s."),
                                  qlang::gTranslateU(reason));
    m_log->Add(qlog::TLogMessage("QOR", text, 1, qlog::eLogError, CStringU(), 0, false));
}

void TCommandEngine::RunLogAction(std::uint64_t actionId)
{
    CStringU text;
    if (!m_log || !m_log->ReadAction(actionId, text))
        return;
    if (!m_interp || Tcl_InterpDeleted(m_interp))
        return;

    // A command run inside another must not clobber the outer command's
    // result and error state; at the top level errorInfo stays for the user.
    Tcl_InterpState outer = m_depth > 0 ? Tcl_SaveInterpState(m_interp, TCL_OK) : nullptr;
    int code = TCL_OK;
    {
        // The result's box belongs to the command too: while it waits for the
        // user, the command still counts as running.
        const std::string script = gToStandardUtf8(text);
        if (m_depth == 0)
            m_runningScript = script;
        TDepthGuard depth(m_depth, m_evaluationHook);
        const int level = m_depth;
        code = Tcl_EvalEx(m_interp, script.data(), static_cast<int>(script.size()), 0);
        qor::cmd::gRunDeferredWork(); // the views show what the command did before its result is read
        // Only the evaluations that exit unwound end in its error; one that
        // starts later reports its errors again.
        const bool unwinding = code == TCL_ERROR && (level <= m_unwindingLevels || m_exitFromAnotherThread);
        if (m_unwindingLevels >= level)
            m_unwindingLevels = level - 1;
        // A character the command's output left unfinished is its own, not
        // the start of whatever is written next.
        gFlushLogChannel(&m_channelStates[1]);
        gFlushLogChannel(&m_channelStates[2]);
        if ((code == TCL_OK || code == TCL_ERROR) && !unwinding)
            ShowResult(code);
        if (level == 1 && code == TCL_ERROR && !unwinding) {
            Tcl_Obj* options = Tcl_GetReturnOptions(m_interp, code);
            Tcl_IncrRefCount(options);
            m_cancelShown = m_cancelShown || gIsCancellation(options);
            Tcl_DecrRefCount(options);
        }
    }
    if (outer)
        Tcl_RestoreInterpState(m_interp, outer);
    if (m_depth == 0)
        m_runningScript.clear();
    EndUnwoundCancellation();
    m_lastTclCode = code;
    m_lastEvaluatedAction = actionId;
}

void TCommandEngine::ShowResult(int code)
{
    CStringU result;
    qor::cmd::gTclObjToString(Tcl_GetObjResult(m_interp), result);
    if (result.IsEmpty() || m_resultMode == eResultHidden)
        return;
    // Without a screen the box would only log the text, and the result is
    // logged below anyway: once is what the user reads.
    if (m_resultMode == eResultShown && qctrl::gMessageBoxReachesUser())
        qctrl::gMessageBox(result, qctrl::MB_OKCANCEL);
    m_log->Add(qlog::TLogMessage("QOR", result, 1, code == TCL_ERROR ? qlog::eLogError : qlog::eLogInfo, CStringU(), 0,
                                 false));
}

int TCommandEngine::ServiceTclEvents()
{
    if (!m_interp || Tcl_InterpDeleted(m_interp) || m_depth > 0 || IsExitRequested())
        return 0;
    int done = 0;
    {
        m_runningScript.clear();
        TDepthGuard depth(m_depth, m_evaluationHook); // hand-overs and notices wait for the script as for any command
        // What is ready now, a bounded number of events (a chatty channel
        // still lets the window answer), none after "exit": its unwinding is
        // no error to report in the background.
        while (done < 64 && !IsExitRequested() && Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0)
            ++done;
        // Tcl's own pass names the time of its next timer through the
        // notifier (Tcl_SetTimer) at its end.
        if (!IsExitRequested()) {
            if (Tcl_GetServiceMode() != TCL_SERVICE_ALL)
                Tcl_SetServiceMode(TCL_SERVICE_ALL);
            done += Tcl_ServiceAll();
        }
        m_cancelShown = false; // its scripts' errors came in this pass
        if (done > 0) {
            qor::cmd::gRunDeferredWork();
            gFlushLogChannel(&m_channelStates[1]);
            gFlushLogChannel(&m_channelStates[2]);
        }
    }
    EndUnwoundCancellation();
    return done;
}

// Tcl keeps a cancellation that unwound a command (Escape while it waited)
// until a nested evaluation returns to the top level, so every later command
// would fail with it. One such evaluation, whose own result is dropped, ends
// the cancellation with the command it cancelled.
void TCommandEngine::EndUnwoundCancellation()
{
    if (!IsExitRequested())
        EndKeptCancellation();
}

void TCommandEngine::EndKeptCancellation()
{
    if (m_depth > 0 || !m_interp || Tcl_InterpDeleted(m_interp))
        return;
    // A cancellation from another thread (a worker's exit) lands here first.
    if (Tcl_AsyncReady())
        Tcl_AsyncInvoke(m_interp, TCL_OK);
    if (Tcl_Canceled(m_interp, 0) != TCL_ERROR)
        return;
    const Tcl_InterpState state = Tcl_SaveInterpState(m_interp, TCL_OK);
    Tcl_EvalEx(m_interp, "list [list]", -1, 0);
    Tcl_RestoreInterpState(m_interp, state);
}

void TCommandEngine::NoteExitFromAnotherThread(int code)
{
    m_exitFromAnotherThread = true;
    // Tcl's cancellation may come from any thread; catch cannot hold it.
    const std::string message = "exit " + std::to_string(code);
    if (Tcl_Interp* interp = m_interp)
        Tcl_CancelEval(interp, Tcl_NewStringObj(message.c_str(), -1), nullptr, TCL_CANCEL_UNWIND);
}

void TCommandEngine::SetExitRequested(bool requested)
{
    m_exitRequested = requested;
    if (!requested)
        m_exitFromAnotherThread = false;
    m_unwindingLevels = requested ? m_depth : 0;
}

std::unique_ptr<TPendingChannelOutput> TCommandEngine::StartChannelOutputAtExit()
{
    if (m_depth > 0 || !m_interp || Tcl_InterpDeleted(m_interp))
        return nullptr;
    EndKeptCancellation(); // the unwinding of "exit" ends here
    return std::make_unique<TPendingChannelOutput>(gInterpreterTree(m_interp));
}

bool TCommandEngine::Shutdown()
{
    if (m_depth > 0 || (m_interp && Tcl_InterpActive(m_interp)))
        return false;
    qor::cmd::TCommandRegistry* registry = qor::cmd::TCommandRegistry::GetInstance();
    if (registry && registry->GetInterpreter() == m_interp)
        qor::cmd::TCommandRegistry::Destroy();
    if (m_interp) {
        if (!Tcl_InterpDeleted(m_interp)) {
            // Closing a blocking pipeline waits for its children; the program
            // ends at once instead, as a shell does on exit.
            EndKeptCancellation();
            gLetPipelinesGo(gInterpreterTree(m_interp));
            Tcl_DeleteInterp(m_interp);
        }
        m_interp = nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        if (!m_channels[i])
            continue;
        gFlushLogChannel(&m_channelStates[i]);
        m_channelStates[i].log = nullptr;
        gCloseLogChannel(m_channels[i], &m_channelStates[i], gStdTypes[i]);
        m_channels[i] = nullptr;
    }
    return true;
}

TRestoreResultMode::TRestoreResultMode(TCommandEngine& engine, TResultDisplay mode)
    : m_engine(engine), m_saved(engine.GetResultMode())
{
    m_engine.SetResultMode(mode);
}

TRestoreResultMode::~TRestoreResultMode() { m_engine.SetResultMode(m_saved); }

void gRunLogAction(std::uint64_t actionId)
{
    if (TCommandEngine* engine = TCommandEngine::GetInstance())
        engine->RunLogAction(actionId);
}

void gOnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t actionId)
{
    if (type == qlog::eLogAction)
        gRunLogAction(actionId);
}

} // namespace qor::gui
