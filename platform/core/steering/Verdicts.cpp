// Verdicts: whether every steerer of a way may write, or read, the folder
// it reaches.

#include "platform/core/steering/SteeringInternals.h"

#include "platform/core/UserWrite.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <tuple>
#include <unistd.h>

namespace qor::core::detail::steering {

TWayVerdict JudgeReachedLocked(TNode& node, const std::vector<TSteerer>& steerers)
{
    TWayVerdict verdict;
    const std::string& reached = node.path;
    verdict.leadsTo = reached;
    verdict.reachedDevice = static_cast<unsigned long long>(node.st.st_dev);
    verdict.reachedInode = static_cast<unsigned long long>(node.st.st_ino);
    verdict.reachedFolder = S_ISDIR(node.st.st_mode);
    // Where the user may not write anyway (a read-only kit), the folder is
    // read-only as it is: only the read is judged.
    int userMayWrite = -1;
    std::set<std::tuple<int, unsigned, long long, std::string>> judged;
    for (const TSteerer& steerer : steerers) {
        // The same steerer met again on the way goes as far as before.
        const long long member = steerer.memberOf ? static_cast<long long>(*steerer.memberOf) : -1;
        if (!judged.emplace(static_cast<int>(steerer.kind), steerer.id, member, steerer.workingCopy).second &&
            steerer.kind != TSteerer::EKind::Repository)
            continue;
        if (Harmless(steerer))
            continue;
        if (steerer.kind == TSteerer::EKind::Repository && KnownUnversioned(steerer.step))
            continue;
        if (userMayWrite < 0) {
            userMayWrite = UserMayWriteNode(node) ? 1 : 0;
        }
        bool change = userMayWrite == 0, read = false;
        if (steerer.kind == TSteerer::EKind::Repository) {
            const bool inside = RepositoryReaches(steerer, reached);
            if (inside && userMayWrite != 0 && !verdict.repository) {
                verdict.repository = std::make_shared<const TSteerer>(steerer);
                verdict.repositoryReached = reached;
            }
            if (userMayWrite == 0 && !inside)
                verdict.forgiven.push_back(steerer);
            change = change || inside;
            TSteerer everyone;
            everyone.kind = TSteerer::EKind::Everyone;
            read = inside || MayAt(everyone, node, 5u);
            // A definition the repository brought is no way for a committer
            // to read the user's files: a copy out of it stays the user's.
            if (!read && !steerer.viaLink)
                read = verdict.readPrivately = true;
            // svn may tell that it did not make the step, or that the
            // folder reached is versioned in the same repository.
            if ((!change || !read) && !Looked().asked)
                NoteToAsk(steerer, reached);
        } else {
            // Exactly that folder: a steerer that may write only a folder
            // above it could have put a folder there, and is then a
            // steerer of that folder's step already.
            const bool writes = MayAt(steerer, node, 3u);
            if (userMayWrite == 0 && !writes)
                verdict.forgiven.push_back(steerer);
            change = change || writes;
            read = MayAt(steerer, node, 5u);
        }
        if (!change && !verdict.changeRefused)
            verdict.by = steerer;
        if (!read && !verdict.readRefused)
            verdict.readBy = steerer;
        verdict.changeRefused = verdict.changeRefused || !change;
        verdict.readRefused = verdict.readRefused || !read;
    }
    if (verdict.Passes())
        verdict.leadsTo.clear(); // said only of a refused way; thousands of libraries keep none
    return verdict;
}

// A way that cannot be followed to one folder: refused, naming why.
TWayVerdict Unresolved(const std::string& path, std::string why)
{
    TWayVerdict verdict;
    verdict.leadsTo = path;
    verdict.changeRefused = verdict.readRefused = true;
    verdict.unresolved = std::move(why);
    return verdict;
}

TWayVerdict JudgeWayLocked(const std::string& path, std::vector<TSteerer> steerers, TFd* reached, int* error)
{
    // The links first: a refusal names the most particular steerer.
    std::vector<TSteerer> links;
    std::string why;
    int failure = 0;
    const TNodePtr node = WalkWay(path, links, why, failure);
    if (!node) {
        if (error)
            *error = failure;
        return Unresolved(path, why);
    }
    std::stable_partition(links.begin(), links.end(), [](const TSteerer& steerer) {
        return steerer.viaLink && !steerer.viaFolder && steerer.kind == TSteerer::EKind::User;
    });
    steerers.insert(steerers.begin(), links.begin(), links.end());
    TWayVerdict verdict = JudgeReachedLocked(*node, steerers);
    if (reached) {
        std::string lost;
        int lostError = 0;
        const int fd = NodeFd(*node, lost, lostError);
        reached->Reset(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (reached->Get() < 0) {
            if (error)
                *error = lostError ? lostError : errno;
            return Unresolved(path, lost.empty() ? "it cannot be held" : lost);
        }
    }
    return verdict;
}

// Judges by @p judge. Outside looks kept for an open (one command), what a
// refusal rests on that svn could tell is asked at once, and judged again.
TWayVerdict JudgeAsking(const std::function<TWayVerdict()>& judge)
{
    std::vector<std::string> ask;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        const TForgetOutsideLooks forget;
        TWayVerdict verdict = judge();
        if (gLookDepth > 0 || verdict.Passes() || Looked().toAsk.empty())
            return verdict;
        ask.assign(Looked().toAsk.begin(), Looked().toAsk.end());
    }
    AskAbout(ask);
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return judge();
}

} // namespace qor::core::detail::steering

