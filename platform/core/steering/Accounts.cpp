// Accounts and ACLs: who belongs to which group, whose groups harm nobody,
// and the ACL of each file, read once per open.

#include "platform/core/steering/SteeringInternals.h"

#include "platform/core/FileFaults.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace qor::core::detail::steering {

// Reads the ACL of what @p name names (a descriptor's /proc name, or a
// path; its last name not followed for @p noFollow), @p path for the test
// seam: one getxattr reads it whole, in the kernel's own form (a version,
// then tag, permissions and id per entry).
TAcl ReadAcl(const std::string& name, const std::string& path, bool noFollow)
{
    const auto read = [&](void* buffer, std::size_t size) {
        return noFollow ? ::lgetxattr(name.c_str(), "system.posix_acl_access", buffer, size)
                        : ::getxattr(name.c_str(), "system.posix_acl_access", buffer, size);
    };
    TAcl acl;
    if (AclReadFaultHere(path)) {
        acl.extended = acl.unreadable = true;
        return acl;
    }
    std::vector<unsigned char> buffer(1024);
    ssize_t size = read(buffer.data(), buffer.size());
    if (size < 0 && errno == ERANGE) {
        size = read(nullptr, 0);
        if (size > 0) {
            buffer.resize(static_cast<std::size_t>(size));
            size = read(buffer.data(), buffer.size());
        }
    }
    if (size < 0 && errno != ENODATA && errno != ENOTSUP) {
        acl.extended = acl.unreadable = true;
        return acl;
    }
    if (size <= 0)
        return acl;
    acl.extended = true;
    const auto little = [&](std::size_t at, int bytes) {
        unsigned value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | buffer[at + static_cast<std::size_t>(i)];
        return value;
    };
    constexpr unsigned kVersion = 2, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10;
    const std::size_t length = static_cast<std::size_t>(size);
    if (length < 4 || (length - 4) % 8 != 0 || little(0, 4) != kVersion) {
        acl.unreadable = true;
        return acl;
    }
    for (std::size_t at = 4; at < length; at += 8) {
        const unsigned tag = little(at, 2), perms = little(at + 2, 2) & 7u, id = little(at + 4, 4);
        if (tag == kGroupObj)
            acl.groupObj = perms;
        else if (tag == kMask)
            acl.mask = perms;
        else if (tag == kUser)
            acl.users.emplace_back(id, perms);
        else if (tag == kGroup)
            acl.groups.emplace_back(id, perms);
    }
    return acl;
}

// The ACL of the file @p st (named @p path), read through @p name once per open.
const TAcl& AclOf(const struct stat& st, const std::string& name, const std::string& path, bool noFollow)
{
    auto& acls = Looked().acls;
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    if (const auto found = acls.find(key); found != acls.end())
        return found->second;
    if (S_ISLNK(st.st_mode))
        return acls.emplace(key, TAcl{}).first->second;
    return acls.emplace(key, ReadAcl(name, path, noFollow)).first->second;
}

// The ACL of the held @p node.
const TAcl& AclOf(TNode& node)
{
    auto& acls = Looked().acls;
    if (const auto found = acls.find(std::make_pair(node.st.st_dev, node.st.st_ino)); found != acls.end())
        return found->second;
    std::string why;
    int error = 0;
    // Not held, in a folder where only the harmless may put an entry in its
    // place: read by its name through that folder's held descriptor, with no
    // open of its own (a library folder of the open). Elsewhere it is opened
    // and checked to be the one looked at: a name others may exchange could
    // lend it another's ACL.
    if (node.fd < 0 && node.parent && !S_ISLNK(node.st.st_mode) && OnlyHarmlessMayWriteFolder(node.parent->st))
        if (const int folder = NodeFd(*node.parent, why, error); folder >= 0)
            return AclOf(node.st, ProcName(folder) + "/" + node.name, node.path, true);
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

// A group the account database knows whose only account (listed, or by
// primary group) is one: a private group stands for that account alone,
// as the user's own private group stands for the user.
std::optional<unsigned> SoleAccountOf(unsigned gid)
{
    auto& known = Looked().soleAccounts;
    if (const auto found = known.find(gid); found != known.end())
        return found->second;
    std::optional<unsigned> sole;
    const std::vector<unsigned>& members = MembersOf(gid);
    group entry;
    group* result = nullptr;
    std::vector<char> buffer(65536);
    if (members.size() == 1 && ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        sole = members.front();
    known.emplace(gid, sole);
    return sole;
}

const std::vector<gid_t>& ProcessGroups()
{
    auto& groups = Looked().processGroups;
    if (!groups) {
        groups.emplace(1, ::getegid());
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> more(count > 0 ? static_cast<std::size_t>(count) : 0);
        const int n = count > 0 ? ::getgroups(count, more.data()) : 0;
        groups->insert(groups->end(), more.begin(), more.begin() + (n > 0 ? n : 0));
    }
    return *groups;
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
    bool own =
        ::getpwuid_r(Self(), &user, buffer.data(), buffer.size(), &self) == 0 && self && self->pw_gid == steerer.id;
    if (own)
        for (const unsigned member : MembersOf(steerer.id))
            own = own && member == Self();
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

} // namespace qor::core::detail::steering

namespace qor::core::detail {

using namespace steering;

bool IsHarmless(const TSteerer& steerer)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TForgetOutsideLooks forget;
    return Harmless(steerer);
}

} // namespace qor::core::detail
