/*
 * Holds the current look process-wide and broadcasts each change.
 */
#include "app/frame/LookHook.h"

#include "app/frame/LookTables.h"

namespace qor::gui {

namespace {
unsigned gLook = cDefaultLook;
}

unsigned gGetCurrentLook() { return gLook; }

void gSetCurrentLook(unsigned look)
{
    // Stored first, so a listener reading gGetCurrentLook during the broadcast sees the new look.
    gLook = look;
    qor::core::TMessageBroadcaster<TLookChangedMsg>::BroadcastMessage(TLookChangedMsg{look});
}

bool gIsDarkLook(unsigned look) { return look == cDarkLook; }

} // namespace qor::gui