namespace qor::core::detail {

using namespace steering;

std::vector<TSteerer> DefinitionsFileSteerers(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> steerers;
    std::string why;
    int error = 0;
    const TNodePtr node = WalkWay(MakeAbsolute(path, "/"), steerers, why, error);
    if (!node || !node->parent) {
        // Nobody knows who wrote it: nobody but everyone.
        steerers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, path, {}, false});
        return steerers;
    }
    const struct stat& st = node->st;
    Push(steerers, {TSteerer::EKind::User, st.st_uid, UnknownsGroup(st.st_uid, node->parent->st), path, {}, false});
    const TAcl& acl = AclOf(*node);
    if (acl.unreadable || (st.st_mode & S_IWOTH) != 0)
        steerers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, path, {}, false});
    if (!acl.extended ? (st.st_mode & S_IWGRP) != 0 : (acl.groupObj & acl.mask & 2u) != 0)
        Push(steerers, {TSteerer::EKind::Group, st.st_gid, std::nullopt, path, {}, false});
    for (const auto& [id, perms] : acl.users)
        if ((perms & acl.mask & 2u) != 0)
            Push(steerers, {TSteerer::EKind::User, id, UnknownsGroup(id, node->parent->st), path, {}, false});
    for (const auto& [id, perms] : acl.groups)
        if ((perms & acl.mask & 2u) != 0)
            Push(steerers, {TSteerer::EKind::Group, id, std::nullopt, path, {}, false});
    AddRepositorySteerers(path, node->parent->path, false, steerers);
    return steerers;
}

TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers, TFd* reached, int* error)
{
    return JudgeAsking([&] { return JudgeWayLocked(path, steerers, reached, error); });
}

