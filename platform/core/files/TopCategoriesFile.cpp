/*
 * Reads and writes the category order file: Parse turns each trimmed line that is neither blank
 * nor a comment into a name, in file order, and Format writes one name per line, then gives the
 * text the line ending of @p oldText.
 */
#include "platform/core/files/TopCategoriesFile.h"

#include "platform/core/FileIo.h"
#include "platform/core/files/LineEnding.h"
#include "platform/core/files/LineWords.h"

namespace qor::core::files::top_categories {

std::vector<CStringU> Parse(const std::string& text)
{
    std::vector<CStringU> names;
    for (const auto& line : detail::SplitLines(text)) {
        // Trimmed first, so an indented comment is still skipped and a name keeps no surrounding
        // spaces.
        const std::string t = Trim(line);
        if (!IsCommentOrBlank(t))
            names.push_back(detail::FromNative(t));
    }
    return names;
}

std::string Format(const std::vector<CStringU>& names, const std::string& oldText)
{
    std::string out;
    for (const auto& n : names)
        out += detail::Native(n) + "\n";
    return WithLineEndOf(std::move(out), oldText);
}

} // namespace qor::core::files::top_categories
