#pragma once
// Finding the working copy that holds a folder on disk, without running
// svn: its root is the nearest folder at or above it that holds svn's own
// ".svn" folder (a link of that name makes none). The one finder of the
// program: the version-control layer groups paths by it, and the rule of
// who steers a way asks it which working copy a step lies in. Each folder
// is looked at once per finder, so many paths of one design cost a few
// look-ups.

#include <map>
#include <string>

namespace qor::core::detail {

class TWorkingCopyFinder {
public:
    /// @brief The root of the working copy holding the absolute, clean
    /// folder @p folder; "" when it lies in none.
    std::string RootOf(const std::string& folder);

private:
    std::map<std::string, std::string> m_roots; ///< folder -> its root ("" none)
};

} // namespace qor::core::detail
