#include "command/BlockingCommands.h"

#include "command/ChannelMode.h"
#include "command/TclNotifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qor::gui {

namespace {

TCommandWaitLoop* gLoop = nullptr;

// Waits shorter than this freeze nothing a user sees: Tcl's own "after" runs.
constexpr Tcl_WideInt cShortWaitMs = 20;
// Most descriptors a command waits for are ready at once or nearly so (a
// short "exec"): a brief look first spares the loop's turn.
constexpr int cFirstLookMs = 10;
// How often a send's wait asks whether its target thread still runs.
constexpr int cTargetCheckMs = 250;

struct TWrappers;

// One of Tcl's commands and the wrapper that stands in for it.
struct TWrapped {
    Tcl_ObjCmdProc* proc = nullptr;
    ClientData data = nullptr;
    TWrappers* all = nullptr;

    int Run(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) const { return proc(data, interp, objc, objv); }
};

struct TWrappers {
    TWrapped after;
    TWrapped gets;
    TWrapped chanGets;
    TWrapped read;
    TWrapped chanRead;
    TWrapped puts;
    TWrapped chanPuts;
    TWrapped flush;
    TWrapped chanFlush;
    TWrapped close;
    TWrapped chanClose;
    TWrapped interp;
    TWrapped exec;
    TWrapped pid; ///< not wrapped: the pipeline's processes are asked of it
    TWrapped package;
    TWrapped send;
    TWrapped threadId; ///< not wrapped: tells a send to this thread
    TWrapped poolWait;
    TWrapped vwait;         ///< not wrapped: the wait of a pool's job
    TWrapped threadCreate;  ///< not wrapped: makes the pool's helper
    TWrapped threadRelease; ///< not wrapped: lets a helper go
    std::string poolWaiter; ///< the thread that waits for a pool's jobs
    std::uint64_t answers = 0;
    std::vector<std::string> abandoned; ///< answers of cancelled sends, still to come
};

bool gCanWait() { return gLoop != nullptr && gLoop->CanWait(); }

using TEnd = TCommandWaitLoop::TEnd;

TEnd gWaitFor(int fd, short events, int ms)
{
    if (fd >= 0) {
        pollfd polled{fd, events, 0};
        const int look = ms < 0 ? cFirstLookMs : std::min(ms, cFirstLookMs);
        if (::poll(&polled, 1, look) > 0)
            return TCommandWaitLoop::eReady;
        if (ms >= 0)
            ms -= look;
    }
    return gLoop->WaitFor(fd, events, ms);
}

// What Tcl's own waits check when they end: asynchronous handlers (a
// cancellation arrives through one) and the cancellation itself.
int gEndOfWait(Tcl_Interp* interp)
{
    if (Tcl_AsyncReady()) {
        const int code = Tcl_AsyncInvoke(interp, TCL_OK);
        if (code != TCL_OK)
            return code;
    }
    return Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG) == TCL_ERROR ? TCL_ERROR : TCL_OK;
}

// The descriptor a channel reads from; -1 when it has none (a channel of a
// script or of the program).
int gReadDescriptor(Tcl_Channel channel)
{
    ClientData handle = nullptr;
    if (Tcl_GetChannelHandle(channel, TCL_READABLE, &handle) != TCL_OK)
        return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

// The descriptor a channel writes to; -1 when it has none.
int gWriteDescriptor(Tcl_Channel channel)
{
    ClientData handle = nullptr;
    if (Tcl_GetChannelHandle(channel, TCL_WRITABLE, &handle) != TCL_OK)
        return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

// A command pipeline with no transformation pushed on it.
bool gIsBarePipeline(Tcl_Channel channel)
{
    const Tcl_ChannelType* type = Tcl_GetChannelType(channel);
    return type != nullptr && type->typeName != nullptr && std::strcmp(type->typeName, "pipe") == 0;
}

// ---- after ms ----

int gAfterCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    Tcl_WideInt ms = 0;
    if (!gCanWait() || objc != 2 || Tcl_GetWideIntFromObj(nullptr, objv[1], &ms) != TCL_OK || ms < cShortWaitMs)
        return own.Run(interp, objc, objv);
    using TClock = std::chrono::steady_clock;
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(ms);
    for (TClock::time_point now = TClock::now(); now < end; now = TClock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        if (gWaitFor(-1, 0, static_cast<int>(std::min<long long>(left, INT_MAX))) == TCommandWaitLoop::eCancelled)
            break;
    }
    Tcl_ResetResult(interp);
    return gEndOfWait(interp);
}

// Tcl's own error of a read of the channel @p name that failed with @p error.
// The end of a read that waited without blocking: the channel blocks again,
// and a wait cancelled or a read that failed gives its answer (Tcl's own
// error for the failure). None when the read got what it came for.
std::optional<int> gEndOfRead(Tcl_Interp* interp, Tcl_Channel channel, Tcl_Obj* name, bool cancelled, bool failed)
{
    const int error = Tcl_GetErrno();
    gSetChannelBlocking(channel, true);
    if (cancelled)
        return gEndOfWait(interp);
    if (!failed)
        return std::nullopt;
    Tcl_SetErrno(error);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("error reading \"%s\": %s", Tcl_GetString(name), Tcl_PosixError(interp)));
    return TCL_ERROR;
}

