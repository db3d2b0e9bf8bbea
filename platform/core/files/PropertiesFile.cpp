#include "platform/core/files/PropertiesFile.h"

#include "platform/core/FileIo.h"
#include "platform/core/files/LineEnding.h"
#include "platform/core/files/LineWords.h"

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
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The name of a property line, or false for any other line.
bool NameOfLine(const std::string& line, std::string& name, TPropertyType& type)
{
    if (IsCommentOrBlank(Trim(line)))
        return false;
    const auto tab1 = line.find('\t');
    const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || !gGetPropertyTypeOfWord(FromNative(line.substr(0, tab1)), type))
        return false;
    name = line.substr(tab1 + 1, tab2 - tab1 - 1);
    return true;
}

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
    std::unordered_set<std::string> names; // a set, not a scan: a long file stays quick to read
    int number = 0;
    const auto lines = detail::SplitLines(text);
    Count(static_cast<long long>(lines.size()));
    for (const auto& line : lines) {
        ++number;
        if (IsCommentOrBlank(Trim(line)))
            continue;
        std::string name;
        TPropertyType type;
        if (!NameOfLine(line, name, type)) {
            if (problems)
                problems->push_back("line " + std::to_string(number) + ": not 'type<TAB>name<TAB>value'");
            continue;
        }
        if (name.empty() || !names.insert(name).second) {
            if (problems)
                problems->push_back("line " + std::to_string(number) + ": empty or repeated property name");
            continue;
        }
        const auto valueAt = line.find('\t', line.find('\t') + 1) + 1;
        properties.push_back(
            std::make_shared<TProperty>(FromNative(name), type, FromNative(Unescape(line.substr(valueAt)))));
    }
    return properties;
}

std::string Format(const TProperties& properties, const std::string& oldText)
{
    auto format = [](const TProperty& p) {
        return Native(gGetPropertyTypeWord(p.GetType())) + "\t" + Native(p.GetName()) + "\t" +
               Escape(Native(p.GetValue())) + "\n";
    };
    // Each line finds its property by name at once: a scan per line would
    // make a change of a large file cost its size squared.
    std::unordered_map<std::string, std::size_t> byName;
    byName.reserve(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i)
        byName.emplace(Native(properties[i]->GetName()), i);
    std::vector<bool> written(properties.size(), false);
    std::string out;
    out.reserve(oldText.size() + 256);
    const auto lines = detail::SplitLines(oldText);
    Count(static_cast<long long>(lines.size() + properties.size()));
    for (const auto& line : lines) {
        std::string name;
        TPropertyType type;
        if (!NameOfLine(line, name, type)) {
            out += line;
            out += '\n';
            continue;
        }
        Count(1);
        const auto found = byName.find(name);
        if (found != byName.end() && !written[found->second]) {
            out += format(*properties[found->second]);
            written[found->second] = true;
        }
    }
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (!written[i])
            out += format(*properties[i]);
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
        if (missing)
            read.problem.clear();
        else
            read.problem = kKind.what + std::string(" '") + path + "' " + read.problem;
        return read;
    }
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
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= kKind.maxSize)
        return std::string();
    return kKind.what + std::string(" '") + path + "' is larger than " + SizeText(kKind.maxSize) +
           ", far too large for this kind of file; its properties are not read";
}

} // namespace qor::core::files::properties
