#pragma once
// Names of the hidden temporaries that whole-or-nothing writes and changes
// leave beside their targets while they work: ".cellarium-<purpose>-<host>-
// <process>-<n>". The host tells whose process the number is: a design is
// shared between hosts and PID namespaces, and only a temporary of this
// host whose process is gone may be taken for a leftover.

#include <functional>
#include <string>
#include <vector>

struct stat;

namespace qor {

/// @brief This host as it goes into temporary names: its host name (letters,
/// digits and dots; other characters as '_', at most 64) and its PID
/// namespace, so that two namespaces on one machine count as two hosts.
const std::string& gHostTag();

/// @brief ".cellarium-<purpose>-<host>-<this process>-<n>" (at most 160 bytes).
std::string gTemporaryName(const char* purpose, unsigned long n);

struct TTemporaryName {
    std::string purpose;
    std::string host; ///< empty in the names of older versions (".cellarium-<purpose>-<pid>-<n>")
    long pid = 0;
};

/// @brief Whether @p name is one of our temporary names; its parts in @p parts.
/// Names of older versions without a host (".cellarium-<purpose>-<pid>-<n>",
/// ".cellarium-<pid>-<n>") are recognised too, so that they never travel along
/// with a copy, but they name no host.
bool gParseTemporaryName(const std::string& name, TTemporaryName* parts = nullptr);

/// @brief Whether no process of this id runs on this host any more: a
/// zombie (ended, not yet reaped by its parent) runs no more either.
bool gIsProcessGone(long pid);

/// @brief Whether @p name is a temporary of this host whose process is gone:
/// the only kind a program may remove as a leftover.
bool gIsOwnDeadTemporary(const std::string& name);

} // namespace qor

namespace qor {

/// @brief The first entry a removal could not remove.
struct TRemoveFailure {
    std::string name; ///< relative to the folder the removal was given
    int error = 0;    ///< the system's reason
};

/// @brief Removes @p name in the folder open as @p folderFd and, when it is
/// a folder, everything in it, never following a link (each folder is opened
/// through its parent's descriptor). A folder of the user's own that lacks
/// its owner's read, write or search permission is given it first. @return false when something stayed;
/// the first that stayed in @p failure when given.
bool gRemoveTreeAt(int folderFd, const std::string& name, TRemoveFailure* failure = nullptr);

/// @brief What gRemoveTreeIfSameAt did.
enum class ERemovedIfSame {
    Removed,    ///< the entry and everything in it are gone (or it was gone already)
    Stayed,     ///< something stayed; the first in the failure
    NotTheSame, ///< the name holds another entry than the one expected: nothing was removed there
    RoomTaken   ///< another program gave the name of the hidden folder made for the removal
                ///< (failure's name) to something else, which stays there
};

/// @brief Removes @p name in the folder open as @p folderFd as gRemoveTreeAt
/// does, but only while it is the entry @p device / @p inode: a folder is
/// opened, found to be that one, and emptied through its own descriptor,
/// and removed right after it is found to hold it still; any other entry,
/// in a folder others may change, is first moved into a hidden 0700 folder
/// made beside it and unlinked there only when it is that one (else it gets
/// its name back). So whatever
/// another program puts at the name meanwhile is never removed (at most an
/// empty folder, in the moment between the look and the removal).
ERemovedIfSame gRemoveTreeIfSameAt(int folderFd, const std::string& name, unsigned long long device,
                                   unsigned long long inode, TRemoveFailure* failure = nullptr);

/// @brief A test's seam: called with the folder and the name each time a
/// removal gives something a hidden name (what a change puts aside, the
/// folder gRemoveTreeIfSameAt moves an entry into), so that a test can have
/// another program act at that very moment. Null: none.
void gSetHiddenNameHook(std::function<void(int folderFd, const std::string& name)> hook);
/// @brief Calls the hook of gSetHiddenNameHook, when set.
void gHiddenNameGiven(int folderFd, const std::string& name);

/// @brief Removes everything in the folder open as @p folderFd, as
/// gRemoveTreeAt does; the folder itself stays. @return false when something stayed.
bool gEmptyFolderAt(int folderFd, TRemoveFailure* failure = nullptr);

/// @brief Whether a temporary of @p purpose only ever holds something being
/// made (a staged copy or folder, a write's new content, a dump): a leftover
/// of it holds nothing anyone needs. The old data a change keeps aside is
/// not such: only the recovery of the change whose journal names it may
/// remove it, whoever owns it.
bool gIsStagedPurpose(const std::string& purpose);

/// @brief Whether only the user may add, remove or rename entries in the
/// folder of @p folder (its own stat): the user's own, with no write for its
/// group or others (with an ACL the group bits are its mask, so no named
/// entry may write either). A name there is one the user gave.
bool gIsFolderOnlyMine(const struct stat& folder);

/// @brief Removes the temporaries in @p folder that gIsOwnDeadTemporary
/// finds, whose purpose is a staged one (only @p onlyPurpose when given) and
/// whose owner is the user: another user's leftovers are theirs to recover.
/// Only the folder itself is listed, never below it. A name proves nothing
/// where others may rename the user's own files and folders, so they are
/// removed only from a folder gIsFolderOnlyMine finds, each through the
/// folder's descriptor while its name still holds what was looked at.
/// @return the paths of those that stayed in a folder others may change.
std::vector<std::string> gRemoveDeadTemporaries(const std::string& folder, const char* onlyPurpose = nullptr);

/// @brief Removes @p name in @p folder when it is the temporary of a
/// whole-file write ("write") that an ended process of this host left, and
/// a regular file of the user's own, in a folder gIsFolderOnlyMine finds;
/// for a listing that is made anyway. @return whether it was removed.
bool gRemoveEndedWriteTemporary(const std::string& folder, const std::string& name);

} // namespace qor
