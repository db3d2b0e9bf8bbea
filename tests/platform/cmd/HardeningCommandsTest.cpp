// The commands never leave a change half-done: every target and everything
// the change touches is checked first, and what the disk could not take is
// said plainly.

#include "ObjectCommandFixture.h"

#include "platform/core/TCore.h"
#include "platform/log/LogMessage.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class HardeningCommandTest : public TObjectCommandFixture {
protected:
    void SetUp() override
    {
        TObjectCommandFixture::SetUp();
        MakeAndOpenDesign();
    }

    // Log texts of one type added since a count.
    std::vector<std::string> LogTexts(std::size_t since, int type) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            if (m_log->GetMessage(i).GetType() == type)
                texts.emplace_back(m_log->GetMessage(i).GetText().GetContent());
        return texts;
    }
};

TEST_F(HardeningCommandTest, ARepeatedTargetIsRefusedBeforeAnythingChanges)
{
    ExpectRefusedUnchanged("property new -name p -type string -value v -incells {{lib1 inv} {lib1 top} {lib1 inv}}",
                           {"named twice", "nothing was changed"});
    ExpectRefusedUnchanged("cell rename -cellmaps {{{lib1 inv} a} {{lib1 inv} b}}", {"renamed twice"});
    ExpectRefusedUnchanged("view rename -viewmaps {{{lib1 top layout} a} {{lib1 top layout} b}}", {"renamed twice"});
}

TEST_F(HardeningCommandTest, AReadOnlyFolderInsideATreeRefusesItsRemovalOrReplacement)
{
    // Read-only by its bits for everyone, the superuser included.
    fs::permissions(Path("lib1/top/layout"), fs::perms(0555));
    ExpectRefusedUnchanged("cell delete -cell {lib1 top}", {"lib1/top/layout", "read-only"});
    ExpectOk("cell copy -cell {lib1 inv} -newname other -tolibrary lib1");
    ExpectRefusedUnchanged("cell copy -cell {lib1 other} -newname top -tolibrary lib1 -overwrite",
                           {"lib1/top/layout", "read-only"});
    fs::permissions(Path("lib1/top/layout"), fs::perms(0755));
    for (const auto& entry : fs::directory_iterator(Path("lib1")))
        EXPECT_TRUE(entry.path().filename() == ".cellarium-lock" ||
                    entry.path().filename().string().rfind(".", 0) == std::string::npos)
            << "no hidden leftovers: " << entry.path();
}

TEST_F(HardeningCommandTest, AFolderOfAnotherUserInsideATreeRefusesItsRemovalOrReplacement)
{
    // Only the superuser can hand a folder to another user; elsewhere the
    // read-only case above covers the same rule.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    const std::string view = Path("lib1/top/layout");
    ASSERT_EQ(::chown(view.c_str(), 65534, 65534), 0); // nobody, mode 755: not writable for us
    ExpectRefusedUnchanged("cell delete -cell {lib1 top}", {"lib1/top/layout", "read-only"});
    ExpectOk("cell copy -cell {lib1 inv} -newname other -tolibrary lib1");
    ExpectRefusedUnchanged("cell copy -cell {lib1 other} -newname top -tolibrary lib1 -overwrite",
                           {"lib1/top/layout", "read-only"});
    ASSERT_EQ(::chown(view.c_str(), ::geteuid(), ::getegid()), 0);
    for (const auto& entry : fs::directory_iterator(Path("lib1")))
        EXPECT_TRUE(entry.path().filename() == ".cellarium-lock" ||
                    entry.path().filename().string().rfind(".", 0) == std::string::npos)
            << "no hidden leftovers: " << entry.path();
}

TEST_F(HardeningCommandTest, ALibraryCopyToAPathThatWouldReadBackOtherwiseIsRefused)
{
    ::unsetenv("CELLARIUM_T_NOTSET");
    ExpectRefusedUnchanged("library copy -library lib1 -newname lc -path {" + Path("c${CELLARIUM_T_NOTSET}") + "}",
                           {"CELLARIUM_T_NOTSET", "is not set"});
}

