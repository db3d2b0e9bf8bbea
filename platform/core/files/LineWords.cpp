/*
 * Provides the text helpers that every line format shares: trimming, word splitting, the test for
 * comment and blank lines, and KeptComments. The Format functions put KeptComments' output first,
 * so that "#" lines survive a rewrite.
 */
#include "platform/core/files/LineWords.h"

#include "platform/core/FileIo.h"

namespace qor::core::files {

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    // Only blank, tab and CR are stripped; any other whitespace, such as a form feed, stays.
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::string_view TrimView(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool IsCommentOrBlank(const std::string& trimmed) { return trimmed.empty() || trimmed[0] == '#'; }

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t e = i;
        // A run of blanks and tabs acts as one separator, and leading or trailing ones make no
        // empty words. For example, "  a\t\tb " gives "a" and "b". A CR is not a separator and
        // stays inside a word.
        while (e < text.size() && text[e] != ' ' && text[e] != '\t')
            ++e;
        if (e > i)
            words.push_back(text.substr(i, e - i));
        i = e;
    }
    return words;
}

std::string KeptComments(const std::string& oldText)
{
    std::string out;
    for (const auto& line : detail::SplitLines(oldText)) {
        const std::string t = Trim(line);
        // Each kept line keeps its indentation, because the untrimmed line is appended. Blank
        // lines are dropped.
        if (!t.empty() && t[0] == '#')
            out += line + "\n";
    }
    return out;
}

} // namespace qor::core::files
