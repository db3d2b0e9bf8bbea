#include "foundation/MessageQuote.h"

#include "foundation/Format.h"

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
    if (cut == std::string_view::npos)
        return mark + value + mark;
    return mark + gFromStandardUtf8(content.substr(0, cut)) + CStringU("\xE2\x80\xA6") + mark + gLengthNote(content);
}
