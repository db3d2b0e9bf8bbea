/*
 * Keeps one process-wide quoting function pointer, null until set, and hands it back unchanged.
 */
#include "platform/appbase/TclQuotingHook.h"

namespace qapp {

namespace {
TTclSanitizeInputU gQuoting = nullptr;
}

void gSetTclSanitizeInputUPointer(TTclSanitizeInputU function) { gQuoting = function; }

TTclSanitizeInputU gGetTclSanitizeInputUPointer() { return gQuoting; }

} // namespace qapp
