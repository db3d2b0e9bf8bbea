#pragma once
// Advisory locks that keep two programs of ours from interleaving their
// read-check-write of the same shared files. The lock is a write lock on the
// file ".cellarium-lock" in the folder that holds the files: a lock that
// needs write access to that file, so whoever may only read the design
// cannot freeze its users. It is an open-file-description lock, so no
// unrelated close() in the process drops it. The holder writes who it is
// into the file, for those who wait (a new lock file appears with that text
// in it, never empty), and removes the file when it is done
// (a lock taken on a file removed meanwhile is taken again on the file that
// stands there then), so none stays in the design. Everything inside a
// library folder is guarded by the library's lock, so a change of thousands
// of cells holds one lock file per library, and a write of one cell's file
// still meets it. Internal to the model.

#include "platform/core/LockWaitHook.h"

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
    /// A folder inside a library folder (see SetLibraryFolders) is locked
    /// as that library. Without a notice the user can cancel, a wait ends
    /// after gHeadlessLockWaitMs(). A lock file the user may not open for
    /// writing, in a folder the user may write, is waited for until its
    /// holder removes it.
    /// @throws TModelError when such a folder stays locked, when the user
    /// cancels the wait, when the wait ends unanswered, or when the lock file
    /// is not a regular file (a link, FIFO or folder someone put there: the
    /// message names its owner and who must remove it); nothing is held then.
    explicit TFolderLock(const std::vector<std::string>& folders);
    explicit TFolderLock(const std::string& folder) : TFolderLock(std::vector<std::string>{folder}) {}
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    /// @brief Lets go of the locks now. @return the folders whose lock files
    /// it removed, for the caller to flush (with the rest of what it wrote
    /// there, in one pass) before a journal that names them goes, so that no
    /// power cut keeps the lock files of a change whose journal is gone.
    std::vector<std::string> ReleaseForFlush();

private:
    void Release(std::vector<std::string>* removed = nullptr);

    std::vector<std::pair<unsigned long long, unsigned long long>> m_held;
};

/// @brief The folders whose lock files this process holds now (each a lock
/// file it made or took over), for a journal to name them.
std::vector<std::string> HeldLockFolders();

/// @brief Name of the lock file in a locked folder.
inline constexpr const char* kLockFileName = ".cellarium-lock";

/// @brief The folder whose lock guards a write of @p path (the folder of the
/// file a write through links changes).
std::string LockFolderOf(const std::string& path);

/// @brief The library folders of the open design (absolute paths as the
/// model names them): a lock of any folder inside one is taken on it.
void SetLibraryFolders(const std::vector<std::string>& folders);

/// @brief Removes the lock file of @p folder when it is a leftover of a
/// program of this user on this host that has ended: a regular file of the
/// user's own with one name, naming that process (or, left by an older
/// version, empty for more than a few minutes), that nobody holds.
/// @return whether it was removed.
bool RemoveEndedLockFile(const std::string& folder);

/// @brief The text of a lock file's holder as it may be shown: its first
/// line, printable characters only (no control characters, C1 controls,
/// direction overrides or broken UTF-8: each becomes '?').
std::string PrintableHolder(const std::string& text);

} // namespace qor::core::detail
