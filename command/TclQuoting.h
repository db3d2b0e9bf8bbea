#pragma once
// Quoting of values for command texts.

#include "foundation/CStringU.h"

namespace qor::gui {

/// @brief The text quoted as exactly one Tcl list element: plain words stay
/// as they are, an empty text becomes {}, a text with blanks or special
/// characters is braced, and a text holding a carriage return or a line
/// feed is written with backslash escapes, never in braces. Reading the
/// result back as a list gives the original text byte for byte.
/// Pure; callable before the interpreter exists.
CStringU gTclSanitizeInputU(const CStringU& text);

} // namespace qor::gui