TEST_F(HardeningCommandTest, RelativePathsAreTakenFromTheOpenFilesFolderAndWrittenAsGiven)
{
    fs::create_directories(Path("elsewhere"));
    fs::create_directories(Path("more"));
    WriteFile("extra.defs", "DEFINE lib3 more\n");
    const fs::path before = fs::current_path();
    fs::current_path(Path("elsewhere"));
    ExpectOk("library copy -library lib2 -newname lc -path copies_lc");
    ExpectOk("libdefs include -path extra.defs");
    ExpectOk("library new -name ln -path new_ln");
    ExpectOk("libdefs remove -path ./extra.defs");
    ExpectOk("libdefs new -path . -name made.defs");
    WriteFile("made.defs", "DEFINE lib1 lib1\n");
    ExpectOk("libdefs open -path made.defs");
    const auto opened = qor::core::TCore::GetInstance().GetLibDefs();
    fs::current_path(before);
    EXPECT_EQ(ReadFile("lib.defs"), "# test design\nDEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lc copies_lc\n"
                                    "DEFINE ln new_ln\n");
    EXPECT_TRUE(fs::is_directory(Path("copies_lc")));
    EXPECT_TRUE(fs::is_directory(Path("new_ln")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetPath(), CStringU(Path("made.defs")));
    for (const char* stray : {"elsewhere/copies_lc", "elsewhere/new_ln", "elsewhere/made.defs"})
        EXPECT_FALSE(fs::exists(Path(stray))) << stray;
}

TEST_F(HardeningCommandTest, WithNoFileOpenRelativePathsAreTakenFromTheCurrentFolder)
{
    qor::core::TCore::GetInstance().CloseLibDefs();
    fs::create_directories(Path("here/lib9"));
    const fs::path before = fs::current_path();
    fs::current_path(Path("here"));
    ExpectOk("libdefs new -path . -name free.defs");
    WriteFile("here/free.defs", "DEFINE lib9 lib9\n");
    ExpectOk("libdefs open -path free.defs");
    fs::current_path(before);
    const auto opened = qor::core::TCore::GetInstance().GetLibDefs();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetPath(), CStringU(Path("here/free.defs")));
    EXPECT_NE(qor::core::TCore::GetInstance().FindLibrary(CStringU("lib9")), nullptr);
}

TEST_F(HardeningCommandTest, ProblemsOfAnIncludedFileAreReportedAsOpeningReportsThem)
{
    WriteFile("extra.defs", "DEFINE ok lib2x\nFROB x\n");
    fs::create_directories(Path("lib2x"));
    const std::size_t before = m_log->GetMessageCount();
    ExpectOk("libdefs include -path " + Quote(Path("extra.defs")));
    const auto errors = LogTexts(before, qlog::eLogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("extra.defs':2: unknown statement 'FROB'"));
}

TEST_F(HardeningCommandTest, OpeningWhatIsNotARegularFileKeepsTheDesign)
{
    ASSERT_EQ(::mkfifo(Path("pipe.defs").c_str(), 0644), 0);
    fs::create_directories(Path("folder.defs"));
    ExpectError("libdefs open -path " + Quote(Path("pipe.defs")), {"is not a regular file"});
    ExpectError("libdefs open -path /dev/zero", {"is not a regular file"});
    ExpectError("libdefs open -path " + Quote(Path("folder.defs")), {"is a folder, not a file"});
    ExpectError("libdefs include -path " + Quote(Path("pipe.defs")), {"is not a regular file"});
    ExpectOk("cell new -name still -inlibrary lib1");
}

TEST_F(HardeningCommandTest, KeepingPlacedObjectsSaysWhichWereKept)
{
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const std::size_t before = m_log->GetMessageCount();
    ExpectOk("cell delete -cell {lib1 inv} -preserveinstantiated");
    EXPECT_TRUE(Exists("lib1/inv/symbol"));
    const auto warnings = LogTexts(before, qlog::eLogWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("lib1/inv"));
}

TEST_F(HardeningCommandTest, AMissingLibraryIsShownAndRefusesWhatNeedsItsFolder)
{
    WriteFile("lib.defs", "# test design\nDEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE gone not/here\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs report"), TCL_OK);
    EXPECT_THAT(Result(), HasSubstr("library gone " + Path("not/here")));
    ExpectRefusedUnchanged("cell new -name c -inlibrary gone", {"not/here", "does not exist"});
    ExpectRefusedUnchanged("library delete -libraries gone", {"not/here", "does not exist"});
    ExpectOk("libdefs remove -namealias gone");
    EXPECT_EQ(ReadFile("lib.defs"), "# test design\nDEFINE lib1 lib1\nDEFINE lib2 lib2\n");
}

} // namespace
} // namespace qor::cmd::test
