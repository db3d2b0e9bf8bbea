#pragma once
// A design file keeps the line ending it was written with: its lines are
// handled without it and it is put back when the file is rewritten.

#include <string>
#include <string_view>

namespace qor::core::files {

/// @brief The ending of the first line of @p text: "\r\n", "\r", or "\n"
/// (also when the text has no line break).
std::string_view LineEndOf(std::string_view text);

/// @brief @p lfText (lines ended by "\n" alone) with each "\n" made
/// @p lineEnd.
std::string WithLineEnd(std::string lfText, std::string_view lineEnd);

/// @brief @p lfText written with the line ending of @p oldText.
inline std::string WithLineEndOf(std::string lfText, std::string_view oldText)
{
    return WithLineEnd(std::move(lfText), LineEndOf(oldText));
}

} // namespace qor::core::files
