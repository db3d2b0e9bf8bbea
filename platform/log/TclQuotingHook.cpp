#include "platform/log/TclQuotingHook.h"

namespace qlog {

namespace {
TTclSanitizeInputU gQuoting = nullptr;
}

void gSetTclSanitizeInputUPointer(TTclSanitizeInputU function) { gQuoting = function; }

TTclSanitizeInputU gGetTclSanitizeInputUPointer() { return gQuoting; }

} // namespace qlog
