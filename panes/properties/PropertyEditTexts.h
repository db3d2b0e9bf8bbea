#pragma once
// The texts of the Properties pane's edit commands, built from row names
// and the selection before the first one runs (each run may rebuild the
// pane). No widgets here.

#include "command/ObjectNames.h"

namespace qor::gui {

/// @brief Where new rows go below a row: "" below the root, else the row's
/// full name and ".".
CStringU gChildPrefix(const CStringU& fullName, bool isRoot);

/// @brief The last level of a dotted name ("width" of "a.b.width").
CStringU gLeafName(const CStringU& fullName);

/// @brief Renaming a row and what lies below it.
struct TPropertyRenameRequest {
    CStringU selectedFullName;             ///< the row renamed
    bool selectedIsProperty = true;        ///< false for a group row (read-only)
    CStringU parentChildPrefix;            ///< child prefix of the row's parent
    std::vector<CStringU> descendantNames; ///< full names below the row, pre-order
    CStringU newName;                      ///< the name typed
    bool overwrite = false;
};

/// @brief One rename text per descendant (pre-order), then the row itself
/// when it is a property: a.b becomes x.b when a becomes x.
std::vector<CStringU> gBuildPropertyRenameTexts(const TPropertyRenameRequest& request, const TObjectList& targets);

/// @brief One copy text per selected object, each from and to itself, naming
/// the new property parentChildPrefix + newName.
std::vector<CStringU> gBuildPropertyDuplicateTexts(const CStringU& fullName, const CStringU& parentChildPrefix,
                                                   const CStringU& newName, const TObjectList& objects, bool overwrite);

/// @brief The selected objects for a dialog title: each object's kind and
/// "/" name ("cell lib/inv, view lib/inv/layout").
CStringU gFormatSelectionForTitle(const TObjectList& objects);

} // namespace qor::gui
