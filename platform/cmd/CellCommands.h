#pragma once
// The "cell" commands. A cell is named {library cell}; several cells are a
// list of such pairs.
//
//   cell new -name C -inlibrary L ?-manage?
//   cell delete (-cells {{L C} ...} | -cell {L C}) ?-hierarchy? ?-skiplibraries {L ...}?
//        ?-deleteinstances | -preserveinstantiated? ?-inlibraries {L ...}?
//   cell replaceinstances -incells {{L C} ...} ?-libpairs P? ?-cellpairs P? ?-viewpairs P?
//   cell copy (-cells {{L C} ...} ?-suffix S? | -cell {L C} ?-newname N? | -cellmaps {{{L C} N} ...})
//        -tolibrary L2 ?-hierarchy? ?-skiplibraries {L ...}? ?-replaceinstances? ?-inlibraries {L ...}?
//        ?-incopiedcells? ?-viewstocopy {V ...}? ?-viewtypestocopy {T ...}? ?-overwrite? ?-manage?
//   cell rename (-cellmaps {{{L C} N} ...} | -cell {L C} -newname N)
//        ?-replaceinstances? ?-inlibraries {L ...}? ?-overwrite?
//
// Results: empty on success. A copy or rename that meets existing cells
// without -overwrite changes nothing: inside a conflict scope it stores the
// conflicts (TNameConflictStorage) and succeeds, elsewhere it fails listing
// them. Every other refusal (an invalid or missing name, a read-only
// library, an existing cell for "cell new") fails with a message naming the
// object and the reason, and nothing changes.

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers cell new, delete, replaceinstances, copy and rename, in
/// that order.
void gRegisterCellCommands(TCommandRegistry& registry);

} // namespace qor::cmd
