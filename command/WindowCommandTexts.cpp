/*
 * Builds the `window setflag` command text with the show-files or the hide-files option.
 */
#include "command/WindowCommandTexts.h"

#include "command/OptionFormat.h"
#include "command/WindowArguments.h"

namespace qor::gui {

CStringU gBuildWindowSetFlagCommand(bool showFiles)
{
    return CStringU("window setflag") + (showFiles ? gOption<TShowFiles>() : gOption<THideFiles>());
}

} // namespace qor::gui
