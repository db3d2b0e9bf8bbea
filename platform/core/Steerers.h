#pragma once
// Who chose where a way through links leads. The program acts with the
// user's rights, but a link was placed by its owner, and may be put back
// differently by anyone who may write the folder holding it. A change goes
// where such a way leads only when each of them could have gone there
// anyway, and a copy reads there only what each of them could read: else
// another member steers the user's rights.

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace qor::core::detail {

class TSteerers {
public:
    /// @brief Adds who steers the link @p link (its lstat) in the folder
    /// @p folder (its fstat): the link's owner, the folder's owner, and the
    /// folder's group or every user where they may write it (unless the
    /// sticky bit keeps them from the user's own and the superuser's links).
    /// The user and the superuser add nothing. @p path names the link in
    /// messages.
    void AddLink(const struct stat& link, const struct stat& folder, const std::string& path);

    /// @brief Whether nobody but the user and the superuser steers.
    bool IsEmpty() const { return m_steerers.empty(); }

    /// @brief Nothing when every steerer may write in the folder @p folder
    /// by its permission bits; else a sentence naming one who may not and
    /// the link by which they steer ("user bob, who placed or may replace
    /// the link '/d/libs',").
    std::string WhoMayNotWrite(const struct stat& folder) const;

    /// @brief As WhoMayNotWrite, for reading @p entry (a folder: listing and
    /// entering it).
    std::string WhoMayNotRead(const struct stat& entry) const;

    /// @brief As WhoMayNotWrite, for passing through the folder @p folder.
    std::string WhoMayNotEnter(const struct stat& folder) const;

private:
    struct TSteerer {
        enum class EKind { User, Group, Everyone } kind;
        unsigned id = 0;
        std::vector<gid_t> groups; ///< a user's groups, as far as they are known
        std::string link;
    };
    void Add(TSteerer steerer);
    std::string WhoMayNot(const struct stat& st, mode_t user, mode_t group, mode_t other) const;

    std::vector<TSteerer> m_steerers;
};

} // namespace qor::core::detail
