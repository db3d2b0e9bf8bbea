#include "platform/core/SteeredWays.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/RepositoryReach.h"
#include "platform/core/UserWrite.h"
#include "platform/core/WorkerPool.h"

#include "foundation/MessageQuote.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace qor::core::detail {

namespace {

// Links followed on one way before it counts as a loop (the kernel's bound).
constexpr int kMaxLinks = 40;
// Descriptors the looks of one open keep before it lets go of them (a folder
// let go is opened again from its own, and must still be the one walked).
constexpr int kMaxKeptDescriptors = 256;

// The entries of a POSIX ACL beyond the permission bits.
struct TAcl {
    bool extended = false;
    bool unreadable = false; ///< it exists, but could not be read
    unsigned groupObj = 0;   ///< the owning group's entry (the bits show the mask)
    unsigned mask = 7;
    std::vector<std::pair<unsigned, unsigned>> users;  ///< named users and their permissions
    std::vector<std::pair<unsigned, unsigned>> groups; ///< named groups and their permissions
};

int gKeptDescriptors = 0;

// A folder or file a walk reached: its identity, and a path-only
// descriptor while one is needed (NodeFd opens it from its folder and checks
// it is still that file).
struct TNode : std::enable_shared_from_this<TNode> {
    int fd = -1; ///< -1 until needed, and once let go
    struct stat st {};
    std::shared_ptr<TNode> parent; ///< the folder holding it; none for the root
    std::string name;              ///< its name there
    std::string path;              ///< its name from the root, links resolved
    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode() { Release(); }
    void Hold(int descriptor)
    {
        Release();
        fd = descriptor;
        ++gKeptDescriptors;
    }
    void Release()
    {
        if (fd < 0)
            return;
        ::close(fd);
        fd = -1;
        --gKeptDescriptors;
    }
};
using TNodePtr = std::shared_ptr<TNode>;

// What one name of a held folder led to.
struct TEdge {
    TNodePtr reached;               ///< none: it led nowhere (see why)
    std::vector<TSteerer> steerers; ///< of this step and, for a link, of its target's way
    int links = 0;                  ///< links followed
    bool isLink = false;
    unsigned linkOwner = 0;
    std::string why; ///< why it led nowhere
    int error = 0;   ///< the errno of that
    bool busy = false;
};

// Who a steerer's rights are judged for: one account, an account whose
// only tie to the folder is one group, or anyone at all.
struct TSubject {
    enum class EKind { Account, OfGroup, Anyone } kind = EKind::Account;
    unsigned id = 0;                  ///< the account, or the group
    std::optional<unsigned> memberOf; ///< an unknown account's one group
    std::tuple<int, unsigned, long long> Key() const
    {
        return {static_cast<int>(kind), id, memberOf ? static_cast<long long>(*memberOf) : -1};
    }
};

// What one open looked at.
struct TLooked {
    TNodePtr root;
    std::map<std::pair<const TNode*, std::string>, TEdge> edges;
    /// looks at names of held folders taken ahead, by the workers (LookAtOnce)
    std::map<std::pair<const TNode*, std::string>, struct stat> ahead;
    std::vector<std::weak_ptr<TNode>> holding; ///< nodes that opened their descriptor
    std::map<std::pair<dev_t, ino_t>, TAcl> acls;
    /// groups of users by id; none: unknown to the account database
    std::map<unsigned, std::optional<std::vector<gid_t>>> groups;
    std::map<unsigned, std::vector<unsigned>> members;   ///< accounts of a group, by its id
    std::map<unsigned, std::vector<unsigned>> primaries; ///< accounts by primary group, one pass
    bool primariesRead = false;
    std::map<unsigned, bool> harmlessGroups;
    std::optional<unsigned> self; ///< the user, asked once per open
    /// whether a subject reaches a node (may search every folder above it)
    /// and the bits it has there
    std::map<std::pair<std::tuple<int, unsigned, long long>, const TNode*>, std::pair<bool, unsigned>> reach;
    std::map<std::string, std::string> roots; ///< folder -> root of its working copy ("" none)
    /// working copy roots by whether only the harmless steer them
    std::map<std::string, bool> userAlone;
    /// steps and folders reached that a question to svn could decide
    std::set<std::string> toAsk;
    bool asked = false;
};

CStringU Quoted(const std::string& path) { return gQuoteForMessage(FromNative(path), cMessageQuoteLimit, "'"); }
std::string QuotedText(const std::string& path) { return std::string(Quoted(path).GetContent()); }

std::mutex gMutex;
int gLookDepth = 0; ///< TWayLooks alive
TLooked& Looked()
{
    static TLooked looked;
    return looked;
}

// Forgets what one judgement looked at, unless a TWayLooks keeps it.
struct TForgetOutsideLooks {
    ~TForgetOutsideLooks()
    {
        if (gLookDepth == 0)
            Looked() = TLooked{};
    }
};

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

// Reads the ACL of what @p name names (a descriptor's /proc name, or a
// path), @p path for the test seam: one getxattr tells whether it has one;
// only then does the ACL library read it.
TAcl ReadAcl(const std::string& name, const std::string& path)
{
    TAcl acl;
    if (AclReadFaultHere(path)) {
        acl.extended = acl.unreadable = true;
        return acl;
    }
    const ssize_t size = ::getxattr(name.c_str(), "system.posix_acl_access", nullptr, 0);
    if (size < 0 && errno != ENODATA && errno != ENOTSUP) {
        acl.extended = acl.unreadable = true;
        return acl;
    }
    if (size <= 0)
        return acl;
    acl.extended = true;
    acl_t read = ::acl_get_file(name.c_str(), ACL_TYPE_ACCESS);
    if (!read) {
        acl.unreadable = true;
        return acl;
    }
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(read, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t set;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &set) != 0) {
            acl.unreadable = true;
            continue;
        }
        const unsigned perms = (::acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) |
                               (::acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
                               (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
        if (tag == ACL_GROUP_OBJ) {
            acl.groupObj = perms;
        } else if (tag == ACL_MASK) {
            acl.mask = perms;
        } else if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier) {
                acl.unreadable = true;
                continue;
            }
            const unsigned id = tag == ACL_USER ? static_cast<unsigned>(*static_cast<uid_t*>(qualifier))
                                                : static_cast<unsigned>(*static_cast<gid_t*>(qualifier));
            ::acl_free(qualifier);
            (tag == ACL_USER ? acl.users : acl.groups).emplace_back(id, perms);
        }
    }
    ::acl_free(read);
    return acl;
}

