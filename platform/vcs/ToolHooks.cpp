#include "platform/vcs/ToolHooks.h"

namespace qvc_tcl_link {

TToolSpecificsProvider& TToolSpecificsProvider::GetInstance()
{
    static TToolSpecificsProvider provider;
    return provider;
}

} // namespace qvc_tcl_link
