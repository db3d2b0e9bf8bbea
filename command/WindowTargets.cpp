/*
 * Gives the English pane name used in messages, such as "the Cells table is not available". An id
 * outside the enum gives an empty string.
 */
#include "command/WindowTargets.h"

namespace qor::gui {

const char* gWindowPaneName(TWindowPaneId id)
{
    switch (id) {
    case TWindowPaneId::AvailableLibraries:
        return "Available Libraries";
    case TWindowPaneId::Libraries:
        return "Libraries";
    case TWindowPaneId::Cells:
        return "Cells";
    case TWindowPaneId::Views:
        return "Views";
    case TWindowPaneId::Properties:
        return "Properties";
    case TWindowPaneId::Categories:
        return "Categories";
    }
    return "";
}

} // namespace qor::gui
