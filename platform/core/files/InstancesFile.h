#pragma once
// The instances file of a view folder: one "library cell view" line per
// master the view places; comments and other lines are kept where they stand.

#include "platform/core/TCore.h"
#include "platform/core/files/DesignFileText.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::core::files::instances {

inline constexpr const char* kName = ".cellarium-instances";
inline constexpr TFileKind kKind{"instances file", 64LL << 20};

/// @brief The file in a view folder.
std::string PathIn(const std::string& viewFolder);

/// @brief The masters of a file's text, in file order (repeats kept).
std::vector<TInstanceRef> Parse(std::string_view text);

/// @brief The masters placed by the view in @p viewFolder, read as a design
/// file (never through another user's link, never blocking, bounded).
/// @return an empty list when there is no file or it cannot be read.
std::vector<TInstanceRef> Read(const std::string& viewFolder);

/// @brief The text that places @p instances, made from @p oldText: its
/// comments stay at the top and its line ending is kept.
std::string Format(const std::vector<TInstanceRef>& instances, const std::string& oldText);

/// @brief What to do with one instance while rewriting: keep it, replace its
/// master (a value), or remove it.
struct TEdit {
    bool remove = false;
    std::optional<TInstanceRef> replacement;
};

/// @brief Applies @p edit to every instance line of @p text.
/// @return the new text, or std::nullopt when no line changed. Lines that are
/// not instances (comments, blank or malformed lines) are kept as they
/// stand, and so is the file's line ending.
std::optional<std::string> Rewrite(std::string_view text, const std::function<TEdit(const TInstanceRef&)>& edit);

} // namespace qor::core::files::instances
