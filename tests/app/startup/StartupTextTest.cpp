/*
 * Checks gFormat and gFormatToWide, which fill printf-style templates from a mix of narrow and
 * UTF-16 arguments: %d takes numbers, %s takes narrow text, wide text or a null wide pointer, and
 * %% gives one percent sign. Results are read back as bytes or wide text, and GetStored shows
 * whether a marker byte was put in front. Conversions left without an argument stay in the output
 * as written.
 */
#include "app/startup/StartupText.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupTextTest, BuildLineTakesNumberAndWideText)
{
    const CStringU line = gFormat(CStringU("Build %d compilation time stamp: %s"), static_cast<std::uint16_t>(42),
                                  std::u16string(u"Sat 12 Dec"));
    EXPECT_EQ(line.GetBytes(), "Build 42 compilation time stamp: Sat 12 Dec");
    // A result made only of ASCII carries no mark.
    EXPECT_FALSE(line.IsMarked());
}

TEST(StartupTextTest, LinkLineJoinsSixMixedTexts)
{
    const CStringU line = gFormat(CStringU("<%s>%s%s%s%s</%s>"), "shell", std::u16string(u"Zantrel EDA Online!"),
                                  std::u16string(u"[["), "https://example.invalid/", std::u16string(u"]]"), "shell");
    EXPECT_EQ(line.GetBytes(), "<shell>Zantrel EDA Online![[https://example.invalid/]]</shell>");
}

TEST(StartupTextTest, WideNonAsciiFormatsAsUtf8AndMarksOnlyWhenFirstByteIsAscii)
{
    const CStringU ascii = gFormat(CStringU("x%s"), std::u16string(u"\u00e9"));
    EXPECT_EQ(ascii.GetBytes(), "x\xc3\xa9");
    // The stored form gains a leading marker byte because the result starts with the ASCII x and
    // holds non-ASCII bytes after it.
    EXPECT_EQ(ascii.GetStored(), "\x80x\xc3\xa9");

    const CStringU leading = gFormat(CStringU("%s"), std::u16string(u"\u00e9t\u00e9"));
    EXPECT_EQ(leading.GetStored(), "\xc3\xa9t\xc3\xa9"); // no marker: first byte is a lead byte
}

TEST(StartupTextTest, OpenCommandLeavesThePathUnquoted)
{
    EXPECT_EQ(gFormatToWide(CStringU("%s \"%%1\""), u"/opt/My Tools/cellarium"), u"/opt/My Tools/cellarium \"%1\"");
    // A null wide pointer formats as empty text, leaving only the space and the quoted %1.
    EXPECT_EQ(gFormat(CStringU("%s \"%%1\""), static_cast<const char16_t*>(nullptr)).GetBytes(), " \"%1\"");
}

TEST(StartupTextTest, WideResultsOfNarrowAndWideArguments)
{
    EXPECT_EQ(gFormatToWide(CStringU("ZantrelEDA.Cellarium.%s"), "2019.2"), u"ZantrelEDA.Cellarium.2019.2");
    EXPECT_EQ(gFormatToWide(CStringU("Software\\Classes\\CLSID\\%s\\LocalServer32"), std::u16string(u"{F39E}")),
              u"Software\\Classes\\CLSID\\{F39E}\\LocalServer32");
}

TEST(StartupTextTest, MorePlaceholdersThanArgumentsNeverReadMissingOnes)
{
    // A faulty translation of the build line: the surplus conversions stay as text.
    const CStringU line = gFormat(CStringU("%s %d %s %s %d"), std::u16string(u"only"));
    EXPECT_EQ(line.GetBytes(), "only %d %s %s %d");
    const CStringU link = gFormat(CStringU("%s%s%s%s%s%s%s%s"), "a", std::u16string(u"b"), std::u16string(u"c"), "d",
                                  std::u16string(u"e"), "f");
    // Six arguments fill the first six of eight %s, and the last two stay as text.
    EXPECT_EQ(link.GetBytes(), "abcdef%s%s");
}

} // namespace
