/*
 * Pins down the CStringU storage rule and the helpers built on it. Content is kept as UTF-8 of
 * 16-bit units, so a character above 16 bits becomes a surrogate pair of two three-byte sequences.
 * A 0x80 marker byte goes in front when the first byte is ASCII and a later one is not. Every
 * operation that builds a new value (append, Left, Replace, trim, upper case) is checked to apply
 * the rule again to its result. Standard UTF-8 appears only at the
 * gFromStandardUtf8/gToStandardUtf8 boundary. Ordering, equality and hashing all work on the
 * stored bytes, marker included.
 */
#include "foundation/CStringU.h"

#include "CStringUPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

CStringU Plain(const std::string& bytes)
{
    CStringU s;
    s.AssignPlain(bytes.data(), static_cast<int>(bytes.size()));
    return s;
}

// ---- storage rule -------------------------------------------------------------

struct TStorageCase {
    // Also used as the test-name suffix by the generator lambda, so it must be a valid identifier
    // and unique among the cases.
    const char* name;
    CStringU value;
    // Raw expected bytes, marker included.
    std::string stored;
    // Expected length in 16-bit units: a two-byte sequence counts 1, and a surrogate pair counts
    // 2.
    int length;
};

class StorageRule : public ::testing::TestWithParam<TStorageCase> {};

TEST_P(StorageRule, StoredBytesAndLength)
{
    const TStorageCase& c = GetParam();
    // The marker never counts toward the length: "\x80a\xC3\xA9" is four stored bytes but two
    // characters.
    EXPECT_EQ(c.value.GetStored(), c.stored);
    EXPECT_EQ(c.value.GetLength(), c.length);
}

