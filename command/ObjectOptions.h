#pragma once
// Options that name objects in category and property texts: member lists
// and the object sets a property command acts on.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief " -word {titles}": the objects' display titles, each quoted, the
/// list quoted again; empty list: empty text.
/// @param optionWord the word with its dash ("-addcells")
CStringU gBuildObjectListOption(const CStringU& optionWord, const TObjectList& objects);

/// @brief " -word {names}": the categories' plain names as one Tcl list
/// (each name quoted, then the list); empty list: empty text.
CStringU gBuildCategoryListOption(const CStringU& optionWord,
                                  const std::vector<std::shared_ptr<qor::core::TCategory>>& categories);

/// @brief The cell list option followed by the category list option.
CStringU gBuildMemberListOptions(const CStringU& cellOptionWord, const TObjectList& cells,
                                 const CStringU& categoryOptionWord,
                                 const std::vector<std::shared_ptr<qor::core::TCategory>>& categories);

/// @brief "-<p>libraries L -<p>cells C -<p>views V": the objects grouped by
/// kind (each group in list order, groups in that order, one blank apart);
/// objects of other kinds are left out; no group: empty text.
/// @param prefix "in", "to" or "from"
CStringU gBuildObjectSetOptions(const TObjectList& objects, const CStringU& prefix);

/// @brief "-<p>library N", "-<p>cell N" or "-<p>view N" by the object's
/// kind; empty text for another kind.
CStringU gBuildObjectOption(const std::shared_ptr<qor::core::TBaseObject>& object, const CStringU& prefix);

/// @brief The version-control kind of an object: 0 file, 1 library, 2 cell,
/// 3 view; -1 for no object.
int gGetVcsKind(const std::shared_ptr<qor::core::TBaseObject>& object);

} // namespace qor::gui
