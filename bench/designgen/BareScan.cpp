#include "bench/designgen/BareScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace cellarium::designgen {

namespace {

// Calls @p onFolder with the name of every sub-folder of @p fd (not hidden).
template <typename F>
void ForEachSubFolder(int fd, F&& onFolder)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            onFolder(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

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

} // namespace

TBareScanResult gBareScan(const std::vector<std::string>& libraryFolders)
{
    TBareScanResult result;
    for (const std::string& folder : libraryFolders) {
        int libFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (libFd < 0)
            continue;
        ++result.libraries;
        ForEachSubFolder(libFd, [&](int parent, const char* cellName) {
            int cellFd = ::openat(parent, cellName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (cellFd < 0)
                return;
            ++result.cells;
            ForEachSubFolder(cellFd, [&](int cellDir, const char* viewName) {
                int viewFd = ::openat(cellDir, viewName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (viewFd < 0)
                    return;
                std::int64_t bytes = ReadTag(viewFd);
                ::close(viewFd);
                if (bytes < 0)
                    return;
                ++result.views;
                result.tagBytes += bytes;
            });
        });
    }
    return result;
}

std::int64_t gResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

} // namespace cellarium::designgen