// The ACL of the file @p st (named @p path), read through @p name once per open.
const TAcl& AclOf(const struct stat& st, const std::string& name, const std::string& path)
{
    auto& acls = Looked().acls;
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    if (const auto found = acls.find(key); found != acls.end())
        return found->second;
    if (S_ISLNK(st.st_mode))
        return acls.emplace(key, TAcl{}).first->second;
    return acls.emplace(key, ReadAcl(name, path)).first->second;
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

// The ACL of the held @p node.
const TAcl& AclOf(TNode& node)
{
    auto& acls = Looked().acls;
    if (const auto found = acls.find(std::make_pair(node.st.st_dev, node.st.st_ino)); found != acls.end())
        return found->second;
    std::string why;
    int error = 0;
    const int fd = NodeFd(node, why, error);
    if (fd < 0) {
        static const TAcl lost{true, true, 0, 0, {}, {}};
        return lost;
    }
    return AclOf(node.st, ProcName(fd), node.path);
}

// The groups of the user @p uid; none when the account database does not know it.
const std::optional<std::vector<gid_t>>& GroupsOf(unsigned uid)
{
    auto& groups = Looked().groups;
    if (const auto found = groups.find(uid); found != groups.end())
        return found->second;
    passwd entry;
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    std::optional<std::vector<gid_t>> list;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result) {
        int count = 64;
        list.emplace(static_cast<std::size_t>(count));
        if (::getgrouplist(result->pw_name, result->pw_gid, list->data(), &count) < 0) {
            list->resize(static_cast<std::size_t>(count));
            ::getgrouplist(result->pw_name, result->pw_gid, list->data(), &count);
        }
        list->resize(static_cast<std::size_t>(count > 0 ? count : 0));
    }
    return groups.emplace(uid, std::move(list)).first->second;
}

