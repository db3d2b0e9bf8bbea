#pragma once
// The Tcl quoting function, handed to the base application at Tcl set-up so
// that whatever it writes as Tcl text quotes values the way every command
// text is quoted.

#include "foundation/CStringU.h"

namespace qapp {

/// @brief Quotes a text as one Tcl list element.
using TTclSanitizeInputU = CStringU (*)(const CStringU& text);

/// @brief Keeps the quoting function (null clears it).
void gSetTclSanitizeInputUPointer(TTclSanitizeInputU function);
/// @brief The kept quoting function, or null before Tcl set-up.
TTclSanitizeInputU gGetTclSanitizeInputUPointer();

} // namespace qapp
