// What the model writes it can read back, and what it says is true: a file
// that a member of the team filled up to its kind's bound is not pushed past
// it, a value the file format cannot hold is refused, a renamed library
// keeps no hidden leftovers, and results name things as the user does.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "platform/core/FileFaults.h"

#include <gmock/gmock.h>

#include <csignal>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

class TruthfulChangesTest : public TObjectCommandFixture {
protected:
    std::string LogSince(std::size_t since) const
    {
        std::string text;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            text += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        return text;
    }

    // Every hidden name of ours below the design, with its path.
    std::string Leftovers() const
    {
        std::string found;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            if (entry.path().filename().string().rfind(".cellarium-", 0) == 0 &&
                entry.path().filename() != ".cellarium-lock" && entry.path().filename() != ".cellarium-instances" &&
                entry.path().filename() != ".cellarium-properties")
                found += " " + fs::relative(entry.path(), m_root).string();
        return found;
    }
};

// A comment line that fills a file to @p size bytes with @p tail after it.
std::string FilledTo(std::size_t size, const std::string& tail)
{
    return "# " + std::string(size - tail.size() - 3, 'x') + "\n" + tail;
}

TEST_F(TruthfulChangesTest, AChangeThatWouldPushAFileOfTheTeamPastItsBoundIsRefusedAndChangesNothing)
{
    struct TCase {
        const char* name;
        std::string file;
        std::string text; ///< as a member of the team left it: just under the bound
        std::string script;
        std::string bound;
    };
    const std::vector<TCase> cases = {
        {"property", "lib1/top/.cellarium-properties", FilledTo((16u << 20) - 8, "string\ta\tb\n"),
         "property new -name owner -type string -value somebody -incells {{lib1 top}}", "16 MiB"},
        {"category", "lib1/Logic.Cat", FilledTo((4u << 20) - 4, "cell inv\n"),
         "category add -intocategory {lib1 Logic} -cellnames top", "4 MiB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root);
        MakeAndOpenDesign();
        WriteFile(c.file, c.text);
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
        const std::vector<std::string> before = Tree();
        ExpectError(c.script, {"'" + Path(c.file) + "' would grow past " + c.bound + "; nothing was changed"});
        EXPECT_TRUE(ReadFile(c.file) == c.text) << "the file is as the team left it";
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(TruthfulChangesTest, APropertyValueWithANulIsRefusedAsANameWithOneIs)
{
    MakeAndOpenDesign();
    ExpectOk("property new -name kept -type string -value ok -incells {{lib1 top}}");
    const std::string before = ReadFile("lib1/top/.cellarium-properties");
    for (const std::string& script :
         {std::string("property new -name owner -type string -value a\\x00b -incells {{lib1 top}}"),
          std::string("property set -property kept -value a\\x00b -incells {{lib1 top}}")}) {
        ExpectError(script, {"NUL"});
        EXPECT_EQ(ReadFile("lib1/top/.cellarium-properties"), before) << script;
    }
    EXPECT_EQ(ReadFile("lib1/top/.cellarium-properties").find("\xC0\x80"), std::string::npos);
}

TEST_F(TruthfulChangesTest, ALibraryRenamedWithItsInstancesRewrittenKeepsNoHiddenFileAndWarnsOfNone)
{
    MakeAndOpenDesign();
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    WriteFile("lib1/top/layout/.cellarium-instances", "lib1 inv symbol\nlib1 top schematic\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("library rename -library lib1 -newname core -replaceinstances");
    EXPECT_EQ(ReadFile("core/top/schematic/.cellarium-instances"), "core inv symbol\n");
    EXPECT_EQ(ReadFile("core/top/layout/.cellarium-instances"), "core inv symbol\ncore top schematic\n");
    EXPECT_EQ(Leftovers(), "");
    EXPECT_THAT(LogSince(since), Not(HasSubstr("could not be removed")));
}

TEST_F(TruthfulChangesTest, RemovingANonMemberNamesTheCategoryAsTheUserDoes)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells inv");
    ExpectOk("category new -name Sub -inlibrary lib1");
    ExpectRefusedUnchanged("category remove -fromcategory {lib1 Logic} -cellnames top",
                           {"cell 'lib1/top' is not a member of category 'lib1/Logic'"});
    ExpectRefusedUnchanged("category remove -fromcategory {lib1 Logic} -categorynames Sub",
                           {"category 'lib1/Sub' is not a member of category 'lib1/Logic'"});
    EXPECT_THAT(Result(), Not(HasSubstr(".Cat")));
}

TEST_F(TruthfulChangesTest, AKilledChangeThatHadNothingToDoIsNotReportedAsCompleted)
{
    MakeAndOpenDesign();
    // Every cell of lib1 is placed from lib2, so a delete that keeps placed cells keeps them all.
    WriteView("lib2/user/schematic", "schematic");
    WriteFile("lib2/user/schematic/.cellarium-instances", "lib1 top schematic\nlib1 inv symbol\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const TDiskListing before = gDiskListing(m_root);
    const std::string script = "library delete -libraries lib1 -preserveinstantiated";
    std::string reports;

    for (int n = 1; n < 60; ++n) {
        const pid_t pid = gSpawnProgram([&] {
            core::faults::gFailFileOperationAt(n, core::faults::kKillProcess);
            return Eval(script) == TCL_OK ? 0 : 1;
        });
        const bool killed = gWaitProgram(pid) == 128 + SIGKILL;
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
        reports += LogSince(since);
        if (!killed)
            break;
    }
    EXPECT_THAT(reports, Not(HasSubstr("a change interrupted"))) << "nothing was begun, so nothing is reported";
    EXPECT_EQ(gDiskListing(m_root), before) << "nothing was to be changed";
}

} // namespace
} // namespace qor::cmd::test
