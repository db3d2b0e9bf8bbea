#pragma once
// Small helpers of the model: names, times, paths, version-control filters.

#include "foundation/CStringU.h"

#include <cstdint>

#include <memory>
#include <string_view>
#include <vector>

namespace qor::core {
class TBaseObject;
}

namespace qor::core::utils {

/// @brief Object kinds for name checks.
enum TOaObjectKind : int { eOaLibrary = 1, eOaCell = 2, eOaView = 3 };

/// @brief Whether a name is a valid library, cell or view name: not empty,
/// not "." or "..", no white space or control character, none of
/// / \ " { } [ ] $ ; (so names are safe in paths and commands).
bool gIsValidOaObjectName(const CStringU& name, int kind);

/// @brief Whether bytes are well-formed standard UTF-8 without a NUL
/// character (also not in Tcl's two-byte form) and without a lone or
/// encoded surrogate: text that can name a file and be read back as written.
bool gIsCleanUtf8(std::string_view text);

/// @brief The first line (from 1) that is a conflict marker an unresolved
/// merge leaves ("<<<<<<< .mine", "=======", ">>>>>>> .r2", "|||||||"
/// alone or followed by a blank); 0 when there is none.
long long gConflictMarkerLine(std::string_view content);

/// @brief Time types of gGetTime.
enum TTimeType : int {
    eTimeCreated = 0,         ///< "YYYY-MM-DD hh:mm:ss" (birth time where known, else status change)
    eTimeModified = 1,        ///< "YYYY-MM-DD hh:mm:ss"
    eTimeModifiedPrecise = 2, ///< "YYYY-MM-DD hh:mm:ss.nnnnnnnnn", for change detection
};
/// @brief A file's or folder's time in local time; empty when the path does
/// not exist or the type is unknown.
CStringU gGetTime(const CStringU& path, int timeType);
/// @brief A time (seconds since the epoch) as gGetTime writes it.
CStringU gFormatTime(std::int64_t seconds, long nanoseconds, bool precise);

/// @brief Paths are native on this platform: returns the path unchanged.
CStringU gConvert2WindowsPath(const CStringU& path);

/// @brief Removes a folder with everything in it.
/// @return false with a message when something could not be removed
/// (a path that does not exist counts as removed).
bool gDeleteDirectory(const CStringU& path, CStringU* message = nullptr);

/// @brief Objects under version control: "VC Status" neither empty nor
/// "unmanaged".
std::vector<std::shared_ptr<TBaseObject>>
gExtractManagedObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects);
/// @brief Objects not under version control ("VC Status" empty or "unmanaged").
std::vector<std::shared_ptr<TBaseObject>>
gExtractUnmanagedObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects);
/// @brief Managed objects with changes to commit ("VC Status" one of
/// "modified", "added", "deleted", "replaced", "conflicted").
std::vector<std::shared_ptr<TBaseObject>>
gExtractUncommittedObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects);

} // namespace qor::core::utils
