#include "platform/core/FolderReadAhead.h"

#include "platform/core/ModelInternals.h"
#include "platform/core/WorkerPool.h"

#include <algorithm>
#include <unordered_map>

namespace qor::core::detail {

namespace {

// Entries that the model takes for child containers (it also checks the names).
bool IsChildFolder(const TDirEntry& entry) { return entry.isDir && entry.name[0] != '.'; }

} // namespace

std::vector<TDirEntry> SortedEntries(const std::string& folder, std::string* unreadable)
{
    std::vector<TDirEntry> entries;
    if (!ListDir(folder, entries) && unreadable)
        *unreadable = LastErrorText();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

TLibrariesReadAhead::TLibrariesReadAhead(const std::vector<std::string>& libraryFolders)
{
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<const std::string*> distinct;
    m_index.reserve(libraryFolders.size());
    for (const auto& folder : libraryFolders) {
        const auto [it, added] = seen.emplace(folder, distinct.size());
        if (added)
            distinct.push_back(&folder);
        m_index.push_back(it->second);
    }
    m_folders.resize(distinct.size());
    gParallelFor(distinct.size(), [&](std::size_t i) {
        TFolderReadAhead& library = m_folders[i];
        library.entries = SortedEntries(*distinct[i], &library.unreadable);
        library.folders.resize(library.entries.size());
    });
    // Cells are shared out one by one: libraries differ much in size.
    struct TCellRef {
        std::size_t library, entry;
    };
    std::vector<TCellRef> cells;
    for (std::size_t l = 0; l < m_folders.size(); ++l)
        for (std::size_t e = 0; e < m_folders[l].entries.size(); ++e)
            if (IsChildFolder(m_folders[l].entries[e]))
                cells.push_back({l, e});
    gParallelFor(cells.size(), [&](std::size_t i) {
        const auto [l, e] = cells[i];
        const std::string folder = Join(*distinct[l], m_folders[l].entries[e].name);
        TFolderReadAhead& cell = m_folders[l].folders[e];
        cell.entries = SortedEntries(folder, &cell.unreadable);
        cell.viewTypes.resize(cell.entries.size());
        for (std::size_t v = 0; v < cell.entries.size(); ++v)
            if (IsChildFolder(cell.entries[v]))
                cell.viewTypes[v] = ReadViewType(Join(folder, cell.entries[v].name));
    });
}

} // namespace qor::core::detail
