#pragma once
// What svn knows of the paths of a design, for the rule of who steers a way:
// whether a definitions file, a link or a folder is versioned (or
// scheduled), the root of its working copy as svn names it and its
// repository; and the committed text of a versioned definitions file, to
// tell the lines the user added. Both ask the working copy only (no server).

#include "platform/core/steering/RepositoryReach.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvcs::svn {

/// @brief One "svn info" run over @p paths: each that svn knows goes into
/// @p known (under the path as asked) with its working copy and repository.
/// @return false when svn gave no answer to rely on.
bool gLookUpVersionedSteps(const std::vector<std::string>& paths,
                           std::map<std::string, qor::core::detail::TVersionedPath>& known);

/// @brief The repository-relative URL of the working copy root @p root as
/// the last gLookUpVersionedSteps saw it (none when it did not ask about
/// it, or svn changed a working copy since).
std::optional<QString> gKnownRootUrl(const QString& root);

/// @brief Forgets what gKnownRootUrl knows: svn changed a working copy.
void gForgetKnownRootUrls();

/// @brief "svn cat -r BASE" of @p path; none when svn cannot tell it.
std::optional<std::string> gCommittedTextOf(const std::string& path);

/// @brief Installs both as the model's lookups.
void gInstallVersionedStepsLookup();

} // namespace qvcs::svn
