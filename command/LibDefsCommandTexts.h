#pragma once
// Texts of the libdefs verbs the backstage and the frame run: open, new, add,
// include, swap and remove. Every value is quoted as one Tcl list element;
// paths are written as given (never rewritten).

#include "foundation/CStringU.h"

namespace qor::gui {

/// @brief "libdefs open -path P".
CStringU gBuildLibDefsOpenCommand(const CStringU& path);

/// @brief "libdefs new -path FOLDER -name NAME".
CStringU gBuildLibDefsNewCommand(const CStringU& folder, const CStringU& name);

/// @brief "libdefs add -namealias ALIAS -path FOLDER".
CStringU gBuildLibDefsAddCommand(const CStringU& alias, const CStringU& folder);

/// @brief "libdefs include -path FILE".
CStringU gBuildLibDefsIncludeCommand(const CStringU& path);

/// @brief "libdefs swap -itempair {FIRST SECOND}", each member name quoted
/// inside the braces.
CStringU gBuildLibDefsSwapCommand(const CStringU& first, const CStringU& second);

/// @brief "libdefs remove -namealias ALIAS": a library member.
CStringU gBuildLibDefsRemoveLibraryCommand(const CStringU& alias);

/// @brief "libdefs remove -path FILE": an included file.
CStringU gBuildLibDefsRemoveIncludeCommand(const CStringU& path);

} // namespace qor::gui
