#pragma once
// CStringU: the narrow string type that every name, path, message and
// command text travels in.
//
// Storage rule (kept by every constructor and mutator, assumed by every reader):
//  1. Text whose bytes are all below 0x80 is stored as it is ("unmarked").
//  2. Text with a byte of 0x80 or above is UTF-8 and its stored form begins
//     with a byte of 0x80 or above ("marked"): when the first UTF-8 byte is
//     ASCII, one marker byte 0x80 is stored in front of it.
//  3. Readers skip one leading 0x80: the "content" is the stored bytes without
//     that marker. Only a first byte equal to 0x80 is a marker; a first byte
//     above 0x80 is a UTF-8 lead byte and belongs to the content.
//
// Characters are 16-bit UTF-16 units. Each unit is encoded by itself in one to
// three bytes, so a character beyond U+FFFF (a surrogate pair) is stored as
// two three-byte sequences, six bytes in all. This is the one internal form.
// Standard UTF-8 (four-byte sequences) from files, the operating system and
// Tcl channels enters through gFromStandardUtf8 (every constructor that takes
// UTF-8 also folds valid four-byte sequences into the internal form), and
// leaves through gToStandardUtf8. So such a character read from a file or the
// disk compares equal to the same character set from UTF-16 text.
//
// Ordering (operator<) is NOT alphabetical: shorter stored length first, then
// shorter content, then the last eight (or four) content bytes as a
// little-endian number, then the leading bytes. Every ordered container keyed
// by CStringU walks in this order; never substitute another ordering.
//
// A CStringU holds exactly one std::string (the stored bytes) and nothing else,
// so it is as cheap to keep and copy as a std::string.
//
// Nothing here throws on bad input or reports errors: null pointers give empty
// strings, invalid UTF-8 is decoded by the lead-byte rule (see
// gDecodeUtf8Char).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// @brief Code page numbers understood by CStringU::SetCodePage / ToCodePage.
enum : unsigned {
    kCodePageAscii = 20127,
    kCodePageLatin1 = 28591,
    kCodePageUtf8 = 65001,
};

/// @brief The "ANSI code page" of the system: UTF-8 on this platform. Text
/// files without a byte-order mark are read and written in it.
unsigned gAnsiCodePage();

class CStringU {
public:
    /// Kinds of CStringU::FromBytes.
    enum EBytesKind : int {
        kPlain = 0,    ///< AssignPlain: bytes as they are, no marker handling
        kAnsi = 1,     ///< SetAnsi
        kCodePage = 2, ///< SetCodePage with the ANSI code page (always converts)
        kBytes = 3,    ///< AssignBytes: marker added when a high byte occurs
        kUtf8 = 4,     ///< SetUtf8: always treated as UTF-8
    };

    CStringU() = default;
    /// @brief Literal rule: null gives empty; text with a byte of 0x80 or
    /// above is taken as UTF-8 (SetUtf8), else copied plainly.
    CStringU(const char* text);
    /// @brief Same rule as the C-string constructor (AssignBytes of all bytes).
    CStringU(const std::string& text);
    /// @brief Same rule as the C-string constructor, for a byte view.
    explicit CStringU(std::string_view text);
    /// @brief UTF-16 text (SetWide).
    explicit CStringU(std::u16string_view wide);

    // ---- construction and assignment --------------------------------------

    /// @brief Returns a new string built from bytes by kind (EBytesKind);
    /// an unknown kind gives the empty string. length -1: up to the first 0.
    static CStringU FromBytes(const char* bytes, int kind, int length = -1);

    /// @brief Stores UTF-8 bytes: empty or first byte >= 0x80 as they are
    /// (after folding four-byte sequences), first byte 1..0x7F with a marker
    /// in front. Does not look for high bytes. length -1: up to the first 0.
    void SetUtf8(const char* bytes, int length = -1);
    /// @brief Scans at most length bytes (stopping at a 0 byte) for a byte of
    /// 0x80 or above: found, SetUtf8(bytes, length); else a plain copy.
    void AssignBytes(const char* bytes, int length = -1);
    /// @brief Plain copy of the bytes, no marker handling.
    void AssignPlain(const char* bytes, int length = -1);
    /// @brief Converts bytes in a code page (kCodePageUtf8, kCodePageLatin1,
    /// kCodePageAscii) through UTF-16.
    /// @return false, leaving the string unchanged, for an unknown code page.
    bool SetCodePage(const char* bytes, unsigned codePage, int length = -1);
    /// @brief A byte >= 0x80 within the length: SetCodePage with the ANSI code
    /// page; else a plain copy.
    void SetAnsi(const char* bytes, int length = -1);
    /// @brief Stores UTF-16 units (null: empty; count -1: up to a 0 unit),
    /// each unit encoded by itself; marked exactly when a unit is >= 0x80.
    void SetWide(const char16_t* units, int count = -1);
    void SetWide(std::u16string_view units);