// ---- gets channel ?varName? ----

int gGetsCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    if (!gCanWait() || (objc != 2 && objc != 3))
        return own.Run(interp, objc, objv);
    int mode = 0;
    const Tcl_Channel channel = Tcl_GetChannel(interp, Tcl_GetString(objv[1]), &mode);
    const int fd = channel != nullptr && (mode & TCL_READABLE) != 0 ? gReadDescriptor(channel) : -1;
    if (fd < 0 || !gIsChannelBlocking(channel)) {
        Tcl_ResetResult(interp);
        return own.Run(interp, objc, objv); // its own answer, errors included
    }
    // Line by line without blocking: what was read stays in the channel's
    // buffer until the line is whole, as a blocking read would have it.
    gSetChannelBlocking(channel, false);
    Tcl_Obj* line = Tcl_NewObj();
    Tcl_IncrRefCount(line);
    int length = -1;
    bool cancelled = false;
    for (;;) {
        length = Tcl_GetsObj(channel, line);
        if (length >= 0 || Tcl_Eof(channel) || !Tcl_InputBlocked(channel))
            break;
        if (gWaitFor(fd, POLLIN, -1) == TCommandWaitLoop::eCancelled) {
            cancelled = true;
            break;
        }
    }
    const bool failed = !cancelled && length < 0 && !Tcl_Eof(channel) && !Tcl_InputBlocked(channel);
    const std::optional<int> ended = gEndOfRead(interp, channel, objv[1], cancelled, failed);
    int code = ended.value_or(TCL_OK);
    if (!ended && objc == 3) {
        if (Tcl_ObjSetVar2(interp, objv[2], nullptr, line, TCL_LEAVE_ERR_MSG) == nullptr)
            code = TCL_ERROR;
        else
            Tcl_SetObjResult(interp, Tcl_NewIntObj(length < 0 ? -1 : length));
    } else if (!ended) {
        Tcl_SetObjResult(interp, line);
    }
    Tcl_DecrRefCount(line);
    return code;
}

// ---- read ?-nonewline? channel, read channel numChars ----

int gReadCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    if (!gCanWait() || objc < 2 || objc > 3)
        return own.Run(interp, objc, objv);
    bool noNewline = false;
    int count = -1; // all of it
    Tcl_Obj* name = objv[1];
    if (objc == 3 && std::strcmp(Tcl_GetString(objv[1]), "-nonewline") == 0) {
        noNewline = true;
        name = objv[2];
    } else if (objc == 3 && (Tcl_GetIntFromObj(nullptr, objv[2], &count) != TCL_OK || count < 0)) {
        return own.Run(interp, objc, objv); // another form, or its error
    }
    int mode = 0;
    const Tcl_Channel channel = Tcl_GetChannel(interp, Tcl_GetString(name), &mode);
    const int fd = channel != nullptr && (mode & TCL_READABLE) != 0 ? gReadDescriptor(channel) : -1;
    if (fd < 0 || !gIsChannelBlocking(channel)) {
        Tcl_ResetResult(interp);
        return own.Run(interp, objc, objv);
    }
    gSetChannelBlocking(channel, false);
    Tcl_Obj* text = Tcl_NewObj();
    Tcl_IncrRefCount(text);
    int got = 0;
    bool failed = false;
    bool cancelled = false;
    while (count < 0 || got < count) {
        const int read = Tcl_ReadChars(channel, text, count < 0 ? -1 : count - got, 1);
        if (read < 0) {
            failed = true;
            break;
        }
        got += read;
        if (Tcl_Eof(channel) || (count >= 0 && got >= count))
            break;
        if (Tcl_InputBlocked(channel) && gWaitFor(fd, POLLIN, -1) == TCommandWaitLoop::eCancelled) {
            cancelled = true;
            break;
        }
    }
    const std::optional<int> ended = gEndOfRead(interp, channel, name, cancelled, failed);
    const int code = ended.value_or(TCL_OK);
    if (!ended) {
        int length = 0;
        const char* chars = Tcl_GetStringFromObj(text, &length);
        if (noNewline && length > 0 && chars[length - 1] == '\n')
            Tcl_SetObjLength(text, length - 1);
        Tcl_SetObjResult(interp, text);
    }
    Tcl_DecrRefCount(text);
    return code;
}