// Cases show the rule. All-ASCII or high-first text stays unmarked. ASCII followed by a high byte
// gets the marker. kUtf8 marks even pure ASCII, but not empty text. kPlain never marks. The
// unknown kind 9 yields empty. A length argument cuts the input bytes, so 2 on "ab..." keeps "ab".
INSTANTIATE_TEST_SUITE_P(
    CStringU, StorageRule,
    ::testing::Values(
        TStorageCase{"empty", CStringU(""), "", 0},
        TStorageCase{"null", CStringU(static_cast<const char*>(nullptr)), "", 0},
        TStorageCase{"ascii", CStringU("abc"), "abc", 3},
        TStorageCase{"leading_high_byte_not_marked", CStringU("\xC3\xA9"), "\xC3\xA9", 1},
        TStorageCase{"ascii_first_gets_marker", CStringU("a\xC3\xA9"),
                     "\x80"
                     "a\xC3\xA9",
                     2},
        TStorageCase{"std_string", CStringU(std::string("a\xC3\xA9")),
                     "\x80"
                     "a\xC3\xA9",
                     2},
        TStorageCase{"wide_euro", CStringU(std::u16string_view(u"\u20AC")), "\xE2\x82\xAC", 1},
        TStorageCase{"wide_a_euro", CStringU(std::u16string_view(u"a\u20AC")),
                     "\x80"
                     "a\xE2\x82\xAC",
                     2},
        TStorageCase{"wide_ascii_unmarked", CStringU(std::u16string_view(u"ab")), "ab", 2},
        TStorageCase{"utf8_kind_marks_ascii", CStringU::FromBytes("abc", CStringU::kUtf8),
                     "\x80"
                     "abc",
                     3},
        TStorageCase{"utf8_kind_empty", CStringU::FromBytes("", CStringU::kUtf8), "", 0},
        TStorageCase{"bytes_kind", CStringU::FromBytes("a\xC3\xA9", CStringU::kBytes),
                     "\x80"
                     "a\xC3\xA9",
                     2},
        TStorageCase{"plain_kind_no_marker", CStringU::FromBytes("a\xC3\xA9", CStringU::kPlain), "a\xC3\xA9", 3},
        TStorageCase{"unknown_kind", CStringU::FromBytes("abc", 9), "", 0},
        TStorageCase{"ansi_kind", CStringU::FromBytes("a\xC3\xA9", CStringU::kAnsi),
                     "\x80"
                     "a\xC3\xA9",
                     2},
        TStorageCase{"length_limits_bytes", CStringU::FromBytes("ab\xC3\xA9", CStringU::kBytes, 2), "ab", 2},
        // Standard four-byte UTF-8 enters as a surrogate pair of two units.
        TStorageCase{"four_byte_folded", CStringU("a\xF0\x9F\x98\x80"),
                     "\x80"
                     "a\xED\xA0\xBD\xED\xB8\x80",
                     3}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored length 4 is the marker plus the three content bytes; content length and GetBytes drop the
// marker.
TEST(CStringU, ContentAndBytesSkipOneMarker)
{
    const CStringU s("a\xC3\xA9");
    EXPECT_EQ(s.GetStoredLength(), 4);
    EXPECT_EQ(s.GetContentLength(), 3);
    EXPECT_EQ(s.GetBytes(), "a\xC3\xA9");
    EXPECT_TRUE(s.IsMarked());
    // A first byte above 0x80 is content, not a marker.
    EXPECT_EQ(CStringU("\xC3\xA9").GetBytes(), "\xC3\xA9");
    // The free gToUtf8Bytes strips a leading 0x80 from a raw pointer, and a null pointer gives an
    // empty string.
    EXPECT_EQ(gToUtf8Bytes("\x80"
                           "ab"),
              "ab");
    EXPECT_EQ(gToUtf8Bytes(nullptr), "");
}

TEST(CStringU, WideRoundTripAndWidening)
{
    // The last entry is an unpaired surrogate; it must round-trip too, since units are stored one
    // by one.
    const std::u16string texts[] = {u"", u"plain", u"a\u00E9\u20AC", u"\u00E9", u"\U0001F600x", u"\xD800 lone"};
    for (const std::u16string& w : texts) {
        const CStringU s{std::u16string_view(w)};
        EXPECT_EQ(s.ToWide(), w);
        EXPECT_TRUE(s == std::u16string_view(w));
        EXPECT_EQ(gCompareUtf8Utf16(s.GetContent(), w), 0);
    }
    // Only a plain assignment can hold an unmarked high byte; it widens with sign.
    EXPECT_EQ(Plain("x\xE9").ToWide(), (std::u16string{u'x', char16_t(0xFFE9)}));
    // Differing only in length, or only in one character, must both compare unequal.
    EXPECT_FALSE(CStringU("abc") == std::u16string_view(u"abcd"));
    EXPECT_FALSE(CStringU("a\xC3\xA9") == std::u16string_view(u"a\u00E8"));
}

TEST(CStringU, SetWideStopsAtZeroAndCount)
{
    CStringU s;
    // Conversion stops at the first zero unit even though the count is 5, so only "ab" is kept.
    s.SetWide(u"ab\0cd", 5);
    EXPECT_EQ(s.GetStored(), "ab");
    // Count 2 keeps the two-byte character and x; the text starts with a high byte, so no marker
    // is added.
    s.SetWide(u"\u00E9xyz", 2);
    EXPECT_EQ(s.GetStored(), "\xC3\xA9x");
    // A null pointer clears the value rather than failing.
    s.SetWide(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

// ---- standard UTF-8 at the boundaries --------------------------------------------

TEST(CStringU, StandardUtf8BoundaryRoundTrips)
{
    // Two four-byte sequences from a file must equal the wide form. Each becomes a surrogate pair,
    // so the length is 1+2+1+2 = 6.
    const std::string standard = "x\xF0\x9F\x98\x80y\xF0\x90\x80\x80";
    const CStringU fromFile = gFromStandardUtf8(standard);
    const CStringU fromWide{std::u16string_view(u"x\U0001F600y\U00010000")};
    EXPECT_EQ(fromFile, fromWide);
    EXPECT_EQ(gToStandardUtf8(fromFile), standard);
    EXPECT_EQ(fromFile.GetLength(), 6);

    // Bytes that are not valid UTF-8 pass through both ways unchanged.
    const std::string odd = "\xFF\xF0\x9F"
                            "a\xED\xA0\x80";
    // The odd input mixes a stray byte, a cut-off four-byte lead and a three-byte surrogate form,
    // none of which may be altered.
    EXPECT_EQ(gToStandardUtf8(gFromStandardUtf8(odd)), odd);
}

TEST(CStringU, CodePages)
{
    CStringU s;
    // The Latin-1 byte becomes a two-byte sequence after ASCII, so the result is marked.
    ASSERT_TRUE(s.SetCodePage("caf\xE9", kCodePageLatin1));
    EXPECT_EQ(s.GetStored(), "\x80"
                             "caf\xC3\xA9");
    // The unknown code page is reported as false, and the earlier content is checked to stay
    // unchanged.
    EXPECT_FALSE(s.SetCodePage("x", 12345));
    EXPECT_EQ(s.GetStored(), "\x80"
                             "caf\xC3\xA9")
        << "an unknown code page changes nothing";

    // The flag is set to false first so the test sees that ToCodePage writes true.
    bool lossless = false;
    EXPECT_EQ(s.ToCodePage(kCodePageLatin1, &lossless), "caf\xE9");
    EXPECT_TRUE(lossless);
    const CStringU euro{std::u16string_view(u"1\u20AC")};
    // The euro sign has no Latin-1 byte, so it becomes '?' and the lossless flag is cleared.
    EXPECT_EQ(euro.ToCodePage(kCodePageLatin1, &lossless), "1?");
    EXPECT_FALSE(lossless) << "a character the code page lacks must be reported";
    EXPECT_EQ(euro.ToCodePage(kCodePageUtf8, &lossless), "1\xE2\x82\xAC");
    EXPECT_TRUE(lossless);
    // An unpaired low surrogate cannot be written as UTF-8 either; it also becomes '?' with
    // lossless false.
    const CStringU lone{std::u16string_view(u"a\xDC00")};
    EXPECT_EQ(lone.ToCodePage(kCodePageUtf8, &lossless), "a?");
    EXPECT_FALSE(lossless);
    // On this platform the ANSI code page is expected to be UTF-8.
    EXPECT_EQ(gAnsiCodePage(), kCodePageUtf8);
}

// ---- decoding and walking ------------------------------------------------------------

TEST(CStringU, DecoderNeverReadsPastTheEnd)
{
    // Each case gives content, the character decoded at offset 0, and the offset just past what
    // was consumed.
    struct TCase {
        std::string content;
        char16_t c;
        std::int64_t next;
    };
    // A bad lead byte costs one byte and gives '?'. A truncated sequence gives 0xFFFD and stops at
    // the end or at the 0 byte. A four-byte sequence gives 0xFFFD but consumes all four bytes.
    // Empty content gives 0 at offset 0.
    const std::vector<TCase> cases = {
        {"a", u'a', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF8z", u'?', 1},                         // lead byte with bit 3 set: one byte
        {"\xC3", 0xFFFD, 1},                        // cut off by the end
        {std::string("\xE2\x82\0x", 4), 0xFFFD, 2}, // cut off by a 0 byte
        {"\xF0\x9F\x98\x80", 0xFFFD, 4},            // never one 16-bit character
        {"", 0, 0},
    };
    for (const TCase& c : cases) {
        std::int64_t next = -1;
        EXPECT_EQ(gDecodeUtf8Char(c.content, 0, &next), c.c) << c.content;
        EXPECT_EQ(next, c.next) << c.content;
    }
    // The cut-off lead byte at the end still counts as one character: a, the two-byte character,
    // and it make 3.
    EXPECT_EQ(gCountUtf8Chars("a\xC3\xA9\xE2"), 3);
    // Stepping back from offset 0 stays at 0; stepping back from 3 lands on the lead byte at 1,
    // not on the continuation byte at 2.
    EXPECT_EQ(gStepBack("abc", 0), 0);
    EXPECT_EQ(gStepBack("a\xC3\xA9", 3), 1);
    // Stepping forward from a cut-off lead byte stops at the content end, 2, and never goes past
    // it.
    EXPECT_EQ(gStepForward("a\xC3", 1), 2);
}

TEST(CStringU, EncodeMeasuresAndWrites)
{
    // With a null buffer the call only measures: 1+2+3 content bytes plus the terminating zero
    // make 7. The zero is what EXPECT_STREQ below relies on.
    EXPECT_EQ(gEncodeUtf8(u"a\u00E9\u20AC", nullptr), 7);
    char buffer[8];
    EXPECT_EQ(gEncodeUtf8(u"a\u00E9\u20AC", buffer), 7);
    EXPECT_STREQ(buffer, "a\xC3\xA9\xE2\x82\xAC");
}

// ---- pieces and concatenation ------------------------------------------------------------

TEST(CStringU, AppendKeepsTheStorageRule)
{
    struct TCase {
        CStringU left;
        CStringU right;
        std::string stored;
    };
    // One marker is added when the joined text starts with ASCII and holds a high byte. A
    // high-first left side keeps the result unmarked. Two marked operands still yield a single
    // marker.
    const std::vector<TCase> cases = {
        {"abc", "\xC3\xA9",
         "\x80"
         "abc\xC3\xA9"},
        {"", "a\xC3\xA9",
         "\x80"
         "a\xC3\xA9"},
        {"\xC3\xA9", "a",
         "\xC3\xA9"
         "a"},
        {"a\xC3\xA9", "b\xC3\xA9",
         "\x80"
         "a\xC3\xA9"
         "b\xC3\xA9"},
        {"ab", "cd", "abcd"},
        {"ab", "", "ab"},
    };
    for (const TCase& c : cases) {
        // Both operator+ and += are checked against the same expected bytes.
        EXPECT_EQ((c.left + c.right).GetStored(), c.stored);
        CStringU s = c.left;
        s += c.right;
        EXPECT_EQ(s.GetStored(), c.stored);
    }
    // The free operators with a raw pointer or std::string on the left apply the same rule.
    EXPECT_EQ(("x" + CStringU("\xC3\xA9")).GetStored(), "\x80"
                                                        "x\xC3\xA9");
    EXPECT_EQ((std::string("\xC3\xA9") + CStringU("a")).GetStored(), "\xC3\xA9"
                                                                     "a");

    CStringU s("ab");
    // Appending character 0 is ignored, which is why the text reads "abc" after adding 'c'.
    s.AppendChar(0);
    s.AppendChar(u'c');
    EXPECT_EQ(s.GetStored(), "abc");
    // A high character after ASCII text turns on the marker.
    s.AppendChar(0xE9);
    EXPECT_EQ(s.GetStored(), "\x80"
                             "abc\xC3\xA9");
}

TEST(CStringU, LeftRebuildsByKind)
{
    // Left counts characters and rebuilds the piece by its own content, so one ASCII character
    // comes back unmarked.
    EXPECT_EQ(CStringU("a\xC3\xA9").Left(1).GetStored(), "a");
    // A count past the end returns the whole value, marker intact.
    EXPECT_EQ(CStringU("a\xC3\xA9").Left(99).GetStored(), "\x80"
                                                          "a\xC3\xA9");
    EXPECT_EQ(CStringU("abc").Left(2).GetStored(), "ab");
    // A negative count gives an empty value.
    EXPECT_EQ(CStringU("abc").Left(-1).GetStored(), "");
}

// ---- equality, hashing and the length-first ordering -----------------------------------

TEST(CStringU, EqualityIsEqualityOfTheStoredForm)
{
    // The narrow and wide constructors produce identical stored bytes, so they compare equal.
    EXPECT_EQ(CStringU("a\xC3\xA9"), CStringU(std::u16string_view(u"a\u00E9")));
    const CStringU marked = CStringU::FromBytes("abc", CStringU::kUtf8);
    // FromBytes with kUtf8 marks pure ASCII, so it differs from the unmarked "abc".
    EXPECT_NE(marked, CStringU("abc"));
    // Same stored length, one side marked: never equal, even when the marked
    // content is a prefix of the other.
    EXPECT_NE(CStringU::FromBytes("ab", CStringU::kUtf8), CStringU("abc"));
    // The hash follows equality, so the duplicate "x" collapses and two entries remain.
    std::unordered_set<CStringU> set = {CStringU("x"), CStringU("x"), CStringU("\xC3\xA9")};
    EXPECT_EQ(set.size(), 2u);
}

// Collects the content of each item in std::set order, which exposes operator< directly.
std::vector<std::string> WalkSet(std::initializer_list<const char*> items)
{
    std::set<CStringU> set;
    for (const char* i : items)
        set.insert(CStringU(i));
    std::vector<std::string> out;
    for (const CStringU& s : set)
        out.push_back(s.GetBytes());
    return out;
}

TEST(CStringU, OrderingIsLengthFirstThenTrailingBytes)
{
    using V = std::vector<std::string>;
    // Length decides first, so "b" precedes "ab" although 'a' < 'b'.
    EXPECT_EQ(WalkSet({"abc", "ba", "ab", "b", "a"}), (V{"a", "b", "ab", "ba", "abc"}));
    // All four strings have length 4. The last byte is compared first: "bbca" and "zzza" both end
    // in 'a', then 'c' < 'z'. The 'd' and 'e' endings come after the 'a' ones.
    EXPECT_EQ(WalkSet({"zzza", "abce", "abcd", "bbca"}), (V{"bbca", "zzza", "abcd", "abce"}));
    // This is not natural order: "libA" ends in a byte above '2', and "lib10" is longer.
    EXPECT_EQ(WalkSet({"lib10", "libA", "lib2", "lib1"}), (V{"lib1", "lib2", "libA", "lib10"}));
    // Eight bytes and more: the last eight decide first, then the leading bytes.
    EXPECT_EQ(WalkSet({"b12345678", "a12345679", "a12345678"}), (V{"a12345678", "b12345678", "a12345679"}));
    // Marked and unmarked of equal stored length: the shorter content first.
    EXPECT_TRUE(CStringU::FromBytes("ab", CStringU::kUtf8) < CStringU("abc"));
    // A stored length of 3 against 4 (the marker) puts the unmarked value first.
    EXPECT_TRUE(CStringU("abc") < CStringU::FromBytes("abc", CStringU::kUtf8));
}

TEST(CStringU, OrderingIsAStrictWeakOrderConsistentWithEquality)
{
    std::vector<CStringU> items;
    for (const char* t : {"", "a", "b", "ab", "ba", "abcd", "abce", "x\xC3\xA9", "\xC3\xA9x", "abcdefghij",
                          "bbcdefghij", "abcdefghik", "\xE2\x82\xAC"})
        items.emplace_back(t);
    items.push_back(CStringU::FromBytes("ab", CStringU::kUtf8));
    for (const CStringU& a : items) {
        // Irreflexivity, plus exactly one direction for every unequal pair, is what std::set and
        // std::map need.
        EXPECT_FALSE(a < a);
        for (const CStringU& b : items) {
            if (a == b)
                continue;
            EXPECT_NE(a < b, b < a) << a.GetBytes() << " vs " << b.GetBytes();
        }
    }
    std::map<CStringU, int> map;
    map[CStringU("k\xC3\xA9")] = 1;
    // A lookup built from the wide form finds the key stored from bytes, because both give the
    // same stored form.
    EXPECT_EQ(map.count(CStringU(std::u16string_view(u"k\u00E9"))), 1u);
}

// ---- trimming, replacing, suffixes, case -----------------------------------------------

TEST(CStringU, Trim)
{
    struct TCase {
        std::u16string text;
        std::u16string left;
        std::u16string right;
    };
    // U+00A0 is never trimmed. U+3000, tab and U+200B go from the start, but U+FEFF and U+2028
    // stay at the end. U+2003 and U+205F are trimmed on their sides. All-space text trims to
    // empty.
    const std::vector<TCase> cases = {
        {u"  ab  ", u"ab  ", u"  ab"},
        {u"   ", u"", u""},
        {u"", u"", u""},
        {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
        {u"\u3000\t\u200Bx\uFEFF\u2028", u"x\uFEFF\u2028", u"\u3000\t\u200Bx\uFEFF\u2028"},
        {u"\u2003x\u205F", u"x\u205F", u"\u2003x"},
    };
    for (const TCase& c : cases) {
        const CStringU s{std::u16string_view(c.text)};
        EXPECT_EQ(s.TrimLeft().ToWide(), c.left);
        EXPECT_EQ(s.TrimRight().ToWide(), c.right);
    }
    EXPECT_FALSE(CStringU(std::u16string_view(u"\u3000x")).TrimLeft().IsMarked()) << "a plain rest comes back unmarked";
}

TEST(CStringU, ReplaceChar)
{
    CStringU s("a/b/c");
    // The return value is the number of characters replaced, here both slashes.
    EXPECT_EQ(s.ReplaceChar(u'/', u'\\'), 2);
    EXPECT_EQ(s.GetStored(), "a\\b\\c");
    // Searching for 0 or for a character that is absent replaces nothing and returns 0.
    EXPECT_EQ(s.ReplaceChar(0, u'x'), 0);
    EXPECT_EQ(s.ReplaceChar(0xE9, u'x'), 0);

    CStringU m("\xC3\xA9/a");
    // Once the only high character is replaced, the result is plain ASCII and is stored without a
    // marker.
    EXPECT_EQ(m.ReplaceChar(0xE9, u'e'), 1);
    EXPECT_EQ(m.GetStored(), "e/a") << "the result is unmarked once no high character is left";
    CStringU up("ab");
    // The new high character comes first, so the result stays unmarked under the rule.
    EXPECT_EQ(up.ReplaceChar(u'a', 0xE9), 1);
    EXPECT_EQ(up.GetStored(), "\xC3\xA9"
                              "b");
    EXPECT_EQ(up.ReplaceChar(u'q', 0xE9), 0);
}

TEST(CStringU, Replace)
{
    struct TCase {
        CStringU text;
        CStringU from;
        CStringU to;
        int count;
        std::string stored;
    };
    // Matches are taken left to right without overlap, so "aaa" yields one match and "ba". An
    // empty pattern replaces nothing. Bringing in or removing high characters re-applies the
    // marker rule.
    const std::vector<TCase> cases = {
        {"aaa", "aa", "b", 1, "ba"},
        {"a.b.c", ".", "::", 2, "a::b::c"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "x", "y", 0, "abc"},
        {"abc", "b", "\xC3\xA9", 1,
         "\x80"
         "a\xC3\xA9"
         "c"},
        {"x\xC3\xA9x\xC3\xA9", "\xC3\xA9", "e", 2, "xexe"},
        {"abc", "\xC3\xA9", "e", 0, "abc"},
    };
    // Each case is taken by value because Replace changes the text in place.
    for (TCase c : cases) {
        EXPECT_EQ(c.text.Replace(c.from, c.to), c.count) << c.stored;
        EXPECT_EQ(c.text.GetStored(), c.stored);
    }
}

TEST(CStringU, EndsWith)
{
    // An empty suffix always matches, while a suffix longer than the text never does.
    EXPECT_TRUE(CStringU("ab").EndsWith(""));
    EXPECT_TRUE(CStringU("ab").EndsWith("b"));
    EXPECT_FALSE(CStringU("ab").EndsWith("xab"));
    EXPECT_TRUE(CStringU("x\xC3\xA9").EndsWith("\xC3\xA9"));
    // The two-byte suffixes differ only in their last byte, and that difference must be caught.
    EXPECT_FALSE(CStringU("x\xC3\xA9").EndsWith("\xC3\xA8"));
}

TEST(CStringU, UpperCase)
{
    EXPECT_EQ(gToUpperUtf8("abc-1").GetStored(), "ABC-1");
    // The two-byte letter is upper-cased too, and the ASCII start then brings the marker.
    EXPECT_EQ(gToUpperUtf8("a\xC3\xA9").GetStored(), "\x80"
                                                     "A\xC3\x89");
    // Text that is already upper case and starts high comes back unchanged and unmarked.
    EXPECT_EQ(gToUpperUtf8("\xC3\x89").GetStored(), "\xC3\x89");
}

TEST(CStringU, CompareNoCase)
{
    EXPECT_EQ(gCompareNoCaseUtf8("Lib", "lIB"), 0);
    EXPECT_EQ(gCompareNoCaseUtf8("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);
    EXPECT_LT(gCompareNoCaseUtf8("abc", "abd"), 0);
    // With the shorter text a case-insensitive prefix of the longer one, the longer compares
    // greater.
    EXPECT_GT(gCompareNoCaseUtf8("abcd", "ABC"), 0);
    // The common prefix ends inside a character: both sides step back to its lead byte.
    EXPECT_LT(gCompareNoCaseUtf8("\xC3\xA8", "\xC3\xA9"), 0);
}

// ---- natural order ----------------------------------------------------------------------

struct TNaturalCase {
    std::u16string a;
    std::u16string b;
    int sign;
};

class NaturalCompare : public ::testing::TestWithParam<TNaturalCase> {};

// Checks the sign and that swapping the arguments flips it, so every case also tests antisymmetry.
TEST_P(NaturalCompare, SignAndSymmetry)
{
    const TNaturalCase& c = GetParam();
    const CStringU a{std::u16string_view(c.a)};
    const CStringU b{std::u16string_view(c.b)};
    // Folds any comparison result into -1, 0 or 1.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(gNaturalCompare(a, b)), c.sign);
    EXPECT_EQ(sign(gNaturalCompare(b, a)), -c.sign);
}

// Digit runs compare by value: 2 < 10, 99 < 100 and 105 < 1007. When values are equal, fewer
// leading zeros come first, but a later letter ("b" vs "c") decides before the zeros do. A
// non-ASCII digit equals its ASCII value.
INSTANTIATE_TEST_SUITE_P(CStringU, NaturalCompare,
                         ::testing::Values(TNaturalCase{u"a2", u"a10", -1}, TNaturalCase{u"a1", u"a01", -1},
                                           TNaturalCase{u"a01", u"a001", -1}, TNaturalCase{u"a0", u"a00", -1},
                                           TNaturalCase{u"file1a", u"file10", -1}, TNaturalCase{u"x05", u"x007", -1},
                                           TNaturalCase{u"x1007", u"x105", 1}, TNaturalCase{u"Lib3", u"lib", -1},
                                           TNaturalCase{u"a01b", u"a1c", -1}, TNaturalCase{u"a1b", u"a01b", -1},
                                           TNaturalCase{u"a\u0663", u"a3", 0}, TNaturalCase{u"abc", u"abc", 0},
                                           TNaturalCase{u"", u"a", -1}, TNaturalCase{u"lib9", u"lib10", -1},
                                           TNaturalCase{u"cell12x", u"cell12y", -1}, TNaturalCase{u"v100", u"v99", 1}));

TEST(CStringU, AsciiDigits)
{
    EXPECT_EQ(gToAsciiDigit(u'7'), u'7');
    // Digits from other scripts, including full-width ones, map to the ASCII digit of the same
    // value.
    EXPECT_EQ(gToAsciiDigit(0x0669), u'9');
    EXPECT_EQ(gToAsciiDigit(0xFF10), u'0');
    // 0x066A lies next to the digit range but is not a digit, so it maps to 0, as any non-digit
    // does.
    EXPECT_EQ(gToAsciiDigit(0x066A), 0);
    EXPECT_EQ(gToAsciiDigit(u'x'), 0);
}

} // namespace
