/*
 * Parses and writes the lines of a library definitions file. ParseLibDefsLine sorts a line into
 * blank, comment or one of six keyword statements with a fixed field count, using Tokenize, which
 * splits on blanks, treats "..." as one field and stops at a trailing comment. TrailingComment
 * finds that comment separately, so it can be kept. FormatLibDefsLine writes a statement back,
 * quoting through Field whatever Tokenize would otherwise split or take as a comment.
 * ExpandVariables fills environment variables into path text, and PathTextProblem refuses path
 * text that a quoted field could not hold.
 */
#include "platform/core/LibDefsSyntax.h"

#include "foundation/MessageQuote.h"
#include "platform/core/Utils.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace qor::core::detail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Splits into fields: blanks separate, "..." is one field; a field starting
// with '#' or "--" ends the line (trailing comment).
bool Tokenize(const std::string& text, std::vector<std::string>& fields, std::string& error)
{
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == '#' || text.compare(i, 2, "--") == 0)
            break;
        // A quoted field has no escapes and ends at the next quote, so it never holds a quote
        // itself. For example, `"my lib" x` gives the fields "my lib" and "x", while `"a"b` is
        // refused.
        if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) {
                error = "missing closing quote";
                return false;
            }
            fields.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            if (i < text.size() && !IsBlank(text[i])) {
                error = "text right after a closing quote";
                return false;
            }
            continue;
        }
        // An unquoted field runs to the next blank, so a '#' inside it, as in "a#b", is part of
        // the field and does not start a comment.
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        fields.push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool NeedsQuotes(const std::string& s)
{
    if (s.empty())
        return true;
    // These three cases mirror Tokenize: an empty field would vanish, a leading '#' or "--" would
    // end the line, and a blank would split the field in two.
    if (s[0] == '#' || s.compare(0, 2, "--") == 0)
        return true;
    for (char c : s)
        if (IsBlank(c))
            return true;
    return false;
}

std::string Field(const std::string& s) { return NeedsQuotes(s) ? "\"" + s + "\"" : s; }

} // namespace

// Returns the comment together with the blanks before it. For `DEFINE a b  # note` the result is "
// # note". An unclosed quote returns "", and so does a comment at the very first character, which
// is a whole-line comment.
std::string TrailingComment(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t blanks = i;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        if (i > 0 && (text[i] == '#' || text.compare(i, 2, "--") == 0))
            return text.substr(blanks);
        if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                return {};
            i = end + 1;
            continue;
        }
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
    }
    return {};
}