// ---- puts, flush ----

// Lets Tcl write what a non-blocking channel holds for as long as it asks to
// be told that the descriptor is writable: what a blocking write would have
// handed over before it returned.
TEnd gWriteQueued(Tcl_Channel channel, int fd)
{
    while ((TTclNotifier::GetHandledConditions(fd) & TCL_WRITABLE) != 0 && Tcl_OutputBuffered(channel) > 0) {
        if (gWaitFor(fd, POLLOUT, -1) == TCommandWaitLoop::eCancelled)
            return TCommandWaitLoop::eCancelled;
        Tcl_NotifyChannel(channel, TCL_WRITABLE); // Tcl's own writing in the background
    }
    return TCommandWaitLoop::eReady;
}

// The blocking pipeline a write goes to; null: Tcl's own command. A channel
// whose writable event a script handles stays Tcl's.
Tcl_Channel gPipelineToWrite(Tcl_Interp* interp, Tcl_Obj* name, int& fd)
{
    int mode = 0;
    const Tcl_Channel channel = Tcl_GetChannel(interp, Tcl_GetString(name), &mode);
    Tcl_ResetResult(interp);
    if (channel == nullptr || (mode & TCL_WRITABLE) == 0 || !gIsBarePipeline(channel) || !gIsChannelBlocking(channel))
        return nullptr;
    fd = gWriteDescriptor(channel);
    if (fd < 0 || (TTclNotifier::GetHandledConditions(fd) & TCL_WRITABLE) != 0)
        return nullptr;
    return channel;
}

// Runs Tcl's own command on the channel made non-blocking, then waits through
// the loop while the pipe is full; a write that failed meanwhile is told as
// the command tells it.
int gWriteThrough(const TWrapped& own, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], Tcl_Channel channel, int fd,
                  Tcl_Obj* const report[], int reportCount)
{
    gSetChannelBlocking(channel, false);
    int code = own.Run(interp, objc, objv);
    const bool cancelled = code == TCL_OK && gWriteQueued(channel, fd) == TCommandWaitLoop::eCancelled;
    gSetChannelBlocking(channel, true);
    if (cancelled)
        return gEndOfWait(interp);
    if (code == TCL_OK)
        code = own.Run(interp, reportCount, report); // writes nothing more; says what failed
    return code;
}

int gPutsCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    // puts ?-nonewline? channel string; to stdout: Tcl's own
    const bool noNewline = objc == 4 && std::strcmp(Tcl_GetString(objv[1]), "-nonewline") == 0;
    if (!gCanWait() || !(objc == 3 || noNewline))
        return own.Run(interp, objc, objv);
    Tcl_Obj* const name = objv[objc - 2];
    int fd = -1;
    const Tcl_Channel channel = gPipelineToWrite(interp, name, fd);
    if (channel == nullptr)
        return own.Run(interp, objc, objv);
    Tcl_Obj* report[4] = {objv[0], Tcl_NewStringObj("-nonewline", -1), name, Tcl_NewObj()};
    for (Tcl_Obj* word : report)
        Tcl_IncrRefCount(word);
    const int code = gWriteThrough(own, interp, objc, objv, channel, fd, report, 4);
    for (Tcl_Obj* word : report)
        Tcl_DecrRefCount(word);
    return code;
}

int gFlushCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    if (!gCanWait() || objc != 2)
        return own.Run(interp, objc, objv);
    int fd = -1;
    const Tcl_Channel channel = gPipelineToWrite(interp, objv[1], fd);
    if (channel == nullptr)
        return own.Run(interp, objc, objv);
    return gWriteThrough(own, interp, objc, objv, channel, fd, objv, objc);
}

// ---- exec ----

