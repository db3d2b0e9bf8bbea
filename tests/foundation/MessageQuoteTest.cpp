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
         std::string("\"a\0b", 4) + "\xE2\x80\xA6\" (7 characters)"},
    };
    for (const TQuoteCase& c : cases) {
        const CStringU value = gFromStandardUtf8(c.value);
        EXPECT_EQ(gToStandardUtf8(gShortenForMessage(value, c.limit)), c.shortened) << c.value;
        EXPECT_EQ(gToStandardUtf8(gQuoteForMessage(value, c.limit)), c.quoted) << c.value;
    }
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
