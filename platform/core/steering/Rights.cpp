// Rights: what each steerer may do at a folder, by the ACL access check.

#include "platform/core/steering/SteeringInternals.h"

#include "platform/core/UserWrite.h"

#include <algorithm>
#include <fcntl.h>

namespace qor::core::detail::steering {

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
        if (const auto sole = SoleAccountOf(steerer.id))
            return {{TSubject::EKind::Account, *sole, std::nullopt}};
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

bool OnlyHarmlessMayWriteFolder(const struct stat& st)
{
    // An ACL's named entries never grant more than its mask, which the
    // group bits show: no bit for the group or others leaves the owner alone.
    return S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           Harmless({TSteerer::EKind::User, static_cast<unsigned>(st.st_uid), std::nullopt, {}, {}, false});
}

bool UserMayWriteNode(TNode& node)
{
    // By the bits first, with the user's id and groups asked once per open.
    const struct stat& st = node.st;
    const unsigned self = Self();
    if (st.st_uid == self)
        return (st.st_mode & S_IWUSR) != 0;
    const std::vector<gid_t>& groups = ProcessGroups();
    const bool inGroup = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    if ((st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0)
        return true;
    // With an ACL the group bits are its mask: a named entry may give the
    // write they show. The kernel tells; the superuser stays bound by bits.
    if (self == 0 || (st.st_mode & S_IWGRP) == 0 || S_ISLNK(st.st_mode))
        return false;
    std::string why;
    int error = 0;
    const int fd = NodeFd(node, why, error);
    return fd >= 0 && ::faccessat(AT_FDCWD, ProcName(fd).c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the user may write @p path (lstat @p st), an ACL's named entries too.
bool UserMayWriteLocked(const std::string& path, const struct stat& st)
{
    return IsWritableByUserAt(AT_FDCWD, path, st);
}

} // namespace qor::core::detail::steering

namespace qor::core::detail {

using namespace steering;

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

} // namespace qor::core::detail
