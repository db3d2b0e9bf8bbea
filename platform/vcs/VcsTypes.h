#pragma once
// Values that version control hands to the rest of the program.

#include "platform/vcsobj/ToolVcsObjects.h"

#include "foundation/CStringU.h"

#include <map>
#include <memory>
#include <vector>

namespace qvcs {

/// @brief The version-control state of one object, as a refresh read it.
struct TVcsInfoRecord {
    std::shared_ptr<TVcsObject> object;
    CStringU status;   ///< "normal", "modified", "unversioned", ...
    CStringU version1; ///< working revision
    CStringU version2; ///< "*" when the repository holds a newer one
    CStringU lockedBy; ///< owner(s) of repository locks
    CStringU branch;   ///< "trunk", "branches/x", "tags/x" or empty
    /// The repository was not read (unreachable, or the user cancelled):
    /// version2 and lockedBy are unknown, not empty.
    bool repositoryUnread = false;
};
using TVcsInfoRecords = std::vector<TVcsInfoRecord>;

/// @brief Results of an operation on several objects: one status per
/// object, and statuses that concern no single object.
using TVcsOperationStatuses = std::vector<TVcsOperationStatus>;
struct TVcsOperationResult {
    std::map<std::shared_ptr<TToolSpecificVcsObject>, TVcsOperationStatus> objects;
    TVcsOperationStatuses statuses;
    /// Every status successful.
    bool IsSuccessful() const;
    /// The messages of the failed statuses, one per line.
    CStringU GetFailureText() const;
};

} // namespace qvcs
