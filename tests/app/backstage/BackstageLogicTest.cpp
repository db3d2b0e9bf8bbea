// The backstage's rules that need no window: the recent lists and their
// profile format, the About texts, the language list and the title font.
#include "app/backstage/AboutTexts.h"
#include "app/backstage/BackstagePage.h"
#include "app/backstage/BackstagePageOptions.h"
#include "app/backstage/RecentFileList.h"
#include "foundation/Profile.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qor::gui {
namespace {

// Each test gets a new temporary folder, a profile file inside it, and a list that stores its
// entries under the group "Recent File List" with the key prefix "File". The members are declared
// in the order dir, profile, list, so dir exists when Ini() is called for profile, and profile
// exists when list is built.
class RecentFileListTest : public testing::Test {
protected:
    // The file is removed together with the temporary folder when the test ends, so no test sees
    // another test's profile.
    QString Ini() const { return dir.filePath(QStringLiteral("profile.ini")); }
    // Gives each index its own path; for example, P(3) is "/designs/p3/lib.defs".
    static QString P(int n) { return QStringLiteral("/designs/p%1/lib.defs").arg(n); }

    // Fills slots 0..count-1 with P(0)..P(count-1), pinning the given slots.
    void Fill(int count, std::initializer_list<int> pinned = {})
    {
        // Add puts each new path in slot 0, so adding P(count-1) first and P(0) last leaves P(i)
        // in slot i. The ASSERT only returns from Fill, not from the test.
        for (int i = count - 1; i >= 0; --i)
            ASSERT_TRUE(list.Add(P(i)));
        // Pins are set after all the adds, so they cannot change where the fill places each path.
        for (int slot : pinned)
            list.GetItem(slot)->pinned = true;
    }
    // Takes every one of the cSize slots, empty ones included, so whole-list comparisons also
    // catch entries that moved into a gap.
    std::vector<QString> Names() const
    {
        std::vector<QString> names;
        for (int i = 0; i < TRecentFileList::cSize; ++i)
            names.push_back(list.GetName(i));
        return names;
    }