std::string ParseLibDefsLine(TLibDefsLine& line)
{
    const std::string text(line.text.GetContent());
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    if (first == text.size()) {
        line.statement = TLibDefsStatement::Blank;
        return {};
    }
    if (text[first] == '#' || text.compare(first, 2, "--") == 0) {
        line.statement = TLibDefsStatement::Comment;
        return {};
    }
    // Unknown is set before tokenizing, so a line that fails to tokenize stays Unknown while its
    // error is returned.
    line.statement = TLibDefsStatement::Unknown;
    std::vector<std::string> fields;
    std::string error;
    if (!Tokenize(text, fields, error))
        return error;
    // The first non-blank character is neither '#' nor "--", so Tokenize either fails or yields at
    // least one field, possibly empty from "". This makes fields[0] present.
    const std::string keyword = Upper(fields[0]);
    struct TForm {
        const char* word;
        TLibDefsStatement statement;
        std::size_t count;
        const char* usage;
    };
    static const TForm forms[] = {
        {"DEFINE", TLibDefsStatement::Define, 3, "DEFINE name path"},
        {"SOFTDEFINE", TLibDefsStatement::SoftDefine, 3, "SOFTDEFINE name path"},
        {"UNDEFINE", TLibDefsStatement::Undefine, 2, "UNDEFINE name"},
        {"INCLUDE", TLibDefsStatement::Include, 2, "INCLUDE file"},
        {"SOFTINCLUDE", TLibDefsStatement::SoftInclude, 2, "SOFTINCLUDE file"},
        {"ASSIGN", TLibDefsStatement::Assign, 4, "ASSIGN name attribute value"},
    };
    // The keyword matches in any case because of Upper. The count includes the keyword, so "define
    // a" has 2 fields where 3 are needed and returns "expected 'DEFINE name path'".
    for (const TForm& form : forms) {
        if (keyword != form.word)
            continue;
        if (fields.size() != form.count)
            return std::string("expected '") + form.usage + "'";
        switch (form.statement) {
        case TLibDefsStatement::Define:
        case TLibDefsStatement::SoftDefine:
            line.name = CStringU(fields[1]);
            line.pathText = gFromStandardUtf8(fields[2]);
            break;
        case TLibDefsStatement::Undefine:
            line.name = CStringU(fields[1]);
            break;
        case TLibDefsStatement::Include:
        case TLibDefsStatement::SoftInclude:
            line.pathText = gFromStandardUtf8(fields[1]);
            break;
        case TLibDefsStatement::Assign:
            line.name = CStringU(fields[1]);
            line.attribute = CStringU(fields[2]);
            line.value = CStringU(fields[3]);
            break;
        default:
            break;
        }
        line.statement = form.statement;
        return {};
    }
    // A junk line may be megabytes long: the message repeats its start only.
    return "unknown statement " + gQuotePathForMessage(fields[0]);
}

// $NAME takes letters, digits and '_', while ${NAME} takes anything up to '}'. For example, with
// HOME=/h, "$HOME/lib" becomes "/h/lib". A '$' with no name, as in "$/x" or "${}", is copied
// literally. Any unset variable fails the whole expansion.
bool ExpandVariables(const std::string& text, std::string& out, std::string& error)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        std::string name;
        std::size_t next;
        if (i + 1 < text.size() && text[i + 1] == '{') {
            const std::size_t end = text.find('}', i + 2);
            if (end == std::string::npos) {
                error = "'${' without closing '}'";
                return false;
            }
            name = text.substr(i + 2, end - i - 2);
            next = end + 1;
        } else {
            std::size_t end = i + 1;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            name = text.substr(i + 1, end - i - 1);
            next = end;
        }
        if (name.empty()) {
            out += '$';
            ++i;
            continue;
        }
        const char* value = std::getenv(name.c_str());
        if (!value) {
            error = "variable '" + name + "' is not set";
            return false;
        }
        out += value;
        i = next;
    }
    return true;
}

std::string PathTextProblem(const std::string& path)
{
    if (path.empty())
        return "the path is empty";
    // A quote or line break could not be written back inside a quoted field, because Tokenize ends
    // the field at the next quote.
    if (path.find_first_of("\"\n\r") != std::string::npos)
        return "the path " + gQuotePathForMessage(path) + " holds a quote or a line break";
    if (!utils::gIsCleanUtf8(path))
        return "the path holds a NUL character, a lone surrogate or bytes that are not UTF-8";
    return {};
}

std::string FormatLibDefsLine(TLibDefsStatement statement, const std::string& first, const std::string& second,
                              const std::string& third)
{
    switch (statement) {
    case TLibDefsStatement::Define:
        return "DEFINE " + Field(first) + " " + Field(second);
    case TLibDefsStatement::SoftDefine:
        return "SOFTDEFINE " + Field(first) + " " + Field(second);
    case TLibDefsStatement::Undefine:
        return "UNDEFINE " + Field(first);
    case TLibDefsStatement::Include:
        return "INCLUDE " + Field(first);
    case TLibDefsStatement::SoftInclude:
        return "SOFTINCLUDE " + Field(first);
    case TLibDefsStatement::Assign:
        return "ASSIGN " + Field(first) + " " + Field(second) + " " + Field(third);
    // Any other kind of statement returns first unchanged, with nothing added.
    default:
        return first;
    }
}

} // namespace qor::core::detail
