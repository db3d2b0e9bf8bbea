/*
 * Records who besides the user and the superuser could have placed or replaced each link on a way
 * through links, and checks them against the permission bits of where that way leads. AddLink
 * takes a link's lstat and its folder's stat and feeds Add, which merges entries of one kind and
 * id. The WhoMayNot checks walk the entries in the order they were added and report only the first
 * one refused, so an empty result means all of them pass.
 */
#include "platform/core/Steerers.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace qor::core::detail {

namespace {

bool IsUserOrSuperuser(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// The groups of @p uid in the user database (none when it has no entry there).
std::vector<gid_t> GroupsOf(uid_t uid)
{
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // getgrouplist returns -1 when the array is too small and sets count to the size needed, so
    // one retry at that size is made; if it still fails, only the primary group is kept.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            return {found->pw_gid};
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

std::string GroupName(gid_t gid)
{
    group entry;
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

} // namespace

void TSteerers::Add(TSteerer steerer)
{
    for (TSteerer& known : m_steerers) {
        if (known.kind == steerer.kind && known.id == steerer.id) {
            known.groups.insert(known.groups.end(), steerer.groups.begin(), steerer.groups.end());
            return;
        }
    }
    m_steerers.push_back(std::move(steerer));
}

void TSteerers::AddLink(const struct stat& link, const struct stat& folder, const std::string& path)
{
    // Example: a link owned by the user in a root-owned folder of mode 1777 gives sticky true and
    // othersReplace false; with both owners skipped, nothing is added and IsEmpty stays true.
    const bool sticky = (folder.st_mode & S_ISVTX) != 0;
    // In a sticky folder only a link's owner and the folder's owner may put
    // another in its place.
    const bool othersReplace = !sticky || !IsUserOrSuperuser(link.st_uid);
    if (!IsUserOrSuperuser(link.st_uid)) {
        std::vector<gid_t> groups = GroupsOf(link.st_uid);
        // Placed by its owner through the folder's group bits: a member of that group.
        if (link.st_uid != folder.st_uid && (folder.st_mode & S_IWGRP) && !(folder.st_mode & S_IWOTH))
            groups.push_back(folder.st_gid);
        Add({TSteerer::EKind::User, link.st_uid, std::move(groups), path});
    }
    if (!IsUserOrSuperuser(folder.st_uid))
        Add({TSteerer::EKind::User, folder.st_uid, GroupsOf(folder.st_uid), path});
    // The folder's group and every user are recorded only where the sticky bit does not keep them
    // from replacing this link.
    if (othersReplace && (folder.st_mode & S_IWGRP))
        Add({TSteerer::EKind::Group, folder.st_gid, {}, path});
    if (othersReplace && (folder.st_mode & S_IWOTH))
        Add({TSteerer::EKind::Everyone, 0, {}, path});
}

std::string TSteerers::WhoMayNot(const struct stat& st, mode_t user, mode_t group, mode_t other) const
{
    const auto has = [&](mode_t bits) { return (st.st_mode & bits) == bits; };
    for (const TSteerer& s : m_steerers) {
        bool may = false;
        std::string who;
        switch (s.kind) {
        // As the kernel does, one class decides: a steerer matching the owner is judged by the
        // owner bits even when the group or other bits would grant more.
        case TSteerer::EKind::User:
            if (s.id == st.st_uid)
                may = has(user);
            else if (std::find(s.groups.begin(), s.groups.end(), st.st_gid) != s.groups.end())
                may = has(group);
            else
                may = has(other);
            who = "user " + UserName(s.id);
            break;
        case TSteerer::EKind::Group:
            may = s.id == st.st_gid ? has(group) : has(other);
            who = "every member of group " + GroupName(s.id);
            break;
        case TSteerer::EKind::Everyone:
            may = has(other);
            who = "every user";
            break;
        }
        // Only the first refused entry is named.
        if (!may)
            return who + ", who placed or may replace the link " + gQuotePathForMessage(s.link) + ",";
    }
    return {};
}

std::string TSteerers::WhoMayNotWrite(const struct stat& folder) const
{
    // Adding or replacing an entry in a folder needs both write and search permission.
    return WhoMayNot(folder, S_IWUSR | S_IXUSR, S_IWGRP | S_IXGRP, S_IWOTH | S_IXOTH);
}

std::string TSteerers::WhoMayNotEnter(const struct stat& folder) const
{
    return WhoMayNot(folder, S_IXUSR, S_IXGRP, S_IXOTH);
}

std::string TSteerers::WhoMayNotRead(const struct stat& entry) const
{
    if (S_ISDIR(entry.st_mode))
        return WhoMayNot(entry, S_IRUSR | S_IXUSR, S_IRGRP | S_IXGRP, S_IROTH | S_IXOTH);
    return WhoMayNot(entry, S_IRUSR, S_IRGRP, S_IROTH);
}

} // namespace qor::core::detail
