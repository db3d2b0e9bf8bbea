#pragma once
// The rules every layer applies to the design files by kind: which travel
// with a copy and which version control records.

#include <string>
#include <vector>

namespace qor::core::files {

/// @brief Whether a copy of a folder leaves the entry @p name behind: marks,
/// the folder's lock file and the temporaries of other changes belong to
/// the original. Property, instances and category files travel with it.
bool StaysBehindOnCopy(const std::string& name);

/// @brief The patterns (as svn's global-ignores takes them) of the files of
/// ours that version control never records: marks, the lock file and
/// temporaries. Property, instances and category files are the objects' own
/// and are recorded with them.
const std::vector<std::string>& UnversionedPatterns();

/// @brief Whether @p fileName is a data file of the model rather than a
/// design file of the user: the property file, and in a library folder the
/// category files and their order.
bool IsModelDataFile(const std::string& fileName, bool inLibraryFolder);

} // namespace qor::core::files
