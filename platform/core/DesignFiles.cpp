/*
 * Reads and writes the small text files of a design folder. These cover a view's type, which is
 * found from its master tag file; properties, stored as lines of type, tab, name, tab and escaped
 * value; category members; plain name lists; and instance lists of library, cell and view. The
 * parsers skip blank lines, '#' comments and lines of the wrong shape. The writers are given the
 * old text and keep its '#' lines: properties keep unknown lines in place, while the other lists
 * put all comments first. Blank lines survive only in property files.
 */
#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"

#include <unordered_set>

namespace qor::core::detail {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so lines with CRLF endings compare like
// plain ones; for example, "  cell A\r" becomes "cell A".
std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Expects text that is already trimmed; an indented "  # x" counts as a comment only after Trim.
bool IsCommentOrBlank(const std::string& trimmed) { return trimmed.empty() || trimmed[0] == '#'; }

// Keeps each comment line whole, with its indentation, in its original order. The writers place
// these lines before all generated lines, wherever they stood before.
std::string KeptComments(const std::string& oldText)
{
    std::string out;
    for (const auto& line : SplitLines(oldText)) {
        const std::string t = Trim(line);
        if (!t.empty() && t[0] == '#')
            out += line + "\n";
    }
    return out;
}

// Splits at blanks and tabs.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t e = i;
        while (e < text.size() && text[e] != ' ' && text[e] != '\t')
            ++e;
        if (e > i)
            words.push_back(text.substr(i, e - i));
        i = e;
    }
    return words;
}

// Keeps a value on a single line. The backslash is doubled, so that Unescape can tell a literal
// backslash from an escape; for example, a value holding a tab becomes a backslash followed by t.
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

// Reverses Escape. An unknown escape gives the character itself ("\x" becomes "x"), and a
// backslash at the very end is kept as it is.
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

} // namespace

// An exact match in the table wins. The program's own master file is read for its viewType line,
// and an unreadable one gives an empty type. Any other name gives the part before its first dot,
// for example "maskLayout.oa" gives "maskLayout"; a name with no dot is used whole.
CStringU ViewTypeOfMaster(const std::string& masterName, const std::string& viewFolder)
{
    struct TRow {
        const char* master;
        const char* type;
    };
    static const TRow rows[] = {
        {"layout.oa", "layout"},  {"sch.oa", "schematic"},     {"schematic.oa", "schematic"},  {"symbol.oa", "symbol"},
        {"netlist", "spice"},     {"spice.sp", "spice"},       {"netlist.sp", "spice"},        {"spice.cir", "spice"},
        {"verilog.v", "verilog"}, {"veriloga.va", "veriloga"}, {"verilog.vams", "verilogams"},
    };
    for (const TRow& row : rows)
        if (masterName == row.master)
            return CStringU(row.type);
    if (masterName == kOwnMasterFile) {
        std::string text;
        if (!ReadFileHead(Join(viewFolder, kOwnMasterFile), text))
            return CStringU();
        for (const auto& line : SplitLines(text)) {
            const auto words = Words(line);
            // The first line that starts with viewType and has a second word decides the type; any
            // further words are ignored.
            if (words.size() >= 2 && words[0] == "viewType")
                return FromNative(words[1]);
        }
        return CStringU();
    }
    return FromNative(masterName.substr(0, masterName.find('.')));
}

// The first line that is not blank, a '#' comment or a "--" header names the master. An unreadable
// tag file, or one with no such line, gives an empty type.
CStringU ReadViewType(const std::string& viewFolder)
{
    std::string text;
    if (!ReadFileHead(Join(viewFolder, kMasterTagFile), text))
        return CStringU();
    for (const auto& line : SplitLines(text)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#' || t.compare(0, 2, "--") == 0)
            continue;
        return ViewTypeOfMaster(t, viewFolder);
    }
    return CStringU();
}

// Matches ReadViewType: the "--" header is skipped, and the next line names the program's own
// master file, whose viewType line, written by OwnMasterText, gives the type.
std::string MasterTagText() { return std::string("-- Master.tag File, Rev:1.0\n") + kOwnMasterFile + "\n"; }

std::string OwnMasterText(const std::string& viewType) { return "# Cellarium cell view\nviewType " + viewType + "\n"; }

