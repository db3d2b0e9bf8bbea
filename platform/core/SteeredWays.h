#pragma once
// Who steers the way to a folder. The program acts with the user's rights,
// but which folder a library name, or a cell or view name, reaches is chosen
// by whoever could write the steps of the way: the definitions files that
// name the library and every link met on its path. A colleague's link or a
// shared definitions file could lead the user's change into the user's own
// home; a versioned link is whatever a committer wrote. So a change goes
// into a folder only when every steerer of its way could have written there
// (the repository: inside its working copy), and a copy reads a folder only
// where every steerer could have read it.
//
// Looked at once per open: a few lstat/stat calls per library and per link,
// each folder of the paths looked at once, nothing of the design walked.

#include "foundation/CStringU.h"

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
};

/// @brief What the steerers of a way allow at the folder it reaches.
struct TWayVerdict {
    bool changeRefused = false; ///< some steerer could not have written the folder reached
    bool readRefused = false;   ///< some steerer could not have read it
    std::string leadsTo;        ///< the folder reached, links resolved (kept where refused)
    TSteerer by;                ///< the first steerer that refuses a change
    TSteerer readBy;            ///< the first steerer that refuses a read

    bool Passes() const { return !changeRefused && !readRefused; }
};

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
/// and the repository when it lies in a working copy (whether svn made it is
/// known only to svn, and asking would cost a run per open).
void AddLinkSteerers(const std::string& link, const std::string& folder, const struct stat& st,
                     const struct stat& folderSt, std::vector<TSteerer>& steerers);

/// @brief Judges the way to the folder @p path (absolute): the steerers
/// @p steerers (of the definitions that name it) and those of every link met
/// on the path, the links' own targets included.
TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers);

/// @brief Judges the folder @p reached (absolute, no links on its path),
/// reached by a way that @p steerers steer.
TWayVerdict JudgeReached(const std::string& reached, const std::vector<TSteerer>& steerers);

/// @brief Whether @p steerer steers nothing against the user: the user, the
/// superuser, the user's private group.
bool IsHarmless(const TSteerer& steerer);

/// @brief Of @p steerers, those that must be able to read what a way to the
/// folder @p reached (absolute, no links) reads: not the harmless, nor a
/// repository whose working copy holds @p reached.
std::vector<TSteerer> ReadersOf(const std::vector<TSteerer>& steerers, const std::string& reached);

/// @brief Whether @p steerer may read the entry @p st by its permission bits
/// (a folder: list and enter it).
bool MayReadEntry(const TSteerer& steerer, const struct stat& st);

/// @brief Whether @p steerer may pass through the folder @p st.
bool MayPassFolder(const TSteerer& steerer, const struct stat& st);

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
