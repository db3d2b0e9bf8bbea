// The all-or-nothing disk changes behind the actions, and the rewriting of
// instances files.

#include "actions_fixture.h"

#include "platform/core/TModelError.h"
#include "platform/core/actions/TDiskTransaction.h"
#include "platform/core/files/InstancesFile.h"

#include <stdlib.h>

namespace cellarium::test {
namespace {

using qor::core::TInstanceRef;
using qor::core::actions::TDiskTransaction;
using TInstanceEdit = qor::core::files::instances::TEdit;

// Each test gets its own temporary root holding three folders a, b and c with one file each. The
// whole tree is removed afterwards.
class DiskTransaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed. A
        // null result means no folder was made.
        std::string pattern = (fs::temp_directory_path() / "cellarium-disk-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        TDesignWriter::Write(root / "a" / "x" / "file", "old x");
        TDesignWriter::Write(root / "b" / "y", "old y");
        TDesignWriter::Write(root / "c" / "z", "old z");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Every kind of step is staged, then one Commit applies them all, with the final paths checked
// afterwards.
TEST_F(DiskTransaction, CommitTakesEveryStep)
{
    TDiskTransaction disk;
    // StageFolderCopy returns the path where the copy is being built. Edits written there show up
    // under a2 only once Commit runs.
    fs::path copy = disk.StageFolderCopy(root / "a", root / "a2", false);
    TDesignWriter::Write(copy / "x" / "file", "edited copy");
    disk.StageFile(root / "b" / "y", "new y");
    disk.StageMove(root / "c", root / "c2", false);
    // Removing a path that does not exist is a staged step that must not make the Commit fail.
    disk.StageRemove(root / "b2-missing");
    disk.StageFolderCreate(root / "d");
    // Staging alone shows nothing under the real names.
    EXPECT_FALSE(fs::exists(root / "a2"));
    EXPECT_EQ(TDesignWriter::Read(root / "b" / "y"), "old y");
    disk.Commit();
    EXPECT_EQ(TDesignWriter::Read(root / "a2" / "x" / "file"), "edited copy");
    EXPECT_EQ(TDesignWriter::Read(root / "a" / "x" / "file"), "old x");
    EXPECT_EQ(TDesignWriter::Read(root / "b" / "y"), "new y");
    EXPECT_EQ(TDesignWriter::Read(root / "c2" / "z"), "old z");
    EXPECT_TRUE(fs::is_directory(root / "d"));
    EXPECT_FALSE(fs::exists(root / "c"));
    // No temporary or moved-aside leftovers.
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_TRUE(entry.path().filename() == ".cellarium-lock" || entry.path().filename().string()[0] != '.')
            << entry.path();
}

// The last staged move targets the existing b without replacing it, so Commit throws. The file
// write, the removal of a and the copy to b3 that came before must all be undone, leaving the tree
// byte for byte as it was.
TEST_F(DiskTransaction, FailingStepUndoesTheStepsBefore)
{
    auto before = gSnapshot(root);
    {
        // The transaction lives in an inner scope so that its destructor has run before the
        // snapshot is compared.
        TDiskTransaction disk;
        disk.StageFile(root / "b" / "y", "new y");
        disk.StageRemove(root / "a");
        disk.StageFolderCopy(root / "b", root / "b3", false);
        disk.StageMove(root / "c", root / "b", false); // "b" exists and is not to be replaced
        EXPECT_THROW(disk.Commit(), fs::filesystem_error);
    }
    EXPECT_EQ(gSnapshot(root), before);
}

// Replacing b is staged before a move that fails. The old b must still be there afterwards, so the
// replaced folder can only be dropped once every step has succeeded.
TEST_F(DiskTransaction, ReplaceKeepsTheOldUntilTheEnd)
{
    auto before = gSnapshot(root);
    {
        TDiskTransaction disk;
        disk.StageFolderCopy(root / "a", root / "b", true); // replaces b
        disk.StageMove(root / "c", root / "a", false);      // a exists: fails
        EXPECT_THROW(disk.Commit(), fs::filesystem_error);
    }
    EXPECT_EQ(gSnapshot(root), before);
    TDiskTransaction disk;
    // A successful replace swaps b wholesale: b's own file y is gone, and a's x/file takes its
    // place.
    disk.StageFolderCopy(root / "a", root / "b", true);
    disk.Commit();
    EXPECT_EQ(TDesignWriter::Read(root / "b" / "x" / "file"), "old x");
    EXPECT_FALSE(fs::exists(root / "b" / "y"));
}

// Dropping a transaction without Commit must remove the staged copy, the staged file and the new
// folder, and leave the real names untouched.
TEST_F(DiskTransaction, AbandonedStagingLeavesNothing)
{
    auto before = gSnapshot(root);
    {
        TDiskTransaction disk;
        disk.StageFolderCopy(root / "a", root / "a2", false);
        disk.StageFile(root / "b" / "y", "new y");
        disk.StageNewFolder(root / "n");
    }
    EXPECT_EQ(gSnapshot(root), before);
}

// A staged folder swapped for a link between staging and Commit (another
// user of a shared folder) is never placed: the link stays where it was put,
// the target does not appear, and the folder the change made is removed.
TEST_F(DiskTransaction, AStagedFolderSwappedBeforeCommitIsNotPlaced)
{
    // This file is checked at the end to show that nothing reached through the link was written or
    // removed.
    TDesignWriter::Write(root / "outside" / "own", "the user's own");
    // The same swap is tried on both kinds of staged folder.
    for (const bool newFolder : {false, true}) {
        SCOPED_TRACE(newFolder ? "a new folder" : "a copy");
        fs::path staged;
        {
            TDiskTransaction disk;
            staged = newFolder ? disk.StageNewFolder(root / "n") : disk.StageFolderCopy(root / "a", root / "a2", false);
            // The staged folder is moved aside and a link to outside takes its place. Commit must
            // then fail with a model error instead of placing the link under the real name.
            fs::rename(staged, root / "moved");
            fs::create_directory_symlink(root / "outside", staged);
            EXPECT_THROW(disk.Commit(), qor::core::TModelError);
        }
        // The link is left where the test put it, neither the destination nor the moved folder
        // remains, and the test removes the link itself; fs::remove on a link removes only the
        // link.
        EXPECT_TRUE(fs::is_symlink(staged));
        EXPECT_FALSE(fs::exists(root / (newFolder ? "n" : "a2")));
        EXPECT_FALSE(fs::exists(root / "moved"));
        EXPECT_EQ(TDesignWriter::Read(root / "outside" / "own"), "the user's own");
        fs::remove(staged);
    }
}

// A null expected value means Rewrite reports no change at all, rather than returning the same
// text.
struct RewriteCase {
    const char* name;
    const char* text;
    const char* expected; // nullptr: unchanged
};

class InstancesRewrite : public ::testing::TestWithParam<RewriteCase> {};

// Edit used by every case: lib/a/* moves to lib2/a2, lib/b/symbol is removed.
TInstanceEdit Edit(const TInstanceRef& m)
{
    TInstanceEdit edit;
    if (m.library == CStringU("lib") && m.cell == CStringU("a"))
        edit.replacement = TInstanceRef{"lib2", "a2", m.view};
    if (m.library == CStringU("lib") && m.cell == CStringU("b") && m.view == CStringU("symbol"))
        edit.remove = true;
    return edit;
}

TEST_P(InstancesRewrite, KeepsWhatItDoesNotTouch)
{
    const RewriteCase& c = GetParam();
    // Rewrite returns an optional, which stays empty when the edit changes no line.
    auto result = qor::core::files::instances::Rewrite(c.text, Edit);
    if (!c.expected) {
        EXPECT_FALSE(result.has_value());
    } else {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
    }
}

// For example, in "malformed kept" the two-field line, the four-field line and the blank line pass
// through as they are. Only the last line, "lib a s", is rewritten, and since it had no line
// ending it gains "\n". In "cr lf removal" the removed line's ending is not lost: the rewritten
// last line takes the file's "\r\n".
INSTANTIATE_TEST_SUITE_P(Cases, InstancesRewrite,
                         ::testing::Values(RewriteCase{"replace", "# c\nlib a symbol\nlib c symbol\n",
                                                       "# c\nlib2 a2 symbol\nlib c symbol\n"},
                                           RewriteCase{"remove", "lib b symbol\nlib b layout\n", "lib b layout\n"},
                                           RewriteCase{"repeats", "lib a x\nlib a x\n", "lib2 a2 x\nlib2 a2 x\n"},
                                           RewriteCase{"untouched", "# only\nlib c symbol\n", nullptr},
                                           RewriteCase{"malformed kept", "lib a\nlib a symbol extra\n\nlib a s",
                                                       "lib a\nlib a symbol extra\n\nlib2 a2 s\n"},
                                           RewriteCase{"empty", "", nullptr},
                                           // A file keeps its own line ending, on changed lines too.
                                           RewriteCase{"cr lf kept", "# c\r\nlib a s\r\nlib c s\r\n",
                                                       "# c\r\nlib2 a2 s\r\nlib c s\r\n"},
                                           RewriteCase{"cr lf removal", "lib b symbol\r\nlib a s", "lib2 a2 s\r\n"},
                                           RewriteCase{"lone cr kept", "lib a s\rlib c s\r", "lib2 a2 s\rlib c s\r"}),
                         [](const auto& info) {
                             // Test names in GoogleTest allow only letters, digits and
                             // underscores, so spaces become underscores: "cr lf kept" becomes
                             // "cr_lf_kept".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

} // namespace
} // namespace cellarium::test
