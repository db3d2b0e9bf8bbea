#include "platform/log/PaneCut.h"

#include "foundation/Format.h"

#include <cstdint>
#include <string_view>

namespace qlog {

namespace {

bool gStartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

} // namespace

CStringU gCutForPane(const CStringU& text, int limit)
{
    const std::string_view content = text.GetContent();
    if (limit < 0)
        limit = 0;
    // One pass: where the limit falls, the last line end before it, and the totals.
    std::uint64_t characters = 0, lines = 1, linesKept = 0;
    std::size_t cut = std::string_view::npos, lastLineEnd = std::string_view::npos;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char byte = content[i];
        if (!gStartsCharacter(byte))
            continue;
        if (characters == static_cast<std::uint64_t>(limit))
            cut = i;
        ++characters;
        if (byte == '\n') {
            ++lines;
            if (cut == std::string_view::npos || cut == i) { // a line end at the cut ends a whole line
                lastLineEnd = i;
                ++linesKept;
            }
        }
    }
    if (cut == std::string_view::npos)
        return text;
    // A message that ends with a line end has no line after it.
    if (content.back() == '\n')
        --lines;
    std::size_t kept = cut;
    if (lastLineEnd != std::string_view::npos)
        kept = lastLineEnd;
    else
        linesKept = 0; // the first line alone is longer than the pane takes
    const CStringU shown =
        linesKept > 0 ? gFormat("%u of %u lines", linesKept, lines) : gFormat("part of line 1 of %u", lines);
    return gFromStandardUtf8(content.substr(0, kept)) +
           gFormat("\n\xE2\x80\xA6 the pane shows %s (%u characters in all); to get the whole text, "
                   "write it to a file (puts to [open FILE w], or -output FILE where a command takes it)",
                   shown, characters);
}

} // namespace qlog
