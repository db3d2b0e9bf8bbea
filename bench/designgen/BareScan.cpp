/*
 * Walks library folders with raw POSIX directory calls to count cells, views and master.tag bytes,
 * as a floor for opening a design. Scan drives ForEachSubFolder twice: once over a library's
 * cells, and once, through ScanCell, over a cell's views. There ReadTag decides whether a
 * sub-folder counts as a view, and CountEntries optionally counts its files. gParallelBareScan
 * lists the cells on the calling thread first, then workers pull cell paths through a shared
 * atomic index into per-thread results, which are summed after all threads join. The two memory
 * readers parse Linux /proc files and return 0 when they cannot.
 */
#include "bench/designgen/BareScan.h"

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace cellarium::designgen {

namespace {

// Calls @p onFolder with the name of every sub-folder of @p fd (not hidden).
template <typename F>
void ForEachSubFolder(int fd, F&& onFolder)
{
    // Takes ownership of fd: it is closed here when fdopendir fails and by closedir otherwise, so
    // callers must not close it again.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        // The leading-dot test skips hidden entries along with "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some filesystems report DT_UNKNOWN; then fstatat decides, and with flags 0 it follows
        // symbolic links.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            onFolder(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

// Returns the size in bytes of the view's master.tag, or -1 when it cannot be opened; the bytes
// are counted, not kept, and reading stops when read returns 0 or an error.
std::int64_t ReadTag(int viewFd)
{
    int fd = ::openat(viewFd, "master.tag", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[512];
    std::int64_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        total += n;
    ::close(fd);
    return total;
}

// Counts the entries of a folder other than "." and "..".
std::int64_t CountEntries(int fd)
{
    // The descriptor is duplicated because closedir closes the one it wraps, and the caller still
    // uses viewFd afterwards.
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir)
        return 0;
    std::int64_t n = 0;
    while (dirent* entry = ::readdir(dir))
        if (!(entry->d_name[0] == '.' && (!entry->d_name[1] || (entry->d_name[1] == '.' && !entry->d_name[2]))))
            ++n;
    ::closedir(dir);
    return n;
}

// The views of one cell folder (opened relative to parent).
void ScanCell(int parent, const char* cellName, bool withFiles, TBareScanResult& result)
{
    int cellFd = ::openat(parent, cellName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cellFd < 0)
        return;
    // A cell counts as soon as its folder opens, even if none of its sub-folders turns out to be a
    // view.
    ++result.cells;
    ForEachSubFolder(cellFd, [&](int cellDir, const char* viewName) {
        int viewFd = ::openat(cellDir, viewName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (viewFd < 0)
            return;
        std::int64_t bytes = ReadTag(viewFd);
        // Files are counted only for folders with a readable master.tag, the same folders that
        // count as views.
        if (withFiles && bytes >= 0)
            result.files += CountEntries(viewFd);
        ::close(viewFd);
        if (bytes < 0)
            return;
        ++result.views;
        result.tagBytes += bytes;
    });
}

TBareScanResult Scan(const std::vector<std::string>& libraryFolders, bool withFiles)
{
    TBareScanResult result;
    for (const std::string& folder : libraryFolders) {
        int libFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (libFd < 0)
            continue;
        ++result.libraries;
        // ForEachSubFolder takes over libFd and closes it.
        ForEachSubFolder(libFd,
                         [&](int parent, const char* cellName) { ScanCell(parent, cellName, withFiles, result); });
    }
    return result;
}

} // namespace

TBareScanResult gBareScan(const std::vector<std::string>& libraryFolders) { return Scan(libraryFolders, false); }

TBareScanResult gBareScanWithFiles(const std::vector<std::string>& libraryFolders)
{
    return Scan(libraryFolders, true);
}

TBareScanResult gParallelBareScan(const std::vector<std::string>& libraryFolders, int threads)
{
    TBareScanResult total;
    std::vector<std::string> cells;
    for (const std::string& folder : libraryFolders) {
        int libFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (libFd < 0)
            continue;
        ++total.libraries;
        ForEachSubFolder(libFd, [&](int, const char* cellName) { cells.push_back(folder + "/" + cellName); });
    }
    std::atomic<std::size_t> next{0};
    // At least one worker runs even when threads is 0 or negative, so every cell is still scanned.
    std::vector<TBareScanResult> parts(static_cast<std::size_t>(std::max(1, threads)));
    std::vector<std::thread> workers;
    for (auto& part : parts)
        workers.emplace_back([&] {
            // Each fetch-and-increment hands out one cell index. With 3 cells and 2 workers,
            // indices 0 to 2 go to whichever worker asks first, and both stop once they draw 3 or
            // more.
            for (std::size_t i; (i = next++) < cells.size();)
                ScanCell(AT_FDCWD, cells[i].c_str(), false, part);
        });
    for (auto& worker : workers)
        worker.join();
    // files is not summed because ScanCell runs here with withFiles false.
    for (const auto& part : parts) {
        total.cells += part.cells;
        total.views += part.views;
        total.tagBytes += part.tagBytes;
    }
    return total;
}

std::int64_t gResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    // statm's second field is resident pages: 25,600 pages of 4,096 bytes give 104,857,600 bytes.
    return resident * ::sysconf(_SC_PAGESIZE);
}

std::int64_t gPeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            std::int64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    return 0;
}

} // namespace cellarium::designgen
