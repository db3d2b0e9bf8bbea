/*
 * Builds the libdefs command texts as a fixed verb followed by option values, each value quoted
 * with Q as one Tcl list element.
 */
#include "command/LibDefsCommandTexts.h"

#include "command/CommandTextQuoting.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;
using cmdtext::Q;

CStringU gBuildLibDefsOpenCommand(const CStringU& path)
{
    return CStringU("libdefs open") + gOptionValue<arg::TPath>(Q(path));
}

CStringU gBuildLibDefsNewCommand(const CStringU& folder, const CStringU& name)
{
    return CStringU("libdefs new") + gOptionValue<arg::TPath>(Q(folder)) + gOptionValue<arg::TName>(Q(name));
}

CStringU gBuildLibDefsAddCommand(const CStringU& alias, const CStringU& folder)
{
    return CStringU("libdefs add") + gOptionValue<arg::TNameAlias>(Q(alias)) + gOptionValue<arg::TPath>(Q(folder));
}

CStringU gBuildLibDefsIncludeCommand(const CStringU& path)
{
    return CStringU("libdefs include") + gOptionValue<arg::TPath>(Q(path));
}

// The braces are added by hand rather than with Q, so the pair forms one element while each name
// keeps its own quoting inside it.
CStringU gBuildLibDefsSwapCommand(const CStringU& first, const CStringU& second)
{
    // The braces make the pair one element; the names are quoted inside it.
    return CStringU("libdefs swap") + gOptionValue<arg::TItemPair>("{" + Q(first) + " " + Q(second) + "}");
}

// Both removals share the remove verb; only the option, -namealias or -path, tells a library
// member apart from an included file.
CStringU gBuildLibDefsRemoveLibraryCommand(const CStringU& alias)
{
    return CStringU("libdefs remove") + gOptionValue<arg::TNameAlias>(Q(alias));
}

CStringU gBuildLibDefsRemoveIncludeCommand(const CStringU& path)
{
    return CStringU("libdefs remove") + gOptionValue<arg::TPath>(Q(path));
}

} // namespace qor::gui
