#pragma once
// A change that waits for another program holding a folder of the design
// shows it: a notice with Cancel, naming the holder after a few seconds.

#include <string>

namespace qor::core {

/// @brief What a wait for the lock of a design folder shows the user.
class TLockWaitHook {
public:
    virtual ~TLockWaitHook() = default;
    /// @brief A wait starts; @p what says for which folder, @p lockedBy who
    /// holds it and since when, as far as its lock file tells.
    virtual void Begin(const std::string& what, const std::string& lockedBy) = 0;
    /// @brief Called every few tens of milliseconds while it waits; @p holder
    /// says who holds the lock once the wait has lasted a few seconds.
    /// @return true when the user asked to stop waiting
    virtual bool Poll(int elapsedMs, const std::string& holder) = 0;
    /// @brief The wait ended (also after a cancel).
    virtual void End() = 0;
    /// @brief Whether a user sees the wait and can cancel it; otherwise it
    /// ends by itself after gHeadlessLockWaitMs().
    virtual bool CanCancel() const { return true; }
};
/// @brief Installs the hook (null: locks are waited for without a notice); not
/// owned. It serves waits on the installing thread only: a wait on another
/// thread goes as if none were installed.
void gSetLockWaitHook(TLockWaitHook* hook);
/// @brief How long a wait lasts before the holder is named.
inline constexpr int kNameHolderAfterMs = 3000;
/// @brief How long a wait that nobody can cancel lasts before the change
/// fails, naming the holder (30 s unless set, e.g. by a test).
int gHeadlessLockWaitMs();
void gSetHeadlessLockWaitMs(int ms);

} // namespace qor::core
