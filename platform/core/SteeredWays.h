#pragma once
// Who steers the way to a folder. The program acts with the user's rights,
// but which folder a library name, or a cell or view name, reaches is chosen
// by whoever could write the steps of the way: the definitions files that
// name the library and every link and folder met on its path. A step is
// steered by its owner and by whoever could have put it where it stands:
// whoever may write the folder holding it (by permission bits and POSIX
// ACLs; in a sticky folder only the folder's owner and the entry's), since
// a member may rename even the user's own file or link into its place. A colleague's link or a
// shared definitions file could lead the user's change into the user's own
// home; a versioned link is whatever a committer wrote. So a change goes
// into a folder only when every steerer of its way could have written there
// (the repository: its versioned folders, in a working copy only the user
// steers), and a copy reads a folder only where every steerer could have
// read it.
//
// Looked at once per open: a few lstat/stat calls per library and per link,
// each folder of the paths looked at once (its ACL too, one getxattr),
// nothing of the design walked; svn is asked at most once per open, and
// only about steps whose repository refuses a way and the folders those
// ways reach (see RepositoryReach.h).

#include "foundation/CStringU.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qor::core::detail {

/// @brief One who may have chosen a step of a way.
struct TSteerer {
    enum class EKind { User, Group, Everyone, Repository };
    EKind kind = EKind::User;
    unsigned id = 0; ///< the user or the group
    /// a group a user is known to belong to beyond the account database: the
    /// step lies in a folder that only its owner and that group may write
    std::optional<unsigned> memberOf;
    std::string step;        ///< the link or definitions file they could write
    std::string workingCopy; ///< the repository's reach: the root of the working copy holding the step
    bool viaLink = false;    ///< the step is a link (else a definitions file)
    /// steers as one who may write the folder holding the step (else as
    /// its owner, or one who may write it)
    bool viaFolder = false;
    bool folderStep = false; ///< the step is a folder met on the path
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

/// @brief lstat of @p path. Within looks kept by a TWayLooks it is the look
/// a judgement of a way through @p path takes as well, so that a library
/// path read for its identity is not looked at again for its way.
/// @return false when @p path cannot be looked at (@p st then unset).
bool LookedLstat(const std::string& path, struct stat& st);

/// @brief Takes the looks of LookedLstat at each of @p paths, spread over
/// the workers, while looks are kept (else it does nothing).
void LookAtOnce(const std::vector<std::string>& paths);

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
/// cannot be followed (a loop, a link that cannot be read) is refused.
TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers);

/// @brief Judges the folder @p reached (absolute, no links on its path),
/// reached by a way that @p steerers steer.
TWayVerdict JudgeReached(const std::string& reached, const std::vector<TSteerer>& steerers);

/// @brief Whether @p steerer steers nothing against the user: the user, the
/// superuser, the user's private group.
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
