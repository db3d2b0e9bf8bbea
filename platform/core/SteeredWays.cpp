#include "platform/core/SteeredWays.h"

#include "platform/core/FileIo.h"
#include "platform/core/RepositoryReach.h"
#include "platform/core/UserWrite.h"
#include "platform/core/WorkerPool.h"

#include "foundation/MessageQuote.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <string_view>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <unordered_set>

namespace qor::core::detail {

namespace {

// Links followed on one way before it counts as a loop (the kernel's bound).
constexpr int kMaxLinks = 40;

struct TLook {
    bool ok = false;
    struct stat st {};
};

// The entries of an extended POSIX ACL beyond the permission bits.
struct TAcl {
    bool extended = false;
    unsigned groupObj = 0; ///< the owning group's entry (the bits show the mask)
    unsigned mask = 7;
    std::vector<std::pair<unsigned, unsigned>> users;  ///< named users and their permissions
    std::vector<std::pair<unsigned, unsigned>> groups; ///< named groups and their permissions
};

// What one open looked at, each path once.
struct TLooked {
    std::map<std::string, TLook> entries;       ///< lstat by path
    std::map<std::string, std::string> targets; ///< readlink by path
    std::map<std::string, std::string> roots;   ///< folder -> root of its working copy ("" none)
    /// groups of users by id; none: unknown to the account database
    std::map<unsigned, std::optional<std::vector<gid_t>>> groups;
    std::map<unsigned, bool> privateGroups; ///< whether a group is the user's own, by id
    std::map<std::string, TAcl> acls;       ///< by path (no links)
    /// working copy roots by whether only the harmless steer them
    std::map<std::string, bool> userAlone;
    /// steps and folders reached that a question to svn could decide
    std::set<std::string> toAsk;
    bool asked = false;
};

CStringU Quoted(const std::string& path) { return gQuoteForMessage(FromNative(path), cMessageQuoteLimit, "'"); }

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

const TLook& Lstat(const std::string& path)
{
    auto& entries = Looked().entries;
    if (const auto found = entries.find(path); found != entries.end())
        return found->second;
    TLook look;
    look.ok = ::lstat(path.c_str(), &look.st) == 0;
    return entries.emplace(path, look).first->second;
}

std::string Readlink(const std::string& path)
{
    auto& targets = Looked().targets;
    if (const auto found = targets.find(path); found != targets.end())
        return found->second;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 && static_cast<std::size_t>(n) < target.size() ? static_cast<std::size_t>(n) : 0);
    return targets.emplace(path, target).first->second;
}

// The ACL of @p path (no links): one getxattr tells whether it has one;
// only then does the ACL library read it.
const TAcl& AclOf(const std::string& path)
{
    auto& acls = Looked().acls;
    if (const auto found = acls.find(path); found != acls.end())
        return found->second;
    TAcl acl;
    if (::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0) {
        if (acl_t read = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
            acl_entry_t entry;
            for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(read, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
                acl_tag_t tag;
                acl_permset_t set;
                if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &set) != 0)
                    continue;
                const unsigned perms = (::acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) |
                                       (::acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
                                       (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
                if (tag == ACL_GROUP_OBJ) {
                    acl.groupObj = perms;
                } else if (tag == ACL_MASK) {
                    acl.mask = perms;
                } else if (tag == ACL_USER || tag == ACL_GROUP) {
                    void* qualifier = ::acl_get_qualifier(entry);
                    if (!qualifier)
                        continue;
                    const unsigned id = tag == ACL_USER ? static_cast<unsigned>(*static_cast<uid_t*>(qualifier))
                                                        : static_cast<unsigned>(*static_cast<gid_t*>(qualifier));
                    ::acl_free(qualifier);
                    (tag == ACL_USER ? acl.users : acl.groups).emplace_back(id, perms);
                }
            }
            ::acl_free(read);
            acl.extended = true;
        } else {
            // An ACL that cannot be read could grant anyone anything: the
            // folder counts as writable by everyone.
            acl.extended = true;
            acl.groupObj = 7;
            acl.users.clear();
            acl.groups.clear();
            acl.mask = 7;
            acl.users.emplace_back(~0u, 7u);
        }
    }
    return acls.emplace(path, std::move(acl)).first->second;
}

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
        const TLook& look = Lstat(Child(at, ".svn"));
        if (look.ok && S_ISDIR(look.st.st_mode)) {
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

// Whether the ACL of @p acl lets anyone not named write (the unreadable ACL).
bool AnyoneByAcl(const TAcl& acl)
{
    for (const auto& [id, perms] : acl.users)
        if (id == ~0u)
            return true;
    return false;
}

// A group the owner @p owner of a step in the folder @p folder (its lstat
// @p st) belongs to whatever the account database says: the one group
// that, besides the folder's owner, may write there.
std::optional<unsigned> GroupOfWriter(unsigned owner, const std::string& folder, const struct stat& st)
{
    if (owner == st.st_uid || (st.st_mode & S_IWOTH) != 0)
        return std::nullopt;
    const TAcl& acl = AclOf(folder);
    if (!acl.extended)
        return (st.st_mode & S_IWGRP) != 0 ? std::optional<unsigned>(st.st_gid) : std::nullopt;
    std::optional<unsigned> only;
    int writers = 0;
    if ((acl.groupObj & acl.mask & 2u) != 0)
        ++writers, only = st.st_gid;
    for (const auto& [id, perms] : acl.groups)
        if ((perms & acl.mask & 2u) != 0)
            ++writers, only = id;
    for (const auto& [id, perms] : acl.users)
        if ((perms & acl.mask & 2u) != 0 && id != owner)
            ++writers;
    return writers == 1 ? only : std::nullopt;
}

// Adds whoever could have put the entry @p step (its lstat @p entry) into
// the folder @p folder (its lstat @p st): whoever may write the folder, in
// a sticky one only its owner and the entry's.
void AddHolderWriters(const std::string& step, const std::string& folder, const struct stat& st,
                      const struct stat& entry, bool viaLink, std::vector<TSteerer>& steerers)
{
    const bool folderStep = !viaLink && S_ISDIR(entry.st_mode);
    const auto add = [&](TSteerer::EKind kind, unsigned id) {
        TSteerer steerer{kind, id, std::nullopt, step, {}, viaLink};
        steerer.viaFolder = true;
        steerer.folderStep = folderStep;
        if (kind == TSteerer::EKind::User)
            steerer.memberOf = GroupOfWriter(id, folder, st);
        steerers.push_back(std::move(steerer));
    };
    add(TSteerer::EKind::User, st.st_uid);
    const TAcl& acl = AclOf(folder);
    const bool sticky = (st.st_mode & S_ISVTX) != 0 && !AnyoneByAcl(acl);
    if (sticky) {
        if (entry.st_uid != st.st_uid)
            add(TSteerer::EKind::User, entry.st_uid);
        return;
    }
    if ((st.st_mode & S_IWOTH) != 0 || AnyoneByAcl(acl))
        add(TSteerer::EKind::Everyone, 0);
    if (!acl.extended) {
        if ((st.st_mode & S_IWGRP) != 0)
            add(TSteerer::EKind::Group, st.st_gid);
        return;
    }
    if ((acl.groupObj & acl.mask & 2u) != 0)
        add(TSteerer::EKind::Group, st.st_gid);
    for (const auto& [id, perms] : acl.users)
        if ((perms & acl.mask & 2u) != 0 && id != ~0u)
            add(TSteerer::EKind::User, id);
    for (const auto& [id, perms] : acl.groups)
        if ((perms & acl.mask & 2u) != 0)
            add(TSteerer::EKind::Group, id);
}

void AddRepositorySteerers(const std::string& step, const std::string& folder, bool viaLink,
                           std::vector<TSteerer>& steerers);

void AddLinkSteerersLocked(const std::string& link, const std::string& folder, const struct stat& st,
                           const struct stat& folderSt, std::vector<TSteerer>& steerers)
{
    steerers.push_back({TSteerer::EKind::User, st.st_uid, GroupOfWriter(st.st_uid, folder, folderSt), link, {}, true});
    AddHolderWriters(link, folder, folderSt, st, true, steerers);
    AddRepositorySteerers(link, folder, true, steerers);
}

// Resolves the absolute @p path as the kernel would, adding the steerers of
// every link and folder met; a missing step and what follows are taken as
// written. Empty, with the reason in @p why, when it cannot be followed.
std::string Resolve(const std::string& path, std::vector<TSteerer>& steerers, int& budget, std::string& why)
{
    std::string reached = "/";
    for (const std::string& name : Components(path)) {
        if (name == ".")
            continue;
        if (name == "..") {
            reached = Parent(reached);
            continue;
        }
        const std::string next = Child(reached, name);
        const TLook& look = Lstat(next);
        if (!look.ok) {
            reached = next;
            continue;
        }
        const TLook& holder = Lstat(reached);
        if (!S_ISLNK(look.st.st_mode)) {
            if (holder.ok)
                AddHolderWriters(next, reached, holder.st, look.st, false, steerers);
            reached = next;
            continue;
        }
        if (--budget < 0) {
            why = "it is a loop of symbolic links";
            return {};
        }
        AddLinkSteerersLocked(next, reached, look.st, holder.st, steerers);
        const std::string target = Readlink(next);
        if (target.empty()) {
            why = "the link " + std::string(Quoted(next).GetContent()) + " cannot be read";
            return {};
        }
        reached = Resolve(target[0] == '/' ? target : Child(reached, target), steerers, budget, why);
        if (reached.empty())
            return {};
    }
    return reached;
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

// Whether @p steerer belongs to the group @p gid: by the account database,
// or by the folder it wrote its step in.
bool InGroup(const TSteerer& steerer, unsigned gid)
{
    switch (steerer.kind) {
    case TSteerer::EKind::Group:
        return steerer.id == gid;
    case TSteerer::EKind::User: {
        if (steerer.memberOf == gid)
            return true;
        const auto& groups = GroupsOf(steerer.id);
        if (!groups)
            return false;
        for (const gid_t group : *groups)
            if (group == gid)
                return true;
        return false;
    }
    default:
        return false;
    }
}

// The permission bits (read 4, write 2, search 1) @p steerer has on @p st,
// by its ACL too where its path @p path (no links) is given.
unsigned Bits(const TSteerer& steerer, const struct stat& st, const std::string* path = nullptr)
{
    if (steerer.kind == TSteerer::EKind::User && st.st_uid == steerer.id)
        return (st.st_mode >> 6) & 7u;
    const TAcl* acl = path && !S_ISLNK(st.st_mode) ? &AclOf(*path) : nullptr;
    if (!acl || !acl->extended) {
        if (InGroup(steerer, st.st_gid))
            return (st.st_mode >> 3) & 7u;
        return st.st_mode & 7u;
    }
    if (AnyoneByAcl(*acl))
        return 7u;
    if (steerer.kind == TSteerer::EKind::User)
        for (const auto& [id, perms] : acl->users)
            if (id == steerer.id)
                return perms & acl->mask;
    bool matched = false;
    unsigned bits = 0;
    if (InGroup(steerer, st.st_gid))
        matched = true, bits |= acl->groupObj;
    for (const auto& [id, perms] : acl->groups)
        if (InGroup(steerer, id))
            matched = true, bits |= perms;
    return matched ? bits & acl->mask : st.st_mode & 7u;
}

// Whether @p steerer could have written the folder @p end (no links in its
// path): it may write the folder itself, or a folder above it (where it
// could have put any folder in its place; in a sticky folder only in place
// of its own), searching the folders down to there.
bool MayChange(const TSteerer& steerer, const std::string& end)
{
    const std::vector<std::string> names = Components(end);
    std::string at = "/";
    for (std::size_t i = 0;; ++i) {
        const TLook& look = Lstat(at);
        if (!look.ok)
            return false;
        const unsigned bits = Bits(steerer, look.st, &at);
        if (i == names.size())
            return (bits & 3u) == 3u;
        if ((bits & 3u) == 3u) {
            if ((look.st.st_mode & S_ISVTX) == 0)
                return true;
            const TLook& child = Lstat(Child(at, names[i]));
            if (steerer.kind == TSteerer::EKind::User && child.ok && child.st.st_uid == steerer.id)
                return true;
        }
        if ((bits & 1u) == 0)
            return false;
        at = Child(at, names[i]);
    }
}

// Whether @p steerer could have read the folder @p end (no links in its path).
bool MayRead(const TSteerer& steerer, const std::string& end)
{
    const std::vector<std::string> names = Components(end);
    std::string at = "/";
    for (std::size_t i = 0;; ++i) {
        const TLook& look = Lstat(at);
        if (!look.ok)
            return false;
        const unsigned bits = Bits(steerer, look.st, &at);
        if (i == names.size())
            return (bits & 5u) == 5u;
        if ((bits & 1u) == 0)
            return false;
        at = Child(at, names[i]);
    }
}

// The user and the superuser steer nothing against the user; nor does the
// user's private group: the user's primary group, of the user's name, that
// names no other member.
bool Harmless(const TSteerer& steerer)
{
    if (steerer.kind == TSteerer::EKind::User)
        return steerer.id == ::geteuid() || steerer.id == 0;
    if (steerer.kind != TSteerer::EKind::Group)
        return false;
    auto& known = Looked().privateGroups;
    if (const auto found = known.find(steerer.id); found != known.end())
        return found->second;
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(16384);
    passwd user;
    passwd* self = nullptr;
    std::vector<char> userBuffer(16384);
    const bool own = ::getgrgid_r(steerer.id, &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
                     (result->gr_mem == nullptr || result->gr_mem[0] == nullptr) &&
                     ::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &self) == 0 && self &&
                     self->pw_gid == steerer.id && std::string(self->pw_name) == result->gr_name;
    known.emplace(steerer.id, own);
    return own;
}

bool HasBits(const TSteerer& steerer, const struct stat& st, unsigned wanted, const std::string* path = nullptr)
{
    return (Bits(steerer, st, path) & wanted) == wanted;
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

// Adds to @p writers whoever could have put the entry @p path (no links on
// its path) where it stands, or changed what it holds: its owner, whoever
// may write the folder holding it, and, for a file, whoever may write it.
// @return false when that cannot be told (not there, or a link).
bool AddEntryWriters(const std::string& path, std::vector<TSteerer>& writers)
{
    const TLook& look = Lstat(path);
    if (!look.ok || S_ISLNK(look.st.st_mode))
        return false;
    writers.push_back({TSteerer::EKind::User, look.st.st_uid, std::nullopt, path, {}, false});
    if (path != "/") {
        const std::string folder = Parent(path);
        const TLook& holder = Lstat(folder);
        if (!holder.ok)
            return false;
        AddHolderWriters(path, folder, holder.st, look.st, false, writers);
    } else {
        AddHolderWriters(path, path, look.st, look.st, false, writers);
    }
    if (!S_ISDIR(look.st.st_mode)) {
        const TAcl& acl = AclOf(path);
        if ((look.st.st_mode & S_IWOTH) != 0 || AnyoneByAcl(acl))
            writers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, path, {}, false});
        if (!acl.extended ? (look.st.st_mode & S_IWGRP) != 0 : (acl.groupObj & acl.mask & 2u) != 0)
            writers.push_back({TSteerer::EKind::Group, look.st.st_gid, std::nullopt, path, {}, false});
        for (const auto& [id, perms] : acl.users)
            if ((perms & acl.mask & 2u) != 0 && id != ~0u)
                writers.push_back({TSteerer::EKind::User, id, std::nullopt, path, {}, false});
        for (const auto& [id, perms] : acl.groups)
            if ((perms & acl.mask & 2u) != 0)
                writers.push_back({TSteerer::EKind::Group, id, std::nullopt, path, {}, false});
    }
    return true;
}

// Whether only the harmless could have put the entry @p path where it
// stands, or changed what it holds.
bool OnlyHarmlessSteer(const std::string& path)
{
    std::vector<TSteerer> writers;
    return AddEntryWriters(path, writers) &&
           std::all_of(writers.begin(), writers.end(), [](const TSteerer& writer) { return Harmless(writer); });
}

// Whether the working copy rooted at @p root (as svn names it: links may
// lead there) is steered by the user alone: every link and folder on the
// way to it, its ".svn" and svn's records there.
bool UserAloneSteers(const std::string& root)
{
    if (root.empty() || root.front() != '/')
        return false;
    auto& known = Looked().userAlone;
    if (const auto found = known.find(root); found != known.end())
        return found->second;
    known[root] = false; // a way back to this root while it is judged
    std::vector<TSteerer> way;
    int budget = kMaxLinks;
    std::string why;
    const std::string real = Resolve(root, way, budget, why);
    bool alone = !real.empty() && OnlyHarmlessSteer("/") &&
                 std::all_of(way.begin(), way.end(), [](const TSteerer& steerer) { return Harmless(steerer); });
    std::string at;
    for (const std::string& name : Components(real)) {
        if (!alone)
            break;
        at += "/" + name;
        alone = OnlyHarmlessSteer(at);
    }
    alone = alone && OnlyHarmlessSteer(Child(real, ".svn")) && OnlyHarmlessSteer(Child(real, ".svn/wc.db"));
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
    if (!AddEntryWriters(Child(root, ".svn"), planters) || !AddEntryWriters(Child(root, ".svn/wc.db"), planters))
        planters.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, Child(root, ".svn"), {}, false});
    // Named by the records they could have put there.
    for (TSteerer& planter : planters) {
        planter.viaFolder = true;
        planter.folderStep = true;
        steerers.push_back(std::move(planter));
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

TWayVerdict JudgeReachedLocked(const std::string& reached, const std::vector<TSteerer>& steerers)
{
    TWayVerdict verdict;
    verdict.leadsTo = reached;
    const TLook& look = Lstat(reached);
    if (look.ok) {
        verdict.reachedDevice = static_cast<unsigned long long>(look.st.st_dev);
        verdict.reachedInode = static_cast<unsigned long long>(look.st.st_ino);
    }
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
        if (userMayWrite < 0)
            userMayWrite = look.ok && UserMayWriteLocked(reached, look.st) ? 1 : 0;
        bool change = userMayWrite == 0, read = false;
        if (steerer.kind == TSteerer::EKind::Repository) {
            const bool inside = RepositoryReaches(steerer, reached);
            change = change || inside;
            TSteerer everyone;
            everyone.kind = TSteerer::EKind::Everyone;
            read = inside || MayRead(everyone, reached);
            // svn may tell that it did not make the step, or that the
            // folder reached is versioned in the same repository.
            if ((!change || !read) && !Looked().asked)
                NoteToAsk(steerer, reached);
        } else {
            change = change || MayChange(steerer, reached);
            read = MayRead(steerer, reached);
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

bool LookedLstat(const std::string& path, struct stat& st)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLookDepth == 0)
        return ::lstat(path.c_str(), &st) == 0;
    const TLook& look = Lstat(path);
    if (look.ok)
        st = look.st;
    return look.ok;
}

void LookAtOnce(const std::vector<std::string>& paths)
{
    std::vector<const std::string*> unseen;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gLookDepth == 0)
            return;
        const auto& entries = Looked().entries;
        std::unordered_set<std::string_view> taken;
        for (const std::string& path : paths)
            if (entries.find(path) == entries.end() && taken.insert(path).second)
                unseen.push_back(&path);
    }
    std::vector<TLook> looks(unseen.size());
    gParallelFor(unseen.size(), [&](std::size_t i) { looks[i].ok = ::lstat(unseen[i]->c_str(), &looks[i].st) == 0; });
    const std::lock_guard<std::mutex> lock(gMutex);
    auto& entries = Looked().entries;
    for (std::size_t i = 0; i < unseen.size(); ++i)
        entries.emplace(*unseen[i], looks[i]);
}

