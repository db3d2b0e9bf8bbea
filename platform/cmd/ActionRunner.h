#pragma once
// Carrying out a model action from a command: prepare it, ask about
// instances that cannot be updated (unless prompting is disabled), run it.

#include "foundation/CStringU.h"

#include <memory>

namespace qor::core {
class TInstancesAction;
}

namespace qor::cmd {

/// @brief Preprocesses and runs the action.
/// @return false with the reason in error: the action's own error (before or
///         after running), or the user declined to go on although some
///         instances cannot be updated (then nothing was changed).
bool gRunInstancesAction(const std::shared_ptr<qor::core::TInstancesAction>& action, CStringU& error);

} // namespace qor::cmd
