#pragma once
// Library folders read by worker threads before the model is built from
// them: the listings of each library and cell folder and the type of each
// view. The model then builds its objects on one thread, in the same order
// and with the same change messages as if it had read the disk itself, and
// it builds each library as soon as its folders are read: its load notices
// come while the rest is still being read. Internal to the model.

#include "foundation/CStringU.h"
#include "platform/core/FileIo.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor::core::detail {

class TLibrariesReadAhead;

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
    /// why its property file is over its bound; empty when it is not (checked
    /// here so that the open's one thread makes no call per folder for it)
    std::string oversizeProperties;
    /// a library's: the reader of its cells, which may still be reading
    /// them (see TLibrariesReadAhead::WaitFor)
    TLibrariesReadAhead* reader = nullptr;
    bool read = false; ///< a cell's: read whole (under the reader's lock)
};

/// @brief The folders of a list of libraries, read in parallel. A folder
/// named by several libraries (aliases) is read once. The library folders
/// are listed before the constructor returns; their cells are read in the
/// order of the libraries by threads of its own, which end before the object
/// does.
class TLibrariesReadAhead {
public:
    explicit TLibrariesReadAhead(const std::vector<std::string>& libraryFolders);
    ~TLibrariesReadAhead();
    TLibrariesReadAhead(const TLibrariesReadAhead&) = delete;
    TLibrariesReadAhead& operator=(const TLibrariesReadAhead&) = delete;

    /// @brief The folder of the i-th library given; its cells may still be
    /// being read.
    const TFolderReadAhead& Get(std::size_t i) const { return m_folders[m_index[i]]; }
    /// @brief Waits until the cell (one of a library's folders) is read.
    void WaitFor(const TFolderReadAhead& cell);

private:
    struct TCellRef {
        std::size_t library, entry;
    };
    void ReadCells();

    std::vector<TFolderReadAhead> m_folders;
    std::vector<std::size_t> m_index;
    std::vector<std::string> m_paths; ///< of m_folders
    std::vector<TCellRef> m_cells;    ///< in the order of the libraries
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_read;
    std::vector<std::thread> m_workers;
};

/// @brief A folder's entries (without "." and ".."), sorted by name; empty
/// when the folder cannot be read (@p unreadable then says why).
std::vector<TDirEntry> SortedEntries(const std::string& folder, std::string* unreadable = nullptr);

/// @brief A seam for tests: @p hook is called on the reading thread before
/// each cell folder is read (nullptr: none), so a test can hold one read.
void gSetCellReadHook(std::function<void(const std::string& folder)> hook);

} // namespace qor::core::detail
