// Case mapping, case-insensitive, mixed-width and natural comparison of CStringU.
#include "foundation/CStringU.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

// The C library's UTF-8 locale gives the Unicode simple case mapping. It is
// made once and never installed as the process locale.
locale_t Utf8Locale()
{
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

char16_t MapCase(char16_t c, bool upper)
{
    if (c < 0x80) {
        if (upper && c >= 'a' && c <= 'z')
            return static_cast<char16_t>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z')
            return static_cast<char16_t>(c + 32);
        return c;
    }
    const locale_t loc = Utf8Locale();
    if (!loc || IsSurrogate(c))
        return c;
    const wint_t mapped = upper ? towupper_l(static_cast<wint_t>(c), loc) : towlower_l(static_cast<wint_t>(c), loc);
    // A mapping that leaves the 16-bit range cannot be one character here.
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

inline unsigned char Byte(std::string_view s, std::int64_t i)
{
    return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

inline std::int64_t End(std::string_view s) { return static_cast<std::int64_t>(s.size()); }

// Offset of the character holding the first differing byte of a and b (both
// walked to their ends or a 0 byte), stepped back to its lead byte.
std::int64_t CommonPrefix(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty() || a[0] != b[0])
        return 0;
    std::int64_t i = 0;
    while (i < End(a) && i < End(b) && a[static_cast<std::size_t>(i)] == b[static_cast<std::size_t>(i)] &&
           a[static_cast<std::size_t>(i)] != 0)
        ++i;
    // Step back to the lead byte of the character there.
    const auto continuation = [](std::string_view s, std::int64_t k) {
        return k < End(s) && (Byte(s, k) & 0xC0) == 0x80;
    };
    while (i > 0 && (continuation(a, i) || continuation(b, i)))
        --i;
    return i;
}

// The natural-order digit test: the ASCII digit of c, or 0 when c is none.
constexpr std::array<char16_t, 30> kZeros = {
    0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
    0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946,
    0x19D0, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xAA50, 0xFF10,
};

struct TNaturalChar {
    char16_t c = 0;
    bool digit = false;
};

TNaturalChar ReadNatural(std::string_view s, std::int64_t pos)
{
    TNaturalChar r;
    r.c = gDecodeUtf8Char(s, pos);
    const char16_t d = gToAsciiDigit(r.c);
    if (d) {
        r.c = d;
        r.digit = true;
    }
    return r;
}

// Skips the leading zeros of a number at pos; keeps the last zero of a run of
// zeros as the number 0. Returns the count of zeros skipped.
int SkipLeadingZeros(std::string_view s, std::int64_t& pos, TNaturalChar& ch)
{
    if (ch.c != '0')
        return 0;
    int count = 0;
    for (;;) {
        ++count;
        pos = gStepForward(s, pos);
        ch = ReadNatural(s, pos);
        if (ch.digit && ch.c == '0')
            continue;
        if (ch.digit)
            return count;
        pos = gStepBack(s, pos);
        ch = ReadNatural(s, pos);
        return count - 1;
    }
}

// Backs up over zeros shared before a number, so that its leading zeros are
// counted whole; the other position moves back by the same number of bytes.
void BackOverZeros(std::string_view s, std::int64_t& pz, std::int64_t& po, TNaturalChar& cz, TNaturalChar& co)
{
    while (pz > 0) {
        const std::int64_t back = gStepBack(s, pz);
        const TNaturalChar prev = ReadNatural(s, back);
        if (!(prev.digit && prev.c == '0'))
            break;
        po -= pz - back;
        pz = back;
        cz = prev;
        co = prev;
    }
}

} // namespace

char16_t gCharUpper(char16_t c) { return MapCase(c, true); }

char16_t gCharLower(char16_t c) { return MapCase(c, false); }

char16_t gToAsciiDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c;
    if (c < 0x0660)
        return 0;
    // The first zero z with z >= c - 9; c is a digit when z <= c <= z + 9.
    const auto it = std::lower_bound(kZeros.begin(), kZeros.end(), static_cast<char16_t>(c - 9));
    if (it == kZeros.end() || *it > c)
        return 0;
    return static_cast<char16_t>('0' + (c - *it));
}

