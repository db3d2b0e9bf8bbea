#pragma once
// Look-ups of the cell, view, category and property commands, beside the
// shared ones of ModelLookup.h. Every helper checks the names first (a name
// the model would refuse never reaches a look-up, a path or a file) and
// throws qor::core::TModelError with a message that names the object and the
// reason; the command framework turns it into TCL_ERROR. Nothing here
// changes the model or the disk.

#include "platform/cmd/ArgumentName.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/TclValue.h"

#include "platform/core/TCategory.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TModelError.h"

#include "foundation/CStringU.h"

#include <memory>
#include <vector>

namespace qor::cmd {

/// @brief Names joined with "/" and quoted for messages ('lib/cell/view').
CStringU gQuotedName(const CStringU& library, const CStringU& cell = CStringU(), const CStringU& view = CStringU());
/// @brief The object's "/" name quoted for messages.
CStringU gQuotedName(const qor::core::TBaseObject& object);

/// @brief Checks a dotted property name: every part between dots is a
/// valid name (so no empty part, blank, tab or Tcl special character).
/// @throws TModelError naming the bad name.
void gRequireValidPropertyName(const CStringU& name);

/// @brief Reads a Tcl list that must have exactly count words (an element
/// such as {lib cell} inside a map or a pair list).
/// @param what describes the value for messages
/// @throws TModelError for a malformed list or another word count.
std::vector<CStringU> gSplitNameList(const CStringU& text, std::size_t count, const CStringU& what);

/// @brief The category {library category}.
/// @throws TModelError for an invalid name or a missing object.
qor::core::TCategoryPtr gRequireCategory(const CStringU& library, const CStringU& category);

/// @brief Objects of name, pair and triple lists, in list order.
/// @throws TModelError at the first invalid or missing one.
std::vector<qor::core::TContainerPtr> gRequireLibraries(const TStringList& names);
std::vector<qor::core::TContainerPtr> gRequireCells(const TStringPairList& names);
std::vector<qor::core::TContainerPtr> gRequireViews(const TStringTripleList& names);

/// @brief The words of an option value that must name one object of a kind:
/// 2 words {library cell} or 3 words {library cell view}.
/// @throws TModelError "invalid value for -option: expected ..." otherwise.
std::vector<CStringU> gRequireWordCount(const TStringList& value, std::size_t count, const TArgumentName& option);

/// @throws TModelError "<what> 'name' is read-only" when the object's
/// folder may not be written by this user (gIsReadOnly).
void gRequireWritable(const qor::core::TBaseObject& object, const char* what);

} // namespace qor::cmd
