/*
 * Implements CStringU, a string stored as bytes in one of two forms. Plain text is all ASCII and
 * stored as is. Text with any byte of 0x80 or above is stored as UTF-8 in which every character
 * outside the basic plane is written as two three-byte surrogate sequences, so each character
 * decodes to exactly one 16-bit unit. When the first content byte would be below 0x80, a 0x80 byte
 * is put in front. Setters choose the form; the decode, step and count helpers walk the content;
 * gToStandardUtf8 and ToCodePage turn the stored form back into standard UTF-8 or single-byte
 * pages.
 */
#include "foundation/CStringU.h"

#include <algorithm>
#include <cstring>

namespace {

// Has no bounds check: every caller checks the index against the size first.
inline unsigned char Byte(std::string_view s, std::int64_t i)
{
    return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

// Length of a C-string-like argument: -1 means up to the terminating 0.
std::size_t ByteCount(const char* bytes, int length)
{
    // A null pointer counts as empty whatever length is given.
    if (!bytes)
        return 0;
    if (length < 0)
        return std::strlen(bytes);
    return static_cast<std::size_t>(length);
}

bool HasHighByte(std::string_view s)
{
    // Scans only up to the first 0 byte, so a high byte after an embedded 0 does not count.
    for (char c : s) {
        if (c == 0)
            return false;
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Sequence length from the lead byte alone (the decoding table).
int SequenceLength(unsigned char b0)
{
    // For example, 0xC3 has bit 0x20 clear and gives 2, and 0xE2 has 0x20 set and 0x10 clear and
    // gives 3. Lead bytes 0xF8 and above fall through to 1.
    if (b0 < 0x80)
        return 1;
    if (!(b0 & 0x20))
        return 2;
    if (!(b0 & 0x10))
        return 3;
    if (!(b0 & 0x08))
        return 4;
    return 1;
}

// Rewrites valid four-byte sequences of standard UTF-8 as two three-byte
// surrogate sequences; leaves every other byte as it is.
std::string FoldFourByteSequences(std::string_view in)
{
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        // Only F0..F4 followed by three continuation bytes is folded. Any other byte, such as a
        // truncated sequence, is copied unchanged.
        if (b0 >= 0xF0 && b0 <= 0xF4 && i + 3 < in.size() + 0 &&
            IsContinuation(static_cast<unsigned char>(in[i + 1])) &&
            IsContinuation(static_cast<unsigned char>(in[i + 2])) &&
            IsContinuation(static_cast<unsigned char>(in[i + 3]))) {
            const char32_t cp = (char32_t(b0 & 0x07) << 18) | (char32_t(in[i + 1] & 0x3F) << 12) |
                                (char32_t(in[i + 2] & 0x3F) << 6) | char32_t(in[i + 3] & 0x3F);
            // For example, F0 9F 98 80 gives cp 0x1F600 and v 0xF600, so the high unit is 0xD800 +
            // 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00. Each is written as three
            // bytes: ED A0 BD and ED B8 80.
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                const char32_t v = cp - 0x10000;
                gAppendUtf8(out, static_cast<char16_t>(0xD800 + (v >> 10)));
                gAppendUtf8(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                i += 4;
                continue;
            }
        }
        out.push_back(in[i]);
        ++i;
    }
    return out;
}

bool HasFourByteLead(std::string_view s)
{
    // A cheap test that lets SetUtf8 skip the folding copy when no four-byte lead is present.
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xF0 && b <= 0xF4;
    });
}

bool IsTrimSpace(char16_t c)
{
    // Covers tab through carriage return, space, the U+2000..U+200B range, and U+202F, U+205F,
    // U+3000 and U+FEFF.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

std::uint64_t LittleEndianWord(const unsigned char* p, int n)
{
    std::uint64_t v = 0;
    // The last byte, p[n-1], ends up as the most significant byte of the result.
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

// Always the UTF-8 page, so the ANSI paths in this file decode bytes as UTF-8.
unsigned gAnsiCodePage() { return kCodePageUtf8; }

// ---- UTF-8 primitives -------------------------------------------------------------

void gAppendUtf8(std::string& out, char16_t c)
{
    // Writes one 16-bit unit in 1 to 3 bytes. A surrogate unit becomes a three-byte ED sequence,
    // which is how the stored form keeps supplementary characters.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

int gEncodeUtf8(const char16_t* text, char* buffer)
{
    // With a null buffer this only measures. The return value is the byte count plus 1 for the
    // terminator, so a caller can size a buffer with one call and fill it with a second.
    int size = 0;
    if (text) {
        for (const char16_t* p = text; *p; ++p) {
            const char16_t c = *p;
            const int n = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
            if (buffer) {
                std::string bytes;
                gAppendUtf8(bytes, c);
                std::memcpy(buffer + size, bytes.data(), bytes.size());
            }
            size += n;
        }
    }
    if (buffer)
        buffer[size] = 0;
    return size + 1;
}

char16_t gDecodeUtf8Char(std::string_view content, std::int64_t pos, std::int64_t* next)
{
    const auto size = static_cast<std::int64_t>(content.size());
    if (pos < 0)
        pos = 0;
    // At the end of the content or at a 0 byte the result is 0, and next stays at pos, clamped to
    // the size, so callers looping on next stop there.
    if (pos >= size || Byte(content, pos) == 0) {
        if (next)
            *next = std::min(pos, size);
        return 0;
    }
    const unsigned char b0 = Byte(content, pos);
    const int n = SequenceLength(b0);
    // Bytes available before the end or a 0 byte: never read past either.
    int avail = 1;
    while (avail < n && pos + avail < size && Byte(content, pos + avail) != 0)
        ++avail;
    if (next)
        *next = pos + avail;
    // For a truncated sequence, next still moves past the bytes that are there, so a loop keeps
    // advancing. For example, a lone C3 at the end gives 0xFFFD with next = pos + 1.
    if (avail < n)
        return 0xFFFD;
    switch (n) {
    case 1:
        // A lead byte that SequenceLength rated 1 but is 0x80 or above decodes as '?'.
        return b0 < 0x80 ? static_cast<char16_t>(b0) : u'?';
    case 2:
        return static_cast<char16_t>(((b0 & 0x1F) << 6) | (Byte(content, pos + 1) & 0x3F));
    case 3:
        return static_cast<char16_t>(((b0 & 0x0F) << 12) | ((Byte(content, pos + 1) & 0x3F) << 6) |
                                     (Byte(content, pos + 2) & 0x3F));
    default:
        // A four-byte sequence cannot be one 16-bit character; the internal
        // form never holds one (see the storage rule in the header).
        return 0xFFFD;
    }
}

int gCountUtf8Chars(std::string_view content)
{
    int count = 0;
    std::int64_t pos = 0;
    const auto size = static_cast<std::int64_t>(content.size());
    // Counts characters up to the end or the first 0 byte, one gStepForward per character.
    while (pos < size && Byte(content, pos) != 0) {
        pos = gStepForward(content, pos);
        ++count;
    }
    return count;
}

std::int64_t gStepForward(std::string_view content, std::int64_t pos)
{
    const auto size = static_cast<std::int64_t>(content.size());
    if (pos >= size)
        return size;
    // A 0 byte is treated as the end: the position does not move, which ends loops such as
    // gCountUtf8Chars.
    if (Byte(content, pos) == 0)
        return pos;
    const int n = SequenceLength(Byte(content, pos));
    std::int64_t p = pos + 1;
    // Step by the lead byte's length, never past the end or a 0 byte.
    while (p < pos + n && p < size && Byte(content, p) != 0)
        ++p;
    return p;
}

std::int64_t gStepBack(std::string_view content, std::int64_t pos)
{
    if (pos <= 0)
        return 0;
    pos = std::min<std::int64_t>(pos, static_cast<std::int64_t>(content.size()));
    std::int64_t p = pos - 1;
    int continuations = 0;
    // Walks back over at most four continuation bytes and never below 0. For example, in 61 C3 A9,
    // from pos 3 it steps over A9 and stops at 1, the start of the two-byte character.
    while (p > 0 && continuations < 4 && IsContinuation(Byte(content, p))) {
        --p;
        ++continuations;
    }
    return p;
}

// ---- standard UTF-8 ------------------------------------------------------------------

CStringU gFromStandardUtf8(std::string_view bytes) { return CStringU(bytes); }

std::string gToStandardUtf8(const CStringU& text)
{
    const std::string_view c = text.GetContent();
    std::string out;
    out.reserve(c.size());
    std::size_t i = 0;
    while (i < c.size()) {
        // ED A0..AF xx (high surrogate) followed by ED B0..BF xx (low surrogate).
        if (i + 5 < c.size() + 0 && static_cast<unsigned char>(c[i]) == 0xED &&
            (static_cast<unsigned char>(c[i + 1]) & 0xF0) == 0xA0 &&
            IsContinuation(static_cast<unsigned char>(c[i + 2])) && static_cast<unsigned char>(c[i + 3]) == 0xED &&
            (static_cast<unsigned char>(c[i + 4]) & 0xF0) == 0xB0 &&
            IsContinuation(static_cast<unsigned char>(c[i + 5]))) {
            // OR-ing 0xD000 restores the lead's 0x0D nibble. For example, ED A0 BD gives 0xD000 |
            // 0x800 | 0x3D = 0xD83D.
            const char32_t hi = 0xD000 | ((c[i + 1] & 0x3F) << 6) | (c[i + 2] & 0x3F);
            const char32_t lo = 0xD000 | ((c[i + 4] & 0x3F) << 6) | (c[i + 5] & 0x3F);
            const char32_t cp = 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00);
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            i += 6;
            continue;
        }
        out.push_back(c[i]);
        ++i;
    }
    return out;
}

// ---- construction ------------------------------------------------------------------

CStringU::CStringU(const char* text) { AssignBytes(text, -1); }

CStringU::CStringU(const std::string& text) { AssignBytes(text.data(), static_cast<int>(text.size())); }

CStringU::CStringU(std::string_view text) { AssignBytes(text.data(), static_cast<int>(text.size())); }

CStringU::CStringU(std::u16string_view wide) { SetWide(wide); }

// An unknown kind leaves the result empty.
CStringU CStringU::FromBytes(const char* bytes, int kind, int length)
{
    CStringU s;
    switch (kind) {
    case kPlain:
        s.AssignPlain(bytes, length);
        break;
    case kAnsi:
        s.SetAnsi(bytes, length);
        break;
    case kCodePage:
        s.SetCodePage(bytes, gAnsiCodePage(), length);
        break;
    case kBytes:
        s.AssignBytes(bytes, length);
        break;
    case kUtf8:
        s.SetUtf8(bytes, length);
        break;
    default:
        break;
    }
    return s;
}

void CStringU::SetUtf8(const char* bytes, int length)
{
    const std::string_view in(bytes ? bytes : "", ByteCount(bytes, length));
    // Content with no four-byte lead is copied without folding.
    std::string folded = HasFourByteLead(in) ? FoldFourByteSequences(in) : std::string(in);
    // The marker goes in whenever the first byte is below 0x80, even if the content is all ASCII.
    // A non-empty result therefore always starts with a byte of 0x80 or above.
    if (!folded.empty() && static_cast<unsigned char>(folded[0]) < 0x80)
        folded.insert(folded.begin(), static_cast<char>(0x80));
    m_stored = std::move(folded);
}

void CStringU::AssignBytes(const char* bytes, int length)
{
    const std::string_view in(bytes ? bytes : "", ByteCount(bytes, length));
    // Pure ASCII up to the first 0 byte stays plain. Otherwise the bytes are read as UTF-8, with a
    // negative length kept so SetUtf8 measures up to the terminator.
    if (HasHighByte(in))
        SetUtf8(bytes, length < 0 ? -1 : length);
    else
        m_stored.assign(in);
}

void CStringU::AssignPlain(const char* bytes, int length)
{
    m_stored.assign(bytes ? bytes : "", ByteCount(bytes, length));
}

bool CStringU::SetCodePage(const char* bytes, unsigned codePage, int length)
{
    const std::string_view in(bytes ? bytes : "", ByteCount(bytes, length));
    // An unknown code page returns false and leaves the string unchanged.
    switch (codePage) {
    case kCodePageUtf8:
        *this = gFromStandardUtf8(in);
        return true;
    case kCodePageLatin1:
    case kCodePageAscii: {
        std::u16string wide;
        wide.reserve(in.size());
        for (char c : in) {
            const auto b = static_cast<unsigned char>(c);
            // Bytes outside ASCII have no character there: U+FFFD shows it.
            wide.push_back(codePage == kCodePageAscii && b >= 0x80 ? char16_t(0xFFFD) : char16_t(b));
        }
        SetWide(wide);
        return true;
    }
    default:
        return false;
    }
}

void CStringU::SetAnsi(const char* bytes, int length)
{
    const std::string_view in(bytes ? bytes : "", ByteCount(bytes, length));
    // High bytes go through the ANSI page, which gAnsiCodePage makes UTF-8; ASCII input is stored
    // plain.
    if (HasHighByte(in))
        SetCodePage(bytes, gAnsiCodePage(), static_cast<int>(in.size()));
    else
        m_stored.assign(in);
}

void CStringU::SetWide(const char16_t* units, int count)
{
    if (!units) {
        m_stored.clear();
        return;
    }
    std::size_t n = 0;
    // Counts units up to the first 0, or up to count when that comes first.
    if (count < 0) {
        while (units[n])
            ++n;
    } else {
        while (n < static_cast<std::size_t>(count) && units[n])
            ++n;
    }
    SetWide(std::u16string_view(units, n));
}

void CStringU::SetWide(std::u16string_view units)
{
    std::string out;
    bool high = false;
    std::size_t size = 0;
    for (char16_t c : units) {
        if (c == 0)
            break;
        // The first pass sizes the buffer and finds out whether any unit is 0x80 or above, using
        // the same 1/2/3 byte widths as gAppendUtf8.
        size += c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        high = high || c >= 0x80;
    }
    out.reserve(size + 1);
    // The marker is added only for non-ASCII text whose first unit would encode to a byte below
    // 0x80; a non-ASCII first unit already gives a high first byte.
    if (high && units[0] < 0x80)
        out.push_back(static_cast<char>(0x80));
    for (char16_t c : units) {
        if (c == 0)
            break;
        gAppendUtf8(out, c);
    }
    m_stored = std::move(out);
}

// ---- conversions -----------------------------------------------------------------------

std::u16string CStringU::ToWide() const
{
    std::u16string wide;
    if (!IsMarked()) {
        wide.reserve(m_stored.size());
        // In the plain form each stored byte becomes one unit; for ASCII bytes the unit equals the
        // byte.
        for (char c : m_stored)
            wide.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
        return wide;
    }
    const std::string_view content = GetContent();
    wide.reserve(content.size());
    std::int64_t pos = 0;
    const auto size = static_cast<std::int64_t>(content.size());
    // Decodes one character at a time and advances by next, stopping at the end or a 0 byte.
    while (pos < size && Byte(content, pos) != 0) {
        std::int64_t next = pos;
        wide.push_back(gDecodeUtf8Char(content, pos, &next));
        pos = next;
    }
    return wide;
}

std::string CStringU::GetBytes() const { return std::string(GetContent()); }

std::string CStringU::ToCodePage(unsigned codePage, bool* lossless) const
{
    bool ok = true;
    std::string out;
    switch (codePage) {
    case kCodePageUtf8: {
        out = gToStandardUtf8(*this);
        // A lone surrogate has no standard UTF-8 form.
        if (IsMarked()) {
            const std::string_view c = out;
            std::string clean;
            clean.reserve(c.size());
            for (std::size_t i = 0; i < c.size(); ++i) {
                // After rejoining pairs, any ED followed by A0..BF plus a continuation byte is an
                // unpaired surrogate. It becomes '?' and the result is reported as lossy.
                if (i + 2 < c.size() && static_cast<unsigned char>(c[i]) == 0xED &&
                    static_cast<unsigned char>(c[i + 1]) >= 0xA0 &&
                    IsContinuation(static_cast<unsigned char>(c[i + 1])) &&
                    IsContinuation(static_cast<unsigned char>(c[i + 2]))) {
                    clean.push_back('?');
                    ok = false;
                    i += 2;
                } else {
                    clean.push_back(c[i]);
                }
            }
            out = std::move(clean);
        }
        break;
    }
    case kCodePageLatin1:
    case kCodePageAscii: {
        // Plain content is ASCII, so it is already valid in both single-byte pages.
        if (!IsMarked()) {
            out = m_stored;
            break;
        }
        // Characters at or above 0x80 for ASCII, or 0x100 for Latin-1, become '?' and clear
        // lossless.
        const char16_t limit = codePage == kCodePageAscii ? 0x80 : 0x100;
        for (char16_t c : ToWide()) {
            if (c < limit) {
                out.push_back(static_cast<char>(c));
            } else {
                out.push_back('?');
                ok = false;
            }
        }
        break;
    }
    default:
        ok = false;
        break;
    }
    // lossless is written for every code page; an unknown page gives an empty string and false.
    if (lossless)
        *lossless = ok;
    return out;
}

// ---- access ----------------------------------------------------------------------

int CStringU::GetLength() const
{
    // Plain text has one byte per character; the marked form needs a decode count.
    if (!IsMarked())
        return GetStoredLength();
    return gCountUtf8Chars(GetContent());
}

CStringU CStringU::Left(int n) const
{
    const std::string_view content = GetContent();
    // n counts content bytes, not characters, and is clamped to 0 and to the content size.
    // TrimRight relies on this by passing a byte offset.
    const std::size_t count = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), content.size());
    return gPieceOf(*this, content.substr(0, count));
}

CStringU& CStringU::Append(const CStringU& other)
{
    const std::string_view add = other.GetContent();
    if (add.empty())
        return *this;
    m_stored.append(add.data(), add.size());
    // After appending marked text, the marker is added when this string's first byte is below
    // 0x80, so mixed content stays in the marked form.
    if (other.IsMarked() && static_cast<unsigned char>(m_stored[0]) < 0x80)
        m_stored.insert(m_stored.begin(), static_cast<char>(0x80));
    return *this;
}

void CStringU::AppendChar(char16_t c)
{
    // A 0 unit is ignored rather than stored, since 0 ends the content for every decoder here.
    if (c == 0)
        return;
    gAppendUtf8(m_stored, c);
    if (c >= 0x80 && static_cast<unsigned char>(m_stored[0]) < 0x80)
        m_stored.insert(m_stored.begin(), static_cast<char>(0x80));
}

CStringU operator+(const CStringU& a, const CStringU& b)
{
    CStringU r(a);
    r.Append(b);
    return r;
}

CStringU operator+(const CStringU& a, const char* b)
{
    CStringU r(a);
    r += b;
    return r;
}

CStringU operator+(const char* a, const CStringU& b)
{
    CStringU r(a);
    r.Append(b);
    return r;
}

CStringU operator+(const std::string& a, const CStringU& b)
{
    CStringU r(a);
    r.Append(b);
    return r;
}

// ---- comparison ------------------------------------------------------------------

bool CStringU::EqualsWide(std::u16string_view wide) const
{
    if (IsMarked()) {
        const std::size_t stored = m_stored.size();
        // A quick reject: each unit takes 1 to 3 bytes, and the marker may add one more, so a
        // stored size outside these bounds cannot match before the full decode.
        if (stored < wide.size() || stored > 4 * wide.size() + 1)
            return false;
    } else if (m_stored.size() != wide.size()) {
        return false;
    }
    return ToWide() == wide;
}

bool CStringU::Less(const CStringU& other) const
{
    // The order is by stored size first, then by content size. Equal-length strings are compared
    // by their last 8 or 4 bytes read as a little-endian word, then by memcmp of the rest. This
    // gives a consistent ordering, but not an alphabetical one.
    if (m_stored.size() != other.m_stored.size())
        return m_stored.size() < other.m_stored.size();
    const std::string_view a = GetContent();
    const std::string_view b = other.GetContent();
    if (a.size() != b.size())
        return a.size() < b.size();
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const int n = static_cast<int>(a.size());
    int tail = 0;
    if (n >= 8)
        tail = 8;
    else if (n >= 4)
        tail = 4;
    if (tail) {
        const std::uint64_t wa = LittleEndianWord(pa + n - tail, tail);
        const std::uint64_t wb = LittleEndianWord(pb + n - tail, tail);
        if (wa != wb)
            return wa < wb;
    }
    return std::memcmp(pa, pb, static_cast<std::size_t>(n - tail)) < 0;
}

CStringU gPieceOf(const CStringU& source, std::string_view bytes)
{
    CStringU piece;
    // The piece keeps the marked form only when its own bytes contain a high byte, because
    // AssignBytes decides again. A plain source is copied raw.
    if (source.IsMarked())
        piece.AssignBytes(bytes.data(), static_cast<int>(bytes.size()));
    else
        piece.AssignPlain(bytes.data(), static_cast<int>(bytes.size()));
    return piece;
}

std::u16string gToWideString(const CStringU& text) { return text.ToWide(); }

std::string gToUtf8Bytes(const char* text)
{
    if (!text)
        return {};
    // Drops a leading 0x80 marker byte so the caller gets the content bytes.
    if (static_cast<unsigned char>(text[0]) == 0x80)
        return std::string(text + 1);
    return std::string(text);
}

std::u16string gConcatWide(const std::u16string& wide, const char16_t* text)
{
    std::u16string r(wide);
    if (text)
        r += text;
    return r;
}

// ---- trimming, replacing ------------------------------------------------------

CStringU CStringU::TrimLeft() const
{
    const std::string_view content = GetContent();
    std::int64_t pos = 0;
    for (;;) {
        std::int64_t next = pos;
        const char16_t c = gDecodeUtf8Char(content, pos, &next);
        // Stops at the end (decode returns 0) or at the first character that is not a trim space,
        // leaving pos as a byte offset.
        if (c == 0 || !IsTrimSpace(c))
            break;
        pos = next;
    }
    return gPieceOf(*this, content.substr(static_cast<std::size_t>(pos)));
}

CStringU CStringU::TrimRight() const
{
    const std::string_view content = GetContent();
    std::int64_t end = static_cast<std::int64_t>(content.size());
    while (end > 0) {
        // Steps back one whole character at a time and decodes it. end becomes that character's
        // start while it is a trim space.
        const std::int64_t start = gStepBack(content, end);
        if (!IsTrimSpace(gDecodeUtf8Char(content, start)))
            break;
        end = start;
    }
    return Left(static_cast<int>(end));
}

int CStringU::ReplaceChar(char16_t oldChar, char16_t newChar)
{
    if (oldChar == 0)
        return 0;
    // Marked text, or a replacement outside ASCII, is handled in wide form and rebuilt with
    // SetWide only when something changed.
    if (IsMarked() || newChar >= 0x80) {
        std::u16string wide = ToWide();
        int count = 0;
        for (char16_t& c : wide) {
            if (c == oldChar) {
                c = newChar;
                ++count;
            }
        }
        if (count)
            SetWide(wide);
        return count;
    }
    // Plain text holds only ASCII, so a non-ASCII oldChar cannot occur in it.
    if (oldChar >= 0x80)
        return 0;
    int count = 0;
    for (char& c : m_stored) {
        if (c == static_cast<char>(oldChar)) {
            c = static_cast<char>(newChar);
            ++count;
        }
    }
    return count;
}

int CStringU::Replace(const CStringU& oldText, const CStringU& newText)
{
    const std::string_view oldContent = oldText.GetContent();
    if (oldContent.empty())
        return 0;
    if (IsMarked() || newText.IsMarked()) {
        // A byte search of the content first avoids decoding the strings when there is no match.
        if (GetContent().find(oldContent) == std::string_view::npos)
            return 0;
        const std::u16string from = oldText.ToWide();
        const std::u16string to = newText.ToWide();
        const std::u16string source = ToWide();
        std::u16string result;
        int count = 0;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t hit = source.find(from, pos);
            if (hit == std::u16string::npos)
                break;
            result.append(source, pos, hit - pos);
            result += to;
            pos = hit + from.size();
            ++count;
        }
        result.append(source, pos, std::u16string::npos);
        if (count)
            SetWide(result);
        return count;
    }
    // Reached only when this string and newText are plain; a marked oldText holds non-ASCII, which
    // plain text cannot contain.
    if (oldText.IsMarked())
        return 0;
    std::string result;
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = m_stored.find(oldContent, pos);
        if (hit == std::string::npos)
            break;
        result.append(m_stored, pos, hit - pos);
        result.append(newText.m_stored);
        pos = hit + oldContent.size();
        ++count;
    }
    // The string is rebuilt only when at least one match was replaced; with no matches it is left
    // untouched.
    if (count) {
        result.append(m_stored, pos, std::string::npos);
        m_stored = std::move(result);
    }
    return count;
}

bool CStringU::EndsWith(const CStringU& suffix) const
{
    const std::string_view s = suffix.GetContent();
    const std::string_view t = GetContent();
    std::int64_t ps = static_cast<std::int64_t>(s.size());
    std::int64_t pt = static_cast<std::int64_t>(t.size());
    // Compares whole characters from the ends backwards, stepping both strings with gStepBack. An
    // empty suffix always matches, and a longer suffix fails once the text runs out.
    while (ps > 0) {
        if (pt <= 0)
            return false;
        ps = gStepBack(s, ps);
        pt = gStepBack(t, pt);
        if (gDecodeUtf8Char(s, ps) != gDecodeUtf8Char(t, pt))
            return false;
    }
    return true;
}
