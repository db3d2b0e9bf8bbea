#pragma once
// The order of a library's top-level categories ("categories.TopCat"): one
// category name per line.

#include "foundation/CStringU.h"
#include "platform/core/files/DesignFileText.h"

#include <string>
#include <vector>

namespace qor::core::files::top_categories {

inline constexpr const char* kName = "categories.TopCat";
inline constexpr TFileKind kKind{"category order file", 4LL << 20};

/// @brief The names in order (comments and blank lines skipped).
std::vector<CStringU> Parse(const std::string& text);
/// @brief The text for @p names, with the line ending of @p oldText.
std::string Format(const std::vector<CStringU>& names, const std::string& oldText = {});

} // namespace qor::core::files::top_categories
