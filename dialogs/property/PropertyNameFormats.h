#pragma once
// The titles and proposed names of the property new-name dialog's modes.

#include "foundation/CStringU.h"
#include "panes/properties/PropertyDialogsInterface.h"

namespace qor::gui {

/// @brief "Duplicate Property \"size\"", "Paste Copied Property \"size\" As"
/// or "Rename Property \"size\""; a translated format that asks for more
/// than the name never reads a missing argument.
CStringU gPropertyNameDialogTitle(TPropertyNameMode mode, const CStringU& name);
/// @brief "size_copy" (duplicate, paste as) or "size_ren" (rename).
CStringU gPropertyNameDialogProposal(TPropertyNameMode mode, const CStringU& name);

} // namespace qor::gui
