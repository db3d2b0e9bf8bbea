#pragma once
// The reservation and disk-lock marks of an object: a file in its folder
// (or beside a design file) whose first line names the user who holds it.
// Marks belong to the original: a copy leaves them behind, and version
// control never records them.

#include "platform/core/files/DesignFileText.h"

#include <string>

namespace qor::core {
class TBaseObject;
}

namespace qor::core::files::marks {

inline constexpr const char* kReserved = ".cellarium-reserved";
inline constexpr const char* kLocked = ".cellarium-locked";
inline constexpr TFileKind kKind{"mark file", 4096};

/// @brief Where the mark @p mark (kReserved or kLocked) of an object lives:
/// in its folder, or beside a file.
std::string PathOf(const TBaseObject& object, const char* mark);
/// @brief Whether @p fileName is a mark, of a folder or of a file.
bool IsMarkName(const std::string& fileName);

/// @brief The holder a mark file names.
struct THolder {
    bool marked = false; ///< a mark stands there (readable or not)
    std::string user;    ///< its first line, printable (PrintableHolder); empty when it has none
    std::string problem; ///< why it could not be read (a link, a FIFO, too large)
};
THolder ReadHolder(const std::string& path);

} // namespace qor::core::files::marks
