#pragma once
/// @file ChannelsAtExit.h
/// @brief What the program does with the scripts' channels when it ends, as
/// tclsh does: what blocking channels hold is written out, then command
/// pipelines are let go without waiting for their children, in the main
/// interpreter and in every interpreter made under it ("interp create").

#include <tcl.h>

#include <vector>

namespace qor::gui {

/// @brief Makes the command pipelines of the interpreters non-blocking, so
/// that deleting them does not wait for their children, which go on by
/// themselves.
void gLetPipelinesGo(const std::vector<Tcl_Interp*>& interps);

/// @brief Writes out what blocking channels of scripts hold, without ever
/// blocking the calling thread: each channel is made non-blocking and
/// written as far as its descriptor takes it; the caller waits for a
/// descriptor to take more and calls WriteOn. The standard channels are the
/// log's and are left alone.
class TPendingChannelOutput {
public:
    explicit TPendingChannelOutput(const std::vector<Tcl_Interp*>& interps);
    TPendingChannelOutput(const TPendingChannelOutput&) = delete;
    TPendingChannelOutput& operator=(const TPendingChannelOutput&) = delete;

    /// @brief Nothing is left to write (or nothing can be: the reader went).
    bool IsDone() const { return m_pending.empty(); }
    /// @brief The descriptors to wait on until they are writable.
    std::vector<int> GetDescriptors() const;
    /// @brief Writes on where a descriptor takes more now; a channel that
    /// takes nothing although its descriptor is writable is given up.
    void WriteOn();

private:
    struct TChannel {
        Tcl_Channel top;    ///< what scripts write to
        Tcl_Channel bottom; ///< whose driver owns the descriptor
        int fd;
    };
    std::vector<TChannel> m_pending;
};

} // namespace qor::gui
