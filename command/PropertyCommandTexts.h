#pragma once
// Texts of the property commands (new, delete, rename, copy, set) on the
// objects selected in a table. The target options name libraries, cells and
// views by kind ("-inlibraries L -incells C -inviews V"); objects of other
// kinds are left out.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief "property new -name N -type T -value V <targets>", then -overwrite.
CStringU gBuildPropertyNewCommand(const CStringU& name, const CStringU& typeWord, const CStringU& value,
                                  const TObjectList& targets, bool overwrite);

/// @brief "property delete -properties {names} <targets>"; an empty name
/// list is written as {} so the option keeps its value.
CStringU gBuildPropertyDeleteCommand(const TNameList& names, const TObjectList& targets);

/// @brief "property rename -property N -newname M <targets>", then -overwrite.
CStringU gBuildPropertyRenameCommand(const CStringU& name, const CStringU& newName, const TObjectList& targets,
                                     bool overwrite);

/// @brief "property copy -property N -newname M -from<kind> S -to<kinds> ...",
/// then -overwrite.
CStringU gBuildPropertyCopyCommand(const CStringU& name, const CStringU& newName,
                                   const std::shared_ptr<qor::core::TBaseObject>& source, const TObjectList& targets,
                                   bool overwrite);

/// @brief "property set -property N -value V <targets>".
CStringU gBuildPropertySetCommand(const CStringU& name, const CStringU& value, const TObjectList& targets);

} // namespace qor::gui
