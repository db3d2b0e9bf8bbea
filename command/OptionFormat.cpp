/*
 * Formats an argument's word into a pattern, and joins an option and its value with one blank.
 */
#include "command/OptionFormat.h"

#include "foundation/Format.h"

namespace qor::gui {

CStringU gFormatArgument(const CStringU& pattern, const qor::cmd::TArgumentName& name)
{
    return gFormat(pattern, name.GetText());
}

CStringU gOptionValueText(const CStringU& option, const CStringU& value) { return gFormat("%s %s", option, value); }

} // namespace qor::gui
