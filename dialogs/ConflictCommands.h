#pragma once
/// @file ConflictCommands.h
/// @brief The command texts that carry out the decisions of the conflict
/// resolution: renames of destinations first, then renames and copies of the
/// sources.

#include "dialogs/ConflictRules.h"
#include "platform/core/actions/TActionInfo.h"

#include <vector>

namespace qor::gui {

struct TConflictCommandTexts {
    /// View renames, then cell renames of existing destinations.
    std::vector<CStringU> destinationCommands;
    /// View renames, cell renames, view copies, cell copies of the sources;
    /// in each pair the overwriting one first.
    std::vector<CStringU> sourceCommands;
};

/// @brief Builds the texts of the decisions; the destination library (and
/// cell, for views copied into one cell) and the instance-update libraries
/// and manage flag come from the conflicted action's information.
TConflictCommandTexts gBuildConflictCommandTexts(const TConflictDecisions& decisions,
                                                 const qor::core::TActionInfo& info);

} // namespace qor::gui
