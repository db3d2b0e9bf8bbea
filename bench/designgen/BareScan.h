#pragma once
// The yardstick for opening a design: list the library, cell and view
// folders with readdir and read each view's master.tag, nothing more.

#include <cstdint>
#include <string>
#include <vector>

namespace cellarium::designgen {

/// @brief Counts of a bare scan.
struct TBareScanResult {
    std::int64_t libraries = 0;
    std::int64_t cells = 0;
    std::int64_t views = 0;    ///< view folders that hold a readable master.tag
    std::int64_t tagBytes = 0; ///< bytes read from master.tag files
    std::int64_t files = 0;    ///< files in view folders (gBareScanWithFiles only)
};

/// @brief Scans the given library folders: their sub-folders are cells, the
/// cells' sub-folders with a master.tag are views, whose tag is read.
/// Folders that cannot be opened are skipped; hidden entries are ignored.
TBareScanResult gBareScan(const std::vector<std::string>& libraryFolders);

/// @brief The same scan on @p threads threads: the libraries are listed
/// first, then the cells are shared out one at a time.
TBareScanResult gParallelBareScan(const std::vector<std::string>& libraryFolders, int threads);

/// @brief gBareScan plus a readdir of every view folder: the floor of
/// showing the files of every view. files counts their entries.
TBareScanResult gBareScanWithFiles(const std::vector<std::string>& libraryFolders);

/// @brief The resident memory of this process in bytes (0 when unknown).
std::int64_t gResidentBytes();
/// @brief The peak resident memory of this process in bytes (0 when unknown).
std::int64_t gPeakResidentBytes();

} // namespace cellarium::designgen
