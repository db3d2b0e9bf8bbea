/*
 * Reads and writes a folder's property file: one "type<TAB>name<TAB>value" line per property, with
 * backslash, tab, newline and CR escaped in the value. Parse builds the properties and can report
 * each bad line. Format rewrites the old text in place: it puts each property's current value on
 * the first line of its name, drops lines whose name is gone, and appends new properties at the
 * end. Read combines ReadText, the conflict check and Parse. A process-wide counter tallies lines
 * handled, read by WorkCount.
 */
#include "platform/core/files/PropertiesFile.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/files/LineEnding.h"
#include "platform/core/files/LineWords.h"

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace qor::core::files::properties {

namespace {

using detail::FromNative;
using detail::Native;

std::string Escape(const std::string& value)
{
    // Example: a value holding a real tab is written as the two characters "\t", so it can never
    // split the line's fields.
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash before any other character gives that character, and a lone final backslash
        // is kept. Unescape(Escape(v)) therefore gives back v.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The property type of a type word, looked up without making a text of it.
bool TypeOfWord(std::string_view word, TPropertyType& type)
{
    // The map is built once, on first use, from every type code from ePropInteger to ePropEnum,
    // keyed by its word.
    static const std::unordered_map<std::string, TPropertyType> types = [] {
        std::unordered_map<std::string, TPropertyType> map;
        for (int code = ePropInteger; code <= ePropEnum; ++code)
            map.emplace(Native(gGetPropertyTypeWord(static_cast<TPropertyType>(code))),
                        static_cast<TPropertyType>(code));
        return map;
    }();
    // The match is exact and case-sensitive, so an unknown type word rejects the line.
    const auto found = types.find(std::string(word));
    if (found == types.end())
        return false;
    type = found->second;
    return true;
}

// A property line split into its parts, or false for any other line.
struct TLineParts {
    TPropertyType type;
    std::string_view name, value;
};
bool PartsOfLine(std::string_view line, TLineParts& parts)
{
    const std::string_view trimmed = TrimView(line);
    if (trimmed.empty() || trimmed[0] == '#')
        return false;
    // Tabs are searched in the untrimmed line, so a leading blank becomes part of the type word
    // and the lookup fails. In "<type>\twidth\t3", the name is "width" and the value is "3". The
    // value keeps any later tabs.
    const auto tab1 = line.find('\t');
    const auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || !TypeOfWord(line.substr(0, tab1), parts.type))
        return false;
    // The name may be empty here; Parse refuses it.
    parts.name = line.substr(tab1 + 1, tab2 - tab1 - 1);
    parts.value = line.substr(tab2 + 1);
    return true;
}

// Relaxed ordering is enough, because the counter is only a tally and orders no other memory.
std::atomic<long long> gWork{0};

void Count(long long steps) { gWork.fetch_add(steps, std::memory_order_relaxed); }

std::string SizeText(long long bytes)
{
    return bytes >= (1LL << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

} // namespace

std::string PathIn(const std::string& folder) { return detail::Join(folder, kName); }

TProperties Parse(const std::string& text, std::vector<std::string>* problems)
{
    TProperties properties;
    // A set, not a scan: a long file stays quick to read. The names are
    // views of the text, which outlives the set.
    std::unordered_set<std::string_view> names;
    // One slot per newline plus one keeps the set from rehashing while names are added.
    names.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    int number = 0;
    // @p number counts every line, comments and blanks included, so problems cite the file's own
    // line numbers, starting from 1.
    const std::size_t lines = ForEachLine(text, [&](std::string_view line) {
        ++number;
        const std::string_view trimmed = TrimView(line);
        if (trimmed.empty() || trimmed[0] == '#')
            return;
        TLineParts parts;
        if (!PartsOfLine(line, parts)) {
            if (problems)
                problems->push_back("line " + std::to_string(number) + ": not 'type<TAB>name<TAB>value'");
            return;
        }
        // The first line of a name wins. A later line with the same name is reported and skipped.
        if (parts.name.empty() || !names.insert(parts.name).second) {
            if (problems)
                problems->push_back("line " + std::to_string(number) + ": empty or repeated property name");
            return;
        }
        // The name is converted from UTF-8. The value is unescaped first, then converted from the
        // native encoding.
        properties.push_back(std::make_shared<TProperty>(gFromStandardUtf8(parts.name), parts.type,
                                                         FromNative(Unescape(std::string(parts.value)))));
    });
    // Each line of the text adds one step to the work count.
    Count(static_cast<long long>(lines));
    return properties;
}

std::string Format(const TProperties& properties, const std::string& oldText)
{
    // Each line finds its property by name at once: a scan per line would
    // make a change of a large file cost its size squared.
    std::vector<std::string> names;
    names.reserve(properties.size());
    std::unordered_map<std::string_view, std::size_t> byName;
    byName.reserve(properties.size());
    // All the names are stored before any view of them is taken, because push_back can move
    // strings and would leave earlier views pointing at old buffers.
    for (std::size_t i = 0; i < properties.size(); ++i)
        names.push_back(Native(properties[i]->GetName()));
    for (std::size_t i = 0; i < properties.size(); ++i)
        byName.emplace(names[i], i);
    auto format = [&](std::string& out, std::size_t i) {
        out += Native(gGetPropertyTypeWord(properties[i]->GetType()));
        out += '\t';
        out += names[i];
        out += '\t';
        out += Escape(Native(properties[i]->GetValue()));
        out += '\n';
    };
    std::vector<bool> written(properties.size(), false);
    std::string out;
    out.reserve(oldText.size() + 256);
    const std::size_t lines = ForEachLine(oldText, [&](std::string_view line) {
        TLineParts parts;
        // Comment, blank and malformed lines pass through unchanged, each re-ended with "\n".
        if (!PartsOfLine(line, parts)) {
            out += line;
            out += '\n';
            return;
        }
        Count(1);
        const auto found = byName.find(parts.name);
        // Example: old lines A, B, A with properties A, B, C give A on the first line and B on the
        // second. The second A line is dropped because A is already written, and C is appended at
        // the end.
        if (found != byName.end() && !written[found->second]) {
            format(out, found->second);
            written[found->second] = true;
        }
    });
    // Counts every line of the old text plus every property.
    Count(static_cast<long long>(lines + properties.size()));
    // Properties missing from the old text are appended in list order.
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (!written[i])
            format(out, i);
    // ForEachLine removed the endings, so everything was joined with "\n" and is converted back
    // here.
    return WithLineEndOf(std::move(out), oldText);
}

long long WorkCount() { return gWork.load(std::memory_order_relaxed); }

void ResetWorkCount() { gWork.store(0, std::memory_order_relaxed); }

TRead Read(const std::string& folder)
{
    TRead read;
    const std::string path = PathIn(folder);
    std::string text;
    bool missing = false;
    if (!ReadText(kKind, path, text, read.problem, &missing)) {
        // A missing file gives no problem and no properties. Any other failure gets the kind and
        // the quoted path put in front of its reason.
        if (missing)
            read.problem.clear();
        else
            read.problem = kKind.what + std::string(" ") + gQuotePathForMessage(path) + " " + read.problem;
        return read;
    }
    // A file with conflict markers yields no properties at all, only the problem.
    if (const long long line = ConflictLine(text)) {
        read.problem =
            ConflictText(path, line) + ", so its values are in conflict: resolve the conflict in the file first";
        return read;
    }
    read.properties = Parse(text);
    return read;
}

std::string SizeProblem(const std::string& folder)
{
    const std::string path = PathIn(folder);
    struct stat st;
    // lstat does not follow a link, so a link, a non-regular entry, a missing file or a file
    // within the bound gives no problem. Only an oversized regular file does.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= kKind.maxSize)
        return std::string();
    return kKind.what + std::string(" ") + gQuotePathForMessage(path) + " is larger than " + SizeText(kKind.maxSize) +
           ", far too large for this kind of file; its properties are not read";
}

} // namespace qor::core::files::properties
