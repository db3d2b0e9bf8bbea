#pragma once
// Texts of the replaceinstances verb: replace the masters placed inside the
// given libraries, cells or views by other masters.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief One "<kind> replaceinstances -in<kinds> {...}" per kind of the
/// objects, followed by -libpairs, -cellpairs and -viewpairs (each when its
/// group is not empty). A pair is kept only when source and replacement are
/// of the same model type, and grouped by the source's kind (library, cell,
/// view); pairs of other kinds are dropped. No objects: no text.
std::vector<CStringU> gBuildReplaceInstancesCommands(const TObjectList& objects, const TObjectPairs& replacements);

} // namespace qor::gui
