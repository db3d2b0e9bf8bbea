/*
 * Implements a printf-like formatter over UTF-8 content with typed arguments. gFormatList copies
 * the pattern, parses each conversion into flags, width and precision, and takes the next argument
 * for it. Width and precision count characters, not bytes. Unknown conversions, or ones with no
 * argument left, are copied as text, so a bad pattern never fails.
 */
#include "foundation/Format.h"

#include <cstddef>
#include <string>

namespace {

struct TConversion {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    char conversion = 0;
};

// Parses the conversion that starts at pattern[i] == '%'. Returns the index
// after it, or 0 when the text there is not a conversion this formatter knows.
std::size_t ParseConversion(std::string_view p, std::size_t i, TConversion& conversion)
{
    // Flags may repeat in any order: "-" aligns left and "0" pads numbers with zeros.
    std::size_t j = i + 1;
    for (; j < p.size() && (p[j] == '-' || p[j] == '0'); ++j) {
        if (p[j] == '-')
            conversion.left = true;
        else
            conversion.zero = true;
    }
    // Widths and precisions are capped so that a hostile pattern cannot ask
    // for gigabytes of padding.
    constexpr int kMaxWidth = 4096;
    for (; j < p.size() && p[j] >= '0' && p[j] <= '9'; ++j)
        conversion.width = std::min(kMaxWidth, conversion.width * 10 + (p[j] - '0'));
    if (j < p.size() && p[j] == '.') {
        conversion.precision = 0;
        for (++j; j < p.size() && p[j] >= '0' && p[j] <= '9'; ++j)
            conversion.precision = std::min(kMaxWidth, conversion.precision * 10 + (p[j] - '0'));
    }
    // Length modifiers are read and ignored, since the argument carries its own type.
    while (j < p.size() && (p[j] == 'l' || p[j] == 'h' || p[j] == 'z'))
        ++j;
    if (j >= p.size())
        return 0;
    const char c = p[j];
    // Only s, d, i and u are known; a conversion such as %x comes back as text.
    if (c != 's' && c != 'd' && c != 'i' && c != 'u')
        return 0;
    conversion.conversion = c;
    return j + 1;
}

// Characters (UTF-16 units) in a piece of content.
int CharCount(std::string_view text) { return gCountUtf8Chars(text); }

// The first n characters of text.
std::string_view FirstChars(std::string_view text, int n)
{
    std::int64_t pos = 0;
    for (int k = 0; k < n && pos < static_cast<std::int64_t>(text.size()); ++k)
        pos = gStepForward(text, pos);
    return text.substr(0, static_cast<std::size_t>(pos));
}

void AppendPadded(std::string& out, std::string_view text, const TConversion& conversion, bool number)
{
    const int chars = CharCount(text);
    // No padding when the text already fills the width.
    const int pad = conversion.width > chars ? conversion.width - chars : 0;
    if (conversion.left) {
        out.append(text);
        out.append(static_cast<std::size_t>(pad), ' ');
        return;
    }
    // Zeros go after a minus sign: "-5" with width 4 and the zero flag gives "-005".
    if (number && conversion.zero && pad > 0) {
        std::size_t signLength = (!text.empty() && text[0] == '-') ? 1 : 0;
        out.append(text.substr(0, signLength));
        out.append(static_cast<std::size_t>(pad), '0');
        out.append(text.substr(signLength));
        return;
    }
    // Right alignment with spaces is the default, and the zero flag is ignored for text.
    out.append(static_cast<std::size_t>(pad), ' ');
    out.append(text);
}

} // namespace

CStringU gFormatList(const CStringU& pattern, std::initializer_list<TFormatArg> args)
{
    const std::string_view p = pattern.GetContent();
    const TFormatArg* next = args.begin();
    std::string out;
    out.reserve(p.size() + 16);
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < p.size() && p[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        TConversion conversion;
        const std::size_t end = ParseConversion(p, i, conversion);
        // An unknown conversion copies only its '%', so the text after it is read again as plain
        // text. A known conversion with no argument left is copied whole.
        if (end == 0 || next == args.end()) {
            // Unknown conversion or no argument left: copy it as it stands.
            const std::size_t stop = end == 0 ? i + 1 : end;
            out.append(p.substr(i, stop - i));
            i = stop;
            continue;
        }
        const TFormatArg& arg = *next++;
        // A kind not listed writes nothing, but its argument is still used up.
        switch (arg.Kind()) {
        case TFormatArg::kText: {
            std::string_view text = arg.Text();
            if (conversion.precision >= 0)
                text = FirstChars(text, conversion.precision);
            AppendPadded(out, text, conversion, false);
            break;
        }
        case TFormatArg::kSigned:
            AppendPadded(out, std::to_string(arg.Signed()), conversion, true);
            break;
        case TFormatArg::kUnsigned:
            AppendPadded(out, std::to_string(arg.Unsigned()), conversion, true);
            break;
        }
        i = end;
    }
    // Plain bytes of the pattern were copied unchanged, so the result keeps the pattern's UTF-8.
    return CStringU(std::string_view(out));
}
