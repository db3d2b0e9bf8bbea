#include "command/LogChannels.h"

#include "platform/log/Log.h"

#include "foundation/CStringU.h"

#include <string_view>

namespace qor::gui {

namespace {

// The log is not touched; the channel only notes that Tcl let it go, so its
// owner does not release it a second time.
int gNoteClosed(ClientData state, Tcl_Interp*)
{
    if (state) {
        static_cast<TLogChannelState*>(state)->closed = true;
        static_cast<TLogChannelState*>(state)->channel = nullptr;
    }
    return 0;
}

void gWatchNothing(ClientData, int) {}

int gOutput(ClientData state, const char* buffer, int toWrite, int* errorCode)
{
    return gLogChannelOutput(static_cast<TLogChannelState*>(state), buffer, toWrite, errorCode);
}

Tcl_ChannelType gLogChannelType = {
    const_cast<char*>("log"),
    nullptr, // version 0: the oldest layout, no block-mode procedure
    gNoteClosed,
    gLogChannelInput,
    gOutput,
    nullptr, // seek
    nullptr, // set option
    nullptr, // get option
    gWatchNothing,
    gLogChannelGetHandle,
    nullptr, // close2
    nullptr, // block mode
    nullptr, // flush
    nullptr, // handler
    nullptr, // wide seek
    nullptr, // thread action
    nullptr, // truncate
};

// White space as the C library's iswspace classifies it in a UTF-8 locale.
bool gIsSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000 || c == 0x85;
}

bool gIsBlank(const CStringU& text)
{
    for (char16_t c : text.ToWide()) {
        if (!gIsSpace(c))
            return false;
    }
    return true;
}

// Length of the complete part of bytes: a trailing lead byte whose sequence
// is not complete yet is left out.
std::size_t gCompleteLength(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead
        std::size_t needed = 1;
        if ((byte & 0xE0) == 0xC0)
            needed = 2;
        else if ((byte & 0xF0) == 0xE0)
            needed = 3;
        else if ((byte & 0xF8) == 0xF0)
            needed = 4;
        return needed > back ? size - back : size;
    }
    return size;
}

std::size_t gSequenceLength(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Whether next starts with the continuation bytes that the kept start of a
// character still lacks (as many of them as next holds).
bool gCompletes(const std::string& kept, std::string_view next)
{
    const std::size_t needed = gSequenceLength(static_cast<unsigned char>(kept.front())) - kept.size();
    for (std::size_t i = 0; i < needed && i < next.size(); ++i) {
        if ((static_cast<unsigned char>(next[i]) & 0xC0) != 0x80)
            return false;
    }
    return !next.empty();
}

void gLog(TLogChannelState* state, std::string_view bytes)
{
    // Called from inside Tcl's channel code: nothing may be thrown through it.
    try {
        const CStringU text = gFromStandardUtf8(bytes);
        if (gIsBlank(text))
            return;
        qlog::TLogMessage message("QOR", text, 1, state->type, CStringU(), 0, false);
        if (state->batch)
            state->batch->push_back(std::move(message));
        else
            state->log->Add(message);
    } catch (...) {
    }
}

// Whether a piece of toWrite bytes filled the channel's buffer: Tcl then has
// more of the same write to hand over. A channel a script stacked a
// transformation on is written in pieces of any size; it holds nothing back.
bool gFillsBuffer(const TLogChannelState& state, int toWrite)
{
    return state.channel && Tcl_GetTopChannel(state.channel) == state.channel &&
           toWrite >= Tcl_GetChannelBufferSize(state.channel);
}

} // namespace

