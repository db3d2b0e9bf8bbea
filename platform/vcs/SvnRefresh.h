#pragma once
// Reading the version-control state of many objects at once: one svn
// status run per working copy (over the folder that holds all the objects
// of that copy, or over the objects themselves when they are few) and one
// info run for the branch, then hash look-ups per object.

#include "platform/vcs/VcsTypes.h"

#include "platform/core/TBaseObject.h"

#include <memory>
#include <vector>

namespace qvcs::svn {

/// @brief What a refresh asks the repository.
enum class TRepositoryRead {
    /// Its locks and newer versions, from the server (without it, they stay
    /// as shown).
    Ask,
    /// Nothing: right after this copy locked or released every file of the
    /// objects, the locks on them are the copy's own, which it knows itself;
    /// the newer-version mark stays as shown.
    OwnLocksOnly,
    /// Nothing: a design just opened shows at once what its working copy
    /// knows (status, version, branch, its own locks) for the objects it
    /// holds, without listing the files of its views; colleagues' locks and
    /// newer versions wait for a refresh.
    WorkingCopyOnly,
};

/// @brief One record per object and per object inside it (libraries,
/// cells, views, files), outermost first, each object once. An object in
/// no working copy is "unversioned". Without the repository, the local
/// state is read.
TVcsInfoRecords gReadVcsInfo(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                             TRepositoryRead read = TRepositoryRead::Ask);

} // namespace qvcs::svn