bool IsKnown(unsigned uid) { return GroupsOf(uid).has_value(); }

// The accounts of the group @p gid: its member list and every account whose
// primary group it is (the account database read once per open for those).
const std::vector<unsigned>& MembersOf(unsigned gid)
{
    auto& looked = Looked();
    if (const auto found = looked.members.find(gid); found != looked.members.end())
        return found->second;
    if (!looked.primariesRead) {
        looked.primariesRead = true;
        passwd entry;
        passwd* result = nullptr;
        std::vector<char> buffer(16384);
        ::setpwent();
        while (::getpwent_r(&entry, buffer.data(), buffer.size(), &result) == 0 && result)
            looked.primaries[result->pw_gid].push_back(result->pw_uid);
        ::endpwent();
    }
    std::set<unsigned> accounts;
    if (const auto found = looked.primaries.find(gid); found != looked.primaries.end())
        accounts.insert(found->second.begin(), found->second.end());
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->gr_mem)
        for (char** name = result->gr_mem; *name; ++name) {
            passwd user;
            passwd* found = nullptr;
            std::vector<char> userBuffer(16384);
            if (::getpwnam_r(*name, &user, userBuffer.data(), userBuffer.size(), &found) == 0 && found)
                accounts.insert(found->pw_uid);
        }
    return looked.members.emplace(gid, std::vector<unsigned>(accounts.begin(), accounts.end())).first->second;
}

// The user this program acts as: asked once per open, not once per step.
unsigned Self()
{
    auto& self = Looked().self;
    if (!self)
        self = static_cast<unsigned>(::geteuid());
    return *self;
}

// The user and the superuser steer nothing against the user; nor does a
// group of the user's own: the user's primary group, with no account but
// the user's among its members (listed or by primary group).
bool Harmless(const TSteerer& steerer)
{
    if (steerer.kind == TSteerer::EKind::User)
        return steerer.id == Self() || steerer.id == 0;
    if (steerer.kind != TSteerer::EKind::Group)
        return false;
    auto& known = Looked().harmlessGroups;
    if (const auto found = known.find(steerer.id); found != known.end())
        return found->second;
    passwd user;
    passwd* self = nullptr;
    std::vector<char> buffer(16384);
    bool own = ::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size(), &self) == 0 && self &&
               self->pw_gid == steerer.id;
    if (own)
        for (const unsigned member : MembersOf(steerer.id))
            own = own && member == ::geteuid();
    known.emplace(steerer.id, own);
    return own;
}

// An account the database does not know is taken as a member of the owning
// group of the folder (@p folder) holding its step, and of no other; where
// anyone may write that folder, its step tells nothing of its groups.
std::optional<unsigned> UnknownsGroup(unsigned uid, const struct stat& folder)
{
    if (IsKnown(uid) || (folder.st_mode & S_IWOTH) != 0)
        return std::nullopt;
    return static_cast<unsigned>(folder.st_gid);
}

