#pragma once
// Texts of the creation commands: library new, cell new, view new.

#include "foundation/CStringU.h"

namespace qor::gui {

/// @brief "library new -name N -path P -tech MODE", then -techlibrary T when
/// T is not empty, then -manage when set. The path is written as given
/// (native, never rewritten).
/// @throws std::out_of_range "bimap<>: invalid key" for a mode not in the
///         technology-mode table (0 reference, 1 attach, 2 local)
CStringU gBuildLibraryNewCommand(const CStringU& libraryName, const CStringU& path, int techMode,
                                 const CStringU& techLibraryName, bool manage);

/// @brief "cell new -name N -inlibrary L", then -manage when set.
CStringU gBuildCellNewCommand(const CStringU& cellName, const CStringU& libraryName, bool manage);

/// @brief "view new -name V -incell {L C} -type T", then -manage when set.
/// @throws std::out_of_range "bimap<>: invalid key" for a view type not in
///         the view-type table
CStringU gBuildViewNewCommand(const CStringU& viewName, const CStringU& cellName, const CStringU& libraryName,
                              int viewType, bool manage);

} // namespace qor::gui
