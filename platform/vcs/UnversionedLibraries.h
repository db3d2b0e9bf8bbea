#pragma once
// Before a definitions file is committed: the definitions the commit makes
// the repository's whose library folders svn does not know. A committer
// reaches only versioned folders, so such a library is read-only from the
// next open; the user hears it first, with the way out.

#include "foundation/CStringU.h"

#include <vector>

namespace qor::core {
class TLibDefs;
}

namespace qvcs::svn {

/// @brief One sentence for each library that @p file defines in a line not
/// yet committed while its folder is not under version control, naming
/// `library manage`. Asks svn once (the committed text and one "svn info").
std::vector<CStringU> gUnversionedLibraryNotes(const qor::core::TLibDefs& file);

} // namespace qvcs::svn
