/*
 * Handles the scripts' channels at program end, without ever blocking the calling thread.
 * gLetPipelinesGo makes every "pipe" channel non-blocking. TPendingChannelOutput makes each
 * buffered, writable, blocking channel that is not standard non-blocking and flushes what it can,
 * then keeps the channels still holding output. WriteOn polls their descriptors without waiting
 * and lets Tcl write more on the writable ones.
 */
#include "command/ChannelsAtExit.h"

#include "command/ChannelMode.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace qor::gui {

namespace {

// The names of the channels interp holds; the interpreter's result is kept.
std::vector<std::string> gChannelNames(Tcl_Interp* interp)
{
    std::vector<std::string> names;
    // Tcl_GetChannelNamesEx puts its list into the interpreter's result, so the result is saved
    // first and restored after the names are copied out.
    const Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    if (Tcl_GetChannelNamesEx(interp, nullptr) == TCL_OK) {
        int count = 0;
        Tcl_Obj** words = nullptr;
        if (Tcl_ListObjGetElements(nullptr, Tcl_GetObjResult(interp), &count, &words) == TCL_OK)
            for (int i = 0; i < count; ++i)
                names.emplace_back(Tcl_GetString(words[i]));
    }
    Tcl_RestoreInterpState(interp, state);
    return names;
}

bool gIsStandardChannel(Tcl_Channel channel)
{
    for (const int type : {TCL_STDIN, TCL_STDOUT, TCL_STDERR})
        if (Tcl_GetStdChannel(type) == channel)
            return true;
    return false;
}

} // namespace

void gLetPipelinesGo(const std::vector<Tcl_Interp*>& interps)
{
    for (Tcl_Interp* interp : interps) {
        for (const std::string& name : gChannelNames(interp)) {
            const Tcl_Channel channel = Tcl_GetChannel(interp, name.c_str(), nullptr);
            const Tcl_ChannelType* type = channel ? Tcl_GetChannelType(channel) : nullptr;
            // Only channels whose driver type is named "pipe" are touched; other channel types
            // keep their blocking mode.
            if (type != nullptr && type->typeName != nullptr && std::strcmp(type->typeName, "pipe") == 0)
                gSetChannelBlocking(channel, false);
        }
    }
}

TPendingChannelOutput::TPendingChannelOutput(const std::vector<Tcl_Interp*>& interps)
{
    for (Tcl_Interp* interp : interps) {
        for (const std::string& name : gChannelNames(interp)) {
            int mode = 0;
            const Tcl_Channel top = Tcl_GetChannel(interp, name.c_str(), &mode);
            // Skipped are channels that are not writable, the standard channels, channels already
            // non-blocking and channels with nothing buffered.
            if (top == nullptr || (mode & TCL_WRITABLE) == 0 || gIsStandardChannel(top) || !gIsChannelBlocking(top) ||
                Tcl_OutputBuffered(top) == 0)
                continue;
            if (std::any_of(m_pending.begin(), m_pending.end(), [top](const TChannel& c) { return c.top == top; }))
                continue; // shared between interpreters
            Tcl_Channel bottom = top;
            // Stacked channels are walked down to the bottom one, because only the base driver
            // owns the descriptor that can be polled and notified.
            while (Tcl_Channel below = Tcl_GetStackedChannel(bottom))
                bottom = below;
            ClientData handle = nullptr;
            if (Tcl_GetChannelHandle(bottom, TCL_WRITABLE, &handle) != TCL_OK)
                continue; // closed as a blocking channel is: written whole
            // Written as far as it goes now; Tcl keeps the rest and goes on
            // when told that the descriptor is writable.
            gSetChannelBlocking(top, false);
            Tcl_Flush(top);
            if (Tcl_OutputBuffered(top) > 0)
                m_pending.push_back(TChannel{top, bottom, static_cast<int>(reinterpret_cast<std::intptr_t>(handle))});
        }
    }
}

std::vector<int> TPendingChannelOutput::GetDescriptors() const
{
    std::vector<int> fds;
    for (const TChannel& channel : m_pending)
        fds.push_back(channel.fd);
    return fds;
}

void TPendingChannelOutput::WriteOn()
{
    std::vector<pollfd> polled;
    for (const TChannel& channel : m_pending)
        polled.push_back(pollfd{channel.fd, POLLOUT, 0});
    // A zero timeout makes poll return at once; when no descriptor is ready, or poll fails, every
    // channel stays pending.
    if (::poll(polled.data(), polled.size(), 0) <= 0)
        return;
    std::vector<TChannel> left;
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        const TChannel& channel = m_pending[i];
        // A descriptor that reported no events this time is simply kept for the next call.
        if (polled[i].revents == 0) {
            left.push_back(channel);
            continue;
        }
        const int before = Tcl_OutputBuffered(channel.top);
        Tcl_NotifyChannel(channel.bottom, TCL_WRITABLE); // Tcl's own writing in the background
        const int after = Tcl_OutputBuffered(channel.top);
        // A channel is kept only while it still holds data and shrank this time; with 100 bytes
        // before, 40 after keeps it, 0 after finishes it, and 100 after gives it up.
        if (after > 0 && after < before)
            left.push_back(channel);
    }
    m_pending = std::move(left);
}

} // namespace qor::gui
