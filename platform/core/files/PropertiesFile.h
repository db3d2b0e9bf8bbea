#pragma once
// The property file of a library, cell or view folder: one
// "type<TAB>name<TAB>value" line per property, values escaped; comments and
// lines of other tools or newer versions are kept where they stand.

#include "platform/core/TProperty.h"
#include "platform/core/files/DesignFileText.h"

#include <string>
#include <vector>

namespace qor::core::files::properties {

inline constexpr const char* kName = ".cellarium-properties";
inline constexpr TFileKind kKind{"property file", 16LL << 20};

/// @brief The file in an object's folder.
std::string PathIn(const std::string& folder);

/// @brief The properties of a file's text; bad lines go to @p problems.
TProperties Parse(const std::string& text, std::vector<std::string>* problems = nullptr);

/// @brief The text of @p properties made from @p oldText: each property
/// stays on its line, new ones go at the end, everything else stays as it
/// is, and the file keeps its line ending. Linear in the size of both.
std::string Format(const TProperties& properties, const std::string& oldText);

/// @brief The properties of an object's folder as the panes and commands
/// show them.
struct TRead {
    TProperties properties;
    /// why the file could not be read (too large, a link, in conflict): the
    /// properties are then empty rather than half a file's; empty when read
    std::string problem;
};
TRead Read(const std::string& folder);

/// @brief The work the parser and writer of property files have done since
/// ResetWorkCount: one step for each line read or written and for each
/// property name a line is matched against. The cost guards count it,
/// never time it: a change of a file twice as large may take at most twice
/// the steps.
long long WorkCount();
void ResetWorkCount();

/// @brief The reason, for the report of an open, why a folder's property
/// file will not be read because of its size; empty when it will. Costs one
/// lstat: call it only where the folder's listing holds the file.
std::string SizeProblem(const std::string& folder);

} // namespace qor::core::files::properties
