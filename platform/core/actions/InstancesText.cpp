/*
 * Turns an instances file's text into master names and rewrites that text line by line.
 * ForEachLine cuts the text at newlines, and SplitMaster decides whether a line names a master.
 * gParseInstances collects those names, and gReadInstances feeds it a whole file.
 * gRewriteInstances asks the caller's edit about each such line and copies all other lines
 * unchanged.
 */
#include "platform/core/actions/InstancesText.h"

#include <fstream>
#include <sstream>

namespace qor::core::actions {

namespace {

// Splits a line into blank-separated words; false unless it has exactly three.
bool SplitMaster(std::string_view line, TMasterName& master)
{
    // A fourth word makes the line no instance, so three slots suffice; tabs and carriage returns
    // separate words too, which drops a CRLF ending.
    std::string words[3];
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (count == 3)
            return false;
        words[count++] = std::string(line.substr(start, i - start));
    }
    // Three words whose first starts with '#' are still a comment, not an instance.
    if (count != 3 || words[0][0] == '#')
        return false;
    master = {gFromStandardUtf8(words[0]), gFromStandardUtf8(words[1]), gFromStandardUtf8(words[2])};
    return true;
}

template <typename F>
void ForEachLine(std::string_view text, F&& onLine)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // The flag tells whether a newline ended the line, so a last line without one stays
        // without one: text "a\n" yields only "a", with no empty line after the final newline.
        onLine(text.substr(start, end - start), end < text.size());
        start = end + 1;
    }
}

} // namespace

const char* gInstancesFileName() { return ".cellarium-instances"; }

std::vector<TMasterName> gParseInstances(std::string_view text)
{
    std::vector<TMasterName> masters;
    ForEachLine(text, [&](std::string_view line, bool) {
        TMasterName master;
        if (SplitMaster(line, master))
            masters.push_back(std::move(master));
    });
    return masters;
}

std::vector<TMasterName> gReadInstances(const std::filesystem::path& viewFolder)
{
    std::ifstream in(viewFolder / gInstancesFileName(), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return gParseInstances(text.str());
}

std::optional<std::string> gRewriteInstances(std::string_view text,
                                             const std::function<TInstanceEdit(const TMasterName&)>& edit)
{
    std::string result;
    bool changed = false;
    ForEachLine(text, [&](std::string_view line, bool hadNewline) {
        TMasterName master;
        if (SplitMaster(line, master)) {
            TInstanceEdit what = edit(master);
            if (what.remove) {
                changed = true;
                return;
            }
            // A replacement equal to the master counts as no change and keeps the original line; a
            // different one is written with single blanks and a newline, whatever the original
            // spacing was.
            if (what.replacement && !(*what.replacement == master)) {
                changed = true;
                result += gToStandardUtf8(what.replacement->library) + " " + gToStandardUtf8(what.replacement->cell) +
                          " " + gToStandardUtf8(what.replacement->view) + "\n";
                return;
            }
        }
        result.append(line);
        if (hadNewline)
            result += '\n';
    });
    if (!changed)
        return std::nullopt;
    return result;
}

} // namespace qor::core::actions
