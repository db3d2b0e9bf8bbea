#pragma once
// Quoting helpers shared by the command-text builders (not for other callers).

#include "foundation/CStringU.h"

#include <vector>

namespace qor::gui::cmdtext {

/// @brief The text quoted as one Tcl list element (gTclSanitizeInputU).
CStringU Q(const CStringU& text);

/// @brief The texts joined with one blank between neighbours.
CStringU gJoin(const std::vector<CStringU>& texts);

/// @brief Q of the texts, each quoted first and joined: a Tcl list whose
/// elements are exactly the texts; an empty vector gives {}.
CStringU gQuotedList(const std::vector<CStringU>& texts);

} // namespace qor::gui::cmdtext
