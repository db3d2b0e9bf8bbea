/*
 * Registers the icon resource file only on the first call, through a function-local static.
 */
#include "resources/ResourceInit.h"

#include <QtGlobal>

static void gInitIconResources() { Q_INIT_RESOURCE(cellarium_icons); }

namespace qor::gui {

void gInitResources()
{
    static const bool done = [] {
        gInitIconResources();
        return true;
    }();
    (void)done;
}

} // namespace qor::gui
