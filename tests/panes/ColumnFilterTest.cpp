/*
 * Checks the column filter's match rules. A table of patterns and values runs each mix of case,
 * whole-word and wildcard modes through Matches. Excluded values are tested apart in all three
 * modes, and gWildcardMatch is tested on its own for anchoring and speed. The Pattern helper
 * builds a filter from its four settings, so each case reads as one line.
 */
#include "panes/ColumnFilter.h"

#include <gtest/gtest.h>

namespace {

using qor::gui::gWildcardMatch;
using qor::gui::TColumnFilter;

// The defaults give a case-insensitive substring search. The flags are positional, so
// Pattern("lib", false, true) means whole word without case.
TColumnFilter Pattern(const char* pattern, bool matchCase = false, bool whole = false, bool wildcard = false)
{
    TColumnFilter filter;
    filter.pattern = pattern;
    filter.matchCase = matchCase;
    filter.wholeWord = whole;
    filter.wildcard = wildcard;
    return filter;
}

TEST(ColumnFilterTest, MatchesByModeAndCase)
{
    struct TCase {
        TColumnFilter filter;
        const char* value;
        bool passes;
    };
    const TCase cases[] = {
        {Pattern("lib"), "MyLib", true},
        {Pattern("lib"), "lib_a", true},
        {Pattern("lib"), "cell", false},
        {Pattern("lib", true), "MyLib", false},
        {Pattern("lib", false, true), "LIB", true},
        {Pattern("lib", false, true), "lib_a", false},
        {Pattern("lib*", false, false, true), "lib_a", true},
        {Pattern("lib*", false, false, true), "mylib", false},
        {Pattern("lib*", false, true, true), "lib_a", true}, // wildcard wins over whole
        {Pattern("l?b", false, false, true), "LAB", true},
        {Pattern("l?b", true, false, true), "LAB", false},
        {Pattern("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89 2", true}, // case folding beyond ASCII
        {Pattern(""), "anything", true},
    };
    // Every case passes true as the second argument of Matches; the excluded-values test below
    // shows that with false an excluded value still passes.
    for (const TCase& c : cases)
        EXPECT_EQ(c.filter.Matches(CStringU(c.value), true), c.passes)
            << "pattern " << c.filter.pattern.GetContent() << " value " << c.value;
}

TEST(ColumnFilterTest, ExcludedValuesHideOnlyThemselvesInEveryMode)
{
    // Mode 0 is substring, 1 whole word and 2 wildcard. An empty pattern with one excluded empty
    // value is still enough to make the filter active.
    for (int mode = 0; mode < 3; ++mode) {
        TColumnFilter filter;
        filter.wholeWord = mode == 1;
        filter.wildcard = mode == 2;
        filter.excluded = {CStringU("")};
        EXPECT_TRUE(filter.IsActive());
        EXPECT_FALSE(filter.Matches(CStringU(""), true)) << mode;
        EXPECT_TRUE(filter.Matches(CStringU("schematic"), true)) << mode;
        EXPECT_TRUE(filter.Matches(CStringU(""), false)) << mode;
    }
}

TEST(ColumnFilterTest, WildcardMatchesWholeValues)
{
    EXPECT_TRUE(gWildcardMatch(u"abc", u"*"));
    EXPECT_TRUE(gWildcardMatch(u"", u"*"));
    EXPECT_FALSE(gWildcardMatch(u"", u"?"));
    EXPECT_TRUE(gWildcardMatch(u"a.b.c", u"a*c"));
    EXPECT_FALSE(gWildcardMatch(u"a.b.cd", u"a*c"));
    EXPECT_TRUE(gWildcardMatch(u"aaab", u"*a*b"));
    EXPECT_FALSE(gWildcardMatch(u"xy", u"x"));
    // Many stars stay quick (no exponential back-tracking).
    EXPECT_FALSE(gWildcardMatch(std::u16string(2000, u'a'), u"*a*a*a*a*a*a*a*a*b"));
}

} // namespace
