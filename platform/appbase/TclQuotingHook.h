#pragma once
// The base application's Tcl quoting hook. There is one hook in the program
// (the log library's): the base application reaches the same function under
// its own names, so setting either sets both.

#include "platform/log/TclQuotingHook.h"

namespace qapp {

using qlog::gGetTclSanitizeInputUPointer;
using qlog::gSetTclSanitizeInputUPointer;
using qlog::TTclSanitizeInputU;

} // namespace qapp
