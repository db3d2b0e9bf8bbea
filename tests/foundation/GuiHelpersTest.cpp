/*
 * Tests small desktop helpers: copying text to the Qt clipboard, a foreground strategy read from
 * the ZANTREL_ALT environment variable and kept until reset, raising a window, reading version
 * numbers and write time of a file, and TProfile's ini storage of integers and binary values. The
 * strategy tests must call gResetForegroundStrategy after changing the variable, because the value
 * is read once and kept. The profile tests write through one TProfile and read through a second on
 * the same file.
 */
#include "foundation/Clipboard.h"
#include "foundation/FileVersion.h"
#include "foundation/Foreground.h"
#include "foundation/Profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

TEST(ClipboardTest, PutsUnicodeTextOnTheClipboard)
{
    // A UTF-16 string goes in; the clipboard text must equal the same characters built from UTF-8
    // bytes.
    ASSERT_TRUE(gCopyToClipboard(CStringU(std::u16string_view(u"a\u00e9 \u4e2d"))));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("a\xc3\xa9 \xe4\xb8\xad"));
    // An empty string also succeeds and leaves the clipboard text empty.
    ASSERT_TRUE(gCopyToClipboard(CStringU("")));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// An empty value means the variable is unset; strategy is what gForegroundStrategy must return.
struct TStrategyCase {
    std::optional<const char*> value;
    int strategy;
};

class ForegroundStrategyTest : public testing::TestWithParam<TStrategyCase> {};

TEST_P(ForegroundStrategyTest, IsReadFromTheEnvironment)
{
    const TStrategyCase& c = GetParam();
    if (c.value)
        ::setenv("ZANTREL_ALT", *c.value, 1);
    else
        ::unsetenv("ZANTREL_ALT");
    // Without the reset the value read by an earlier test would still be returned.
    gResetForegroundStrategy();
    EXPECT_EQ(gForegroundStrategy(), c.strategy);
    ::unsetenv("ZANTREL_ALT");
}

// Unset gives 3, text that is no number gives 0, and "2x" gives 2, so leading digits count.
INSTANTIATE_TEST_SUITE_P(Values, ForegroundStrategyTest,
                         testing::Values(TStrategyCase{std::nullopt, 3}, TStrategyCase{"4", 4}, TStrategyCase{"abc", 0},
                                         TStrategyCase{"2x", 2}, TStrategyCase{"", 0}));

TEST(ForegroundTest, StrategyIsReadOnlyOnce)
{
    ::setenv("ZANTREL_ALT", "1", 1);
    gResetForegroundStrategy();
    EXPECT_EQ(gForegroundStrategy(), 1);
    ::setenv("ZANTREL_ALT", "4", 1);
    // The variable now says 4, but the value read at the first call is kept.
    EXPECT_EQ(gForegroundStrategy(), 1);
    ::unsetenv("ZANTREL_ALT");
    // Reset so that later tests read the environment afresh.
    gResetForegroundStrategy();
}

TEST(ForegroundTest, NullWindowIsIgnoredAndAShownWindowIsRaised)
{
    // A null window must simply be ignored.
    gBringWindowToForeground(nullptr);
    QWidget window;
    window.show();
    gBringWindowToForeground(&window);
    EXPECT_TRUE(window.isVisible());
}

TEST(FileVersionTest, RunningExecutableCarriesTheProgramVersion)
{
    // The link names the running test executable.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    TFileVersion record;
    // Preset to 999 so that the check shows the call overwrote it.
    record.build = 999;
    ASSERT_TRUE(gGetFileVersion(CStringU(self), &record));
    const TFileVersion program = gProgramVersion();
    EXPECT_EQ(record.major, program.major);
    EXPECT_EQ(record.minor, program.minor);
    EXPECT_EQ(record.build, program.build);
    EXPECT_EQ(record.revision, program.revision);
    EXPECT_GT(record.lastWriteTime, 0);
}

TEST(FileVersionTest, PlainFileHasTimeButNoVersion)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("plain.txt")).toStdString();
    std::ofstream(path) << "x";
    // The file's own modification time in seconds, compared with lastWriteTime below.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);

    TFileVersion record;
    ASSERT_TRUE(gGetFileVersion(CStringU(path), &record));
    EXPECT_EQ(record.major, 0);
    EXPECT_EQ(record.build, 0);
    EXPECT_EQ(record.lastWriteTime, static_cast<std::int64_t>(info.st_mtime));
    // A null record is accepted, and the call still reports success.
    EXPECT_TRUE(gGetFileVersion(CStringU(path), nullptr));
}

TEST(FileVersionTest, MissingFileFailsAndClearsTheRecord)
{
    QTemporaryDir dir;
    TFileVersion record;
    record.major = 7;
    record.lastWriteTime = 5;
    // The failing call zeroes the fields preset to 7 and 5.
    EXPECT_FALSE(gGetFileVersion(CStringU(dir.filePath(QStringLiteral("none")).toStdString()), &record));
    EXPECT_EQ(record.major, 0);
    EXPECT_EQ(record.lastWriteTime, 0);
    // An empty path fails as well.
    EXPECT_FALSE(gGetFileVersion(CStringU(""), &record));
}

TEST(ProfileTest, ValuesSurviveInTheFileAndAbsentOnesGiveTheDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("profile.ini"));
    {
        TProfile profile(file);
        EXPECT_EQ(profile.GetSectionInt(QStringLiteral("Settings"), QStringLiteral("ShowFiles"), -1), -1);
        EXPECT_TRUE(profile.WriteSectionInt(QStringLiteral("Settings"), QStringLiteral("ApplicationLook"), 32910));
        EXPECT_TRUE(profile.WriteSectionBinary(QStringLiteral("Settings"), QStringLiteral("NormalLayout"),
                                               QByteArray("\x00\x01\xff", 3)));
        EXPECT_TRUE(profile.Flush());
    }
    TProfile again(file);
    EXPECT_EQ(again.GetSectionInt(QStringLiteral("Settings"), QStringLiteral("ApplicationLook"), 0), 32910);
    EXPECT_EQ(again.GetSectionBinary(QStringLiteral("Settings"), QStringLiteral("NormalLayout")),
              QByteArray("\x00\x01\xff", 3));
    // A key never written gives an empty array.
    EXPECT_TRUE(again.GetSectionBinary(QStringLiteral("Settings"), QStringLiteral("Missing")).isEmpty());
}

TEST(ProfileTest, TextThatIsNoNumberGivesTheDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("profile.ini"));
    // The file is written by hand in ini form so that a key can hold text that is no number.
    std::ofstream(file.toStdString()) << "[Settings]\nApplicationLook=dark\nShowFiles=1\n";
    TProfile profile(file);
    // "dark" is not read as a number, so the given default 0 comes back.
    EXPECT_EQ(profile.GetSectionInt(QStringLiteral("Settings"), QStringLiteral("ApplicationLook"), 0), 0);
    EXPECT_EQ(profile.GetSectionInt(QStringLiteral("Settings"), QStringLiteral("ShowFiles"), 0), 1);
}

} // namespace