// The processes of a pipeline, as "pid" names them.
std::vector<pid_t> gPipelinePids(Tcl_Interp* interp, Tcl_Channel channel, const TWrapped& pid, bool unnamed)
{
    std::vector<pid_t> pids;
    if (unnamed)
        Tcl_RegisterChannel(interp, channel);
    Tcl_Obj* words[2] = {Tcl_NewStringObj("pid", -1), Tcl_NewStringObj(Tcl_GetChannelName(channel), -1)};
    for (Tcl_Obj* word : words)
        Tcl_IncrRefCount(word);
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (pid.Run(interp, 2, words) == TCL_OK &&
        Tcl_ListObjGetElements(nullptr, Tcl_GetObjResult(interp), &count, &items) == TCL_OK) {
        for (int i = 0; i < count; ++i) {
            int value = 0;
            if (Tcl_GetIntFromObj(nullptr, items[i], &value) == TCL_OK && value > 0)
                pids.push_back(static_cast<pid_t>(value));
        }
    }
    for (Tcl_Obj* word : words)
        Tcl_DecrRefCount(word);
    if (unnamed)
        Tcl_DetachChannel(interp, channel); // the channel stays open, and the command's own
    Tcl_ResetResult(interp);
    return pids;
}

// Whether the child has ended; it stays unreaped for Tcl to collect.
bool gHasEnded(pid_t pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR; // not our child (any more)
    return info.si_pid != 0;
}

TEnd gWaitForEnd(pid_t pid)
{
    if (gHasEnded(pid))
        return TCommandWaitLoop::eReady;
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        const TEnd end = gWaitFor(pidFd, POLLIN, -1);
        ::close(pidFd);
        return end;
    }
    // A kernel without process descriptors: look again now and then, less
    // often the longer the child runs.
    for (int ms = 10; !gHasEnded(pid); ms = std::min(ms * 2, 250)) {
        if (gWaitFor(-1, 0, ms) == TCommandWaitLoop::eCancelled)
            return TCommandWaitLoop::eCancelled;
    }
    return TCommandWaitLoop::eReady;
}

// The pipeline goes away without waiting for its children, which are
// reaped later.
void gLetGo(Tcl_Channel channel, const std::vector<pid_t>& pids, bool stop)
{
    if (stop)
        for (const pid_t pid : pids)
            ::kill(pid, SIGTERM);
    gSetChannelBlocking(channel, false);
    Tcl_Close(nullptr, channel);
}

// As Tcl's own "exec" does it, but its reading and its wait for the children
// go through the loop.
int gExecCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    if (!gCanWait())
        return own.Run(interp, objc, objv);
    bool keepNewline = false;
    bool ignoreStderr = false;
    int skip = 1;
    for (; skip < objc; ++skip) {
        const char* word = Tcl_GetString(objv[skip]);
        if (word[0] != '-')
            break;
        if (std::strcmp(word, "-keepnewline") == 0) {
            keepNewline = true;
        } else if (std::strcmp(word, "-ignorestderr") == 0) {
            ignoreStderr = true;
        } else if (std::strcmp(word, "--") == 0) {
            ++skip;
            break;
        } else {
            return own.Run(interp, objc, objv); // its own error
        }
    }
    // Nothing to run, or a pipeline in the background: Tcl's own answer.
    if (skip >= objc || std::strcmp(Tcl_GetString(objv[objc - 1]), "&") == 0)
        return own.Run(interp, objc, objv);

    std::vector<const char*> argv;
    for (int i = skip; i < objc; ++i)
        argv.push_back(Tcl_GetString(objv[i]));
    argv.push_back(nullptr);
    const Tcl_Channel channel =
        Tcl_OpenCommandChannel(interp, objc - skip, argv.data(), ignoreStderr ? TCL_STDOUT : TCL_STDOUT | TCL_STDERR);
    if (channel == nullptr)
        return TCL_ERROR;
    const std::vector<pid_t> pids = gPipelinePids(interp, channel, own.all->pid, true);

    Tcl_Obj* output = Tcl_NewObj();
    Tcl_IncrRefCount(output);
    bool cancelled = false;
    const int fd = gReadDescriptor(channel);
    if (fd >= 0) {
        gSetChannelBlocking(channel, false);
        for (;;) {
            if (Tcl_ReadChars(channel, output, -1, 1) < 0) {
                Tcl_SetObjResult(interp,
                                 Tcl_ObjPrintf("error reading output from command: %s", Tcl_PosixError(interp)));
                Tcl_DecrRefCount(output);
                gLetGo(channel, pids, false);
                return TCL_ERROR;
            }
            if (Tcl_Eof(channel))
                break;
            if (Tcl_InputBlocked(channel) && gWaitFor(fd, POLLIN, -1) == TCommandWaitLoop::eCancelled) {
                cancelled = true;
                break;
            }
        }
        if (!cancelled)
            gSetChannelBlocking(channel, true); // closing it collects the children's status and errors
    }
    for (std::size_t i = 0; i < pids.size() && !cancelled; ++i)
        cancelled = gWaitForEnd(pids[i]) == TCommandWaitLoop::eCancelled;
    if (cancelled) {
        Tcl_DecrRefCount(output);
        gLetGo(channel, pids, true);
        return gEndOfWait(interp);
    }

    // What the children wrote to stderr, or why they failed, follows the
    // output.
    Tcl_ResetResult(interp);
    const int code = Tcl_Close(interp, channel);
    Tcl_AppendObjToObj(output, Tcl_GetObjResult(interp));
    if (!keepNewline) {
        int length = 0;
        const char* text = Tcl_GetStringFromObj(output, &length);
        if (length > 0 && text[length - 1] == '\n')
            Tcl_SetObjLength(output, length - 1);
    }
    Tcl_SetObjResult(interp, output);
    Tcl_DecrRefCount(output);
    return code;
}

