#pragma once
// Questions the library commands may put to the user, and the scope in which
// they put none (a caller that has already decided everything, such as the
// name-conflict runner, runs its commands inside TDisableCommandPrompting).

#include <memory>
#include <vector>

namespace qor::core {
class TDmObject;
}

namespace qor::cmd {

/// @brief While at least one object of this class lives, commands ask the
/// user nothing and go on as if every question had been answered yes.
/// Scopes nest. UI thread only.
class TDisableCommandPrompting {
public:
    TDisableCommandPrompting();
    ~TDisableCommandPrompting();
    TDisableCommandPrompting(const TDisableCommandPrompting&) = delete;
    TDisableCommandPrompting& operator=(const TDisableCommandPrompting&) = delete;
};

/// @brief Whether commands may ask the user now (no TDisableCommandPrompting alive).
bool gIsCommandPromptingEnabled();

/// @brief Whether @p object is a library or cell whose folder could not be
/// listed when the design was read: the placements in it cannot be reached.
bool gIsUnlisted(const qor::core::TDmObject& object);

/// @brief Asks whether to go on although the instances of the listed objects
/// cannot be updated (they cannot be written, or their folder cannot be
/// read), listing them by their "/" names.
/// @return the message-box answer (qctrl::IDYES or qctrl::IDNO); IDYES at once,
/// without asking, while prompting is disabled or the list is empty.
int gPromptUpdateInstanceFailures(const std::vector<std::shared_ptr<qor::core::TDmObject>>& objects);

} // namespace qor::cmd