int gLogChannelOutput(TLogChannelState* state, const char* buffer, int toWrite, int* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    Tcl_SetErrno(0);
    if (!state || !state->log || toWrite <= 0 || !buffer)
        return toWrite;
    const std::string_view written(buffer, static_cast<std::size_t>(toWrite));
    // A kept start of a character joins this write only when the write goes
    // on with that character; otherwise it is a message of its own and the
    // write, something else, starts a message of its own too.
    if (!state->pending.empty() && !gCompletes(state->pending, written))
        gFlushLogChannel(state);
    std::string bytes = std::move(state->held);
    state->held.clear();
    const bool goesOn = !bytes.empty();
    if (gFillsBuffer(*state, toWrite)) {
        bytes += state->pending;
        state->pending.clear();
        bytes.append(written);
        state->held = std::move(bytes);
        return toWrite;
    }
    // The line end puts writes after a long text ends that text's message.
    if (goesOn && gIsBlank(gFromStandardUtf8(written))) {
        gLog(state, bytes);
        return toWrite;
    }
    bytes += state->pending;
    state->pending.clear();
    bytes.append(written);
    const std::size_t complete = gCompleteLength(bytes);
    state->pending = bytes.substr(complete);
    bytes.resize(complete);
    gLog(state, bytes);
    return toWrite;
}

void gFlushLogChannel(TLogChannelState* state)
{
    if (!state)
        return;
    gEndLogChannelWrite(state);
    if (state->pending.empty())
        return;
    std::string bytes = std::move(state->pending);
    state->pending.clear();
    if (state->log)
        gLog(state, bytes);
}

void gEndLogChannelWrite(TLogChannelState* state)
{
    if (!state || state->held.empty())
        return;
    std::string bytes = std::move(state->held);
    state->held.clear();
    if (state->log)
        gLog(state, bytes);
}

int gLogChannelInput(ClientData data, char* buffer, int bufferSize, int* errorCode)
{
    static const char line[] = "Sorry, no input yet!\n";
    constexpr int length = sizeof(line) - 1;
    auto* state = static_cast<TLogChannelState*>(data);
    if (!state || state->inputDelivered || bufferSize <= length)
        return 0;
    state->inputDelivered = true;
    if (errorCode)
        *errorCode = 0;
    std::copy(line, line + length + 1, buffer);
    return length;
}

int gLogChannelGetHandle(ClientData, int, ClientData*) { return TCL_ERROR; }

Tcl_Channel gCreateLogChannel(const char* name, TLogChannelState* state, int mode, int stdType)
{
    Tcl_Channel channel = Tcl_CreateChannel(&gLogChannelType, name, state, mode);
    if (!channel)
        return nullptr;
    state->closed = false;
    state->channel = channel;
    Tcl_SetChannelOption(nullptr, channel, "-translation", "lf");
    Tcl_SetChannelOption(nullptr, channel, "-buffering", "none");
    Tcl_SetChannelOption(nullptr, channel, "-encoding", "utf-8");
    Tcl_RegisterChannel(nullptr, channel);
    Tcl_SetStdChannel(channel, stdType);
    return channel;
}

void gCloseLogChannel(Tcl_Channel channel, const TLogChannelState* state, int stdType)
{
    if (!channel || (state && state->closed))
        return;
    if (Tcl_GetStdChannel(stdType) == channel)
        Tcl_SetStdChannel(nullptr, stdType);
    Tcl_UnregisterChannel(nullptr, channel);
}

qlog::TLog* gLogChannelTarget(int stdType)
{
    Tcl_Channel channel = Tcl_GetStdChannel(stdType);
    if (!channel || Tcl_GetChannelType(channel) != &gLogChannelType)
        return nullptr;
    auto* state = static_cast<TLogChannelState*>(Tcl_GetChannelInstanceData(channel));
    return state ? state->log : nullptr;
}

TLogOutputBatch::TLogOutputBatch()
{
    // The log channel is the bottom of whatever a script stacked on it.
    Tcl_Channel channel = Tcl_GetStdChannel(TCL_STDOUT);
    while (channel && Tcl_GetChannelType(channel) != &gLogChannelType)
        channel = Tcl_GetStackedChannel(channel);
    if (!channel)
        return;
    auto* state = static_cast<TLogChannelState*>(Tcl_GetChannelInstanceData(channel));
    if (!state || !state->log || state->closed || state->batch)
        return;
    m_state = state;
    m_state->batch = &m_messages;
}

TLogOutputBatch::~TLogOutputBatch()
{
    if (!m_state)
        return;
    m_state->batch = nullptr;
    try {
        if (!m_messages.empty() && m_state->log)
            m_state->log->AddBatch(m_messages);
    } catch (...) {
    }
}

} // namespace qor::gui
