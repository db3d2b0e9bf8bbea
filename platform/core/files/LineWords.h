#pragma once
// Line and word helpers that the text formats of the design files share.

#include <string>
#include <string_view>
#include <vector>

namespace qor::core::files {

/// @brief @p s without leading and trailing blanks, tabs and carriage returns.
std::string Trim(const std::string& s);
std::string_view TrimView(std::string_view s);

/// @brief Calls @p onLine with each line of @p text without its ending, as
/// detail::SplitLines splits (LF, CR LF and a lone CR each end a line), but
/// without copying the lines.
/// @return the number of lines.
template <class OnLine>
std::size_t ForEachLine(std::string_view text, OnLine&& onLine)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        std::size_t j = text.find_first_of("\r\n", i);
        if (j == std::string_view::npos)
            j = text.size();
        onLine(text.substr(i, j - i));
        i = j + ((j + 1 < text.size() && text[j] == '\r' && text[j + 1] == '\n') ? 2 : 1);
    }
    return count;
}
/// @brief Whether a trimmed line is blank or a "#" comment.
bool IsCommentOrBlank(const std::string& trimmed);
/// @brief The words of a line, split at blanks and tabs.
std::vector<std::string> Words(const std::string& text);
/// @brief The comment lines of @p oldText, each ended by "\n".
std::string KeptComments(const std::string& oldText);

} // namespace qor::core::files