void Push(std::vector<TSteerer>& steerers, TSteerer steerer)
{
    if (!Harmless(steerer))
        steerers.push_back(std::move(steerer));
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

bool IsInside(const std::string& inner, const std::string& outer)
{
    return inner == outer || outer == "/" ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/');
}

// The root of the working copy holding the folder @p folder (no links in
// it): the nearest folder at or above it with svn's ".svn" folder.
std::string WorkingCopyRoot(const std::string& folder)
{
    auto& roots = Looked().roots;
    std::vector<std::string> asked;
    std::string root;
    for (std::string at = folder;; at = Parent(at)) {
        if (const auto found = roots.find(at); found != roots.end()) {
            root = found->second;
            break;
        }
        asked.push_back(at);
        struct stat st;
        if (::lstat(Child(at, ".svn").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            root = at;
            break;
        }
        if (at == "/")
            break;
    }
    for (const std::string& at : asked)
        roots[at] = root;
    return root;
}

void AddRepositorySteerers(const std::string& step, const std::string& folder, bool viaLink,
                           std::vector<TSteerer>& steerers);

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

TEdge& Step(const TNodePtr& folder, const std::string& name, int budget);

// Walks @p text name by name (a relative one from @p from), adding the
// steerers of every step. @return what it reached; none (with the reason)
// when it cannot be followed. @p last receives the step of its last name.
TNodePtr Walk(const std::string& text, TNodePtr from, std::vector<TSteerer>& steerers, int& budget, std::string& why,
              int& error, const TEdge** last = nullptr)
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
    bool looked = false;
    if (const auto found = Looked().ahead.find(it->first); found != Looked().ahead.end()) {
        st = found->second;
        looked = true;
        Looked().ahead.erase(found);
    } else if (folderFd >= 0) {
        looked = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (!looked) {
        edge.error = folderFd < 0 ? error : errno;
        edge.why = folderFd < 0           ? why
                   : edge.error == ENOENT ? QuotedText(at) + " does not exist"
                                          : QuotedText(at) + " cannot be looked at (" + std::strerror(edge.error) + ")";
        edge.busy = false;
        return edge;
    }
    const TAcl& folderAcl = AclOf(*folder);
    if (!S_ISLNK(st.st_mode)) {
        AddHolderWriters(at, folder->st, folderAcl, st, false, edge.steerers);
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
                 const TEdge** last = nullptr)
{
    int budget = kMaxLinks;
    std::string text = path.empty() || path[0] != '/' ? "/" + path : path;
    TNodePtr reached = Walk(text, nullptr, steerers, budget, why, error, last);
    TrimDescriptors();
    return reached;
}

// Whether @p subject belongs to the group @p gid: by the account database,
// or (an unknown account) by the folder it wrote its step in.
bool InGroup(const TSubject& subject, unsigned gid)
{
    switch (subject.kind) {
    case TSubject::EKind::OfGroup:
        return subject.id == gid;
    case TSubject::EKind::Account: {
        if (subject.memberOf)
            return *subject.memberOf == gid;
        const auto& groups = GroupsOf(subject.id);
        return groups && std::find(groups->begin(), groups->end(), static_cast<gid_t>(gid)) != groups->end();
    }
    default:
        return false;
    }
}

// The permission bits (read 4, write 2, search 1) @p subject has on the
// file of @p st and @p acl, by the ACL access check.
unsigned Bits(const TSubject& subject, const struct stat& st, const TAcl& acl)
{
    const unsigned owner = (st.st_mode >> 6) & 7u, group = (st.st_mode >> 3) & 7u, other = st.st_mode & 7u;
    if (acl.unreadable)
        return 0;
    if (subject.kind == TSubject::EKind::Anyone) {
        // Anyone at all: what the least of them may.
        unsigned bits = owner & other & (acl.extended ? acl.groupObj & acl.mask : group);
        for (const auto& entries : {acl.users, acl.groups})
            for (const auto& [id, perms] : entries)
                bits &= perms & acl.mask;
        return bits;
    }
    if (subject.kind == TSubject::EKind::Account && st.st_uid == subject.id)
        return owner;
    if (!acl.extended)
        return InGroup(subject, st.st_gid) ? group : other;
    if (subject.kind == TSubject::EKind::Account)
        for (const auto& [id, perms] : acl.users)
            if (id == subject.id)
                return perms & acl.mask;
    bool matched = false;
    unsigned bits = 0;
    if (InGroup(subject, st.st_gid))
        matched = true, bits |= acl.groupObj;
    for (const auto& [id, perms] : acl.groups)
        if (InGroup(subject, id))
            matched = true, bits |= perms;
    return matched ? bits & acl.mask : other;
}

// Who @p steerer stands for: a user; a group's every member and an account
// tied to the folder by that group alone; anyone.
std::vector<TSubject> SubjectsOf(const TSteerer& steerer)
{
    switch (steerer.kind) {
    case TSteerer::EKind::User:
        return {{TSubject::EKind::Account, steerer.id, steerer.memberOf}};
    case TSteerer::EKind::Group: {
        std::vector<TSubject> subjects{{TSubject::EKind::OfGroup, steerer.id, std::nullopt}};
        for (const unsigned member : MembersOf(steerer.id))
            if (member != 0)
                subjects.push_back({TSubject::EKind::Account, member, std::nullopt});
        return subjects;
    }
    default:
        return {{TSubject::EKind::Anyone, 0, std::nullopt}};
    }
}

// Whether @p subject reaches @p node (may search every folder above it),
// and its bits there.
std::pair<bool, unsigned> Reach(const TSubject& subject, TNode& node)
{
    auto& reach = Looked().reach;
    const auto key = std::make_pair(subject.Key(), static_cast<const TNode*>(&node));
    if (const auto found = reach.find(key); found != reach.end())
        return found->second;
    bool reachable = true;
    if (node.parent) {
        const auto above = Reach(subject, *node.parent);
        reachable = above.first && (above.second & 1u) != 0;
    }
    const std::pair<bool, unsigned> result{reachable, Bits(subject, node.st, AclOf(node))};
    reach.emplace(key, result);
    return result;
}

// Whether every account @p steerer stands for reaches @p node with the
// bits @p wanted there.
bool MayAt(const TSteerer& steerer, TNode& node, unsigned wanted)
{
    for (const TSubject& subject : SubjectsOf(steerer)) {
        const auto [reachable, bits] = Reach(subject, node);
        if (!reachable || (bits & wanted) != wanted)
            return false;
    }
    return true;
}

bool HasBits(const TSteerer& steerer, const struct stat& st, unsigned wanted, const std::string* path)
{
    static const TAcl none;
    const TAcl& acl = path ? AclOf(st, *path, *path) : none;
    for (const TSubject& subject : SubjectsOf(steerer))
        if ((Bits(subject, st, acl) & wanted) != wanted)
            return false;
    return true;
}

// Whether the user may write @p path (lstat @p st), an ACL's named entries too.
bool UserMayWriteLocked(const std::string& path, const struct stat& st)
{
    return IsWritableByUserAt(AT_FDCWD, path, st);
}

// The repository's reach: what svn could change there. A step in a working
// copy is steered by whoever may commit, unless svn says it is none of its
// own; they reach the versioned (or scheduled) folders of a working copy of
// the same repository, never unversioned files. svn's answers are worth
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
// that a working copy brings: whoever may commit. Where others could have
// put the working copy's ".svn" there or changed its records, the step is
// theirs instead, whatever the records say (and whoever could have changed
// a folder above is a steerer of the step already).
void AddRepositorySteerers(const std::string& step, const std::string& folder, bool viaLink,
                           std::vector<TSteerer>& steerers)
{
    std::string root = WorkingCopyRoot(folder);
    if (root.empty())
        return;
    if (UserAloneSteers(root)) {
        steerers.push_back({TSteerer::EKind::Repository, 0, std::nullopt, step, std::move(root), viaLink});
        return;
    }
    std::vector<TSteerer> planters;
    std::string why;
    int error = 0;
    std::vector<TSteerer> way;
    const TNodePtr at = WalkWay(root, way, why, error);
    const TEdge* svn = at ? &Step(at, ".svn", kMaxLinks) : nullptr;
    if (!at || !svn->reached || svn->isLink || !AddEntryWriters(at, ".svn", planters) ||
        !AddEntryWriters(svn->reached, "wc.db", planters))
        planters.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, Child(root, ".svn"), {}, false});
    // Named by the records they could have put there.
    for (TSteerer& planter : planters) {
        planter.viaFolder = true;
        planter.folderStep = true;
        Push(steerers, std::move(planter));
    }
}

// Whether svn said the step @p step is none of its own.
bool KnownUnversioned(const std::string& step) { return AnswerFor(step) == ESvnAnswer::Unversioned; }

// Whether the folder @p reached is within the reach of the repository that
// steers @p steerer's step (svn said so): versioned in a working copy of the
// same repository, where that working copy and the step's are the user's.
bool RepositoryReaches(const TSteerer& steerer, const std::string& reached)
{
    TVersionedPath step, at;
    if (AnswerFor(steerer.step, &step) != ESvnAnswer::Versioned || AnswerFor(reached, &at) != ESvnAnswer::Versioned)
        return false;
    return at.repository == step.repository && UserAloneSteers(step.workingCopy) && UserAloneSteers(at.workingCopy);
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
            std::string why;
            int error = 0;
            const int fd =
                IsWritableByBits(node.st.st_uid, node.st.st_gid, node.st.st_mode) ? -1 : NodeFd(node, why, error);
            userMayWrite = fd < 0 ? (IsWritableByBits(node.st.st_uid, node.st.st_gid, node.st.st_mode) ? 1 : 0)
                           : UserMayWriteLocked(ProcName(fd), node.st) ? 1
                                                                       : 0;
        }
        bool change = userMayWrite == 0, read = false;
        if (steerer.kind == TSteerer::EKind::Repository) {
            const bool inside = RepositoryReaches(steerer, reached);
            if (inside && userMayWrite != 0 && !verdict.repository) {
                verdict.repository = std::make_shared<const TSteerer>(steerer);
                verdict.repositoryReached = reached;
            }
            change = change || inside;
            TSteerer everyone;
            everyone.kind = TSteerer::EKind::Everyone;
            read = inside || MayAt(everyone, node, 5u);
            // svn may tell that it did not make the step, or that the
            // folder reached is versioned in the same repository.
            if ((!change || !read) && !Looked().asked)
                NoteToAsk(steerer, reached);
        } else {
            // Exactly that folder: a steerer that may write only a folder
            // above it could have put a folder there, and is then a
            // steerer of that folder's step already.
            change = change || MayAt(steerer, node, 3u);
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

std::string GroupName(unsigned gid)
{
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        return result->gr_name;
    return std::to_string(gid);
}

} // namespace

TWayLooks::TWayLooks()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth++ == 0)
        Looked() = TLooked{};
}