    QTemporaryDir dir;
    TProfile profile{Ini()};
    TRecentFileList list{profile, QStringLiteral("Recent File List"), QStringLiteral("File")};
};

TEST_F(RecentFileListTest, AKnownPathMovesToTheFrontWithItsPin)
{
    Fill(16, {5});
    ASSERT_TRUE(list.Add(P(5)));
    EXPECT_EQ(list.GetName(0), P(5));
    EXPECT_TRUE(list.GetItem(0)->pinned);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(list.GetName(i), P(i - 1)) << i;
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(list.GetName(i), P(i)) << i;
}

// Slots 13..15 are pinned, so slot 12 is the last unpinned one. The new path goes to slot 0,
// P(0)..P(11) shift to slots 1..12, P(12) falls out, and the pinned entries keep their slots.
TEST_F(RecentFileListTest, ANewPathPushesOutTheLastUnpinnedEntry)
{
    Fill(16, {13, 14, 15});
    ASSERT_TRUE(list.Add(QStringLiteral("/new/lib.defs")));
    EXPECT_EQ(list.GetName(0), QStringLiteral("/new/lib.defs"));
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(list.GetName(i), P(i - 1)) << i;
    for (int i = 13; i < 16; ++i) {
        EXPECT_EQ(list.GetName(i), P(i)) << i;
        EXPECT_TRUE(list.GetItem(i)->pinned) << i;
    }
    EXPECT_FALSE(list.Find(P(12))) << "slot 12 was given up";
}

// With every slot pinned no entry can be given up, so Add reports false and every slot still holds
// its old path.
TEST_F(RecentFileListTest, AllPinnedLeavesTheListUnchanged)
{
    Fill(16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const std::vector<QString> before = Names();
    EXPECT_FALSE(list.Add(QStringLiteral("/new/lib.defs")));
    EXPECT_EQ(Names(), before);
}

// Edge case: the known path sits in the very last slot. Add must find it there and not treat it as
// new, or the path would end up listed twice.
TEST_F(RecentFileListTest, ThePathInTheLastSlotIsFoundAndNeverListedTwice)
{
    Fill(16, {15});
    ASSERT_TRUE(list.Add(P(15)));
    EXPECT_EQ(list.GetName(0), P(15));
    EXPECT_TRUE(list.GetItem(0)->pinned);
    int count = 0;
    for (const QString& name : Names())
        count += name == P(15) ? 1 : 0;
    EXPECT_EQ(count, 1);
}

// The first two paths differ only in case, so both are kept. The third cleans to "/d/lib.defs",
// matches slot 0 and adds nothing, which leaves slot 2 empty.
TEST_F(RecentFileListTest, PathsCompareExactlyAfterCleaning)
{
    list.Add(QStringLiteral("/d/Lib.defs"));
    list.Add(QStringLiteral("/d/lib.defs"));
    list.Add(QStringLiteral("/d/./sub/../lib.defs"));
    EXPECT_EQ(list.GetName(0), QStringLiteral("/d/lib.defs"));
    EXPECT_EQ(list.GetName(1), QStringLiteral("/d/Lib.defs")) << "another file on Linux";
    EXPECT_TRUE(list.GetName(2).isEmpty());
}

// Keys are one-based: slot i is written as key i+1, so slot 2's caption, tag and icon become
// Caption3, Tag3 and IconId3. The second WriteList runs after slot 1 was unpinned and must delete
// Pinned2, so a key exists only for a value that is set.
TEST_F(RecentFileListTest, TheProfileHoldsExactlyTheFilledSlots)
{
    Fill(3, {1});
    list.GetItem(2)->caption = QStringLiteral("cap");
    list.GetItem(2)->tag = QStringLiteral("tag");
    list.GetItem(2)->iconId = 7;
    list.WriteList();
    list.GetItem(1)->pinned = false; // unpinned: its Pinned value goes
    list.WriteList();

    // The file is read with a separate QSettings, so the test checks what WriteList put on disk
    // and not the list's memory.
    QSettings ini(Ini(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Recent File List"));
    QStringList keys = ini.childKeys();
    // Sorted so that the order childKeys returns the keys in does not matter.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Caption3", "File1", "File2", "File3", "IconId3", "Tag3"}));
    // File2 is slot 1, which Fill gave P(1).
    EXPECT_EQ(ini.value(QStringLiteral("File2")).toString(), P(1));
}

// The inner scope destroys this QSettings, which writes the values to the file before TProfile
// reads it.
TEST_F(RecentFileListTest, ReadingKeepsGapsAndReadsEveryValue)
{
    {
        QSettings ini(Ini(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Recent Folder List/Folder1"), QStringLiteral("/a"));
        ini.setValue(QStringLiteral("Recent Folder List/Folder3"), QStringLiteral("/c"));
        ini.setValue(QStringLiteral("Recent Folder List/Pinned3"), 5); // any non-zero value pins
        ini.setValue(QStringLiteral("Recent Folder List/IconId3"), 2);
    }
    // A second list built over other names shows that the group and the key prefix both come from
    // the constructor.
    TProfile reread(Ini());
    TRecentFileList folders(reread, QStringLiteral("Recent Folder List"), QStringLiteral("Folder"));
    folders.ReadList();
    EXPECT_EQ(folders.GetName(0), QStringLiteral("/a"));
    // Folder2 is absent, so slot 1 stays empty and Folder3 is not moved up into it.
    EXPECT_EQ(folders.GetItem(1), nullptr);
    ASSERT_NE(folders.GetItem(2), nullptr);
    EXPECT_TRUE(folders.GetItem(2)->pinned);
    EXPECT_EQ(folders.GetItem(2)->iconId, 2);
    EXPECT_FALSE(folders.GetItem(0)->pinned);
    // An entry without an IconId key reads as -1, and one without a Pinned key reads as unpinned.
    EXPECT_EQ(folders.GetItem(0)->iconId, -1);
}

TEST(AboutTextsTest, VersionBuildDateAndDocumentNames)
{
    // Pairs of a given version and the text shown for it: a ".0" third part is dropped, a non-zero
    // one becomes "Update N", and an empty version gives an empty text.
    const std::pair<const char*, const char*> versions[] = {
        {"4.5.0", "4.5"},  {"4.5.2", "4.5 Update 2"}, {"4.5", "4.5"}, {"4.5.10", "4.5 Update 10"},
        {"4.5.05", "4.5"}, {"2019.2.0", "2019.2"},    {"", ""},
    };
    for (const auto& [given, shown] : versions)
        EXPECT_EQ(gFormatProductVersion(QString::fromLatin1(given)), QString::fromLatin1(shown)) << given;
    // An empty first argument falls back to the second with " (qor)" appended; a non-empty first
    // argument is returned unchanged.
    EXPECT_EQ(gBuiltOnText(QString(), QStringLiteral("May 14 2019")), QStringLiteral("May 14 2019 (qor)"));
    EXPECT_EQ(gBuiltOnText(QStringLiteral("2019-05-14"), QStringLiteral("x")), QStringLiteral("2019-05-14"));
    // The document name gets ".html", with "_Japanese" inserted before it when the flag is true.
    EXPECT_EQ(gHelpDocumentName(QStringLiteral("release-notes"), false), QStringLiteral("release-notes.html"));
    EXPECT_EQ(gHelpDocumentName(QStringLiteral("release-notes"), true), QStringLiteral("release-notes_Japanese.html"));
}

TEST(LanguageEntriesTest, SystemEntryFirstThenTestThenLanguagesWithoutRegardToCase)
{
    struct TCase {
        QStringList installed;
        QString system;
        bool domain;
        QStringList expected;
    };
    // The cases show these rules. The system entry comes first and says "- not supported" when the
    // system language has no entry. English is always listed. "test" appears only when the flag is
    // true. Installed names are sorted ignoring case, so "german" comes before "Japanese". An
    // installed "ENGLISH" replaces the built-in English instead of adding a second entry.
    const TCase cases[] = {
        {{}, "English", false, {"System (currently English)", "English"}},
        {{}, "German", false, {"System (currently German - not supported)", "English"}},
        {{"german", "Japanese"},
         "German",
         true,
         {"System (currently German)", "test", "English", "german", "Japanese"}},
        {{"ENGLISH"}, "English", false, {"System (currently English)", "ENGLISH"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gBuildLanguageEntries(c.installed, c.system, c.domain), c.expected) << c.system.toStdString();
}

TEST(TitleFontTest, SegoeThenTahomaThenTheSystemFaceSmaller)
{
    // Segoe UI is chosen when the first flag is set and Tahoma when only the second is. Otherwise
    // the system face is used at the second, smaller size.
    EXPECT_EQ(gChooseTitleFont(true, true, "Sys", 30, 25), (TTitleFontChoice{"Segoe UI", 30}));
    EXPECT_EQ(gChooseTitleFont(false, true, "Sys", 30, 25), (TTitleFontChoice{"Tahoma", 30}));
    EXPECT_EQ(gChooseTitleFont(false, false, "Sys", 30, 25), (TTitleFontChoice{"Sys", 25}));
}

} // namespace
} // namespace qor::gui
