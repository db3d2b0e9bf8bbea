// The walk of a way, one name at a time on descriptors, and what one open
// keeps of it: every name of a held folder is looked at once.

#include "platform/core/steering/SteeringInternals.h"

#include "platform/core/WorkerPool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <tuple>
#include <unistd.h>

namespace qor::core::detail::steering {

std::mutex gMutex;
int gLookDepth = 0;
int gKeptDescriptors = 0;
TLooked& Looked()
{
    static TLooked looked;
    return looked;
}

std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string Parent(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string Child(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> out;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The descriptor of @p node: held, or opened again from its folder and
// found to be the same file (else -1, with the reason in @p why).
int NodeFd(TNode& node, std::string& why, int& error)
{
    if (node.fd >= 0)
        return node.fd;
    int fd = -1;
    if (!node.parent) {
        fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    } else {
        const int folder = NodeFd(*node.parent, why, error);
        if (folder < 0)
            return -1;
        fd = ::openat(folder, node.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != node.st.st_dev || st.st_ino != node.st.st_ino) {
        error = fd < 0 ? errno : ESTALE;
        if (fd >= 0)
            ::close(fd);
        why = QuotedText(node.path) + " changed while its way was looked at";
        return -1;
    }
    node.Hold(fd);
    if (node.parent)
        Looked().holding.push_back(node.weak_from_this());
    return fd;
}

// Adds whoever could have put the entry @p step (its lstat @p entry) into
// the folder of @p st and @p acl: whoever may write the folder, in a sticky
// one only its owner and the entry's. An ACL that cannot be read lets
// anyone.
void AddHolderWriters(const std::string& step, const struct stat& st, const TAcl& acl, const struct stat& entry,
                      bool viaLink, std::vector<TSteerer>& steerers)
{
    const bool folderStep = !viaLink && S_ISDIR(entry.st_mode);
    const auto add = [&](TSteerer::EKind kind, unsigned id) {
        TSteerer steerer{kind, id, std::nullopt, step, {}, viaLink};
        steerer.viaFolder = true;
        steerer.folderStep = folderStep;
        if (kind == TSteerer::EKind::User)
            steerer.memberOf = UnknownsGroup(id, st);
        Push(steerers, std::move(steerer));
    };
    add(TSteerer::EKind::User, st.st_uid);
    if (acl.unreadable) {
        add(TSteerer::EKind::Everyone, 0);
        return;
    }
    if ((st.st_mode & S_ISVTX) != 0) {
        if (entry.st_uid != st.st_uid)
            add(TSteerer::EKind::User, entry.st_uid);
        return;
    }
    if ((st.st_mode & S_IWOTH) != 0)
        add(TSteerer::EKind::Everyone, 0);
    if (!acl.extended) {
        if ((st.st_mode & S_IWGRP) != 0)
            add(TSteerer::EKind::Group, st.st_gid);
        return;
    }
    if ((acl.groupObj & acl.mask & 2u) != 0)
        add(TSteerer::EKind::Group, st.st_gid);
    for (const auto& [id, perms] : acl.users)
        if ((perms & acl.mask & 2u) != 0)
            add(TSteerer::EKind::User, id);
    for (const auto& [id, perms] : acl.groups)
        if ((perms & acl.mask & 2u) != 0)
            add(TSteerer::EKind::Group, id);
}

// The steerers of the link @p link (its lstat @p st) in the folder of
// @p folderSt and @p acl, named @p folder: its owner, whoever may write
// that folder, and the repository when it lies in a working copy.
void AddLinkSteerersOf(const std::string& link, const std::string& folder, const struct stat& st,
                       const struct stat& folderSt, const TAcl& acl, std::vector<TSteerer>& steerers)
{
    Push(steerers, {TSteerer::EKind::User, st.st_uid, UnknownsGroup(st.st_uid, folderSt), link, {}, true});
    AddHolderWriters(link, folderSt, acl, st, true, steerers);
    AddRepositorySteerers(link, folder, true, steerers);
}

TNodePtr Root(std::string& why, int& error)
{
    auto& root = Looked().root;
    if (!root) {
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            error = errno;
            why = "the root folder cannot be looked at";
            if (fd >= 0)
                ::close(fd);
            return nullptr;
        }
        root = std::make_shared<TNode>();
        root->Hold(fd);
        root->st = st;
        root->path = "/";
    }
    return root;
}

// Walks @p text name by name (a relative one from @p from), adding the
// steerers of every step. @return what it reached; none (with the reason)
// when it cannot be followed. @p last receives the step of its last name.
TNodePtr Walk(const std::string& text, TNodePtr from, std::vector<TSteerer>& steerers, int& budget, std::string& why,
              int& error, const TEdge** last)
{
    TNodePtr at = !text.empty() && text[0] == '/' ? Root(why, error) : std::move(from);
    if (last)
        *last = nullptr;
    for (const std::string& name : Components(text)) {
        if (!at)
            return nullptr;
        if (last)
            *last = nullptr;
        if (name == ".")
            continue;
        if (name == "..") {
            if (at->parent)
                at = at->parent;
            continue;
        }
        if (!S_ISDIR(at->st.st_mode)) {
            why = QuotedText(at->path) + " is not a folder";
            error = ENOTDIR;
            return nullptr;
        }
        const TEdge& edge = Step(at, name, budget);
        if (!edge.reached) {
            why = edge.why;
            error = edge.error;
            return nullptr;
        }
        budget -= edge.links;
        if (budget < 0) {
            why = "it is a loop of symbolic links";
            error = ELOOP;
            return nullptr;
        }
        steerers.insert(steerers.end(), edge.steerers.begin(), edge.steerers.end());
        if (last)
            *last = &edge;
        at = edge.reached;
    }
    return at;
}

// The step of the name @p name in the held folder @p folder: opened without
// following it; a link read from what was opened and followed from
// @p folder. Taken once per open.
TEdge& Step(const TNodePtr& folder, const std::string& name, int budget)
{
    static TEdge loop;
    auto [it, fresh] = Looked().edges.try_emplace(std::make_pair(folder.get(), name));
    TEdge& edge = it->second;
    if (!fresh) {
        if (!edge.busy)
            return edge;
        loop = TEdge{};
        loop.why = "it is a loop of symbolic links";
        loop.error = ELOOP;
        return loop;
    }
    edge.busy = true;
    const std::string at = Child(folder->path, name);
    std::string why;
    int error = 0;
    const int folderFd = NodeFd(*folder, why, error);
    // One look at the name in the held folder (taken ahead by the workers
    // when LookAtOnce was given its way); a folder or file is opened only
    // when a later step needs it, and then checked to be this one.
    struct stat st;
    TOwnFolderMark mark;
    bool looked = false;
    if (const auto found = Looked().ahead.find(it->first); found != Looked().ahead.end()) {
        std::tie(st, mark) = found->second;
        looked = true;
        Looked().ahead.erase(found);
    } else if (folderFd >= 0) {
        looked = LookAtName(folderFd, name.c_str(), st, mark);
    }
    if (!looked) {
        edge.error = folderFd < 0 ? error : errno;
        edge.why = folderFd < 0           ? why
                   : edge.error == ENOENT ? QuotedText(at) + " does not exist"
                                          : QuotedText(at) + " cannot be looked at (" + std::strerror(edge.error) + ")";
        edge.busy = false;
        return edge;
    }
    if (!S_ISLNK(st.st_mode)) {
        // The kernel moves a folder to another parent only for one who may
        // write it: a folder only the harmless may write was put here by
        // others, if at all, from among this folder's own entries, and is
        // judged as what it is. Links, files and folders others may write
        // are whoever could write this folder's.
        if (!OnlyHarmlessMayWriteFolder(st)) {
            AddHolderWriters(at, folder->st, AclOf(*folder), st, false, edge.steerers);
        } else if (!OnlyHarmlessMayWriteFolder(folder->st)) {
            // But its writers may exchange it with another such folder
            // there: it must be the one the user last had at this name.
            std::vector<TSteerer> writers;
            AddHolderWriters(at, folder->st, AclOf(*folder), st, false, writers);
            if (!AllHarmless(writers) && !IsOwnFolderAsLastSeen(at, mark)) {
                for (TSteerer& writer : writers)
                    writer.replaced = true;
                edge.steerers = std::move(writers);
            }
        }
        auto node = std::make_shared<TNode>();
        node->st = st;
        node->parent = folder;
        node->name = name;
        node->path = at;
        edge.reached = std::move(node);
        edge.busy = false;
        return edge;
    }
    // A link is read from what was opened, and must be the link looked at.
    const int fd = folderFd < 0 ? -1 : ::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        if (fd >= 0)
            ::close(fd);
        edge.why = QuotedText(at) + " changed while its way was looked at";
        edge.error = ESTALE;
        edge.busy = false;
        return edge;
    }
    const TAcl& folderAcl = AclOf(*folder);
    edge.isLink = true;
    edge.linkOwner = st.st_uid;
    std::string target(4096, '\0');
    const ssize_t n = budget > 0 ? ::readlinkat(fd, "", target.data(), target.size()) : -1;
    const int readError = errno;
    ::close(fd);
    if (budget <= 0) {
        edge.why = "it is a loop of symbolic links";
        edge.error = ELOOP;
    } else if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
        edge.why = "the link " + QuotedText(at) + " cannot be read";
        edge.error = n < 0 ? readError : EINVAL;
    } else {
        target.resize(static_cast<std::size_t>(n));
        AddLinkSteerersOf(at, folder->path, st, folder->st, folderAcl, edge.steerers);
        int left = budget - 1;
        edge.reached = Walk(target, folder, edge.steerers, left, edge.why, edge.error);
        edge.links = budget - left;
    }
    edge.busy = false;
    return edge;
}

// Lets go of the descriptors an open keeps beyond its bound: each folder
// let go is opened again, and checked, when a later walk goes through it.
void TrimDescriptors()
{
    if (gKeptDescriptors <= kMaxKeptDescriptors)
        return;
    for (const auto& held : Looked().holding)
        if (const auto node = held.lock())
            node->Release();
    Looked().holding.clear();
}

// Walks the way @p path (absolute); see Walk.
TNodePtr WalkWay(const std::string& path, std::vector<TSteerer>& steerers, std::string& why, int& error,
                 const TEdge** last)
{
    int budget = kMaxLinks;
    std::string text = path.empty() || path[0] != '/' ? "/" + path : path;
    TNodePtr reached = Walk(text, nullptr, steerers, budget, why, error, last);
    TrimDescriptors();
    return reached;
}

} // namespace qor::core::detail::steering

