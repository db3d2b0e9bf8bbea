#pragma once
// Library folders read by worker threads before the model is built from
// them: the listings of each library and cell folder and the type of each
// view. The model then builds its objects on one thread, in the same order
// and with the same change messages as if it had read the disk itself.
// Internal to the model.

#include "foundation/CStringU.h"
#include "platform/core/FileIo.h"

#include <string>
#include <vector>

namespace qor::core::detail {

/// @brief One folder as read ahead.
struct TFolderReadAhead {
    std::vector<TDirEntry> entries; ///< sorted by name; empty when unreadable
    /// a library's: per entry, the listing of the sub-folder (cell); empty
    /// for files and hidden entries
    std::vector<TFolderReadAhead> folders;
    /// a cell's: per entry, the view type of the sub-folder (view)
    std::vector<CStringU> viewTypes;
    /// why the folder could not be listed; empty when it was
    std::string unreadable;
};

/// @brief The folders of a list of libraries, read in parallel. A folder
/// named by several libraries (aliases) is read once.
class TLibrariesReadAhead {
public:
    explicit TLibrariesReadAhead(const std::vector<std::string>& libraryFolders);
    /// @brief The folder of the i-th library given.
    const TFolderReadAhead& Get(std::size_t i) const { return m_folders[m_index[i]]; }

private:
    std::vector<TFolderReadAhead> m_folders;
    std::vector<std::size_t> m_index;
};

/// @brief A folder's entries (without "." and ".."), sorted by name; empty
/// when the folder cannot be read (@p unreadable then says why).
std::vector<TDirEntry> SortedEntries(const std::string& folder, std::string* unreadable = nullptr);

} // namespace qor::core::detail