// Line numbers count every line, comments included, starting at 1, so each problem points to the
// right line of the file. A bad line is reported when problems is not null and then skipped;
// reading never stops. The value is the whole rest of the line, so it may itself contain tabs.
// When a name repeats, its first line wins.
TProperties ParseProperties(const std::string& text, std::vector<std::string>* problems)
{
    TProperties properties;
    std::unordered_set<std::string> names; // a set, not a scan: a long file stays quick to read
    int number = 0;
    for (const auto& line : SplitLines(text)) {
        ++number;
        if (IsCommentOrBlank(Trim(line)))
            continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        TPropertyType type;
        // When tab1 is npos, tab2 is npos too, so this one test covers lines with no tab or with
        // only one.
        if (tab2 == std::string::npos || !gGetPropertyTypeOfWord(FromNative(line.substr(0, tab1)), type)) {
            if (problems)
                problems->push_back("line " + std::to_string(number) + ": not 'type<TAB>name<TAB>value'");
            continue;
        }
        const std::string nativeName = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (nativeName.empty() || !names.insert(nativeName).second) {
            if (problems)
                problems->push_back("line " + std::to_string(number) + ": empty or repeated property name");
            continue;
        }
        properties.push_back(
            std::make_shared<TProperty>(FromNative(nativeName), type, FromNative(Unescape(line.substr(tab2 + 1)))));
    }
    return properties;
}

// Each line with a known type is replaced by the first not yet written property of the same name.
// A line whose property is gone, or a second line with a name already used, gets no match and is
// dropped. Properties that matched no line are appended in their vector order.
std::string FormatProperties(const TProperties& properties, const std::string& oldText)
{
    // Each property stays on its line; comments and lines this program does
    // not understand (a newer version's types, another tool's lines) are
    // kept as they are; new properties go at the end.
    auto format = [](const TProperty& p) {
        return Native(gGetPropertyTypeWord(p.GetType())) + "\t" + Native(p.GetName()) + "\t" +
               Escape(Native(p.GetValue())) + "\n";
    };
    std::vector<bool> written(properties.size(), false);
    std::string out;
    for (const auto& line : SplitLines(oldText)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        TPropertyType type;
        // Unknown lines are detected the same way ParseProperties rejects them, so anything the
        // parser would skip is kept word for word.
        const bool known = !IsCommentOrBlank(Trim(line)) && tab2 != std::string::npos &&
                           gGetPropertyTypeOfWord(FromNative(line.substr(0, tab1)), type);
        if (!known) {
            out += line + "\n";
            continue;
        }
        const CStringU name = FromNative(line.substr(tab1 + 1, tab2 - tab1 - 1));
        for (std::size_t i = 0; i < properties.size(); ++i) {
            if (!written[i] && properties[i]->GetName() == name) {
                out += format(*properties[i]);
                written[i] = true;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (!written[i])
            out += format(*properties[i]);
    return out;
}

// Only lines of exactly two words whose first word is "cell" or "category" count; other lines are
// skipped without a report. A "category" word marks a member that is itself a category.
std::vector<TCategoryMemberName> ParseCategory(const std::string& text)
{
    std::vector<TCategoryMemberName> members;
    for (const auto& line : SplitLines(text)) {
        if (IsCommentOrBlank(Trim(line)))
            continue;
        const auto words = Words(line);
        if (words.size() != 2 || (words[0] != "cell" && words[0] != "category"))
            continue;
        members.push_back({words[0] == "category", FromNative(words[1])});
    }
    return members;
}

// Unlike FormatProperties, this writes the members afresh after all the old comment lines, so the
// comments move to the top.
std::string FormatCategory(const std::vector<TCategoryMemberName>& members, const std::string& oldText)
{
    std::string out = KeptComments(oldText);
    for (const auto& m : members)
        out += std::string(m.isCategory ? "category " : "cell ") + Native(m.name) + "\n";
    return out;
}

// Each trimmed line that is not blank or a comment is one name, so a name may contain spaces.
std::vector<CStringU> ParseNameList(const std::string& text)
{
    std::vector<CStringU> names;
    for (const auto& line : SplitLines(text)) {
        const std::string t = Trim(line);
        if (!IsCommentOrBlank(t))
            names.push_back(FromNative(t));
    }
    return names;
}

// Keeps no comments: any comment lines in the old file are lost on rewrite.
std::string FormatNameList(const std::vector<CStringU>& names)
{
    std::string out;
    for (const auto& n : names)
        out += Native(n) + "\n";
    return out;
}

// Only lines of exactly three words, library, cell and view, become references; other lines are
// skipped without a report.
std::vector<TInstanceRef> ParseInstances(const std::string& text)
{
    std::vector<TInstanceRef> refs;
    for (const auto& line : SplitLines(text)) {
        if (IsCommentOrBlank(Trim(line)))
            continue;
        const auto words = Words(line);
        if (words.size() == 3)
            refs.push_back({FromNative(words[0]), FromNative(words[1]), FromNative(words[2])});
    }
    return refs;
}

// Words are joined by single spaces after the kept comment lines, in the form that ParseInstances
// reads back.
std::string FormatInstances(const std::vector<TInstanceRef>& instances, const std::string& oldText)
{
    std::string out = KeptComments(oldText);
    for (const auto& r : instances)
        out += Native(r.library) + " " + Native(r.cell) + " " + Native(r.view) + "\n";
    return out;
}

} // namespace qor::core::detail
