/*
 * Builds the path of a category's "<name>.Cat" file in a library folder, tells whether a file name
 * is one, and converts between such a file's text and its member list. Parse keeps only lines of
 * exactly two words that begin with "cell" or "category". Format writes the members after the old
 * text's comment lines and puts back the old text's line ending.
 */
#include "platform/core/files/CategoryFile.h"

#include "platform/core/FileIo.h"
#include "platform/core/Utils.h"
#include "platform/core/files/LineEnding.h"
#include "platform/core/files/LineWords.h"

#include <cstring>

namespace qor::core::files::category {

std::string PathIn(const std::string& libraryFolder, const std::string& name)
{
    return detail::Join(libraryFolder, name + kSuffix);
}

bool IsFileName(const std::string& fileName, std::string* name)
{
    const std::size_t suffix = std::strlen(kSuffix);
    // The name must be longer than the suffix, so ".Cat" alone is refused. The match is
    // case-sensitive, so "a.cat" is not a category file.
    if (fileName.size() <= suffix || fileName.compare(fileName.size() - suffix, suffix, kSuffix) != 0)
        return false;
    const std::string stem = fileName.substr(0, fileName.size() - suffix);
    // The stem must also pass the cell-name check, in its converted form. @p name is written only
    // when this check succeeds.
    if (!utils::gIsValidOaObjectName(detail::FromNative(stem), utils::eOaCell))
        return false;
    if (name)
        *name = stem;
    return true;
}

std::vector<TCategoryMemberName> Parse(const std::string& text)
{
    std::vector<TCategoryMemberName> members;
    for (const auto& line : detail::SplitLines(text)) {
        if (IsCommentOrBlank(Trim(line)))
            continue;
        const auto words = Words(line);
        // A line with more words, like "cell a b", or an unknown first word is dropped without any
        // report.
        if (words.size() != 2 || (words[0] != "cell" && words[0] != "category"))
            continue;
        members.push_back({words[0] == "category", detail::FromNative(words[1])});
    }
    return members;
}

std::string Format(const std::vector<TCategoryMemberName>& members, const std::string& oldText)
{
    // The old comment lines all move to the top, even those that stood between members.
    std::string out = KeptComments(oldText);
    for (const auto& m : members)
        out += std::string(m.isCategory ? "category " : "cell ") + detail::Native(m.name) + "\n";
    return WithLineEndOf(std::move(out), oldText);
}

} // namespace qor::core::files::category
