#pragma once
// Where the journals of changes of several files live, and the checks a
// journal passes before a recovery acts on it.
//
// A design folder is shared (a group, NFS, a working copy that others commit
// to), so a journal found there proves nothing about who wrote it. The
// journal itself is kept in the user's own state folder, which nobody else
// can write, under a key made of the identity of the design's definitions
// folder; beside the design stands only an empty marker that tells other
// programs a change is pending. A marker is never acted on.

#include <string>
#include <vector>

namespace qor::core::actions::journal {

/// @brief The user's own folder of journals ($XDG_STATE_HOME, else
/// ~/.local/state, then Cellarium/journals), made with mode 0700 when
/// @p create is set. @return "" with the reason in @p error when it is
/// missing, cannot be made, or is not a folder of the user's own that
/// nobody else may enter (a link is refused). When no state folder is safe
/// (others may move one above it), that is said once as a notice, and
/// @p error says it each time.
std::string StoreFolder(bool create, std::string& error);

/// @brief The key of the journals of a design: device, inode and birth time
/// of its definitions folder, so a copy, a restored backup or another
/// folder that reuses the inode has journals of its own. "" when unreadable.
std::string DesignKey(const std::string& designFolder);

/// @brief What a design key says: the definitions folder's device (as
/// stat gives it), inode and birth time (0 when the file system keeps none).
struct TDesignId {
    unsigned long long device = 0, inode = 0, born = 0;
};
/// @brief Reads a key DesignKey made. @return false when @p key is none.
bool ParseDesignKey(const std::string& key, TDesignId& id);
/// @brief Whether the journals under @p stored are those of the design
/// @p now: the same folder by inode and birth time, whatever device number
/// the file system has now (a remount, a USB disk, an NFS or autofs mount,
/// a restart change it). Without a birth time only the device proves it.
bool IsSameDesign(const TDesignId& stored, const TDesignId& now);

/// @brief Every folder a store of journals may be in for this user now:
/// $XDG_STATE_HOME's and ~/.local/state's, each unless others may change a
/// folder above it (see StoreFolder), whether or not it exists; each once.
std::vector<std::string> KnownStoreFolders();
/// @brief Whether @p store is a store of journals that only the user may change.
bool IsSafeStoreFolder(const std::string& store);

/// @brief What a marker beside a design holds: the store folder where its
/// journal is kept (a session may use another state folder than the one
/// that made it).
std::string MarkerText(const std::string& store);
/// @brief The store folder a marker of the user's own names, read without
/// following a link; "" when it names none (an older or cut marker).
std::string StoreNamedByMarker(const std::string& markerPath);

/// @brief The name of a journal in the store: "<key>~<marker>".
std::string StoreName(const std::string& key, const std::string& marker);

/// @brief The limit of a journal's size, the same for the change that
/// writes it and the recovery that reads it: a change whose journal would
/// pass it is refused before its first step, and a larger file is never read.
long long MaxJournalBytes();
/// @brief The limit unless set: enough for hundreds of thousands of objects.
inline constexpr long long kMaxJournalBytes = 64ll << 20;
/// @brief Sets the limit (0: kMaxJournalBytes back), so that a test can make
/// the largest change allowed without hundreds of thousands of folders.
void SetMaxJournalBytes(long long bytes);

/// @brief Reads the journal @p name in the store open as @p storeFd, only
/// when it is a regular file of the user's own, mode 0600, with one link and
/// at most MaxJournalBytes() (opened without following a link or blocking on
/// a pipe). @return false with the reason in @p reason.
bool ReadOwnJournal(int storeFd, const std::string& name, std::string& text, std::string& reason);

/// @brief Adds a warning about a pending change that was left alone, for the
/// command that found it to show.
void AddNotice(const std::string& text);
/// @brief Adds one warning naming the temporaries an ended program of the
/// user's left in folders others may change (paths in @p left), which stay
/// since nothing proves what their names hold now. Each path is named once
/// in a session.
void AddNoticeOfLeftTemporaries(const std::vector<std::string>& left);
/// @brief The warnings added since the last call.
std::vector<std::string> TakeNotices();

} // namespace qor::core::actions::journal
