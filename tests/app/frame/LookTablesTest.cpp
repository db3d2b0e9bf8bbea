/*
 * Checks the look tables against a fixed list of twelve expected rows. Each known look id must
 * resolve to its theme resource name, its style pair and its block of numbers. Ids outside the
 * range must find nothing in any table, and object kinds must map to ribbon tabs. The rows feed a
 * parameterised test one at a time, while the other tests read the tables directly.
 */
#include "app/frame/LookTables.h"

#include <gtest/gtest.h>

namespace qor::gui {
namespace {

// One expected row per look id, shaped like the values the three lookup functions return, so each
// field can be compared with EXPECT_EQ.
struct TLookRow {
    unsigned look;
    const char16_t* resource;
    TLookStyle style;
    TLookThemeNumbers numbers;
};

// Ids run without gaps from 32905 to 32916. The first style member is the family: 0 for
// 32905-32907, 1 for 32908-32912, 2 for 32913-32915 and 3 for 32916, which is the only row whose
// second member is -1.
const TLookRow cRows[] = {
    {32905, u"OFFICE2010BLUE_INI", {0, 0}, {8, 10, 6, 7, 16, 6}},
    {32906, u"OFFICE2010SILVER_INI", {0, 1}, {8, 10, 6, 7, 16, 6}},
    {32907, u"OFFICE2010BLACK_INI", {0, 2}, {8, 10, 6, 7, 16, 6}},
    {32908, u"OFFICE2013WORD_INI", {1, 0}, {12, 4, 14, 12, 19, 12}},
    {32909, u"OFFICE2013EXCEL_INI", {1, 1}, {12, 4, 14, 12, 19, 12}},
    {32910, u"OFFICE2013ACCESS_INI", {1, 2}, {12, 4, 14, 12, 19, 12}},
    {32911, u"OFFICE2013POWERPOINT_INI", {1, 3}, {12, 4, 14, 12, 19, 12}},
    {32912, u"OFFICE2013ONENOTE_INI", {1, 4}, {12, 4, 14, 12, 19, 12}},
    {32913, u"VISUALSTUDIO2015BLUE_INI", {2, 0}, {13, 8, 15, 16, 21, 16}},
    {32914, u"VISUALSTUDIO2015DARK_INI", {2, 1}, {13, 8, 15, 16, 21, 16}},
    {32915, u"VISUALSTUDIO2015LIGHT_INI", {2, 2}, {13, 8, 15, 16, 21, 16}},
    {32916, u"WINDOWS7BLUE_INI", {3, -1}, {1, 10, 6, 6, 8, 6}},
};

class LookRowTest : public testing::TestWithParam<TLookRow> {};

TEST_P(LookRowTest, EveryTableHasTheLooksRow)
{
    const TLookRow& row = GetParam();
    // An id outside the known range fails once here, instead of failing again at every lookup
    // below.
    ASSERT_TRUE(gIsKnownLook(row.look));
    const std::u16string* resource = gFindLookThemeResource(row.look);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(*resource, row.resource);
    // gFindLookStyle returns an optional, since the range test calls has_value on it. Comparing it
    // with a plain TLookStyle holds only when it is engaged and equal.
    EXPECT_EQ(gFindLookStyle(row.look), row.style);
    const TLookThemeNumbers* numbers = gFindLookThemeNumbers(row.look);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(*numbers, row.numbers);
}

INSTANTIATE_TEST_SUITE_P(AllLooks, LookRowTest, testing::ValuesIn(cRows));

TEST(LookTablesTest, TablesHoldExactlyTheTwelveLooks)
{
    // The row test only looks up the twelve listed ids, so counting the tables is what catches an
    // extra row.
    EXPECT_EQ(gLookThemeResources().size(), 12u);
    EXPECT_EQ(gLookStyles().size(), 12u);
    EXPECT_EQ(gLookThemeNumbers().size(), 12u);
}

TEST(LookTablesTest, IdsOutsideTheRangeAreNotFound)
{
    // The two ids just outside cLookFirst..cLookLast catch off-by-one bounds, and the largest
    // unsigned value must be rejected as well.
    for (unsigned look : {0u, 1u, cLookFirst - 1, cLookLast + 1, 0xFFFFFFFFu}) {
        // Tags any failure with the id, since the loop alone would not show which value failed.
        SCOPED_TRACE(look);
        EXPECT_FALSE(gIsKnownLook(look));
        EXPECT_EQ(gFindLookThemeResource(look), nullptr);
        EXPECT_FALSE(gFindLookStyle(look).has_value());
        EXPECT_EQ(gFindLookThemeNumbers(look), nullptr);
    }
}

TEST(LookTablesTest, FamilyRangesAgreeWithTheStyleTable)
{
    for (unsigned look = cLookFirst; look <= cLookLast; ++look) {
        // Example: 32910 is above 32907 and not above 32912, so its family is 1. 32916 passes
        // every bound and gets 3.
        const int family = look <= 32907 ? 0 : look <= 32912 ? 1 : look <= 32915 ? 2 : 3;
        // The optional is dereferenced without a check, so this relies on every id in the range
        // having a style, as the row test asserts.
        EXPECT_EQ(gFindLookStyle(look)->family, family) << look;
    }
}

TEST(LookTablesTest, ObjectKindsMapToTheirTabsAndFilesHaveNone)
{
    EXPECT_EQ(gFindTabOfObjectType(qvcs::eVcsLibrary), eLibrariesTab);
    EXPECT_EQ(gFindTabOfObjectType(qvcs::eVcsCell), eCellsTab);
    EXPECT_EQ(gFindTabOfObjectType(qvcs::eVcsCellView), eViewsTab);
    EXPECT_FALSE(gFindTabOfObjectType(qvcs::eVcsFile).has_value());
    // A kind value built from the integer 4 must also yield no tab.
    EXPECT_FALSE(gFindTabOfObjectType(static_cast<qvcs::TVcsObjectType>(4)).has_value());
}

} // namespace
} // namespace qor::gui
