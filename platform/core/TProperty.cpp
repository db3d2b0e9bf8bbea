/*
 * Names, checks and validates property types and their values. A fixed table maps each type code
 * to the word that files and commands use, and lookups scan it in both directions. The value check
 * first rejects text that is not clean UTF-8, then checks integer, float, double and boolean
 * values against their syntax. Every other known type accepts any text.
 */
#include "platform/core/TProperty.h"

#include "platform/core/Utils.h"

#include <array>

namespace qor::core {

namespace {

struct TTypeRow {
    TPropertyType type;
    const char* word;
};

// One row per TPropertyType code. gGetPropertyTypeWord and gGetPropertyTypeOfWord both scan it, so
// a code or word missing from it counts as unknown.
constexpr std::array<TTypeRow, 13> kTypeRows{{
    {ePropInteger, "integer"},
    {ePropIntegerRange, "integer range"},
    {ePropFloat, "float"},
    {ePropFloatRange, "float range"},
    {ePropString, "string"},
    {ePropApp, "app"},
    {ePropDouble, "double"},
    {ePropDoubleRange, "double range"},
    {ePropBoolean, "boolean"},
    {ePropHier, "hier"},
    {ePropTime, "time"},
    {ePropTimeRange, "time range"},
    {ePropEnum, "enum"},
}};

} // namespace

bool gIsSupported(TPropertyType type)
{
    // Only these four types can be edited; range, app, hier, time, enum and double are not, even
    // though double values are still syntax-checked.
    return type == ePropInteger || type == ePropFloat || type == ePropString || type == ePropBoolean;
}

CStringU gGetPropertyTypeWord(TPropertyType type)
{
    for (const auto& row : kTypeRows)
        if (row.type == type)
            return CStringU(row.word);
    return CStringU();
}

// The comparison is exact: "Integer" or "integer " finds nothing, and type is left unchanged on
// failure.
bool gGetPropertyTypeOfWord(const CStringU& word, TPropertyType& type)
{
    for (const auto& row : kTypeRows)
        if (word.GetContent() == row.word) {
            type = row.type;
            return true;
        }
    return false;
}

} // namespace qor::core

namespace qor::core {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// (0|[1-9][0-9]*) from pos; returns the end or npos when it does not match.
std::size_t MatchInteger(std::string_view s, std::size_t pos)
{
    if (pos >= s.size() || !IsDigit(s[pos]))
        return std::string_view::npos;
    // A leading zero ends the number at once. In "00" the match stops at 1, so the whole-string
    // tests reject it.
    if (s[pos] == '0')
        return pos + 1;
    while (pos < s.size() && IsDigit(s[pos]))
        ++pos;
    return pos;
}

bool IsInteger(std::string_view s)
{
    // At most one sign is skipped. A lone "+" then fails because MatchInteger finds no digit.
    std::size_t pos = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    return MatchInteger(s, pos) == s.size();
}

// [-+]? ( int "." digits? | int? "." digits+ ) ( [eE][-+]?[1-9][0-9]* )?
bool IsFloat(std::string_view s)
{
    std::size_t pos = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    bool integerPart = false;
    if (pos < s.size() && IsDigit(s[pos])) {
        pos = MatchInteger(s, pos);
        if (pos == std::string_view::npos)
            return false;
        integerPart = true;
    }
    // A decimal point is required, so "1" is refused. In "00.5" the integer match ends at index 1,
    // where '0' is not '.'.
    if (pos >= s.size() || s[pos] != '.')
        return false;
    ++pos;
    const std::size_t fractionStart = pos;
    while (pos < s.size() && IsDigit(s[pos]))
        ++pos;
    // Either side of the point may be empty, but not both: "1." and ".5" pass, "." fails.
    if (!integerPart && pos == fractionStart)
        return false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
            ++pos;
        // The exponent's first digit must be 1-9, so "2.5e05" and "2.5e" are refused.
        if (pos >= s.size() || s[pos] < '1' || s[pos] > '9')
            return false;
        while (pos < s.size() && IsDigit(s[pos]))
            ++pos;
    }
    return pos == s.size();
}

bool IsBoolean(std::string_view s)
{
    // The match is exact and case-sensitive: "TRUE" and "YES" are refused.
    static const char* words[] = {"True", "true", "False", "false", "0", "1", "Yes", "yes", "No", "no"};
    for (const char* w : words)
        if (s == w)
            return true;
    return false;
}

} // namespace

bool gIsValidPropertyValue(TPropertyType type, const CStringU& value, CStringU* reason)
{
    const std::string_view text = value.GetContent();
    // The file holds UTF-8 text: a NUL would reach it as bytes that are not.
    if (!utils::gIsCleanUtf8(gToStandardUtf8(value))) {
        if (reason)
            *reason = CStringU("the value holds a NUL character, a lone surrogate or bytes that are not UTF-8");
        return false;
    }
    bool ok = true;
    switch (type) {
    case ePropInteger:
        ok = IsInteger(text);
        break;
    case ePropFloat:
    case ePropDouble:
        ok = IsFloat(text);
        break;
    case ePropBoolean:
        ok = IsBoolean(text);
        break;
    default:
        // Any other type accepts any text, but only if the code is in the table. A code outside
        // 166..178 gets its own reason.
        if (gGetPropertyTypeWord(type).IsEmpty()) {
            if (reason)
                *reason = CStringU("unknown property type");
            return false;
        }
        break;
    }
    // The word comes from the table, so "1" as a float gives "'1' is not a valid float value".
    if (!ok && reason)
        *reason = CStringU("'") + value + "' is not a valid " + gGetPropertyTypeWord(type) + " value";
    return ok;
}

} // namespace qor::core
