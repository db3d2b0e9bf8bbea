/*
 * Quotes a text as one Tcl word, through the function kept in gQuoting once
 * gSetTclSanitizeInputUPointer has set it. Until then, or after it is cleared with null, a local
 * backslash escaper is used instead. The escaper walks the text byte by byte and keeps only plain
 * bytes as they are.
 */
#include "platform/log/TclQuotingHook.h"

#include <cstdio>
#include <string>

namespace qlog {

namespace {

TTclSanitizeInputU gQuoting = nullptr;

bool gIsPlain(unsigned char c)
{
    // Bytes of 0x80 and above pass through unchanged, so multi-byte UTF-8 sequences stay whole.
    if (c >= 0x80)
        return true; // part of a non-ASCII character: no meaning to Tcl
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    switch (c) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case ':':
    case '=':
    case '@':
    case '%':
    case '~':
        return true;
    default:
        return false;
    }
}

// Backslash quoting needs nothing from Tcl, so it works before the
// interpreter exists.
CStringU gBackslashQuote(const CStringU& text)
{
    const std::string_view content = text.GetContent();
    if (content.empty())
        return CStringU("{}");
    std::string quoted;
    quoted.reserve(content.size() * 2);
    for (char byte : content) {
        const auto c = static_cast<unsigned char>(byte);
        if (gIsPlain(c)) {
            quoted.push_back(byte);
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            quoted += escape;
        } else {
            quoted.push_back('\\');
            quoted.push_back(byte);
        }
    }
    return gFromStandardUtf8(quoted);
}

} // namespace

void gSetTclSanitizeInputUPointer(TTclSanitizeInputU function) { gQuoting = function; }

TTclSanitizeInputU gGetTclSanitizeInputUPointer() { return gQuoting; }

// gQuoting is read on every call, so setting or clearing it affects the next quote at once.
CStringU gQuoteTclWord(const CStringU& text) { return gQuoting ? gQuoting(text) : gBackslashQuote(text); }

} // namespace qlog