TWayLooks::~TWayLooks()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (--gLookDepth == 0)
        Looked() = TLooked{};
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
    std::vector<std::pair<bool, struct stat>> looks(tasks.size());
    gParallelFor(tasks.size(), [&](std::size_t i) {
        looks[i].first = ::fstatat(folders.at(tasks[i].first.get()).Get(), tasks[i].second.c_str(), &looks[i].second,
                                   AT_SYMLINK_NOFOLLOW) == 0;
    });
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth == 0)
        return;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (looks[i].first)
            Looked().ahead.emplace(std::make_pair(static_cast<const TNode*>(tasks[i].first.get()), tasks[i].second),
                                   looks[i].second);
}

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

namespace {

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

} // namespace

TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers, TFd* reached, int* error)
{
    return JudgeAsking([&] { return JudgeWayLocked(path, steerers, reached, error); });
}

int OpenSteeredFile(const std::string& path, const std::vector<TSteerer>& chain, bool followLast, std::string& error)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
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
            // What the repository made lies in its working copy; else only
            // what anyone may read.
            if (KnownUnversioned(steerer.step) || IsInside(node->path, steerer.workingCopy) ||
                RepositoryReaches(steerer, node->path))
                continue;
            TSteerer everyone;
            everyone.kind = TSteerer::EKind::Everyone;
            if (MayAt(everyone, *node, 4u))
                continue;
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

