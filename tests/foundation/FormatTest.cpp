/*
 * Checks gFormat, which builds a CStringU from a printf-like pattern and a mix of string and
 * integer arguments, by comparing each result's stored bytes with the expected ones. The cases
 * cover conversions, flags, widths and precisions, patterns that ask for more or other arguments
 * than are given, the stored form of the result, and the wide variant gFormatWide.
 */
#include "foundation/Format.h"

#include "CStringUPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

TEST(Format, ConversionsFlagsAndWidths)
{
    // Each result is formatted while the vector is built, so a case whose formatting misbehaves
    // fails before the loop runs.
    struct TCase {
        CStringU result;
        std::string stored;
    };
    const std::vector<TCase> cases = {
        {gFormat("%s-%s", "a", "\xC3\xA9"), "\x80"
                                            "a-\xC3\xA9"},
        {gFormat("cell new -name %s -inlibrary %s", CStringU("c1"), std::string("lib")),
         "cell new -name c1 -inlibrary lib"},
        {gFormat("%d|%u|%i", -5, 7u, 42L), "-5|7|42"},
        {gFormat("[%5s][%-5s][%05d][%-4d][%03u]", "ab", "ab", -42, 7, 9u), "[   ab][ab   ][-0042][7   ][009]"},
        {gFormat("[%.2s][%4.1s]", "\xC3\xA9\xC3\xA8x", "xyz"), "\x80[\xC3\xA9\xC3\xA8][   x]"},
        {gFormat("[%3s]", "\xC3\xA9"), "\x80[  \xC3\xA9]"}, // widths count characters
        {gFormat("100%% %s", "done"), "100% done"},
        {gFormat("%ld %lu %lld %zu", 1L, 2UL, 3LL, std::size_t(4)), "1 2 3 4"},
        {gFormat("%s", std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {gFormat("plain"), "plain"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.result.GetStored(), c.stored);
}

TEST(Format, BadPatternsNeverReadMissingArguments)
{
    struct TCase {
        CStringU result;
        std::string stored;
    };
    // A conversion with no argument left, or one the formatter does not handle (%x, %p, %n, %*d),
    // is copied as written; extra arguments are dropped; the argument's kind, not the letter,
    // picks the conversion; an overlong width is capped so the result holds 4096 bytes.
    const std::vector<TCase> cases = {
        {gFormat("%s and %s", "one"), "one and %s"},
        {gFormat("%d%d%d"), "%d%d%d"},
        {gFormat("%x %p %n %*d", 1, 2), "%x %p %n %*d"},
        {gFormat("trailing %", "a"), "trailing %"},
        {gFormat("%s", "a", "extra"), "a"},
        {gFormat("%d", "text"), "text"}, // the argument's kind decides
        {gFormat("%s", 12), "12"},
        {gFormat("%99999999999s", "x").GetBytes().size() == 4096 ? CStringU("capped") : CStringU("uncapped"), "capped"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.result.GetStored(), c.stored);
}

TEST(Format, ResultFollowsTheStorageRule)
{
    // A result of plain ASCII carries no mark.
    EXPECT_FALSE(gFormat("%s", "abc").IsMarked());
    EXPECT_EQ(gFormat("%s", "\xC3\xA9").GetStored(), "\xC3\xA9");
    // The pattern's marker and an argument's marker are content-free.
    EXPECT_EQ(gFormat(CStringU("\xC3\xA9 %s"), CStringU("a\xC3\xA9")).GetStored(), "\xC3\xA9 a\xC3\xA9");
    // The wide variant returns UTF-16 and converts a UTF-8 argument to it.
    EXPECT_EQ(gFormatWide(u"%s=%d", "\xE2\x82\xAC", 3), u"\u20AC=3");
}

} // namespace
