/*
 * Checks that gParseBuildStamp turns a date text like "Dec 12 2026" and a time text like
 * "14:33:39" into six numeric fields. One parameterized test runs every case. The date gives month
 * name, day and year in that order, and the time gives hour, minute and second.
 */
#include "app/startup/BuildStamp.h"

#include <gtest/gtest.h>

namespace qor::gui {
namespace {

// One input pair with the six fields expected back. "Jan  1 2020" covers the day padded with a
// space instead of a zero.
struct TStampCase {
    const char* date;
    const char* time;
    int year, month, day, hour, minute, second;
};

class BuildStampTest : public testing::TestWithParam<TStampCase> {};

TEST_P(BuildStampTest, ReadsTheCompilersTexts)
{
    const TStampCase& c = GetParam();
    const TBuildStamp s = gParseBuildStamp(c.date, c.time);
    EXPECT_EQ(s.year, c.year);
    EXPECT_EQ(s.month, c.month);
    EXPECT_EQ(s.day, c.day);
    EXPECT_EQ(s.hour, c.hour);
    EXPECT_EQ(s.minute, c.minute);
    EXPECT_EQ(s.second, c.second);
}

// The last three cases pin the edges. An unknown month name gives month 0 while the other fields
// still parse, and null or empty texts give all zeros rather than failing.
INSTANTIATE_TEST_SUITE_P(Texts, BuildStampTest,
                         testing::Values(TStampCase{"Dec 12 2026", "14:33:39", 2026, 12, 12, 14, 33, 39},
                                         TStampCase{"Jan  1 2020", "00:00:00", 2020, 1, 1, 0, 0, 0},
                                         TStampCase{"Foo 3 2021", "1:2:3", 2021, 0, 3, 1, 2, 3}, // unknown month: 0
                                         TStampCase{nullptr, nullptr, 0, 0, 0, 0, 0, 0},
                                         TStampCase{"", "", 0, 0, 0, 0, 0, 0}));

} // namespace
} // namespace qor::gui
