#pragma once
// What svn knows of the steps of a way to a library: a definitions file or
// a link that lies in a working copy is the repository's to steer only when
// svn made it, and a library in another working copy of the same repository
// is within the repository's reach. The open asks once, with one svn run.

#include <map>
#include <string>
#include <vector>

namespace qvcs::svn {

/// @brief One "svn info" run over @p paths: each that svn knows goes into
/// @p known with its repository's root URL (so is each working copy root).
/// @return false when svn gave no answer to rely on (then nothing counts as
/// unversioned).
bool gLookUpVersionedSteps(const std::vector<std::string>& paths, std::map<std::string, std::string>& known);

/// @brief Installs gLookUpVersionedSteps as the model's lookup.
void gInstallVersionedStepsLookup();

} // namespace qvcs::svn
