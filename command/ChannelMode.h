#pragma once
/// @file ChannelMode.h
/// @brief A channel's blocking mode, as "fconfigure -blocking" reads and sets
/// it.

#include <tcl.h>

namespace qor::gui {

bool gIsChannelBlocking(Tcl_Channel channel);
void gSetChannelBlocking(Tcl_Channel channel, bool blocking);

} // namespace qor::gui
