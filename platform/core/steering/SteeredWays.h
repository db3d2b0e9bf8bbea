#pragma once
// Who steers the way to a folder. The program acts with the user's rights,
// but which folder a library name, or a cell or view name, reaches is chosen
// by whoever could write the steps of the way: the definitions files that
// name the library and every link and folder met on its path. A step is
// steered by its owner and by whoever could have put it where it stands:
// whoever may write the folder holding it (by permission bits and POSIX
// ACLs; in a sticky folder only the folder's owner and the entry's), since
// a member may rename even the user's own file or link into its place. A
// colleague's link or a shared definitions file could lead the user's change
// into the user's own home; a versioned link is whatever a committer wrote.
// So a change goes into a folder only when every steerer of its way may
// write that very folder (the repository: its versioned folders, in a
// working copy only the user steers), and a copy reads a folder only where
// every steerer may read it.
//
// A way is walked on descriptors, one name at a time from the folder held
// before it: each name is opened without following it, a link is read from
// what was opened and followed from the folder holding it, and each step is
// judged on what was opened and on the folder holding it (owner, bits, ACL
// read through the descriptor). What a way reaches is the descriptor its
// walk ended on; nothing is looked up again by a path of several names.
// Within one open (a TWayLooks) a name met again in a folder already held
// is taken as that walk took it, so every way through a shared folder sees
// one folder, and the open costs a few calls per library and per link, the
// ACL of each folder read once. svn is asked at most once per open, and
// only about steps whose repository refuses a way and the folders those
// ways reach (see RepositoryReach.h).
//
// Rights are each steerer's exact ones, by the ACL access check: the owner;
// a named user alone; the owning group and named groups for their members
// (the account database's member list and every account whose primary
// group it is); others. An account the database does not know counts as a
// member of the owning group of the folder holding its step, and of no
// other. An ACL that cannot be read gives no right at the folder reached and
// every right to whoever could have written a step there.

#include "foundation/CStringU.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qor::core::detail {

class TFd;

/// @brief One who may have chosen a step of a way.
struct TSteerer {
    enum class EKind { User, Group, Everyone, Repository };
    EKind kind = EKind::User;
    unsigned id = 0; ///< the user or the group
    /// the one group of a user the account database does not know: the
    /// owning group of the folder holding its step
    std::optional<unsigned> memberOf;
    std::string step;        ///< the link or definitions file they could write
    std::string workingCopy; ///< the repository's reach: the root of the working copy holding the step
    bool viaLink = false;    ///< the step is a link (else a definitions file)
    /// steers as one who may write the folder holding the step (else as
    /// its owner, or one who may write it)
    bool viaFolder = false;
    bool folderStep = false; ///< the step is a folder met on the path
    /// the step is a folder of the user's own that stands where another
    /// stood when the user last had it there (its folder's writers may
    /// exchange such folders)
    bool replaced = false;
};

/// @brief What the steerers of a way allow at the folder it reaches.
struct TWayVerdict {
    bool changeRefused = false; ///< some steerer could not have written the folder reached
    bool readRefused = false;   ///< some steerer could not have read it
    std::string leadsTo;        ///< the folder reached, links resolved (kept where refused)
    TSteerer by;                ///< the first steerer that refuses a change
    TSteerer readBy;            ///< the first steerer that refuses a read
    /// why the way could not be followed to one folder (a loop, a link that
    /// cannot be read, a step that changed while it was looked at): then
    /// both are refused; "" when it was followed
    std::string unresolved;
    /// the folder the judged resolution reached (0, 0 when none): the
    /// identity held must be this one
    unsigned long long reachedDevice = 0;
    unsigned long long reachedInode = 0;
    bool reachedFolder = false; ///< what the way reached is a folder
    /// the repository whose reach alone lets a change into the folder
    /// reached (none when none): svn changes only what it knows there, so
    /// only the versioned entries of that folder are taken away
    std::shared_ptr<const TSteerer> repository;
    std::string repositoryReached; ///< that folder, links resolved
    /// a repository's definition alone keeps the read from passing (a
    /// committed definition of a folder svn does not know): what the user
    /// may read there is copied out, and the copy made private
    bool readPrivately = false;
    /// steerers that could not have written the folder reached, where the
    /// user may not write it either (a read-only kit): it takes no change
    /// as it is, but a folder below it that the user may write takes one
    /// only where each of them may write that folder too
    std::vector<TSteerer> forgiven;

    bool Passes() const { return !changeRefused && !readRefused; }
};

/// @brief Refuses @p verdict unless the folder it judged is the folder
/// @p device / @p inode, taken by another look at the same way: a link
/// flipped between the two looks leaves no folder both were about.
void RequireReached(TWayVerdict& verdict, unsigned long long device, unsigned long long inode);

/// @brief Within looks kept by a TWayLooks: asks svn, once, about the steps
/// whose repository alone refused a way judged so far and the folders those
/// ways reached (outside them, JudgeWay and JudgeReached ask at once).
/// @return whether an answer came that may let a refused way pass when
/// judged again.
bool AskRepositoryOnce();

/// @brief Keeps what was looked at on disk while it lives (one open, or the
/// read of one library), so that folders shared by many ways are looked at
/// once; outside, every judgement looks afresh.
class TWayLooks {
public:
    TWayLooks();
    ~TWayLooks();
    TWayLooks(const TWayLooks&) = delete;
    TWayLooks& operator=(const TWayLooks&) = delete;
};

/// @brief Within looks kept by a TWayLooks: takes the look at the last name
/// of each of @p paths (absolute) from its folder, walked as a way, spread
/// over the workers; the walks of those ways then take that look.
void LookAtOnce(const std::vector<std::string>& paths);

