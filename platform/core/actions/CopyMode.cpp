/*
 * Sets permissions on copied files and folders. gCopiedMode keeps only the source's permission
 * bits, less the umask, and gSetCopiedMode applies that result while keeping a directory's setgid.
 * gFolderShareOf reads how a parent folder shares with its group, and gShareMadeFolder gives a
 * newly made folder that same sharing. gCurrentUmask reads the umask without setting it.
 */
#include "platform/core/actions/CopyMode.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace qor::core::actions {

// For example, source 0104755 with umask 022 gives 0755, and 0666 with umask 077 gives 0600.
mode_t gCopiedMode(mode_t source, mode_t umask) { return source & 0777 & ~umask; }

int gSetCopiedMode(int fd, mode_t source, mode_t umask)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return -1;
    // The copied mode never carries setgid, so fchmod alone would drop the setgid a new directory
    // inherited from its parent.
    const mode_t inherited = S_ISDIR(made.st_mode) ? (made.st_mode & S_ISGID) : 0;
    return ::fchmod(fd, gCopiedMode(source, umask) | inherited);
}

TFolderShare gFolderShareOf(int parentFd)
{
    TFolderShare share;
    struct stat st;
    if (::fstat(parentFd, &st) != 0 || !S_ISDIR(st.st_mode))
        return share;
    // The attribute counts only when it exists and has content. A read error gives false.
    share.defaultAcl = ::fgetxattr(parentFd, "system.posix_acl_default", nullptr, 0) > 0;
    // Group sharing is taken from the parent only when it is both setgid and group-writable.
    share.setGroup = (st.st_mode & S_ISGID) != 0 && (st.st_mode & S_IWGRP) != 0;
    share.group = st.st_gid;
    share.groupBits = st.st_mode & S_IRWXG;
    return share;
}

int gShareMadeFolder(int fd, const TFolderShare& share)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode))
        return 0;
    if (share.defaultAcl) {
        // The default ACL it took from its folder, as its access ACL too:
        // what mkdir makes there, whatever mode the copy was made with.
        acl_t inherited = ::acl_get_file(("/proc/self/fd/" + std::to_string(fd)).c_str(), ACL_TYPE_DEFAULT);
        if (!inherited)
            return errno == ENOTSUP ? 0 : -1;
        const int result = ::acl_entries(inherited) > 0 ? ::acl_set_fd(fd, inherited) : 0;
        ::acl_free(inherited);
        return result;
    }
    // Group bits are added only when the folder carries the parent's group and lacks some of those
    // bits. The 07777 mask keeps setgid and the other bits as they are.
    if (share.setGroup && st.st_gid == share.group && (st.st_mode & share.groupBits) != share.groupBits)
        return ::fchmod(fd, (st.st_mode & 07777) | share.groupBits);
    return 0;
}

mode_t gCurrentUmask()
{
    // Reading the status file avoids umask(), which changes the mask when it reports it.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(value & 0777);
            }
        }
        std::fclose(f);
    }
    // Kernels before 4.7 do not show it: the strictest usual value.
    return 077;
}

} // namespace qor::core::actions
