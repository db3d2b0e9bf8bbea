/*
 * Tests UTF-8 position helpers on CStringU text: tokenising by a delimiter set, backward and
 * forward searches, stepping back by code points, and cutting or copying ranges. A TUtf8Position
 * pairs a byte offset with the string it points into. gGetNextToken moves that position past each
 * token, and the token iterator visits tokens through the same kind of positions. Cases with
 * multi-byte characters check that offsets and results respect whole characters.
 */
#include "foundation/Utf8Position.h"

#include "CStringUPrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects tokens up to and including the first empty one, which marks the end. The guard caps the
// loop at 100 in case no empty token comes.
std::vector<std::string> Tokens(const CStringU& text, const char* delimiters)
{
    // true keeps matching exact; the case-folding test shows that false folds case.
    const TDelimiterSet set{true, CStringU(delimiters)};
    TUtf8Position pos{0, &text};
    std::vector<std::string> out;
    for (int guard = 0; guard < 100; ++guard) {
        CStringU token;
        gGetNextToken(text, token, set, &pos);
        out.push_back(token.GetBytes());
        if (token.IsEmpty())
            break;
    }
    return out;
}

TEST(Utf8Position, NextTokenSkipsRunsOfDelimiters)
{
    using V = std::vector<std::string>;
    // Leading, trailing and repeated delimiters give no empty tokens; the only empty token is the
    // final one.
    EXPECT_EQ(Tokens(" a; b;;c ", "; "), (V{"a", "b", "c", ""}));
    EXPECT_EQ(Tokens("", ";"), (V{""}));
    EXPECT_EQ(Tokens(";;", ";"), (V{""}));
    // A multi-byte delimiter splits multi-byte tokens on whole characters.
    EXPECT_EQ(Tokens("\xC3\xA9\xE2\x80\xA2x\xE2\x80\xA2\xC3\xA8", "\xE2\x80\xA2"),
              (V{"\xC3\xA9", "x", "\xC3\xA8", ""}));

    const CStringU text(" a; b;;c ");
    TUtf8Position pos{0, &text};
    CStringU token;
    for (int i = 0; i < 3; ++i)
        gGetNextToken(text, token, TDelimiterSet{true, CStringU("; ")}, &pos);
    // After "c" the position sits at the content length, 9, past the trailing space.
    EXPECT_EQ(pos.offset, text.GetContentLength());

    // Without a position the scan starts at the beginning.
    gGetNextToken(CStringU("  first second"), token, TDelimiterSet{true, CStringU(" ")}, nullptr);
    EXPECT_EQ(token.GetBytes(), "first");
}

TEST(Utf8Position, PiecesComeBackUnmarkedWithoutHighBytes)
{
    const CStringU text("\xC3\xA9;ab");
    TUtf8Position pos{0, &text};
    CStringU token;
    const TDelimiterSet set{true, CStringU(";")};
    gGetNextToken(text, token, set, &pos);
    EXPECT_EQ(token.GetStored(), "\xC3\xA9");
    gGetNextToken(text, token, set, &pos);
    EXPECT_EQ(token.GetStored(), "ab");
    // A token of plain ASCII bytes comes back with IsMarked false.
    EXPECT_FALSE(token.IsMarked());
}

TEST(Utf8Position, CaseFoldingDelimiters)
{
    const TDelimiterSet folded{false, CStringU("x")};
    EXPECT_TRUE(folded.Contains(u'X'));
    const TDelimiterSet exact{true, CStringU("x")};
    EXPECT_FALSE(exact.Contains(u'X'));
}

