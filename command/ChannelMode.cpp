/*
 * Reads and sets a channel's "-blocking" option through Tcl's generic channel-option calls,
 * passing no interpreter for error messages.
 */
#include "command/ChannelMode.h"

#include <cstring>

namespace qor::gui {

bool gIsChannelBlocking(Tcl_Channel channel)
{
    Tcl_DString value;
    Tcl_DStringInit(&value);
    // A failed read counts as non-blocking; only the exact value "1" means blocking.
    const bool blocking = Tcl_GetChannelOption(nullptr, channel, "-blocking", &value) == TCL_OK &&
                          std::strcmp(Tcl_DStringValue(&value), "1") == 0;
    Tcl_DStringFree(&value);
    return blocking;
}

void gSetChannelBlocking(Tcl_Channel channel, bool blocking)
{
    // The result is ignored.
    Tcl_SetChannelOption(nullptr, channel, "-blocking", blocking ? "1" : "0");
}

} // namespace qor::gui
