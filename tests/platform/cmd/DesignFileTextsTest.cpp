// The texts of the design files as the commands rewrite and read them: each
// file keeps the line ending it was written with, and a property file past
// its bound is said to be so wherever it is met.

#include "ObjectCommandFixture.h"

#include "platform/log/LogMessage.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <unistd.h>

namespace qor::cmd::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Adds a view of the log to the common fixture, so a test can see which messages one step wrote.
class DesignFileTextsTest : public TObjectCommandFixture {
protected:
    // Joins the text of each log message from index since to the end, one per line; a caller reads
    // GetMessageCount() before a step, so only that step's messages are searched.
    std::string LogSince(std::size_t since) const
    {
        std::string text;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            text += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        return text;
    }
};

// Each case writes its file with CRLF, or lone CR, endings before the design is opened, then runs
// a command that rewrites that file; the expected text shows the changed or added line taking the
// same ending while comments, other lines and their order stay.
TEST_F(DesignFileTextsTest, EachFileKeepsItsOwnLineEnding)
{
    struct TCase {
        const char* name;
        const char* file;
        const char* before;
        const char* script;
        const char* after;
    };
    // The cases touch six different files and cells, so running them one after another on one
    // design does not change what any of them expects.
    const std::vector<TCase> cases = {
        {"property set", "lib1/top/.cellarium-properties", "# kept\r\nstring\towner\tfirst\r\nstring\tother\tx\r\n",
         "property set -property owner -value second -incells {{lib1 top}}",
         "# kept\r\nstring\towner\tsecond\r\nstring\tother\tx\r\n"},
        {"property new", "lib1/.cellarium-properties", "string\tp\tv\r\n",
         "property new -name q -type string -value w -inlibraries lib1", "string\tp\tv\r\nstring\tq\tw\r\n"},
        {"category add", "lib1/Logic.Cat", "# logic\r\ncell top\r\n",
         "category add -intocategory {lib1 Logic} -cellnames inv", "# logic\r\ncell top\r\ncell inv\r\n"},
        {"category member renamed with its cell", "lib1/Gates.Cat", "# gates\r\ncell buf\r\ncell top\r\n",
         "cell rename -cell {lib1 buf} -newname buf2", "# gates\r\ncell buf2\r\ncell top\r\n"},
        {"instances rewritten", "lib1/top/schematic/.cellarium-instances", "lib1 nand symbol\r\nlib2 x y\r\n",
         "cell rename -cell {lib1 nand} -newname nand2 -replaceinstances", "lib1 nand2 symbol\r\nlib2 x y\r\n"},
        {"instances set by a lone CR", "lib1/top/layout/.cellarium-instances", "lib1 nor symbol\rlib2 x y\r",
         "cell rename -cell {lib1 nor} -newname nor2 -replaceinstances", "lib1 nor2 symbol\rlib2 x y\r"},
    };
    MakeAndOpenDesign();
    // Gives buf, nand and nor a symbol view so the cells the rename cases act on exist in lib1.
    for (const char* cell : {"buf", "nand", "nor"})
        WriteView(std::string("lib1/") + cell + "/symbol", "symbol");
    // The files are written before libdefs open, so opening the design reads them with their own
    // endings.
    for (const auto& c : cases)
        WriteFile(c.file, c.before);
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    for (const auto& c : cases) {
        ASSERT_EQ(Eval(c.script), TCL_OK) << c.name << ": " << Result();
        EXPECT_EQ(ReadFile(c.file), c.after) << c.name;
    }
}

// A property file one byte past 16 MiB must make the open and each property command report it as
// too large, never treat it as empty or missing, and never rewrite it.
TEST_F(DesignFileTextsTest, APropertyFileOverItsBoundIsSaidTooLargeAtOpenAndByEveryCommand)
{
    MakeAndOpenDesign();
    // Sparse: past the bound without taking the disk space; its first line
    // names the property the commands ask for.
    WriteFile("lib1/top/.cellarium-properties", "string\tp7\tv\n");
    // (16 << 20) + 1 = 16,777,217 bytes; truncate extends the file with a hole, so its one written
    // line stays at the start.
    ASSERT_EQ(::truncate(Path("lib1/top/.cellarium-properties").c_str(), (16 << 20) + 1), 0);
    // Kept so the end of the test can show that no command wrote to or shortened the file.
    const auto size = std::filesystem::file_size(Path("lib1/top/.cellarium-properties"));
    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    EXPECT_THAT(LogSince(since), HasSubstr("lib1/top/.cellarium-properties' is larger than 16 MiB"));

    // Each command names p7 in top, whose line sits in the oversized file; a "does not exist"
    // message would mean the file had been read as having no properties.
    for (const char* script : {
             "property get -property p7 -incell {lib1 top}",
             "property set -property p7 -value w -incells {{lib1 top}}",
             "property delete -properties p7 -incells {{lib1 top}}",
             "property rename -property p7 -newname p8 -incells {{lib1 top}}",
             "property new -name p9 -type string -value v -incells {{lib1 top}}",
             "property copy -property p7 -newname p7 -fromcell {lib1 top} -tolibraries lib1",
         }) {
        ASSERT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_THAT(Result(), HasSubstr("too large")) << script;
        EXPECT_THAT(Result(), Not(HasSubstr("does not exist"))) << script;
    }
    EXPECT_EQ(std::filesystem::file_size(Path("lib1/top/.cellarium-properties")), size);
    // The copy to lib1 must fail before any library property file is made.
    EXPECT_FALSE(Exists("lib1/.cellarium-properties"));
}

} // namespace
} // namespace qor::cmd::test
