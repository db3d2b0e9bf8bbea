#pragma once
// The properties that every selected object has, and the rows of the tree
// that shows them: each dot of a property name opens one level. No widgets.

#include "foundation/CStringU.h"
#include "panes/SharedObjectList.h"

#include <memory>
#include <set>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

using TObjectVector = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

/// @brief A property present on every selected object.
struct TCommonProperty {
    CStringU name;       ///< as the objects name it
    CStringU value;      ///< the common value; empty when values or types differ
    std::set<int> types; ///< every type code seen under the name, ascending
};

/// @brief The properties every object has, sorted by name without regard to
/// case. A name an object lists twice counts once for it.
std::vector<TCommonProperty> gCollectCommonProperties(const TObjectVector& objects);

/// @brief Why the properties of a selected object could not be read (its
/// property file is in conflict, too large, a link not followed), named by
/// the object's "/" name; empty when every object's were read. Such an
/// object shows no properties rather than half a file's.
CStringU gPropertiesProblem(const TObjectVector& objects);

/// @brief The objects without the data files (libraries, cells and views
/// stay, in their order); the same list when it holds no file.
TSharedObjectList gFilterOutFiles(const TSharedObjectList& objects);

/// @brief One row below the root: a level of a dotted name.
struct TPropertyRow {
    CStringU fullName; ///< the levels down to this row joined by "."
    CStringU caption;  ///< the last level
    int parent = -1;   ///< index of the parent row; -1: the root
    int property = -1; ///< index into the common properties; -1: a group row
};

/// @brief The rows for the properties, parents before children, in the
/// properties' order. Empty levels are dropped ("a..b" is a, then b).
std::vector<TPropertyRow> gBuildPropertyRows(const std::vector<TCommonProperty>& properties);

/// @brief "Object: lib/cell; properties: 4" or "Objects: 3; properties: 2".
/// @param oneObjectName the "/" name of the object when there is one
CStringU gPropertyRootCaption(std::size_t objectCount, const CStringU& oneObjectName, std::size_t propertyCount);

/// @brief The type names joined by ", " ("string, boolean"); unknown codes
/// as their numbers.
CStringU gPropertyTypesText(const std::set<int>& types);

/// @brief The help text of a property row: full name, types and value.
CStringU gPropertyDescription(const CStringU& fullName, const CStringU& typesText, const CStringU& value);

/// @brief Whether the row of a common property can be edited: one type,
/// and a type whose values can be edited.
bool gIsEditableProperty(const TCommonProperty& property);

} // namespace qor::gui
