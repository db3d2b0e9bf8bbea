#pragma once
// What a write did not do quite as asked though it succeeded (a replaced
// file that could not keep its group): gathered by the model's file writes,
// said by the command that made them.

#include <string>
#include <vector>

namespace qor::core {

/// @brief The notices gathered since the last call, oldest first; clears them.
std::vector<std::string> gTakeFileNotices();

namespace detail {

/// @brief Adds a notice (safe on any thread).
void AddFileNotice(std::string text);

} // namespace detail

} // namespace qor::core
