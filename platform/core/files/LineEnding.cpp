/*
 * Finds a text's line ending from its first break and converts "\n"-ended text to that ending, so
 * a rewrite keeps the file's ending.
 */
#include "platform/core/files/LineEnding.h"

namespace qor::core::files {

std::string_view LineEndOf(std::string_view text)
{
    const auto at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n')
        return "\n";
    // Examples: "a\r\nb" gives "\r\n", "a\rb" gives "\r", and a final lone "\r" also gives "\r".
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

std::string WithLineEnd(std::string lfText, std::string_view lineEnd)
{
    // LF text is returned unchanged, with no copy.
    if (lineEnd == "\n")
        return lfText;
    std::string out;
    out.reserve(lfText.size() + lfText.size() / 16);
    std::size_t start = 0;
    for (std::size_t at; (at = lfText.find('\n', start)) != std::string::npos; start = at + 1) {
        out.append(lfText, start, at - start);
        out += lineEnd;
    }
    out.append(lfText, start, std::string::npos);
    return out;
}

} // namespace qor::core::files
