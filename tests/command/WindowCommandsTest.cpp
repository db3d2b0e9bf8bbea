// The `window` commands without a window: the field rule of dumps, the
// dump file, and the clear error for a part of the window that is not there.
#include "EngineFixture.h"

#include "command/WindowCommands.h"

#include "platform/core/TModelError.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using qor::gui::gCsvEscape;

TEST(CsvEscapeTest, QuotesOnlyWhatNeedsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc"},
        {"a,b", "\"a,b\""},
        {"a\nb", "\"a\nb\""},
        {"x\"y", "x\"\"y"},
        {"\"x\",y", "\"\"\"x\"\",y\""},
        {"a\rb", "a\rb"},
        {"", ""},
        {"\xC3\xA9,", "\"\xC3\xA9,\""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(gCsvEscape(CStringU(text)), CStringU(escaped)) << text;
}

TEST(DumpFileTest, WritesWholeFilesAndNamesTheFileItCannotWrite)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cellarium-dump-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string file = (folder / "out.csv").string();
    std::ofstream(file) << "old text that is longer than the new one\n";
    qor::gui::gWriteDumpFile(CStringU("Library\nlib1\n"), CStringU(file));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "Library\nlib1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary left";

    const std::string missing = (folder / "no" / "out.csv").string();
    try {
        qor::gui::gWriteDumpFile(CStringU("x\n"), CStringU(missing));
        ADD_FAILURE() << "no error";
    } catch (const qor::core::TModelError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    std::filesystem::remove_all(folder);
}

class WindowCommandsTest : public EngineTest {};

TEST_F(WindowCommandsTest, PartsNotThereGiveAClearError)
{
    const std::pair<const char*, const char*> cases[] = {
        {"window dump -viewspane", "the Views table is not available"},
        {"window activate", "the Categories pane is not available yet"},
        {"window dump -availablelibrariespane", "the Available Libraries pane is not available yet"},
        {"window select -propertiespane {a}", "the Properties pane is not available yet"},
        {"window setflag -showfiles", "the tables are not available"},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_NE(Result().find(message), std::string::npos) << script << ": " << Result();
    }
    EXPECT_EQ(Eval("window setflag"), TCL_OK) << "no flag: nothing to do";
}

} // namespace