TEST(Utf8Position, TokenIteratorVisitsEveryToken)
{
    const CStringU text("x y");
    const TDelimiterSet set{true, CStringU(" ")};
    std::int64_t count = 99;
    TTokenIterator it;
    TTokenIterator end;
    gMakeReverseRange(it, text, set, &count, true);
    gMakeReverseRange(end, text, set, &count, false);
    // Building the range resets the counter from 99 to 0.
    EXPECT_EQ(count, 0);
    std::vector<std::string> seen;
    // gNextTokenStep reads the current token, gAdvanceToken moves past it, and the counter counts
    // each token visited.
    while (!(it.start == end.start)) {
        CStringU token;
        gNextTokenStep(it, token);
        seen.push_back(token.GetBytes());
        gAdvanceToken(it);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(count, 2);

    // Increment without dereference still moves on.
    gMakeReverseRange(it, text, set, &count, true);
    // Advancing without reading skips "x".
    gAdvanceToken(it);
    CStringU token;
    gNextTokenStep(it, token);
    EXPECT_EQ(token.GetBytes(), "y");
}

TEST(Utf8Position, BackwardSearches)
{
    struct TCase {
        const char* text;
        std::int64_t lastDot;
    };
    // The offset is the last dot's byte offset, or the content length when there is none: "abc"
    // gives 3. A two-byte character before the dot gives 2.
    for (const TCase& c : std::vector<TCase>{{"lib.cell.view", 8}, {"abc", 3}, {"", 0}, {".x", 0}, {"\xC3\xA9.x", 2}}) {
        const CStringU s(c.text);
        EXPECT_EQ(gFindLastDot(s).offset, c.lastDot) << c.text;
    }
    const CStringU adb("a.b");
    // The search runs before the given offset. A miss returns the content length: 2 for "ab".
    EXPECT_EQ(gFindCharBackward(TUtf8Position{2, &adb}, u'.', true).offset, 1);
    const CStringU ab("ab");
    EXPECT_EQ(gFindCharBackward(TUtf8Position{1, &ab}, u'.', true).offset, 2);
    const CStringU upper("aXb");
    EXPECT_EQ(gFindCharBackward(TUtf8Position{2, &upper}, u'x', false).offset, 1);
    // With true the case must match, so "X" is missed and the result is the length, 3.
    EXPECT_EQ(gFindCharBackward(TUtf8Position{2, &upper}, u'x', true).offset, 3);

    // Backward from index 4, the nearest backslash or slash is the backslash at 3. A miss or an
    // empty set gives -1.
    EXPECT_EQ(gFindOneOfFrom("a/b\\c", "\\/", 4), 3);
    EXPECT_EQ(gFindOneOfFrom("a/b\\c", "\\/", 2), 1);
    EXPECT_EQ(gFindOneOfFrom("abc", "\\/", 2), -1);
    EXPECT_EQ(gFindOneOfFrom("abc", "", 2), -1);
    EXPECT_EQ(gFindOneOfFrom("", "a", 0), -1);
    // The search runs forward: the set's two-byte character at offset 2 comes before the slash.
    EXPECT_EQ(gFindOneOf("ab\xC3\xA9/c", "/\xC3\xA9"), 2);
    EXPECT_EQ(gFindOneOf("abc", "x"), -1);
}

TEST(Utf8Position, StepBackStaysInsideTheContent)
{
    const CStringU s("a\xC3\xA9");
    // The end position is the byte length: 1 plus 2 gives 3.
    TUtf8Position pos = gMakeEndPosition(s);
    EXPECT_EQ(pos.offset, 3);
    // One code point back skips both bytes of the last character, landing at 1.
    gStepBackCodePoints(pos, 1);
    EXPECT_EQ(pos.offset, 1);
    // Steps past the start stop at 0, and zero steps leave the position unchanged.
    gStepBackCodePoints(pos, 5);
    EXPECT_EQ(pos.offset, 0);
    gStepBackCodePoints(pos, 0);
    EXPECT_EQ(pos.offset, 0);
}

TEST(Utf8Position, CuttingAndReplacingRanges)
{
    CStringU s("prefix.rest");
    // Removing bytes [0, 7) leaves "rest"; the returned 4 equals its length here.
    EXPECT_EQ(gReplaceRange(s, TUtf8Position{0, &s}, TUtf8Position{7, &s}), 4);
    EXPECT_EQ(s.GetStored(), "rest");

    CStringU m("\xC3\xA9.x");
    gReplaceRange(m, TUtf8Position{0, &m}, TUtf8Position{3, &m});
    EXPECT_EQ(m.GetStored(), "x");
    EXPECT_FALSE(m.IsMarked());

    CStringU tail("ab\xC3\xA9");
    gReplaceRange(tail, TUtf8Position{0, &tail}, TUtf8Position{1, &tail});
    EXPECT_EQ(tail.GetStored(), "\x80"
                                "b\xC3\xA9");

    const CStringU src("a\xC3\xA9z");
    // Takes a start position and an end byte offset: [1, 3) is the two-byte character. An end past
    // the content is clamped, and an end before the start gives an empty result.
    EXPECT_EQ(gSubstringBetween(src, TUtf8Position{1, &src}, 3).GetStored(), "\xC3\xA9");
    EXPECT_EQ(gSubstringBetween(src, TUtf8Position{3, &src}, 4).GetStored(), "z");
    EXPECT_EQ(gSubstringBetween(src, TUtf8Position{3, &src}, 99).GetStored(), "z");
    EXPECT_EQ(gSubstringBetween(src, TUtf8Position{3, &src}, 1).GetStored(), "");
}

} // namespace
