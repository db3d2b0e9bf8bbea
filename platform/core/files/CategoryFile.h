#pragma once
// A category file of a library folder ("<name>.Cat"): one "cell <name>" or
// "category <name>" line per member, in order; comment lines are kept.

#include "platform/core/TCategory.h"
#include "platform/core/files/DesignFileText.h"

#include <string>
#include <vector>

namespace qor::core::files::category {

inline constexpr const char* kSuffix = ".Cat";
inline constexpr TFileKind kKind{"category file", 4LL << 20};

/// @brief The file of category @p name in a library folder.
std::string PathIn(const std::string& libraryFolder, const std::string& name);
/// @brief Whether @p fileName names a category file; @p name receives the
/// category's name.
bool IsFileName(const std::string& fileName, std::string* name = nullptr);

/// @brief The members in order (bad lines are skipped).
std::vector<TCategoryMemberName> Parse(const std::string& text);
/// @brief The text for @p members made from @p oldText: its comment lines
/// stay at the top and its line ending is kept.
std::string Format(const std::vector<TCategoryMemberName>& members, const std::string& oldText);

} // namespace qor::core::files::category