// ---- close of a pipeline ----

// The pipeline's ends in this process give way to /dev/null, so that its
// processes see the end of their input, or a broken pipe, as when Tcl closes
// them; Tcl's own close later closes /dev/null.
void gCloseEnds(Tcl_Channel channel)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    for (const int fd : {gReadDescriptor(channel), gWriteDescriptor(channel)})
        if (fd >= 0)
            ::dup3(null, fd, O_CLOEXEC);
    ::close(null);
}

// As Tcl's own "close" of a blocking pipeline: what it holds is written, its
// ends are closed, its processes are waited for, then their status and what
// they wrote to stderr are told; the waits go through the loop.
int gCloseCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    if (!gCanWait() || objc != 2)
        return own.Run(interp, objc, objv); // a half close waits for nobody
    int mode = 0;
    const Tcl_Channel channel = Tcl_GetChannel(interp, Tcl_GetString(objv[1]), &mode);
    Tcl_ResetResult(interp);
    // Shared with another interpreter, the channel stays open.
    if (channel == nullptr || !gIsBarePipeline(channel) || !gIsChannelBlocking(channel) || Tcl_IsChannelShared(channel))
        return own.Run(interp, objc, objv);
    const int writeFd = (mode & TCL_WRITABLE) != 0 ? gWriteDescriptor(channel) : -1;
    std::vector<pid_t> pids = gPipelinePids(interp, channel, own.all->pid, false);
    bool cancelled = false;
    if (writeFd >= 0 && (TTclNotifier::GetHandledConditions(writeFd) & TCL_WRITABLE) == 0) {
        gSetChannelBlocking(channel, false);
        Tcl_Flush(channel); // an error stays for the close to tell
        cancelled = gWriteQueued(channel, writeFd) == TCommandWaitLoop::eCancelled;
        gSetChannelBlocking(channel, true);
    }
    if (!cancelled && std::all_of(pids.begin(), pids.end(), gHasEnded))
        return own.Run(interp, objc, objv);
    if (!cancelled) {
        if (Tcl_OutputBuffered(channel) > 0)
            return own.Run(interp, objc, objv); // a write failed: the close says so
        gCloseEnds(channel);
        for (std::size_t i = 0; i < pids.size() && !cancelled; ++i)
            cancelled = gWaitForEnd(pids[i]) == TCommandWaitLoop::eCancelled;
    }
    if (cancelled) {
        for (const pid_t pid : pids)
            ::kill(pid, SIGTERM);
        gSetChannelBlocking(channel, false); // its processes are reaped later
        own.Run(interp, objc, objv);
        return gEndOfWait(interp);
    }
    return own.Run(interp, objc, objv);
}

// ---- interp create ----

// A child interpreter's commands wait through the loop as this one's do.
int gInterpCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    const int code = own.Run(interp, objc, objv);
    int length = 0;
    const char* word = objc >= 2 ? Tcl_GetStringFromObj(objv[1], &length) : "";
    if (code != TCL_OK || length < 2 || std::strncmp(word, "create", static_cast<std::size_t>(length)) != 0)
        return code;
    if (Tcl_Interp* child = Tcl_GetChild(interp, Tcl_GetStringResult(interp)))
        gWrapBlockingCommands(child);
    return code;
}

// ---- thread::send ?-head? id script ?varName? ----

// Runs in the worker at its top level, as a send's script does, and answers
// with what a send hands back: code, result, errorInfo, errorCode.
std::string gAnsweringScript(const char* script)
{
    Tcl_Obj* caught = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(caught);
    for (const char* word : {"catch", script, "::tcl::CellariumSendResult"})
        Tcl_ListObjAppendElement(nullptr, caught, Tcl_NewStringObj(word, -1));
    std::string text = std::string("list [") + Tcl_GetString(caught) +
                       "] [set ::tcl::CellariumSendResult][unset ::tcl::CellariumSendResult]"
                       " [if {[info exists ::errorInfo]} {set ::errorInfo}]"
                       " [if {[info exists ::errorCode]} {set ::errorCode}]";
    Tcl_DecrRefCount(caught);
    return text;
}

