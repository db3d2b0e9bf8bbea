#pragma once
// Advisory locks that keep two programs of ours from interleaving their
// read-check-write of the same shared files. The lock is an flock() on the
// folder that holds the files: a folder stays put while its files are
// replaced by rename, and flock() locks belong to the open file description,
// so no unrelated close() in the process drops them. Internal to the model.

#include <string>
#include <vector>

namespace qor::core::detail {

/// @brief Holds exclusive locks on a set of folders for its lifetime.
/// The folders are locked in one fixed order (device, inode), so two
/// programs that each lock several of them never wait for each other in a
/// circle. Locks are counted per process: taking a folder this process holds
/// already does not wait (a change may lock a folder its caller locked).
class TFolderLock {
public:
    /// @brief Locks every folder named (missing ones are skipped), waiting for
    /// other programs that hold one of them. A folder sorting before one this
    /// process holds already is waited for at most a few seconds (a longer
    /// wait could be a circle with another program).
    /// @throws TModelError when such a folder stays locked; nothing is held then.
    explicit TFolderLock(const std::vector<std::string>& folders);
    explicit TFolderLock(const std::string& folder) : TFolderLock(std::vector<std::string>{folder}) {}
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    void Release();

    std::vector<std::pair<unsigned long long, unsigned long long>> m_held;
};

/// @brief The folder whose lock guards a write of @p path (the folder of the
/// file a write through links changes).
std::string LockFolderOf(const std::string& path);

} // namespace qor::core::detail
