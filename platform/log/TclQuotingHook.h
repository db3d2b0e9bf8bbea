#pragma once
// The Tcl quoting function, handed to the log library at Tcl set-up so that
// the log view quotes values (a dropped file's path) the way every command
// text is quoted. It is the program's one quoting hook: the base application
// reads the same one (platform/appbase/TclQuotingHook.h).

#include "foundation/CStringU.h"

namespace qlog {

/// @brief Quotes a text as one Tcl list element.
using TTclSanitizeInputU = CStringU (*)(const CStringU& text);

/// @brief Keeps the quoting function (null clears it).
void gSetTclSanitizeInputUPointer(TTclSanitizeInputU function);
/// @brief The kept quoting function, or null before Tcl set-up.
TTclSanitizeInputU gGetTclSanitizeInputUPointer();

/// @brief The text as one Tcl word and list element: through the kept
/// function; before there is one, every character that means something to
/// Tcl is escaped with a backslash (line ends and other control characters
/// as \n, \r, \t or \uXXXX, an empty text as {}), so a value is never
/// inserted unquoted.
CStringU gQuoteTclWord(const CStringU& text);

} // namespace qlog
