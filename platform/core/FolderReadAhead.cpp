/*
 * Reads the folders of a design's libraries on worker threads before the model builds from them.
 * The constructor drops repeated folder names, lists each distinct library folder in parallel,
 * then queues every non-hidden sub-folder entry as a cell and starts threads that take cells one
 * at a time from a shared counter. Reading a cell lists it, checks its property file and reads
 * each view's type. It then sets the cell's read flag under the mutex, and WaitFor blocks on that
 * flag. The destructor stops further cells from being taken and joins the threads.
 */
#include "platform/core/FolderReadAhead.h"

#include "platform/core/ModelInternals.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/files/MasterTagFile.h"
#include "platform/core/files/PropertiesFile.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace qor::core::detail {

namespace {

// Entries that the model takes for child containers (it also checks the names).
bool IsChildFolder(const TDirEntry& entry) { return entry.isDir && entry.name[0] != '.'; }

std::function<void(const std::string&)> cellReadHook;
std::atomic<bool> hasCellReadHook{false};

} // namespace

void gSetCellReadHook(std::function<void(const std::string& folder)> hook)
{
    // The flag drops before the function is replaced and rises only for a non-empty hook, because
    // readers test the flag before each call.
    hasCellReadHook = false;
    cellReadHook = std::move(hook);
    hasCellReadHook = static_cast<bool>(cellReadHook);
}

namespace {

// The size of a property file the listing holds, said at the open.
void CheckPropertiesSize(TFolderReadAhead& read, const std::string& folder)
{
    for (const auto& entry : read.entries)
        if (!entry.isDir && entry.name == files::properties::kName) {
            read.oversizeProperties = files::properties::SizeProblem(folder);
            return;
        }
}

} // namespace

std::vector<TDirEntry> SortedEntries(const std::string& folder, std::string* unreadable)
{
    std::vector<TDirEntry> entries;
    if (!ListDir(folder, entries) && unreadable)
        *unreadable = LastErrorText();
    // Sorting by name gives the model the same order whatever order the listing returned.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

TLibrariesReadAhead::TLibrariesReadAhead(const std::vector<std::string>& libraryFolders)
{
    std::unordered_map<std::string, std::size_t> seen;
    m_index.reserve(libraryFolders.size());
    for (const auto& folder : libraryFolders) {
        // The first index of a name is kept: folders {A, B, A} give paths {A, B} and index {0, 1,
        // 0}.
        const auto [it, added] = seen.emplace(folder, m_paths.size());
        if (added)
            m_paths.push_back(folder);
        m_index.push_back(it->second);
    }
    m_folders.resize(m_paths.size());
    gParallelFor(m_paths.size(), [&](std::size_t i) {
        TFolderReadAhead& library = m_folders[i];
        library.entries = SortedEntries(m_paths[i], &library.unreadable);
        CheckPropertiesSize(library, m_paths[i]);
        // Each cell slot is made before any worker starts and is never resized, so the workers
        // write into fixed places.
        library.folders.resize(library.entries.size());
        library.reader = this;
    });
    // Cells are shared out one by one: libraries differ much in size.
    for (std::size_t l = 0; l < m_folders.size(); ++l)
        for (std::size_t e = 0; e < m_folders[l].entries.size(); ++e)
            if (IsChildFolder(m_folders[l].entries[e]))
                m_cells.push_back({l, e});
            else
                m_folders[l].folders[e].read = true; // nothing to read
    // With one worker or at most one cell, the cells are read here before the constructor returns,
    // and no thread is started.
    const std::size_t threads = std::min(gWorkerCount(), m_cells.size());
    if (threads <= 1) {
        ReadCells();
        return;
    }
    m_workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t)
        m_workers.emplace_back([this] { ReadCells(); });
}

TLibrariesReadAhead::~TLibrariesReadAhead()
{
    // Workers finish the cell in hand and then take no other one. They are joined before the
    // members they use go away.
    m_stop = true;
    for (auto& worker : m_workers)
        worker.join();
}

void TLibrariesReadAhead::ReadCells()
{
    // fetch_add gives each cell index to exactly one thread.
    for (std::size_t i; !m_stop && (i = m_next.fetch_add(1, std::memory_order_relaxed)) < m_cells.size();) {
        const auto [l, e] = m_cells[i];
        const std::string folder = Join(m_paths[l], m_folders[l].entries[e].name);
        TFolderReadAhead& cell = m_folders[l].folders[e];
        if (hasCellReadHook)
            cellReadHook(folder);
        cell.entries = SortedEntries(folder, &cell.unreadable);
        CheckPropertiesSize(cell, folder);
        cell.viewTypes.resize(cell.entries.size());
        for (std::size_t v = 0; v < cell.entries.size(); ++v)
            if (IsChildFolder(cell.entries[v]))
                cell.viewTypes[v] = files::master_tag::ReadViewType(Join(folder, cell.entries[v].name));
        // Setting the flag under the mutex means WaitFor cannot test it and then miss this notify.
        const std::lock_guard lock(m_mutex);
        cell.read = true;
        m_read.notify_all();
    }
}

void TLibrariesReadAhead::WaitFor(const TFolderReadAhead& cell)
{
    std::unique_lock lock(m_mutex);
    m_read.wait(lock, [&] { return cell.read; });
}

} // namespace qor::core::detail
