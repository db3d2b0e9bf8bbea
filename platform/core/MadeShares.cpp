#include "platform/core/MadeShares.h"

#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/CopyMode.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core::detail {

namespace {

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The rights a folder's default ACL (read through @p folderFd) gives the
// owner of what is made in it, as "rwx"; "" when it cannot be read.
std::string DefaultOwnerRights(int folderFd)
{
    acl_t acl = ::acl_get_file(("/proc/self/fd/" + std::to_string(folderFd)).c_str(), ACL_TYPE_DEFAULT);
    if (!acl)
        return {};
    std::string rights;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t perms;
        if (::acl_get_tag_type(entry, &tag) != 0 || tag != ACL_USER_OBJ || ::acl_get_permset(entry, &perms) != 0)
            continue;
        rights = std::string(::acl_get_perm(perms, ACL_READ) == 1 ? "r" : "-") +
                 (::acl_get_perm(perms, ACL_WRITE) == 1 ? "w" : "-") +
                 (::acl_get_perm(perms, ACL_EXECUTE) == 1 ? "x" : "-");
    }
    ::acl_free(acl);
    return rights;
}

} // namespace

void RequireMadeWritableBySteerers(const std::string& path, mode_t mode, const std::vector<TSteerer>& chain,
                                   const CStringU& what)
{
    const std::string folder = DirName(path);
    const TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0)
        return; // the making fails itself
    const actions::TFolderShare share = actions::gFolderShareOf(fd.Get());
    if (share.defaultAcl) {
        // mkdir gives it the folder's default ACL: shared as the folder
        // shares, unless that keeps its maker, its owner, out of it.
        const std::string rights = DefaultOwnerRights(fd.Get());
        if (!rights.empty() && rights != "rwx")
            throw TModelError(what + " would be made in the folder " + QuotedPath(folder) +
                              FromNative(", whose default ACL gives the owner of what is made there '" + rights +
                                         "', so you could not fill or change it; nothing was made (let the owner "
                                         "of what is made there have rwx: `setfacl -d -m u::rwx` on ") +
                              QuotedPath(folder) + ")");
        return;
    }
    // As the kernel and the copy make it: the folder's group in a
    // set-group-ID folder (with the group's bits there, where the group may
    // write it), else the user's; the mode as the umask allows.
    struct stat made {};
    made.st_mode = S_IFDIR | actions::gCopiedMode(mode, actions::gCurrentUmask());
    made.st_uid = ::geteuid();
    made.st_gid = (st.st_mode & S_ISGID) != 0 ? st.st_gid : ::getegid();
    if (share.setGroup)
        made.st_mode |= S_ISGID | share.groupBits;
    const auto left = SteererLeftOutOfMade(folder, BaseName(path), chain, made);
    if (!left)
        return;
    // A umask that lets the group write already is no way out.
    const std::string umaskWay = (actions::gCurrentUmask() & S_IWGRP) != 0 ? "umask 002, or " : "";
    throw TModelError(WaySentence(
        what, path, *left, false,
        FromNative(": made here it would have mode " + ModeText(made.st_mode) + " and group " + GroupName(made.st_gid) +
                   ", which they could not write; nothing was made (let them write what " + "you make: " + umaskWay +
                   "`chmod g+s` or a default ACL on ") +
            QuotedPath(folder) + "; or define it in a definitions file of your own that INCLUDEs the team's)"));
}

CStringU MadeShareNote(const std::string& folder)
{
    const TFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return {};
    const actions::TFolderShare share = actions::gFolderShareOf(fd.Get());
    if (share.defaultAcl)
        return CStringU("; shared as the default ACL of the folder ") + QuotedPath(folder) + " shares";
    if (share.setGroup)
        return FromNative("; shared with group '" + GroupName(share.group) + "' as the folder ") + QuotedPath(folder) +
               " shares";
    return {};
}

} // namespace qor::core::detail
