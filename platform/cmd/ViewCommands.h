#pragma once
// The "view" commands (all but "view open"). A view is named
// {library cell view}; several views are a list of such triples.
//
//   view new -name V -incell {L C} -type T ?-manage?
//   view delete (-views {{L C V} ...} | -view {L C V}) ?-hierarchy? ?-skiplibraries {L ...}?
//        ?-deleteinstances | -preserveinstantiated? ?-inlibraries {L ...}?
//   view replaceinstances -inviews {{L C V} ...} ?-libpairs P? ?-cellpairs P? ?-viewpairs P?
//   view copy (-views {{L C V} ...} ?-suffix S? | -view {L C V} ?-newname N?
//              | -cellviewmaps {{{L C V} {C2 V2}} ...}) -tocell {L2 C2}
//        ?-hierarchy? ?-skiplibraries {L ...}? ?-replaceinstances? ?-inlibraries {L ...}?
//        ?-incopiedviews? ?-overwrite? ?-manage?
//   view rename (-viewmaps {{{L C V} V2} ...} | -cellviewmaps {{{L C V} {C2 V2}} ...}
//                | -view {L C V} -newname V2) ?-replaceinstances? ?-inlibraries {L ...}? ?-overwrite?
//
// T is any valid view-type word ("layout", "schematic", "verilogText", ...).
// "view copy" puts the copies into the library of -tocell; their cell is the
// one of -tocell, or the map's cell name with -cellviewmaps (a missing cell
// is created). Results and refusals as for the cell commands: empty on
// success; name conflicts of a copy or rename are stored inside a conflict
// scope and fail the command elsewhere; nothing changes on failure.

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers view new, delete, replaceinstances, copy and rename, in
/// that order ("view open" follows them, registered with the other opening
/// commands).
void gRegisterViewCommands(TCommandRegistry& registry);

} // namespace qor::cmd
