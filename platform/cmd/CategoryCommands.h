#pragma once
// The "category" commands: groups of cells and other categories of one
// library. Categories are named {library category}; members are plain cell
// and category names, looked up in the category's library.
//
//   category new -name N -inlibrary L ?-addcells {c ...}? ?-addcategories {k ...}? ?-manage?
//   category add -intocategory {L K} ?-cellnames {c ...}? ?-categorynames {k ...}?
//   category remove -fromcategory {L K} ?-cellnames {c ...}? ?-categorynames {k ...}?
//   category delete ?-categories {{L K} ...}? ?-libraries {L ...}?
//   category copy -category {L K} -newname N -tolibrary L2 ?-overwrite? ?-manage?
//   category rename -category {L K} -newname N ?-overwrite?
//
// Results: empty on success. Side effects: the category files change
// through the model, which broadcasts its category messages. On bad input
// (an invalid or missing name, an existing name without -overwrite, a
// read-only library, nothing to do) the command fails with a message naming
// the object and the reason, and nothing changes.

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers category new, add, remove, delete, copy and rename, in
/// that order.
void gRegisterCategoryCommands(TCommandRegistry& registry);

} // namespace qor::cmd