void RequireReached(TWayVerdict& verdict, unsigned long long device, unsigned long long inode)
{
    if (!verdict.unresolved.empty() || (verdict.reachedDevice == device && verdict.reachedInode == inode))
        return;
    std::string leadsTo = verdict.leadsTo;
    verdict = Unresolved(leadsTo, "a link on it led elsewhere when it was looked at again");
}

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

bool IsHarmless(const TSteerer& steerer)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return Harmless(steerer);
}

bool OnlyHarmlessMayReplace(const std::string& folder, const struct stat& st, const struct stat* entry)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> writers;
    struct stat plain = st;
    if (!entry)
        plain.st_mode &= ~static_cast<mode_t>(S_ISVTX);
    AddHolderWriters(folder, plain, AclOf(st, folder, folder), entry ? *entry : st, false, writers);
    for (const TSteerer& writer : writers)
        if (!Harmless(writer))
            return false;
    return true;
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

bool MayReadEntry(const TSteerer& steerer, const struct stat& st, const std::string* path)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return HasBits(steerer, st, S_ISDIR(st.st_mode) ? 5u : 4u, path);
}

bool MayPassFolder(const TSteerer& steerer, const struct stat& st, const std::string* path)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return HasBits(steerer, st, 1u, path);
}

bool UserMayWrite(const std::string& path, const struct stat& st)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return UserMayWriteLocked(path, st);
}