    // ---- conversions --------------------------------------------------------

    /// @brief UTF-16 form: marked text decoded character by character;
    /// unmarked text widened byte by byte with sign (a byte b >= 0x80 that only
    /// AssignPlain can store becomes 0xFF00 | b).
    std::u16string ToWide() const;
    /// @brief The content bytes (marker removed), internal UTF-8 for marked text.
    std::string GetBytes() const;
    /// @brief Text in a code page. For kCodePageUtf8 this is standard UTF-8
    /// (gToStandardUtf8). A character that the code page cannot hold becomes
    /// '?', and *lossless (when given) is set to false; it is set to true
    /// otherwise. An unknown code page gives an empty result and false.
    std::string ToCodePage(unsigned codePage, bool* lossless = nullptr) const;
    /// @brief The bytes to hand to the file system for this path (standard
    /// UTF-8, slashes as they are); the inverse is gFromNativePath (Paths.h).
    std::string GetNativePath() const;

    // ---- access -------------------------------------------------------------

    /// @brief Number of characters: content characters for marked text,
    /// stored length for unmarked text.
    int GetLength() const;
    int GetStoredLength() const { return static_cast<int>(m_stored.size()); }
    int GetContentLength() const { return GetStoredLength() - (HasMarkerByte() ? 1 : 0); }
    bool IsEmpty() const { return m_stored.empty(); }
    void Empty() { m_stored.clear(); }
    /// @brief True when the first stored byte is 0x80 or above.
    bool IsMarked() const { return !m_stored.empty() && static_cast<unsigned char>(m_stored[0]) >= 0x80; }
    /// @brief The stored bytes (with marker), 0-terminated.
    const std::string& GetStored() const { return m_stored; }
    const char* GetString() const { return m_stored.c_str(); }
    /// @brief View of the content bytes; valid while the string is unchanged.
    std::string_view GetContent() const
    {
        return HasMarkerByte() ? std::string_view(m_stored).substr(1) : std::string_view(m_stored);
    }

    // ---- pieces and concatenation -------------------------------------------

    /// @brief The first n content bytes (callers pass character boundaries),
    /// rebuilt by kind (kBytes when marked, kPlain when not).
    CStringU Left(int n) const;
    /// @brief Appends the other's content; marks the result when needed.
    CStringU& Append(const CStringU& other);
    CStringU& operator+=(const CStringU& other) { return Append(other); }
    CStringU& operator+=(const char* text) { return Append(CStringU(text)); }
    /// @brief Appends one character (0: nothing), marking when needed.
    void AppendChar(char16_t c);

    // ---- comparison -----------------------------------------------------------

    /// @brief Equality of the stored bytes: for strings in the form of the
    /// storage rule, equality of the text; a marked string never equals an
    /// unmarked one.
    friend bool operator==(const CStringU& a, const CStringU& b) { return a.m_stored == b.m_stored; }
    /// @brief Equality with UTF-16 text, character by character.
    friend bool operator==(const CStringU& a, std::u16string_view wide) { return a.EqualsWide(wide); }
    /// @brief The length-first ordering described at the top of this file.
    friend bool operator<(const CStringU& a, const CStringU& b) { return a.Less(b); }

    // ---- trimming, replacing -------------------------------------------------

    /// @brief Copy without leading white space (U+0009..U+000D, U+0020,
    /// U+2000..U+200B, U+202F, U+205F, U+3000, U+FEFF; not U+00A0).
    CStringU TrimLeft() const;
    /// @brief Copy without trailing white space (same set).
    CStringU TrimRight() const;
    /// @brief Replaces every character oldChar by newChar in place.
    /// @return the number of replacements (0 for oldChar 0).
    int ReplaceChar(char16_t oldChar, char16_t newChar);
    /// @brief Replaces every occurrence of oldText (left to right, without
    /// overlap) by newText in place. An empty oldText replaces nothing.
    /// @return the number of replacements.
    int Replace(const CStringU& oldText, const CStringU& newText);
    /// @brief True when the text ends with suffix (an empty suffix: true).
    bool EndsWith(const CStringU& suffix) const;

private:
    bool HasMarkerByte() const { return !m_stored.empty() && static_cast<unsigned char>(m_stored[0]) == 0x80; }
    bool EqualsWide(std::u16string_view wide) const;
    bool Less(const CStringU& other) const;

