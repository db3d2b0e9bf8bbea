#pragma once
// Line and word helpers that the text formats of the design files share.

#include <string>
#include <vector>

namespace qor::core::files {

/// @brief @p s without leading and trailing blanks, tabs and carriage returns.
std::string Trim(const std::string& s);
/// @brief Whether a trimmed line is blank or a "#" comment.
bool IsCommentOrBlank(const std::string& trimmed);
/// @brief The words of a line, split at blanks and tabs.
std::vector<std::string> Words(const std::string& text);
/// @brief The comment lines of @p oldText, each ended by "\n".
std::string KeptComments(const std::string& oldText);

} // namespace qor::core::files
