#pragma once
// Texts of the category commands (new, add, remove, delete, copy, rename).
// Every value is quoted as one Tcl list element; optional pieces are left
// out when they are empty or off.

#include "command/ObjectNames.h"

namespace qor::gui {

using TCategoryList = std::vector<std::shared_ptr<qor::core::TCategory>>;

/// @brief "category new -name N -inlibrary L" with -addcells, -addcategories
/// (when not empty) and -manage (when set).
CStringU gBuildCategoryNewCommand(const CStringU& libraryName, const CStringU& categoryName, const TObjectList& cells,
                                  const TCategoryList& categories, bool manage);

/// @brief "category add -intocategory {lib category}" with -cellnames and
/// -categorynames; empty text when there are no members to add.
CStringU gBuildCategoryAddCommand(const std::shared_ptr<qor::core::TCategory>& category, const TObjectList& cells,
                                  const TCategoryList& categories);

/// @brief "category remove -fromcategory {lib category}" with -cellnames and
/// -categorynames; empty text when there are no members to remove.
CStringU gBuildCategoryRemoveCommand(const std::shared_ptr<qor::core::TCategory>& category, const TObjectList& cells,
                                     const TCategoryList& categories);

/// @brief "category delete" with -categories and -libraries (each when not
/// empty); empty text when both are empty. The command words are never
/// translated.
CStringU gBuildCategoryDeleteCommand(const TCategoryList& categories, const TObjectList& libraries);

/// @brief "category copy -category {lib category} -newname N -tolibrary L",
/// then -overwrite, then -manage when set.
CStringU gBuildCategoryCopyCommand(const std::shared_ptr<qor::core::TCategory>& category,
                                   const std::shared_ptr<qor::core::TBaseObject>& targetLibrary,
                                   const CStringU& newName, bool overwrite, bool manage);

/// @brief "category rename -category {lib category} -newname N", then
/// -overwrite when set.
CStringU gBuildCategoryRenameCommand(const std::shared_ptr<qor::core::TCategory>& category, const CStringU& newName,
                                     bool overwrite);

} // namespace qor::gui
