#pragma once
// Where copied and renamed libraries go on disk, and how their definition
// lines name them.

#include "platform/core/TDmObject.h"

namespace qor::core::actions {

/// @brief An absolute path for @p pathText: as it is when absolute, else
/// taken from the folder of the open library definitions file.
CStringU gResolveLibraryPath(const CStringU& pathText);

/// @brief The folder of @p library after a rename to @p newName: beside the
/// old one under the new name when the folder is named like the library,
/// else the old folder (absolute).
CStringU gRenamedLibraryFolder(const TContainerDmObject& library, const CStringU& newName);

/// @brief The path to write in the renamed library's definition line for the
/// folder @p newFolder: the old line's path with its last part replaced when
/// the folder was renamed and the line names it relatively, else @p newFolder.
CStringU gLibraryPathText(const TContainerPtr& library, const CStringU& newFolder);

/// @brief The path to write in a new library's definition line for the
/// folder @p pathText as given: an absolute folder inside the folder of the
/// open library definitions file, or inside the working copy holding it, is
/// written relative to that folder, as the other lines of a generated file
/// are (the path then means the same in every working copy and on every
/// host); any other text stays as given.
CStringU gNewLibraryPathText(const CStringU& pathText);

} // namespace qor::core::actions
