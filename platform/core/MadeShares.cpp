#include "platform/core/MadeShares.h"

#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/TModelError.h"
#include "platform/core/actions/CopyMode.h"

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
    if (share.defaultAcl)
        return; // mkdir gives it the folder's default ACL: shared as the folder shares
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
    throw TModelError(WaySentence(
        what, path, *left, false,
        FromNative(": made here it would have mode " + ModeText(made.st_mode) + " and group " + GroupName(made.st_gid) +
                   ", which they could not write; nothing was made (let them write what " +
                   "you make: umask 002, or `chmod g+s` or a default ACL on ") +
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
