#include "foundation/MessageQuote.h"

#include "foundation/Format.h"

#include <cstdio>
#include <string_view>

namespace {

bool gStartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Byte length of the first limit characters, or npos when the value has no
// more than that. Stops at the cut: a long value is walked once more only to
// count its length.
std::size_t gCutPosition(std::string_view content, int limit)
{
    if (static_cast<std::int64_t>(content.size()) <= limit)
        return std::string_view::npos; // fewer bytes than the limit: fewer characters too
    int count = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (gStartsCharacter(content[i]) && count++ == limit)
            return i;
    }
    return std::string_view::npos;
}

CStringU gLengthNote(std::string_view content)
{
    std::uint64_t count = 0;
    for (char byte : content)
        count += gStartsCharacter(byte) ? 1 : 0;
    return gFormat(" (%u characters)", count);
}

// The code point of the well-formed UTF-8 sequence of n bytes at i.
char32_t gCodePoint(std::string_view text, std::size_t i, std::size_t n)
{
    const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
    if (n == 2)
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    if (n == 3)
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

// Bytes of the character starting at i: its UTF-8 sequence, or 1 for a stray byte.
std::size_t gCharacterBytes(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    if (n == 1 || i + n > text.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// A character that breaks a line, steers a terminal or turns the direction
// of the text around it.
bool gIsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool gHoldsControl(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = gCharacterBytes(text, i);
        if (gIsControl(n == 1 ? static_cast<unsigned char>(text[i]) : gCodePoint(text, i, n)))
            return true;
        i += n;
    }
    return false;
}

bool gHoldsStrayByte(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = gCharacterBytes(text, i);
        if (n == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            return true;
        i += n;
    }
    return false;
}

// The text as one Tcl word without braces, as the command echo writes a
// value with a line break; the controls Tcl would keep as they are
// become \uXXXX, which Tcl reads back as the same character. With
// strayAsHex a byte that is no part of a character becomes \xHH.
std::string gEchoEscapes(std::string_view text, bool strayAsHex = false)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = gCharacterBytes(text, i);
        const char32_t c = n == 1 ? static_cast<unsigned char>(text[i]) : gCodePoint(text, i, n);
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else if (n == 1 && c >= 0x80 && strayAsHex) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else if (n == 1 && c >= 0x80) {
            out += text[i]; // a stray byte: kept, as every other text keeps it
        } else if (gIsControl(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else if (c == ' ' || c == '"' || c == '$' || c == ';' || c == '[' || c == '\\' || c == ']' || c == '{' ||
                   c == '}' || (c == '#' && i == 0)) {
            out += '\\';
            out += text[i];
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out;
}

} // namespace

CStringU gShortenForMessage(const CStringU& value, int limit)
{
    const std::string_view content = value.GetContent();
    const std::size_t cut = gCutPosition(content, limit < 0 ? 0 : limit);
    if (cut == std::string_view::npos)
        return value;
    return gFromStandardUtf8(content.substr(0, cut)) + CStringU("\xE2\x80\xA6") + gLengthNote(content);
}

CStringU gQuoteForMessage(const CStringU& value, int limit, const char* quote)
{
    const CStringU mark(quote ? quote : "");
    const std::string_view content = value.GetContent();
    const std::size_t cut = gCutPosition(content, limit < 0 ? 0 : limit);
    const std::string_view kept = content.substr(0, cut);
    CStringU shown = cut == std::string_view::npos ? value : gFromStandardUtf8(kept);
    if (gHoldsControl(kept))
        shown = gFromStandardUtf8(gEchoEscapes(kept));
    if (cut == std::string_view::npos)
        return mark + shown + mark;
    return mark + shown + CStringU("\xE2\x80\xA6") + mark + gLengthNote(content);
}

std::string gQuotePathForMessage(std::string_view path, int limit)
{
    return gToStandardUtf8(gQuoteForMessage(gFromStandardUtf8(path), limit, "'"));
}

std::string gQuoteNameForMessage(std::string_view name, int limit)
{
    if (!gHoldsStrayByte(name))
        return gQuotePathForMessage(name, limit);
    return "'" + gToStandardUtf8(gShortenForMessage(gFromStandardUtf8(gEchoEscapes(name, true)), limit)) + "'";
}
