#pragma once
/// @file ConflictRunner.h
/// @brief Resolution of the name conflicts that a copy or rename stored:
/// the conflict dialog, a dry run of the decisions, the stored action, then
/// the command texts of the decisions.

#include "dialogs/ConflictRules.h"
#include "panes/GuiContext.h"
#include "platform/core/actions/TActionInfo.h"
#include "platform/vcsobj/ToolVcsObjects.h"

#include <memory>
#include <vector>

namespace qor::core {
class TInstancesAction;
}

namespace qor::gui {

/// @brief Shows the conflict dialog over the stored conflicts; on OK checks
/// the decisions (dry run, instance-update question), runs the stored action
/// and then the texts (destinations first), with prompting off, and clears
/// the storage. Cancel clears the storage and runs nothing. The context gives
/// the model that the dry run and the name checks use, and the texts' road.
/// @return (true, "") after a run without error; (false, "") on Cancel or a
///         declined question; (false, message) when a check or the stored
///         action failed. A failure with a message is also logged as an error.
qvcs::TVcsOperationStatus gResolveNameConflicts(const TGuiContext& context);

/// @brief Dry-run actions of renames: the view map first, then the cell map
/// (empty maps make none).
std::vector<std::shared_ptr<qor::core::TInstancesAction>>
gInitiateRenameActions(qor::core::TCore& model, const qor::core::TActionInfo& info,
                       const qor::core::TViewNameMap& views, const qor::core::TCellNameMap& cells, bool overwrite);
/// @brief Dry-run actions of copies into the action's destination.
std::vector<std::shared_ptr<qor::core::TInstancesAction>>
gInitiateCopyActions(qor::core::TCore& model, const qor::core::TActionInfo& info, const qor::core::TViewNameMap& views,
                     const qor::core::TCellNameMap& cells, bool overwrite);

/// @brief Checks and preprocesses the actions in order; the first error
/// stops. Views whose instances cannot be updated (the conflicted action's
/// and the actions') are put to the user; anything but Yes fails.
/// @param renamedDestinations destinations that the decisions rename first:
///        an action whose only fault is clashing with them is fine
qvcs::TVcsOperationStatus
gPreprocessResolutionActions(const std::shared_ptr<qor::core::TInstancesAction>& conflicted,
                             const std::vector<std::shared_ptr<qor::core::TInstancesAction>>& actions,
                             const std::vector<std::shared_ptr<qor::core::TContainerDmObject>>& renamedDestinations);

} // namespace qor::gui
