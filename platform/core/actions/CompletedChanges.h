#pragma once
// Changes of another program of the user's that a command of ours completed
// on its way. The open model does not hold what such a change made, so every
// change in its folders is refused, with one sentence, until the design is
// read again.

#include <string>
#include <vector>

namespace qor::core::actions::completed {

/// @brief Notes a change completed in @p folders (absolute) that process
/// @p process had begun.
void Note(const std::string& process, const std::vector<std::string>& folders);

/// @brief Throws TModelError with the sentence of the completed changes when
/// one of @p folders (absolute) is, holds or lies inside a folder of one.
void RequireUntouched(const std::vector<std::string>& folders);

/// @brief The design was read again: nothing is out of date any more.
void Forget();

} // namespace qor::core::actions::completed