bool gIsThisThread(Tcl_Interp* interp, Tcl_Obj* id, const TWrapped& threadId)
{
    Tcl_Obj* word = Tcl_NewStringObj("thread::id", -1);
    Tcl_IncrRefCount(word);
    const Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    const bool same =
        threadId.Run(interp, 1, &word) == TCL_OK && std::strcmp(Tcl_GetStringResult(interp), Tcl_GetString(id)) == 0;
    Tcl_RestoreInterpState(interp, state);
    Tcl_DecrRefCount(word);
    return same;
}

// Whether the thread @p id still runs, the interpreter's state left as it was.
bool gThreadExists(Tcl_Interp* interp, Tcl_Obj* id)
{
    Tcl_Obj* words[] = {Tcl_NewStringObj("::thread::exists", -1), id};
    Tcl_IncrRefCount(words[0]);
    const Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    int exists = 1; // when it cannot be asked, it is waited for as before
    if (Tcl_EvalObjv(interp, 2, words, TCL_EVAL_GLOBAL) == TCL_OK)
        Tcl_GetBooleanFromObj(nullptr, Tcl_GetObjResult(interp), &exists);
    Tcl_RestoreInterpState(interp, state);
    Tcl_DecrRefCount(words[0]);
    return exists != 0;
}

// Sends without waiting, then waits through the loop for the answer, serving
// the events other threads queued for this one meanwhile (Tcl's timers and
// channel handlers keep waiting, as in tclsh).
int gSendCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    TWrappers& all = *own.all;
    int first = 1;
    bool head = false;
    if (first < objc && std::strcmp(Tcl_GetString(objv[first]), "-head") == 0) {
        head = true;
        ++first;
    }
    const int wakeFd = TTclNotifier::GetWakeDescriptor();
    // -async, a wrong call, a send to this thread: Tcl's own answer.
    if (!gCanWait() || wakeFd < 0 || all.threadId.proc == nullptr || objc - first < 2 || objc - first > 3 ||
        Tcl_GetString(objv[first])[0] == '-' || gIsThisThread(interp, objv[first], all.threadId))
        return own.Run(interp, objc, objv);

    // Answers of sends a cancel gave up on, come meanwhile, go now.
    std::erase_if(all.abandoned, [interp](const std::string& name) {
        return Tcl_UnsetVar2(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY) == TCL_OK;
    });
    const std::string answer = "::tcl::CellariumSendAnswer" + std::to_string(++all.answers);
    const std::string script = gAnsweringScript(Tcl_GetString(objv[first + 1]));
    std::vector<Tcl_Obj*> words = {objv[0], Tcl_NewStringObj("-async", -1)};
    if (head)
        words.push_back(Tcl_NewStringObj("-head", -1));
    words.push_back(objv[first]);
    words.push_back(Tcl_NewStringObj(script.data(), static_cast<int>(script.size())));
    words.push_back(Tcl_NewStringObj(answer.data(), static_cast<int>(answer.size())));
    for (Tcl_Obj* word : words)
        Tcl_IncrRefCount(word);
    const int sent = own.Run(interp, static_cast<int>(words.size()), words.data());
    for (Tcl_Obj* word : words)
        Tcl_DecrRefCount(word);
    if (sent != TCL_OK)
        return sent; // no such thread, as a send says it

    Tcl_Obj* reply = nullptr;
    for (;;) {
        while ((reply = Tcl_GetVar2Ex(interp, answer.c_str(), nullptr, TCL_GLOBAL_ONLY)) == nullptr &&
               Tcl_ServiceEvent(TCL_WINDOW_EVENTS) != 0) {
        }
        if (reply != nullptr)
            break;
        if (Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG) == TCL_ERROR)
            return TCL_ERROR; // cancelled while the events ran
        const TEnd end = gLoop->WaitFor(wakeFd, POLLIN, cTargetCheckMs);
        if (end == TCommandWaitLoop::eCancelled) {
            all.abandoned.push_back(answer); // unset when it has come
            return gEndOfWait(interp);
        }
        // A thread that ended never answers: a send to it fails as Tcl's
        // own synchronous send does. An answer it gave first is queued by now.
        if (end == TCommandWaitLoop::eTimedOut && !gThreadExists(interp, objv[first])) {
            while ((reply = Tcl_GetVar2Ex(interp, answer.c_str(), nullptr, TCL_GLOBAL_ONLY)) == nullptr &&
                   Tcl_ServiceEvent(TCL_WINDOW_EVENTS) != 0) {
            }
            if (reply != nullptr)
                break;
            Tcl_SetObjResult(interp, Tcl_NewStringObj("target thread died", -1));
            return TCL_ERROR;
        }
    }
    Tcl_IncrRefCount(reply);
    Tcl_UnsetVar2(interp, answer.c_str(), nullptr, TCL_GLOBAL_ONLY);
    int count = 0;
    Tcl_Obj** parts = nullptr;
    int code = TCL_ERROR;
    if (Tcl_ListObjGetElements(nullptr, reply, &count, &parts) != TCL_OK || count != 4 ||
        Tcl_GetIntFromObj(nullptr, parts[0], &code) != TCL_OK) {
        Tcl_SetObjResult(interp, reply); // the worker's own error
        Tcl_DecrRefCount(reply);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    if (code == TCL_ERROR) {
        Tcl_SetErrorCode(interp, Tcl_GetString(parts[3]), nullptr);
        Tcl_AddErrorInfo(interp, Tcl_GetString(parts[2]));
    }
    Tcl_SetObjResult(interp, parts[1]);
    Tcl_DecrRefCount(reply);
    if (objc - first == 3) { // the result into the variable, the code as the result
        if (Tcl_ObjSetVar2(interp, objv[first + 2], nullptr, Tcl_GetObjResult(interp), TCL_LEAVE_ERR_MSG) == nullptr)
            return TCL_ERROR;
        Tcl_SetObjResult(interp, Tcl_NewIntObj(code));
        return TCL_OK;
    }
    return code;
}

