// A whole session scripted in Tcl (data/session.tcl) runs through the real
// interpreter with every registered command; afterwards the folders and
// files on disk are exactly those of data/session.expected.

#include "command/RegisterCommands.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

std::string gReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Every folder (with a trailing '/') and file below root in name order,
/// each file followed by its lines indented by "| ", the folder itself
/// written as @ROOT@.
std::string gDescribeTree(const fs::path& root)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const fs::path& entry : entries) {
        const std::string relative = fs::relative(entry, root).string();
        if (fs::is_directory(entry)) {
            text += relative + "/\n";
            continue;
        }
        text += relative + "\n";
        std::istringstream lines(gReadAll(entry));
        for (std::string line; std::getline(lines, line);) {
            // The private folder's name differs from run to run.
            for (std::size_t at = line.find(root.string()); at != std::string::npos; at = line.find(root.string()))
                line.replace(at, root.string().size(), "@ROOT@");
            text += "| " + line + "\n";
        }
    }
    return text;
}

TEST(SessionScriptTest, LeavesExactlyTheExpectedFoldersAndFiles)
{
    static const bool found = (Tcl_FindExecutable(nullptr), true);
    (void)found;
    std::string pattern = (fs::temp_directory_path() / "cellarium-session-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path data = fs::path(CELLARIUM_CMD_TEST_DATA);

    auto log = qlog::TLog::CreateLog(CStringU("session-test"));
    Tcl_Interp* interp = Tcl_CreateInterp();
    qor::core::TCore::ResetInstance();
    TCommandRegistry::Create(interp, log.get());
    qor::gui::gRegisterCommands();

    Tcl_SetVar(interp, "root", root.c_str(), TCL_GLOBAL_ONLY);
    const std::string script = "source -encoding utf-8 {" + (data / "session.tcl").string() + "}";
    const int code = Tcl_Eval(interp, script.c_str());
    const std::string result = Tcl_GetStringResult(interp);
    const char* errorInfo = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    EXPECT_EQ(code, TCL_OK) << result << "\n" << (errorInfo ? errorInfo : "");
    EXPECT_EQ(result, "");

    const std::string tree = gDescribeTree(root);
    EXPECT_EQ(tree, gReadAll(data / "session.expected"));
    if (std::getenv("CELLARIUM_WRITE_GOLDEN"))
        std::ofstream(data / "session.expected", std::ios::binary) << tree;

    TCommandRegistry::Destroy();
    Tcl_DeleteInterp(interp);
    qor::core::TCore::ResetInstance();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
} // namespace qor::cmd::test