CStringU QuotedPath(const std::string& path) { return Quoted(path); }

CStringU WaySentence(const CStringU& what, const TWayVerdict& verdict, bool read)
{
    if (!verdict.unresolved.empty())
        return what + " cannot be followed to one folder (" + FromNative(verdict.unresolved) + ")" +
               (read ? CStringU(": nothing is copied out of it")
                     : CStringU(": it is shown read-only and takes no change"));
    const bool change = !read && verdict.changeRefused;
    return WaySentence(what, verdict.leadsTo, change ? verdict.by : verdict.readBy, !change,
                       change ? CStringU(": it is shown read-only and takes no change")
                              : CStringU(": nothing is copied out of it"));
}

CStringU WaySentence(const CStringU& what, const std::string& leadsTo, const TSteerer& by, bool read,
                     const CStringU& outcome)
{
    const CStringU step = by.viaFolder ? CStringU("the folder holding ") + Quoted(by.step)
                                       : CStringU(by.viaLink ? "the link " : "the definitions file ") + Quoted(by.step);
    CStringU who;
    CStringU why;
    CStringU steer = " steers";
    switch (by.kind) {
    case TSteerer::EKind::User:
        who = FromNative("user " + UserName(by.id)) + (by.viaFolder ? " (who may write " : " (who owns ") + step + ")";
        why = read ? "that user may not read there" : "that user may not write there";
        break;
    case TSteerer::EKind::Group:
        who = FromNative("the members of group " + GroupName(by.id)) + " (who may write " + step + ")";
        steer = " steer";
        why = read ? "they may not read there" : "they may not write there";
        break;
    case TSteerer::EKind::Everyone:
        who = CStringU("everyone on this host (who may write ") + step + ")";
        why = read ? "not everyone may read there" : "not everyone may write there";
        break;
    case TSteerer::EKind::Repository:
        who = CStringU("whoever may commit to the working copy ") + Quoted(by.workingCopy) + " (" + step +
              " may be versioned)";
        why = read ? "svn could not change that folder (no versioned folder of a working copy of that repository "
                     "that only you steer), and not everyone may read it"
                   : "svn could not change that folder (no versioned folder of a working copy of that repository "
                     "that only you steer)";
        break;
    }
    if (by.viaFolder && !by.folderStep && by.kind != TSteerer::EKind::Repository)
        why = why + (by.viaLink ? " (keep such a link in a folder only you may change, or in a sticky one)"
                                : " (keep such a file in a folder only you may change, or in a sticky one)");
    const CStringU where = leadsTo.empty() ? CStringU(" is reached") : CStringU(" leads to ") + Quoted(leadsTo);
    return what + where + " by a way that " + who + steer + ", and " + why + outcome;
}

} // namespace qor::core::detail
