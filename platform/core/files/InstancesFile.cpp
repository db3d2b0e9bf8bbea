/*
 * Reads, writes and edits a view folder's instances file, whose instance lines are three words:
 * library, cell and view. MasterOfLine is the one test for an instance line, shared by Parse and
 * Rewrite, and LineOf turns a master back into a line. Format rebuilds the whole file from a list
 * and keeps only its comment lines. Rewrite edits the file in place and leaves every other line
 * where it stands. Both put back the old text's line ending at the end.
 */
#include "platform/core/files/InstancesFile.h"

#include "platform/core/FileIo.h"
#include "platform/core/files/LineEnding.h"
#include "platform/core/files/LineWords.h"

namespace qor::core::files::instances {

namespace {

// The master of an instance line: exactly three words, not a comment.
bool MasterOfLine(const std::string& line, TInstanceRef& master)
{
    if (IsCommentOrBlank(Trim(line)))
        return false;
    // The words come from the trimmed line, so a trailing CR does not stick to the view word. A
    // line of two or four words is not an instance.
    const auto words = Words(Trim(line));
    if (words.size() != 3)
        return false;
    master = {detail::FromNative(words[0]), detail::FromNative(words[1]), detail::FromNative(words[2])};
    return true;
}

std::string LineOf(const TInstanceRef& r)
{
    return detail::Native(r.library) + " " + detail::Native(r.cell) + " " + detail::Native(r.view) + "\n";
}

} // namespace

std::string PathIn(const std::string& viewFolder) { return detail::Join(viewFolder, kName); }

std::vector<TInstanceRef> Parse(std::string_view text)
{
    std::vector<TInstanceRef> masters;
    for (const auto& line : detail::SplitLines(std::string(text))) {
        TInstanceRef master;
        if (MasterOfLine(line, master))
            masters.push_back(std::move(master));
    }
    return masters;
}

std::vector<TInstanceRef> Read(const std::string& viewFolder)
{
    std::string text, problem;
    // Any read failure, a missing file included, gives an empty list, and the problem text is
    // dropped.
    if (!ReadText(kKind, PathIn(viewFolder), text, problem))
        return {};
    return Parse(text);
}

std::string Format(const std::vector<TInstanceRef>& instances, const std::string& oldText)
{
    std::string out = KeptComments(oldText);
    for (const auto& r : instances)
        out += LineOf(r);
    return WithLineEndOf(std::move(out), oldText);
}

std::optional<std::string> Rewrite(std::string_view text, const std::function<TEdit(const TInstanceRef&)>& edit)
{
    const std::string old(text);
    bool endsWithNewline = false;
    const auto lines = detail::SplitLines(old, &endsWithNewline);
    std::string result;
    result.reserve(old.size());
    bool changed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        TInstanceRef master;
        if (MasterOfLine(line, master)) {
            // The callback is asked once per instance line, in file order, so a master placed
            // twice is asked about twice.
            const TEdit what = edit(master);
            if (what.remove) {
                changed = true;
                continue;
            }
            // A replacement equal to the current master counts as no change, so the line is kept
            // byte for byte.
            if (what.replacement && !(*what.replacement == master)) {
                changed = true;
                result += LineOf(*what.replacement);
                continue;
            }
        }
        // Kept lines are copied as split and re-ended with "\n". The file's own ending is restored
        // by the final conversion.
        result += line;
        // A last line without its line break keeps lacking it.
        if (i + 1 < lines.size() || endsWithNewline)
            result += '\n';
    }
    // Returning nullopt lets the caller skip the write when no line changed.
    if (!changed)
        return std::nullopt;
    return WithLineEndOf(std::move(result), old);
}

} // namespace qor::core::files::instances
