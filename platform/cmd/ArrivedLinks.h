#pragma once
// The versioned links an update or a checkout brought, told to the user. A
// link that now stands where a cell or view folder of the open design stood,
// or any link that leads out of the working copy, is named, and the library
// it is in takes no change until the design is opened again: reading the
// library after the update would otherwise take the link as one that stood
// at the open.

#include "foundation/CStringU.h"

#include <vector>

namespace qor::cmd {

class TArrivedLinkWatch {
public:
    /// @brief Takes the links the update reported and what the open design
    /// knew at their paths. Called after the update, before the model reads
    /// the disk again (it still holds the folders that stood there).
    void Take();

    /// @brief How the link at @p path is named beside "is now a link": that
    /// it leads out of the working copy and where; "" for any other path.
    CStringU Outside(const CStringU& path) const;

    /// @brief After the model read the disk again: holds the library each
    /// named link is in, and names the links; "" when none. Links at
    /// @p namedLibraries (paths of libraries the caller names as replaced)
    /// are left to the caller.
    CStringU Hold(const std::vector<CStringU>& namedLibraries) const;

private:
    struct TLink {
        CStringU path, target;
        bool outside = false;
        CStringU replaced; ///< "cell lib/name" or "view lib/cell/name" the model knew there
    };
    std::vector<TLink> m_links;
};

/// @brief The links of a new working copy that lead out of it, named; ""
/// when none (no design is open on it yet, so nothing is held).
CStringU gOutsideLinksOfCheckout();

} // namespace qor::cmd