bool gWrap(Tcl_Interp* interp, const char* name, Tcl_ObjCmdProc* proc, TWrapped& wrapped, TWrappers* all)
{
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, name, &info) || !info.isNativeObjectProc || info.objProc == nullptr)
        return false;
    wrapped.proc = info.objProc;
    wrapped.data = info.objClientData;
    wrapped.all = all;
    if (proc != nullptr)
        Tcl_CreateObjCommand(interp, name, proc, &wrapped, nullptr);
    return true;
}

// ---- tpool::wait tpoolId jobIdList ?varName? ----

// Runs one of Tcl's own commands with the given words; its result is kept
// only when keep is true.
int gRunWords(const TWrapped& command, Tcl_Interp* interp, std::initializer_list<const char*> words, bool keep)
{
    std::vector<Tcl_Obj*> objs;
    for (const char* word : words) {
        objs.push_back(Tcl_NewStringObj(word, -1));
        Tcl_IncrRefCount(objs.back());
    }
    const Tcl_InterpState state = keep ? nullptr : Tcl_SaveInterpState(interp, TCL_OK);
    Tcl_ResetResult(interp); // a result of its own: some commands change theirs in place
    const int code = command.Run(interp, static_cast<int>(objs.size()), objs.data());
    if (state != nullptr)
        Tcl_RestoreInterpState(interp, state);
    for (Tcl_Obj* obj : objs)
        Tcl_DecrRefCount(obj);
    return code;
}