CStringU gToUpperUtf8(const CStringU& text)
{
    if (!text.IsMarked()) {
        std::string upper = text.GetStored();
        for (char& ch : upper) {
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 32);
        }
        CStringU r;
        r.AssignPlain(upper.data(), static_cast<int>(upper.size()));
        return r;
    }
    std::u16string wide = text.ToWide();
    bool changed = false;
    for (char16_t& c : wide) {
        const char16_t u = gCharUpper(c);
        changed = changed || u != c;
        c = u;
    }
    if (!changed)
        return text;
    return CStringU(std::u16string_view(wide));
}

int gCompareNoCaseUtf8(std::string_view a, std::string_view b)
{
    std::int64_t pa = CommonPrefix(a, b);
    std::int64_t pb = pa;
    for (;;) {
        std::int64_t na = pa;
        std::int64_t nb = pb;
        const char16_t ca = gCharLower(gDecodeUtf8Char(a, pa, &na));
        const char16_t cb = gCharLower(gDecodeUtf8Char(b, pb, &nb));
        if (ca == 0 || cb == 0 || ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        pa = na;
        pb = nb;
    }
}

int gCompareUtf8Utf16(std::string_view utf8, std::u16string_view utf16)
{
    std::int64_t pos = 0;
    std::size_t k = 0;
    for (;;) {
        std::int64_t next = pos;
        const char16_t c = gDecodeUtf8Char(utf8, pos, &next);
        const char16_t w = k < utf16.size() ? utf16[k] : 0;
        if (c == 0 || w == 0 || c != w)
            return static_cast<int>(c) - static_cast<int>(w);
        pos = next;
        ++k;
    }
}

int gNaturalCompare(const CStringU& s1, const CStringU& s2)
{
    const std::string_view a = s1.GetContent();
    const std::string_view b = s2.GetContent();
    std::int64_t p1 = CommonPrefix(a, b);
    std::int64_t p2 = p1;
    int r = 0;
    int t = 0;
    bool inNumber = false;
    bool first = true;
    for (;;) {
        TNaturalChar c1 = ReadNatural(a, p1);
        TNaturalChar c2 = ReadNatural(b, p2);
        if (first) {
            // Entering a number in the middle: back up to the shared digit
            // before the difference so both numbers are read whole.
            if (c1.digit != c2.digit && p1 > 0) {
                p1 = gStepBack(a, p1);
                p2 = gStepBack(b, p2);
                c1 = ReadNatural(a, p1);
                c2 = c1;
            }
            if (c1.digit && c2.digit) {
                if (c1.c == '0')
                    BackOverZeros(a, p1, p2, c1, c2);
                else if (c2.c == '0')
                    BackOverZeros(b, p2, p1, c2, c1);
            }
        }
        if (c1.digit && c2.digit) {
            if (!inNumber) {
                const int z1 = SkipLeadingZeros(a, p1, c1);
                const int z2 = SkipLeadingZeros(b, p2, c2);
                if (t == 0)
                    t = z1 - z2;
                inNumber = true;
            }
            if (r == 0) {
                if (c1.c < c2.c)
                    r = -1;
                else if (c1.c > c2.c)
                    r = 1;
            }
        } else {
            if (inNumber) {
                if (c1.digit)
                    return 1;
                if (c2.digit)
                    return -1;
                if (r != 0)
                    return r;
                inNumber = false;
            }
            if (c1.c < c2.c)
                return -1;
            if (c1.c > c2.c)
                return 1;
        }
        if (c1.c == 0 || c2.c == 0)
            return r != 0 ? r : t;
        p1 = gStepForward(a, p1);
        p2 = gStepForward(b, p2);
        first = false;
    }
}
