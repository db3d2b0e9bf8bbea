// Values repeated in messages: short ones whole, long ones cut with the
// full length, never split inside a character.
#include "foundation/MessageQuote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TQuoteCase {
    std::string value;
    int limit;
    std::string shortened;
    std::string quoted;
};

TEST(MessageQuoteTest, ShortValuesStayWholeLongOnesAreCutWithTheirLength)
{
    const TQuoteCase cases[] = {
        {"", 5, "", "\"\""},
        {"abcde", 5, "abcde", "\"abcde\""},
        {"abcdef", 5, "abcde\xE2\x80\xA6 (6 characters)", "\"abcde\xE2\x80\xA6\" (6 characters)"},
        // Characters, not bytes: five two-byte characters fit a limit of five.
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9", 5, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9",
         "\"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\""},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6\xE2\x80\xA6 (3 characters)",
         "\"\xC3\xA4\xC3\xB6\xE2\x80\xA6\" (3 characters)"},
        // A 0 byte is one character like any other: nothing after it slips through whole.
        {std::string("a\0bcdef", 7), 3, std::string("a\0b", 3) + "\xE2\x80\xA6 (7 characters)",
         "\"a\\u0000b\xE2\x80\xA6\" (7 characters)"},
    };
    for (const TQuoteCase& c : cases) {
        const CStringU value = gFromStandardUtf8(c.value);
        EXPECT_EQ(gToStandardUtf8(gShortenForMessage(value, c.limit)), c.shortened) << c.value;
        EXPECT_EQ(gToStandardUtf8(gQuoteForMessage(value, c.limit)), c.quoted) << c.value;
    }
}

// A folder another user named can hold a line break or a terminal's escape
// sequence: quoted, it stays on the message's one line and shows what it
// holds, written as the command echo writes such a value (one Tcl word
// with backslash escapes). Values without controls look as they always did.
TEST(MessageQuoteTest, ControlCharactersAreWrittenAsTheEchoWritesThem)
{
    const struct {
        std::string value, quoted;
    } cases[] = {
        {"/d/my lib/x", "'/d/my lib/x'"},
        {"/d/\xC3\xA4{x}$y", "'/d/\xC3\xA4{x}$y'"},
        {"/d/a\nERROR: b", "'/d/a\\nERROR:\\ b'"},
        {"/d/a\r\nb\tc", "'/d/a\\r\\nb\\tc'"},
        {"#x\n{y} [z] $w;\"\\", "'\\#x\\n\\{y\\}\\ \\[z\\]\\ \\$w\\;\\\"\\\\'"},
        {"a\x1B]0;title\x07"
         "b",
         "'a\\u001B\\]0\\;title\\u0007b'"},
        {"a\x7F\x01", "'a\\u007F\\u0001'"},
        {"a\xC2\x9B"
         "31mb",
         "'a\\u009B31mb'"}, // C1 control sequence introducer
        {"a\xE2\x80\xAE"
         "fdp.exe",
         "'a\\u202Efdp.exe'"}, // right-to-left override
        {"a\xE2\x80\xA8"
         "b\xE2\x81\xA6"
         "c",
         "'a\\u2028b\\u2066c'"}, // line separator, isolate
        {"\xC3\xA4\n", "'\xC3\xA4\\n'"},
    };
    for (const auto& c : cases) {
        const CStringU value = gFromStandardUtf8(c.value);
        EXPECT_EQ(gToStandardUtf8(gQuoteForMessage(value, cMessageQuoteLimit, "'")), c.quoted) << c.value;
        EXPECT_EQ(gQuotePathForMessage(c.value), c.quoted) << c.value;
    }
    // Cut first, then escaped: the length counts the value's own characters.
    EXPECT_EQ(gToStandardUtf8(gQuoteForMessage(CStringU("ab\ncdef"), 4, "'")), "'ab\\nc\xE2\x80\xA6' (7 characters)");
}

TEST(MessageQuoteTest, AHugeValueGivesAShortMessage)
{
    const CStringU huge(std::string(16 * 1024 * 1024, 'x'));
    const CStringU quoted = gQuoteForMessage(huge);
    EXPECT_LT(quoted.GetContent().size(), 300u);
    EXPECT_EQ(quoted.GetContent().substr(0, 1 + cMessageQuoteLimit), "\"" + std::string(cMessageQuoteLimit, 'x'));
    EXPECT_NE(std::string(quoted.GetContent()).find("(16777216 characters)"), std::string::npos);
}

TEST(MessageQuoteTest, TheQuoteMarkCanBeChosen)
{
    EXPECT_EQ(gToStandardUtf8(gQuoteForMessage(CStringU("lib"), 5, "'")), "'lib'");
    EXPECT_EQ(gToStandardUtf8(gQuoteForMessage(CStringU("library"), 3, "'")), "'lib\xE2\x80\xA6' (7 characters)");
}

} // namespace