// Tcl's own wait never ends while none of the jobs is done, not even when
// the command is cancelled (its worker may have exited). A helper thread
// waits in its place, while this thread serves its events as tclsh's wait
// does ("vwait"), which the user can cancel; once the helper has seen a job
// done, Tcl's own wait answers at once. A cancelled wait leaves its helper
// to end by itself.
int gPoolWaitCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    TWrappers& all = *own.all;
    if (!gCanWait() || objc < 3 || objc > 4 || all.send.proc == nullptr || all.vwait.proc == nullptr ||
        all.threadCreate.proc == nullptr || all.threadRelease.proc == nullptr)
        return own.Run(interp, objc, objv);
    if (all.poolWaiter.empty()) {
        if (gRunWords(all.threadCreate, interp, {"thread::create", "thread::wait"}, true) != TCL_OK) {
            Tcl_ResetResult(interp);
            return own.Run(interp, objc, objv);
        }
        all.poolWaiter = Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
    }
    // Its errors are told by Tcl's own wait here.
    Tcl_Obj* wait = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, wait, Tcl_NewStringObj("tpool::wait", -1));
    Tcl_ListObjAppendElement(nullptr, wait, objv[1]);
    Tcl_ListObjAppendElement(nullptr, wait, objv[2]);
    Tcl_Obj* script = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(script);
    Tcl_ListObjAppendElement(nullptr, script, Tcl_NewStringObj("catch", -1));
    Tcl_ListObjAppendElement(nullptr, script, wait);
    const std::string answer = "::tcl::CellariumPoolWait" + std::to_string(++all.answers);
    const int sent =
        gRunWords(all.send, interp,
                  {"thread::send", "-async", all.poolWaiter.c_str(), Tcl_GetString(script), answer.c_str()}, true);
    Tcl_DecrRefCount(script);
    if (sent != TCL_OK) { // the helper is gone: Tcl's own wait
        all.poolWaiter.clear();
        Tcl_ResetResult(interp);
        return own.Run(interp, objc, objv);
    }
    if (gRunWords(all.vwait, interp, {"vwait", answer.c_str()}, true) != TCL_OK) {
        // Cancelled: the helper may wait for good; it ends once it has an
        // answer, which nobody reads.
        gRunWords(all.threadRelease, interp, {"thread::release", all.poolWaiter.c_str()}, false);
        all.poolWaiter.clear();
        return TCL_ERROR;
    }
    Tcl_UnsetVar2(interp, answer.c_str(), nullptr, TCL_GLOBAL_ONLY);
    Tcl_ResetResult(interp);
    return own.Run(interp, objc, objv); // its answer, or its error
}

// The Thread package comes with "package require": its send is wrapped then.
int gPackageCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& own = *static_cast<const TWrapped*>(data);
    const int code = own.Run(interp, objc, objv);
    TWrappers& all = *own.all;
    Tcl_CmdInfo info;
    if (code == TCL_OK && all.send.proc == nullptr && Tcl_GetCommandInfo(interp, "::thread::send", &info)) {
        gWrap(interp, "::thread::id", nullptr, all.threadId, &all);
        gWrap(interp, "::thread::send", &gSendCmd, all.send, &all);
    }
    if (code == TCL_OK && all.poolWait.proc == nullptr && Tcl_GetCommandInfo(interp, "::tpool::wait", &info)) {
        gWrap(interp, "::vwait", nullptr, all.vwait, &all);
        gWrap(interp, "::thread::create", nullptr, all.threadCreate, &all);
        gWrap(interp, "::thread::release", nullptr, all.threadRelease, &all);
        gWrap(interp, "::tpool::wait", &gPoolWaitCmd, all.poolWait, &all);
    }
    return code;
}

void gDeleteWrappers(ClientData data, Tcl_Interp*) { delete static_cast<TWrappers*>(data); }

} // namespace

void gSetCommandWaitLoop(TCommandWaitLoop* loop) { gLoop = loop; }

TCommandWaitLoop* gGetCommandWaitLoop() { return gLoop; }

void gWrapBlockingCommands(Tcl_Interp* interp)
{
    auto* wrappers = new TWrappers;
    Tcl_CallWhenDeleted(interp, &gDeleteWrappers, wrappers);
    gWrap(interp, "::after", &gAfterCmd, wrappers->after, wrappers);
    gWrap(interp, "::gets", &gGetsCmd, wrappers->gets, wrappers);
    gWrap(interp, "::tcl::chan::gets", &gGetsCmd, wrappers->chanGets, wrappers);
    gWrap(interp, "::read", &gReadCmd, wrappers->read, wrappers);
    gWrap(interp, "::tcl::chan::read", &gReadCmd, wrappers->chanRead, wrappers);
    gWrap(interp, "::puts", &gPutsCmd, wrappers->puts, wrappers);
    gWrap(interp, "::tcl::chan::puts", &gPutsCmd, wrappers->chanPuts, wrappers);
    gWrap(interp, "::flush", &gFlushCmd, wrappers->flush, wrappers);
    gWrap(interp, "::tcl::chan::flush", &gFlushCmd, wrappers->chanFlush, wrappers);
    // exec and close ask pid for the pipeline's processes: without it, Tcl's
    // own commands.
    if (gWrap(interp, "::pid", nullptr, wrappers->pid, wrappers)) {
        gWrap(interp, "::exec", &gExecCmd, wrappers->exec, wrappers);
        gWrap(interp, "::close", &gCloseCmd, wrappers->close, wrappers);
        gWrap(interp, "::tcl::chan::close", &gCloseCmd, wrappers->chanClose, wrappers);
    }
    gWrap(interp, "::interp", &gInterpCmd, wrappers->interp, wrappers);
    gWrap(interp, "::package", &gPackageCmd, wrappers->package, wrappers);
}

} // namespace qor::gui