namespace {

// OpenSteeredFile under the lock. With @p ask, a read that only svn could
// let through (a file of a working copy that not everyone may read) is
// left undecided: -2, with what to ask in @p ask.
int OpenSteeredFileLocked(const std::string& path, const std::vector<TSteerer>& chain, bool followLast,
                          std::string& error, std::vector<std::string>* ask)
{
    std::vector<TSteerer> steerers;
    std::string why;
    int failure = 0;
    const TEdge* last = nullptr;
    const TNodePtr node = WalkWay(path, steerers, why, failure, &last);
    if (!node) {
        // Another writer replaces a definitions file by a rename: a step
        // that is no longer what was looked at is a change on disk, and the
        // command that read it goes no further.
        error = failure == ENOENT   ? "does not exist"
                : failure == ELOOP  ? "is a loop of symbolic links"
                : failure == ESTALE ? "changed on disk while it was read (" + why + "); nothing was changed"
                                    : "cannot be read: " + why;
        errno = failure;
        return -1;
    }
    const bool linkLast = last && last->isLink;
    if (linkLast && !followLast) {
        error = "is a symbolic link that someone else could have put there; nothing is read through it: open "
                "the file it names itself, or keep such a link in a folder only you may change";
        errno = ELOOP;
        return -1;
    }
    // The links first: a refusal names the most particular steerer.
    std::stable_partition(steerers.begin(), steerers.end(), [](const TSteerer& steerer) {
        return steerer.viaLink && !steerer.viaFolder && steerer.kind == TSteerer::EKind::User;
    });
    steerers.insert(steerers.end(), chain.begin(), chain.end());
    std::set<std::tuple<int, unsigned, long long>> judged;
    for (const TSteerer& steerer : steerers) {
        const long long member = steerer.memberOf ? static_cast<long long>(*steerer.memberOf) : -1;
        if (Harmless(steerer) || !judged.emplace(static_cast<int>(steerer.kind), steerer.id, member).second)
            continue;
        if (steerer.kind == TSteerer::EKind::Repository) {
            // What anyone may read, or a versioned file of a working copy
            // the user alone steers: never the user's own unversioned file
            // that a committed line names.
            TSteerer everyone;
            everyone.kind = TSteerer::EKind::Everyone;
            if (KnownUnversioned(steerer.step) || MayAt(everyone, *node, 4u) || VersionedInReach(node->path))
                continue;
            if (ask &&
                (AnswerFor(steerer.step) == ESvnAnswer::Unasked || AnswerFor(node->path) == ESvnAnswer::Unasked)) {
                ask->push_back(steerer.step);
                ask->push_back(node->path);
                return -2;
            }
        } else if (MayAt(steerer, *node, 4u)) {
            continue;
        }
        error = linkLast
                    ? "is a symbolic link that someone else could have put there; nothing is read through it: "
                      "open the file it names itself, or keep such a link in a folder only you may change"
                    : std::string(WaySentence(CStringU(), {}, steerer, true, CStringU(": nothing is read through it"))
                                      .GetContent());
        while (!error.empty() && error.front() == ' ')
            error.erase(0, 1);
        errno = EACCES;
        return -1;
    }
    std::string lost;
    int lostError = 0;
    const int held = NodeFd(*node, lost, lostError);
    if (held < 0) {
        error = "cannot be read: " + lost;
        errno = lostError;
        return -1;
    }
    // The file the walk ended on, opened for reading as it is.
    const int fd = ::open(ProcName(held).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        error = "cannot be read: " + LastErrorText();
    return fd;
}

} // namespace

int OpenSteeredFile(const std::string& path, const std::vector<TSteerer>& chain, bool followLast, std::string& error)
{
    std::vector<std::string> ask;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        const TForgetOutsideLooks forget;
        const int fd = OpenSteeredFileLocked(path, chain, followLast, error, &ask);
        if (fd != -2)
            return fd;
    }
    // svn is asked, without the lock, about the file and the step naming it.
    AskAbout(ask);
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return OpenSteeredFileLocked(path, chain, followLast, error, nullptr);
}

void RequireReached(TWayVerdict& verdict, unsigned long long device, unsigned long long inode)
{
    if (!verdict.unresolved.empty() || (verdict.reachedDevice == device && verdict.reachedInode == inode))
        return;
    std::string leadsTo = verdict.leadsTo;
    verdict = Unresolved(leadsTo, "a link on it led elsewhere when it was looked at again");
}

std::vector<TSteerer> ReadersOf(const std::vector<TSteerer>& steerers, const std::string& reached)
{
    const auto readersOf = [&](std::vector<std::string>* ask) {
        const std::lock_guard<std::mutex> lock(gMutex);
        const TForgetOutsideLooks forget;
        std::vector<TSteerer> readers;
        for (const TSteerer& steerer : steerers) {
            if (Harmless(steerer) || (steerer.kind == TSteerer::EKind::Repository &&
                                      (RepositoryReaches(steerer, reached) || KnownUnversioned(steerer.step))))
                continue;
            readers.push_back(steerer);
            if (ask && steerer.kind == TSteerer::EKind::Repository) {
                NoteToAsk(steerer, reached);
                ask->insert(ask->end(), Looked().toAsk.begin(), Looked().toAsk.end());
            }
        }
        return readers;
    };
    // What svn could tell of a repository among them is asked once.
    std::vector<std::string> ask;
    std::vector<TSteerer> readers = readersOf(&ask);
    if (!ask.empty() && AskAbout(ask))
        readers = readersOf(nullptr);
    return readers;
}

} // namespace qor::core::detail