/// @brief Walks the way @p path (absolute) as a judgement does: @p reached
/// receives what it reached, @p throughLink whether its last name is a link
/// (@p linkOwner that link's owner). Within looks kept by a TWayLooks the
/// judgement of the same way takes this walk. @return false when the way
/// cannot be followed to anything.
bool LookAtWay(const std::string& path, struct stat& reached, bool& throughLink, unsigned& linkOwner);

/// @brief The steerers of the definitions file @p path: its owner, its group
/// and everyone where they may write it, the owner of a link in its place,
/// and the repository when it lies in a working copy (it may be versioned).
std::vector<TSteerer> DefinitionsFileSteerers(const std::string& path);

/// @brief Adds the steerers of the link @p link (its lstat @p st), met in
/// the folder @p folder (links resolved; its lstat @p folderSt): its owner,
/// whoever may write @p folder, and the repository when it lies in a
/// working copy (unless svn, asked once per open, says it did not make it).
void AddLinkSteerers(const std::string& link, const std::string& folder, const struct stat& st,
                     const struct stat& folderSt, std::vector<TSteerer>& steerers);

/// @brief Judges the way to the folder @p path (absolute): the steerers
/// @p steerers (of the definitions that name it) and those of every link and
/// folder met on the path, the links' own targets included. A way that
/// cannot be followed (a loop, a link that cannot be read, a missing name)
/// is refused. With @p reached, it receives a path-only descriptor of what
/// the walk ended on (none when it ended nowhere), and @p error the reason
/// (an errno value) when it ended nowhere.
TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers, TFd* reached = nullptr,
                     int* error = nullptr);

/// @brief Opens the file @p path (absolute) for reading, walked as a way,
/// where every one who steers it may read it: the steerers @p chain (of the
/// definitions files that name it) and those of every link and folder met
/// on its way. A link at its last name is refused unless @p followLast.
/// @return the descriptor, or -1 with the reason (a sentence to follow the
/// file's quoted name) in @p error.
int OpenSteeredFile(const std::string& path, const std::vector<TSteerer>& chain, bool followLast, std::string& error);

/// @brief The first link on the way to the folder @p folder (absolute) that
/// someone other than the user (a user, a group, everyone; the repository
/// aside) steers: a file reached through it is never rewritten. "" when
/// none (or when the way cannot be followed: the write then fails itself).
std::string LinkOthersSteer(const std::string& folder);

/// @brief Of the steerers of the way to a folder @p name about to be made in
/// the folder @p parent (absolute), with @p chain (of the definitions that
/// name it), the first that may write @p parent but could not write the
/// folder as it would be made (@p made: its owner, group and mode, no ACL).
/// None when each could, or when the way to @p parent cannot be followed.
std::optional<TSteerer> SteererLeftOutOfMade(const std::string& parent, const std::string& name,
                                             std::vector<TSteerer> chain, const struct stat& made);

/// @brief Of the folder @p name in the folder open as @p folderFd (its lstat
/// @p folderSt): where only the user may write it and others may write the
/// folder holding it, they may exchange it with another such folder there,
/// so it must be the one the user last had at that name (see OwnFolders.h;
/// a name met for the first time is noted as it stands).
/// @return the first of those others, marked as steering a replaced folder
/// (its step: the folder's path, links resolved), when it is not; none
/// otherwise. @p looked receives what stands at the name (all zero when
/// nothing could be looked at).
std::optional<TSteerer> ExchangerOfOwnFolder(int folderFd, const struct stat& folderSt, const std::string& name,
                                             struct stat& looked);

/// @brief Whether @p steerer steers nothing against the user: the user, the
/// superuser, a group whose only member is the user.
bool IsHarmless(const TSteerer& steerer);

/// @brief Whether only the harmless may put another entry in place of the
/// entry @p entry (its lstat) of the folder @p folder (no links; its lstat
/// @p st), by the folder's bits and ACL; with no @p entry, whether only they
/// may put anything into the folder (its sticky bit aside).
bool OnlyHarmlessMayReplace(const std::string& folder, const struct stat& st, const struct stat* entry);

/// @brief Of @p steerers, those that must be able to read what a way to the
/// folder @p reached (absolute, no links) reads: not the harmless, nor a
/// repository whose working copy holds @p reached.
std::vector<TSteerer> ReadersOf(const std::vector<TSteerer>& steerers, const std::string& reached);

/// @brief Whether @p steerer may read the entry @p st by its permission bits
/// (a folder: list and enter it), and by its ACL where its path @p path
/// (no links) is given.
bool MayReadEntry(const TSteerer& steerer, const struct stat& st, const std::string* path = nullptr);

/// @brief Whether @p steerer may pass through the folder @p st (its ACL
/// too, where its path @p path is given).
bool MayPassFolder(const TSteerer& steerer, const struct stat& st, const std::string* path = nullptr);

/// @brief Whether the user may write the entry @p path (no links), its
/// lstat @p st: by its permission bits and, where its group class allows a
/// write, by its ACL.
bool UserMayWrite(const std::string& path, const struct stat& st);

/// @brief The sentence naming @p what (e.g. "library 'lib001'") as a way
/// that @p verdict refuses (a read, for @p read): who steers it and where
/// it leads.
CStringU WaySentence(const CStringU& what, const TWayVerdict& verdict, bool read = false);

/// @brief The sentence naming @p what as a way to @p leadsTo (none: not
/// said) that @p by steers and could not have written (read, for @p read),
/// followed by @p outcome.
CStringU WaySentence(const CStringU& what, const std::string& leadsTo, const TSteerer& by, bool read,
                     const CStringU& outcome);

/// @brief @p path quoted as messages quote paths.
CStringU QuotedPath(const std::string& path);

} // namespace qor::core::detail