namespace qor::core::detail {

using namespace steering;

TWayLooks::TWayLooks()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth++ == 0)
        Looked() = TLooked{};
}

TWayLooks::~TWayLooks()
{
    bool last = false;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        last = --gLookDepth == 0;
        if (last)
            Looked() = TLooked{};
    }
    if (last)
        gWriteOwnFoldersMet();
}

bool LookAtWay(const std::string& path, struct stat& reached, bool& throughLink, unsigned& linkOwner)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> steerers;
    std::string why;
    int error = 0;
    const TEdge* last = nullptr;
    const TNodePtr node = WalkWay(path, steerers, why, error, &last);
    if (!node)
        return false;
    reached = node->st;
    throughLink = last && last->isLink;
    linkOwner = throughLink ? last->linkOwner : 0;
    return true;
}

void LookAtOnce(const std::vector<std::string>& paths)
{
    std::vector<std::pair<TNodePtr, std::string>> tasks;
    std::map<const TNode*, TFd> folders;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gLookDepth == 0)
            return;
        std::map<std::string, TNodePtr> walked; // for this call only
        std::set<std::pair<const TNode*, std::string>> taken;
        for (const std::string& path : paths) {
            const auto slash = path.rfind('/');
            if (slash == std::string::npos || path.empty() || path[0] != '/')
                continue;
            const std::string name = path.substr(slash + 1), folder = slash == 0 ? "/" : path.substr(0, slash);
            if (name.empty() || name == "." || name == "..")
                continue;
            auto found = walked.find(folder);
            if (found == walked.end()) {
                std::vector<TSteerer> steerers;
                std::string why;
                int error = 0;
                found = walked.emplace(folder, WalkWay(folder, steerers, why, error)).first;
            }
            const TNodePtr& node = found->second;
            if (!node || !S_ISDIR(node->st.st_mode))
                continue;
            const auto key = std::make_pair(static_cast<const TNode*>(node.get()), name);
            if (Looked().edges.count(key) || Looked().ahead.count(key) || !taken.insert(key).second)
                continue;
            if (!folders.count(node.get())) {
                std::string why;
                int error = 0;
                const int fd = NodeFd(*node, why, error);
                folders.emplace(node.get(), TFd(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0)));
            }
            if (folders.at(node.get()).Get() >= 0)
                tasks.emplace_back(node, name);
        }
    }
    // One look per name, from its held folder, spread over the workers.
    std::vector<std::pair<bool, std::pair<struct stat, TOwnFolderMark>>> looks(tasks.size());
    gParallelFor(tasks.size(), [&](std::size_t i) {
        looks[i].first = LookAtName(folders.at(tasks[i].first.get()).Get(), tasks[i].second.c_str(),
                                    looks[i].second.first, looks[i].second.second);
    });
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth == 0)
        return;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (looks[i].first)
            Looked().ahead.emplace(std::make_pair(static_cast<const TNode*>(tasks[i].first.get()), tasks[i].second),
                                   looks[i].second);
}

std::string LinkOthersSteer(const std::string& folder)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> steerers;
    std::string why;
    int error = 0;
    WalkWay(folder, steerers, why, error);
    for (const TSteerer& steerer : steerers)
        if (steerer.viaLink && steerer.kind != TSteerer::EKind::Repository && !Harmless(steerer))
            return steerer.step;
    return {};
}

void AddLinkSteerers(const std::string& link, const std::string& folder, const struct stat& st,
                     const struct stat& folderSt, std::vector<TSteerer>& steerers)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    AddLinkSteerersOf(link, folder, st, folderSt, AclOf(folderSt, folder, folder), steerers);
}

} // namespace qor::core::detail