std::vector<TSteerer> DefinitionsFileSteerers(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    std::vector<TSteerer> steerers;
    int budget = kMaxLinks;
    std::string why;
    const std::string reached = Resolve(MakeAbsolute(path, "/"), steerers, budget, why);
    struct stat st;
    if (reached.empty() || ::stat(reached.c_str(), &st) != 0) {
        // Nobody knows who wrote it: nobody but everyone.
        steerers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, path, {}, false});
        return steerers;
    }
    const std::string folder = Parent(reached);
    steerers.push_back(
        {TSteerer::EKind::User, st.st_uid, GroupOfWriter(st.st_uid, folder, Lstat(folder).st), path, {}, false});
    const TAcl& acl = AclOf(reached);
    if (AnyoneByAcl(acl) || (st.st_mode & S_IWOTH) != 0)
        steerers.push_back({TSteerer::EKind::Everyone, 0, std::nullopt, path, {}, false});
    if (!acl.extended ? (st.st_mode & S_IWGRP) != 0 : (acl.groupObj & acl.mask & 2u) != 0)
        steerers.push_back({TSteerer::EKind::Group, st.st_gid, std::nullopt, path, {}, false});
    for (const auto& [id, perms] : acl.users)
        if ((perms & acl.mask & 2u) != 0 && id != ~0u)
            steerers.push_back({TSteerer::EKind::User, id, std::nullopt, path, {}, false});
    for (const auto& [id, perms] : acl.groups)
        if ((perms & acl.mask & 2u) != 0)
            steerers.push_back({TSteerer::EKind::Group, id, std::nullopt, path, {}, false});
    AddRepositorySteerers(path, folder, false, steerers);
    return steerers;
}