    std::string m_stored;
};

CStringU operator+(const CStringU& a, const CStringU& b);
CStringU operator+(const CStringU& a, const char* b);
CStringU operator+(const char* a, const CStringU& b);
CStringU operator+(const std::string& a, const CStringU& b);

// ---- standard UTF-8 at the boundaries ----------------------------------------

/// @brief Text in standard UTF-8 (from files, the OS, Tcl channels) as a
/// CStringU: valid four-byte sequences become surrogate pairs of three bytes
/// each; every other byte is kept, so any byte sequence round-trips through
/// gToStandardUtf8.
CStringU gFromStandardUtf8(std::string_view bytes);
/// @brief The content as standard UTF-8 (what goes to the OS, files, Tcl):
/// each encoded surrogate pair becomes one four-byte sequence; everything
/// else is kept byte for byte.
std::string gToStandardUtf8(const CStringU& text);

// ---- UTF-8 primitives (positions are byte offsets into the content) -----------

/// @brief Encodes a 0-terminated UTF-16 text into buffer (with a terminating
/// 0), or only measures when buffer is null.
/// @return the byte count including the terminating 0.
int gEncodeUtf8(const char16_t* text, char* buffer);
/// @brief Appends the UTF-8 form (1..3 bytes) of one unit to out.
void gAppendUtf8(std::string& out, char16_t c);
/// @brief Decodes the character at pos by the lead-byte rule. Reads no byte
/// at or past the end of content or a 0 byte: the character there is 0, and a
/// sequence cut short gives U+FFFD and ends where the content ends. A
/// four-byte sequence (which the internal form never holds) gives U+FFFD; a
/// lead byte 0xF8..0xFF or 0xB8..0xBF gives '?' and takes one byte.
/// @param next receives the position after the character (may be null).
char16_t gDecodeUtf8Char(std::string_view content, std::int64_t pos, std::int64_t* next = nullptr);
/// @brief Number of characters, stepping by lead bytes up to the end or a 0.
int gCountUtf8Chars(std::string_view content);
/// @brief Position after the character at pos (never past the content end).
std::int64_t gStepForward(std::string_view content, std::int64_t pos);
/// @brief Position of the character before pos; 0 stays 0.
std::int64_t gStepBack(std::string_view content, std::int64_t pos);

// ---- free conversions and comparisons ------------------------------------------

/// @brief A piece cut out of source's content, rebuilt by the cutting rule:
/// as AssignBytes when source is marked, as AssignPlain when not, so a piece
/// without a high byte comes back unmarked.
CStringU gPieceOf(const CStringU& source, std::string_view bytes);
/// @brief UTF-16 form of a string (CStringU::ToWide).
std::u16string gToWideString(const CStringU& text);
/// @brief The bytes of a C string less one leading 0x80 (null: empty).
std::string gToUtf8Bytes(const char* text);
/// @brief wide + text (null counts as empty).
std::u16string gConcatWide(const std::u16string& wide, const char16_t* text);
/// @brief Case-insensitive comparison of two contents.
/// @return folded a minus folded b at the first difference, 0 when equal.
int gCompareNoCaseUtf8(std::string_view a, std::string_view b);
/// @brief Compares UTF-8 content with UTF-16 text.
/// @return decoded character minus UTF-16 unit at the first difference, 0 when equal.
int gCompareUtf8Utf16(std::string_view utf8, std::u16string_view utf16);
/// @brief Natural (number-aware) order: negative, 0 or positive.
int gNaturalCompare(const CStringU& a, const CStringU& b);
/// @brief The ASCII digit of a Unicode decimal digit ('0'..'9' stay), or 0
/// when c is not a digit.
char16_t gToAsciiDigit(char16_t c);
/// @brief Upper-case copy.
CStringU gToUpperUtf8(const CStringU& text);
/// @brief Upper/lower case of one character (ASCII and the Unicode simple
/// case mapping of the C library's UTF-8 locale).
char16_t gCharUpper(char16_t c);
char16_t gCharLower(char16_t c);

template <>
struct std::hash<CStringU> {
    std::size_t operator()(const CStringU& s) const noexcept { return std::hash<std::string>()(s.GetStored()); }
};
