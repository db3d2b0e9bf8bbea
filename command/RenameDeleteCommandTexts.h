#pragma once
// Texts of the rename and delete verbs of the library, cell and view
// commands.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief Nothing when the flag is off; else -replaceinstances, then
/// -inlibraries {...} when the list is not empty.
CStringU gBuildReplaceInstancesOption(bool replaceInstances, const TNameList& inLibraries);

/// @brief "<kind> rename -<kind> N -newname M" and the replace-instances
/// piece; empty text for an object of no kind.
CStringU gBuildRenameCommand(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& newName,
                             bool replaceInstances, const TNameList& inLibraries);

/// @brief One text per kind of the map: "cell rename -cellmaps {...}"
/// (library: -librarymaps, view: -viewmaps), then the replace-instances
/// piece, then -overwrite. Every kind's text carries the whole map.
std::vector<CStringU> gBuildRenameCommands(const TRenameMap& map, bool replaceInstances, const TNameList& inLibraries,
                                           bool overwrite);

/// @brief One text per kind of the map: "view rename -cellviewmaps {...}",
/// then -overwrite. The replace-instances inputs are accepted and never
/// written.
std::vector<CStringU> gBuildRenameCellViewsCommands(const TCellViewMap& map, bool replaceInstances,
                                                    const TNameList& inLibraries, bool overwrite);

/// @brief One "<kind> delete -<kinds> {...}" per kind, then in this order:
/// -hierarchy (when set), -skiplibraries (hierarchy set and list not empty),
/// -deleteinstances, -preserveinstantiated (each when set), -inlibraries
/// (either instance choice set and list not empty).
std::vector<CStringU> gBuildDeleteCommands(const TObjectList& objects, bool hierarchy, const TNameList& skipLibraries,
                                           bool deleteInstances, bool preserveInstantiated,
                                           const TNameList& inLibraries);

} // namespace qor::gui