namespace {

TWayVerdict JudgeWayLocked(const std::string& path, std::vector<TSteerer> steerers)
{
    int budget = kMaxLinks;
    // The links first: a refusal names the most particular steerer.
    std::vector<TSteerer> links;
    std::string why;
    const std::string reached = Resolve(path, links, budget, why);
    if (reached.empty())
        return Unresolved(path, why);
    std::stable_partition(links.begin(), links.end(), [](const TSteerer& steerer) {
        return steerer.viaLink && !steerer.viaFolder && steerer.kind == TSteerer::EKind::User;
    });
    steerers.insert(steerers.begin(), links.begin(), links.end());
    return JudgeReachedLocked(reached, steerers);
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

TWayVerdict JudgeWay(const std::string& path, std::vector<TSteerer> steerers)
{
    return JudgeAsking([&] { return JudgeWayLocked(path, steerers); });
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

TWayVerdict JudgeReached(const std::string& reached, const std::vector<TSteerer>& steerers)
{
    return JudgeAsking([&] { return JudgeReachedLocked(reached, steerers); });
}

void AddLinkSteerers(const std::string& link, const std::string& folder, const struct stat& st,
                     const struct stat& folderSt, std::vector<TSteerer>& steerers)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    AddLinkSteerersLocked(link, folder, st, folderSt, steerers);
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
    AddHolderWriters(folder, folder, plain, entry ? *entry : st, false, writers);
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
    switch (by.kind) {
    case TSteerer::EKind::User:
        who = FromNative("user " + UserName(by.id)) + (by.viaFolder ? " (who may write " : " (who owns ") + step + ")";
        why = read ? "that user may not read there" : "that user may not write there";
        break;
    case TSteerer::EKind::Group:
        who = FromNative("the members of group " + GroupName(by.id)) + " (who may write " + step + ")";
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
    return what + where + " by a way that " + who + " steers, and " + why + outcome;
}

} // namespace qor::core::detail
