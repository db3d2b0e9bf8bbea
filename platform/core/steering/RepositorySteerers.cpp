// The repository's reach: who steers a step that lies in a working copy,
// and which folders svn could change.

#include "platform/core/steering/SteeringInternals.h"

#include <sys/stat.h>

namespace qor::core::detail::steering {

bool IsInside(const std::string& inner, const std::string& outer)
{
    return inner == outer || outer == "/" ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/');
}

// The root of the working copy holding the folder @p folder (no links in
// it): the nearest folder at or above it with svn's ".svn" folder.
std::string WorkingCopyRoot(const std::string& folder) { return Looked().roots.RootOf(folder); }

// The repository's reach: what svn could change there. A step in a working
// copy is steered by whoever may commit, unless svn says it is none of its
// own; they reach the versioned (or scheduled) folders of the working copies
// the user alone steers, nested ones too, never unversioned files. svn's answers are worth
// what the working copy's records are: only where nobody but the user could
// have put the working copy's root, its ".svn" or a folder above them.

// Adds to @p writers whoever could have put the entry @p name of the held
// folder @p folder where it stands, or changed what it holds: its owner,
// whoever may write the folder, and, for a file, whoever may write it.
// @return false when that cannot be told (not there, or a link).
bool AddEntryWriters(const TNodePtr& folder, const std::string& name, std::vector<TSteerer>& writers)
{
    const TEdge& edge = Step(folder, name, kMaxLinks);
    if (!edge.reached || edge.isLink)
        return false;
    TNode& node = *edge.reached;
    writers.push_back({TSteerer::EKind::User, node.st.st_uid, std::nullopt, node.path, {}, false});
    writers.insert(writers.end(), edge.steerers.begin(), edge.steerers.end());
    if (!S_ISDIR(node.st.st_mode)) {
        const TAcl& acl = AclOf(node);
        if ((node.st.st_mode & S_IWOTH) != 0 || acl.unreadable)
            writers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, node.path, {}, false});
        if (!acl.extended ? (node.st.st_mode & S_IWGRP) != 0 : (acl.groupObj & acl.mask & 2u) != 0)
            writers.push_back({TSteerer::EKind::Group, node.st.st_gid, std::nullopt, node.path, {}, false});
        for (const auto& [id, perms] : acl.users)
            if ((perms & acl.mask & 2u) != 0)
                writers.push_back({TSteerer::EKind::User, id, std::nullopt, node.path, {}, false});
        for (const auto& [id, perms] : acl.groups)
            if ((perms & acl.mask & 2u) != 0)
                writers.push_back({TSteerer::EKind::Group, id, std::nullopt, node.path, {}, false});
    }
    return true;
}

bool AllHarmless(const std::vector<TSteerer>& steerers)
{
    return std::all_of(steerers.begin(), steerers.end(), [](const TSteerer& steerer) { return Harmless(steerer); });
}

// Whether the working copy rooted at @p root (as svn names it: links may
// lead there) is steered by the user alone: every link and folder on the
// way to it (and their owners), its ".svn" and svn's records there.
bool UserAloneSteers(const std::string& root)
{
    if (root.empty() || root.front() != '/')
        return false;
    auto& known = Looked().userAlone;
    if (const auto found = known.find(root); found != known.end())
        return found->second;
    known[root] = false; // a way back to this root while it is judged
    std::vector<TSteerer> way;
    std::string why;
    int error = 0;
    const TNodePtr real = WalkWay(root, way, why, error);
    bool alone = real && S_ISDIR(real->st.st_mode) && AllHarmless(way);
    for (const TNode* at = real.get(); alone && at; at = at->parent.get())
        alone =
            Harmless({TSteerer::EKind::User, static_cast<unsigned>(at->st.st_uid), std::nullopt, at->path, {}, false});
    std::vector<TSteerer> records;
    if (alone) {
        const TEdge& svn = Step(real, ".svn", kMaxLinks);
        alone = svn.reached && !svn.isLink && AddEntryWriters(real, ".svn", records) &&
                AddEntryWriters(svn.reached, "wc.db", records) && AllHarmless(records);
    }
    Looked().userAlone[root] = alone;
    return alone;
}

// Adds the steerers of the step @p step in the folder @p folder (no links)
// that a working copy brings: whoever may commit. A ".svn" that others
// could have put there or whose records they could change makes no working
// copy: what lies below it is judged as plain folders are (whoever could
// have changed a folder on the way is a steerer of its step already), or
// as part of a working copy above that the user alone steers.
void AddRepositorySteerers(const std::string& step, const std::string& folder, bool viaLink,
                           std::vector<TSteerer>& steerers)
{
    for (std::string root = WorkingCopyRoot(folder); !root.empty();
         root = root == "/" ? std::string() : WorkingCopyRoot(Parent(root)))
        if (UserAloneSteers(root)) {
            steerers.push_back({TSteerer::EKind::Repository, 0, std::nullopt, step, std::move(root), viaLink});
            return;
        }
}

// Whether svn said the step @p step is none of its own.
bool KnownUnversioned(const std::string& step) { return AnswerFor(step) == ESvnAnswer::Unversioned; }

// Whether the folder @p reached is within the reach of the repository that
// steers @p steerer's step (svn said so): versioned in a working copy the
// user alone steers (of that repository, or of another that the user
// checked out beside it or inside it; an svn:externals one of that
// repository only), where the step's working copy is the user's too.
bool RepositoryReaches(const TSteerer& steerer, const std::string& reached)
{
    TVersionedPath step;
    return AnswerFor(steerer.step, &step) == ESvnAnswer::Versioned && UserAloneSteers(step.workingCopy) &&
           VersionedInReach(reached, &step.repository);
}

// Whether svn said @p path is versioned in a working copy the user alone
// steers; one that svn:externals brought only of the repository
// @p repository (none: never).
bool VersionedInReach(const std::string& path, const std::string* repository)
{
    TVersionedPath at;
    return AnswerFor(path, &at) == ESvnAnswer::Versioned && UserAloneSteers(at.workingCopy) &&
           (!at.external || (repository && at.repository == *repository));
}

// Notes what svn could tell of @p steerer's step and of the folder
// @p reached; a folder in no working copy is none of svn's, without asking.
void NoteToAsk(const TSteerer& steerer, const std::string& reached)
{
    auto& toAsk = Looked().toAsk;
    if (AnswerFor(steerer.step) == ESvnAnswer::Unasked)
        toAsk.insert(steerer.step);
    // The working copy's root too: the version-control columns take its
    // place in the repository from the same run.
    if (AnswerFor(steerer.workingCopy) == ESvnAnswer::Unasked)
        toAsk.insert(steerer.workingCopy);
    if (AnswerFor(reached) != ESvnAnswer::Unasked)
        return;
    if (WorkingCopyRoot(reached).empty())
        NoteUnversioned(reached);
    else
        toAsk.insert(reached);
}

} // namespace qor::core::detail::steering

namespace qor::core::detail {

using namespace steering;

bool AskRepositoryOnce()
{
    std::vector<std::string> paths;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gLookDepth == 0 || Looked().asked || Looked().toAsk.empty())
            return false;
        Looked().asked = true;
        paths.assign(Looked().toAsk.begin(), Looked().toAsk.end());
    }
    return AskAbout(paths);
}

} // namespace qor::core::detail
