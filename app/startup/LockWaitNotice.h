#pragma once
// A change waiting for another program that holds a folder of the design
// shows the same wait notice as a Subversion run: its Cancel stops the
// wait, and after a few seconds it names the holder. The log says at once
// who holds the folder and since when.

#include "platform/core/LockWaitHook.h"

#include <QString>

namespace qor::gui {

class TSvnWaitNotice;

class TLockWaitNotice final : public qor::core::TLockWaitHook {
public:
    /// @brief Installs itself as the model's hook; the notice must outlive it.
    explicit TLockWaitNotice(TSvnWaitNotice& notice);
    ~TLockWaitNotice() override;
    TLockWaitNotice(const TLockWaitNotice&) = delete;
    TLockWaitNotice& operator=(const TLockWaitNotice&) = delete;

    /// @brief Logs the wait's start (who holds the folder, since when),
    /// then shows the notice.
    void Begin(const std::string& what, const std::string& lockedBy) override;
    bool Poll(int elapsedMs, const std::string& holder) override;
    void End() override;
    /// @brief Only a notice on a screen can be answered: without one (the
    /// offscreen platform, scripted runs) the wait ends by itself.
    bool CanCancel() const override;

private:
    void LogBegin(const std::string& what, const std::string& lockedBy) const;

    TSvnWaitNotice& m_notice;
    QString m_what;
    std::string m_holder;
};

} // namespace qor::gui
