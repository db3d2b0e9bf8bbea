#pragma once
// The three Tcl channels "log0", "log1" and "log2" that stand in for
// standard input, output and error: whatever a command prints becomes a
// message of the application log.

#include "platform/log/LogMessage.h"

#include <tcl.h>

#include <string>
#include <vector>

namespace qlog {
class TLog;
}

namespace qor::gui {

/// @brief Instance data of one log channel.
struct TLogChannelState {
    qlog::TLog* log = nullptr;
    /// Message type of the channel's output (1 for output, 3 for errors).
    qlog::TLogMessageType type = qlog::eLogInfo;
    /// The channel itself (null until made): its buffer size tells a piece of
    /// a longer write from the end of one.
    Tcl_Channel channel = nullptr;
    /// Bytes of a UTF-8 character cut at the end of the last write; they
    /// start the next message, so a character is never split in two.
    std::string pending;
    /// The pieces of a write that is still going on: Tcl hands a long write
    /// over one full buffer at a time, and only the whole is one message.
    std::string held;
    /// Whether the input line was delivered (afterwards: end of file).
    bool inputDelivered = false;
    /// Set when Tcl closed the channel (a script's "close stdout" closes a
    /// standard channel for good): it is gone and must not be released again.
    bool closed = false;
    /// While a TLogOutputBatch lives: the messages held back for it.
    std::vector<qlog::TLogMessage>* batch = nullptr;
};

/// @brief Shared body of the output procedures: logs the written bytes as
/// one message (source "QOR", level 1) unless they are only white space.
/// A piece that fills the channel's buffer is the start of a longer write:
/// it is held and logged with the pieces that follow, up to the one that
/// does not fill the buffer (the line end that puts writes after its text
/// then stays out of the message). Bytes of a character cut at the end are
/// kept for the next write; when that write does not go on with the
/// character, they are logged alone first.
/// @return toWrite: the bytes always count as written.
int gLogChannelOutput(TLogChannelState* state, const char* buffer, int toWrite, int* errorCode);
/// @brief Tcl input procedure: delivers "Sorry, no input yet!\n" once, then
/// end of file.
int gLogChannelInput(ClientData state, char* buffer, int bufferSize, int* errorCode);
/// @brief Tcl get-handle procedure: the channels have no OS handle.
int gLogChannelGetHandle(ClientData state, int direction, ClientData* handle);
/// @brief Logs what is held of a write (as one message) and the bytes kept
/// from a cut character (on their own): at the end of an evaluation, at
/// shut-down.
void gFlushLogChannel(TLogChannelState* state);
/// @brief Logs what is held of a write that has ended (after a puts): a
/// write that filled the buffer exactly has no shorter last piece.
void gEndLogChannelWrite(TLogChannelState* state);

/// @brief Creates the channel name over state (not owned) with the output
/// or error record, sets -translation lf, -buffering none, -encoding utf-8,
/// registers it without an interpreter and makes it the standard channel
/// stdType (TCL_STDIN, TCL_STDOUT or TCL_STDERR).
/// @return the channel, or null when Tcl made none.
Tcl_Channel gCreateLogChannel(const char* name, TLogChannelState* state, int mode, int stdType);
/// @brief Undoes gCreateLogChannel: the channel stops being the standard
/// channel stdType (when it still is) and is closed. Nothing when Tcl has
/// closed it already (state->closed).
void gCloseLogChannel(Tcl_Channel channel, const TLogChannelState* state, int stdType);

/// @brief The log that standard channel stdType writes to, or null when that
/// channel is not one of the log channels.
qlog::TLog* gLogChannelTarget(int stdType);

/// @brief While it lives, what reaches the log channel under standard output
/// (also through a transformation a script pushed) is held back; at its end
/// the messages go to the log as one batch, each still a message of its own.
/// A command that writes a great many lines in one go has them shown in one
/// paint, not in one per line. Nothing is held when standard output is not a
/// log channel or a batch is open already.
class TLogOutputBatch {
public:
    TLogOutputBatch();
    ~TLogOutputBatch();
    TLogOutputBatch(const TLogOutputBatch&) = delete;
    TLogOutputBatch& operator=(const TLogOutputBatch&) = delete;

private:
    TLogChannelState* m_state = nullptr;
    std::vector<qlog::TLogMessage> m_messages;
};

} // namespace qor::gui
