// "view open" and "dmfile open" start the associated tool found on PATH,
// detached and without a shell. The tests put small fake tools on PATH that
// record their arguments in files.

#include "LibraryCommandFixture.h"
#include "tests/support/ScopedEnv.h"

#include "platform/cmd/AppLauncher.h"
#include "platform/core/TCore.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

using qor::test::TScopedEnv;

// Adds to the opened design a netlist view of type verilog, a sheet.txt inside the schematic view
// and an out folder for recorded runs, then opens lib.defs again so the core sees the new view.
class OpenCommandTest : public TLibraryCommandFixture {
protected:
    void SetUp() override
    {
        TLibraryCommandFixture::SetUp();
        MakeAndOpenDesign();
        WriteView("lib1/top/netlist", "verilog");
        WriteFile("lib1/top/schematic/sheet.txt", "sheet\n");
        fs::create_directories(Path("out"));
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    }

    /// A fake tool: writes its arguments, one per line, to out/<tool>-<pid>
    /// (through a temporary file, so a file that exists is complete).
    void InstallTool(const std::string& tool)
    {
        const std::string path = Path("bin/" + tool);
        // $$ is the shell's process id, so each run gets its own file; writing to .tmp and then
        // moving it within the same folder means Runs sees either no file or a complete one.
        WriteFile("bin/" + tool, "#!/bin/sh\n"
                                 "out=\"" +
                                     Path("out") + "/" + tool +
                                     "-$$\"\n"
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                     "/bin/mv \"$out.tmp\" \"$out\"\n");
        // owner_all replaces every permission bit and gives the owner execute, so the script can
        // be run from PATH.
        fs::permissions(path, fs::perms::owner_all);
    }

    /// The recorded runs (tool name and arguments), after waiting until
    /// count of them have appeared.
    std::vector<std::string> WaitForRuns(std::size_t count)
    {
        // 12000 rounds of 5 ms make 60 seconds; the loop stops early once count runs exist, and
        // otherwise returns whatever is there so the matcher shows what is missing.
        for (int round = 0; round < 12000; ++round) { // up to a minute on a busy machine
            if (Runs().size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Runs();
    }

    std::vector<std::string> Runs() const
    {
        std::vector<std::string> runs;
        for (const auto& entry : fs::directory_iterator(Path("out"))) {
            const std::string name = entry.path().filename().string();
            // A .tmp file is a run still writing, so it is skipped.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
                continue;
            // The tool name is the part of the file name before the first '-', so "vornik64-1234"
            // gives "vornik64:", followed by each argument after a blank.
            std::string text = name.substr(0, name.find('-')) + ":";
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                text += " " + line;
            runs.push_back(text);
        }
        return runs;
    }

    // PATH is set to the bin folder alone, so only the fake tools can be found and a missing one
    // fails.
    std::string OnlyToolsPath() const { return Path("bin"); }
};

TEST_F(OpenCommandTest, ViewsOpenInTheToolOfTheirViewTypeWithTheirPath)
{
    InstallTool("halvet64");
    InstallTool("vornik64");
    TScopedEnv path("PATH", OnlyToolsPath());
    // Layout opens in halvet64, and schematic and symbol open in vornik64, each with its view
    // folder as one argument; the tools run detached, so the order of runs is not fixed.
    ExpectOk("view open -views {{lib1 top layout} {lib1 inv symbol} {lib1 top schematic}}");
    EXPECT_THAT(WaitForRuns(3),
                UnorderedElementsAre("halvet64: " + Path("lib1/top/layout"), "vornik64: " + Path("lib1/inv/symbol"),
                                     "vornik64: " + Path("lib1/top/schematic")));
}

TEST_F(OpenCommandTest, DesignFilesOfViewsOpenInTheToolOfTheirView)
{
    InstallTool("halvet64");
    InstallTool("vornik64");
    TScopedEnv path("PATH", OnlyToolsPath());
    // The file name with a blank, once as one word and once as the generator writes it.
    ExpectOk("dmfile open -viewfiles {{lib1 top layout {layout notes.txt}}}");
    ExpectOk("dmfile open -viewfiles {{lib1 top schematic sheet.txt} {lib1 top layout layout notes.txt}}");
    EXPECT_THAT(WaitForRuns(3), UnorderedElementsAre("halvet64: " + Path("lib1/top/layout/layout notes.txt"),
                                                     "halvet64: " + Path("lib1/top/layout/layout notes.txt"),
                                                     "vornik64: " + Path("lib1/top/schematic/sheet.txt")));
}

TEST_F(OpenCommandTest, AHostilePathReachesTheToolAsOneArgumentAndNeverAShell)
{
    InstallTool("vornik64");
    TScopedEnv path("PATH", OnlyToolsPath());
    const std::string hostile = "x $(touch pwned);`touch pwned2` 'q'.txt";
    WriteFile("lib1/top/schematic/" + hostile, "data\n");
    // [list ...] quotes the hostile name so it reaches the command as one word; the tool must
    // receive it as one argument.
    ExpectOk("dmfile open -viewfiles [list [list lib1 top schematic {" + hostile + "}]]");
    EXPECT_THAT(WaitForRuns(1), ElementsAre("vornik64: " + Path("lib1/top/schematic/" + hostile)));
    EXPECT_FALSE(Exists("pwned"));
    // This checks the working folder, in addition to the root checked on the line before.
    EXPECT_FALSE(fs::exists("pwned"));
}

struct TOpenErrorCase {
    const char* name;
    std::string script;
    std::vector<std::string> parts;
};

class OpenErrorTest : public OpenCommandTest, public ::testing::WithParamInterface<TOpenErrorCase> {};

TEST_P(OpenErrorTest, StartsNothingAndNamesTheObject)
{
    InstallTool("halvet64"); // vornik64 is missing on purpose
    TScopedEnv path("PATH", OnlyToolsPath());
    ExpectError(GetParam().script, GetParam().parts);
    // A later open that works is the only run recorded.
    ExpectOk("view open -views {{lib1 top layout}}");
    // ElementsAre with a single element also fails if the failed script started a tool; in
    // ToolNotOnPath and MissingView the view that works comes first, so no tool may start before
    // every view has been checked.
    EXPECT_THAT(WaitForRuns(1), ElementsAre("halvet64: " + Path("lib1/top/layout")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenErrorTest,
    ::testing::Values(
        TOpenErrorCase{"ToolNotOnPath",
                       "view open -views {{lib1 top layout} {lib1 top schematic}}",
                       {"lib1/top/schematic", "vornik64", "not on PATH"}},
        TOpenErrorCase{
            "NoToolForViewType", "view open -views {{lib1 top netlist}}", {"lib1/top/netlist", "no associated tool"}},
        TOpenErrorCase{"NoToolForLibraryFile",
                       "dmfile open -libfiles {{lib1 notes.txt}}",
                       {"lib1/notes.txt", "no associated tool"}},
        TOpenErrorCase{"NoToolForCellFile",
                       "dmfile open -cellfiles {{lib1 top cell.txt}}",
                       {"lib1/top/cell.txt", "no associated tool"}},
        TOpenErrorCase{"MissingView",
                       "view open -views {{lib1 top layout} {lib1 top nothere}}",
                       {"lib1/top/nothere", "does not exist"}},
        TOpenErrorCase{
            "MissingFile", "dmfile open -viewfiles {{lib1 top layout gone.txt}}", {"gone.txt", "does not exist"}},
        TOpenErrorCase{"FileNameLeavesItsFolder",
                       "dmfile open -cellfiles {{lib1 top ../notes.txt}}",
                       {"../notes.txt", "not a valid file name"}},
        TOpenErrorCase{"HostileViewName",
                       "view open -views {{lib1 top {[exec touch x]}}}",
                       {"[exec touch x]", "not a valid view name"}},
        TOpenErrorCase{"TooFewWords", "dmfile open -viewfiles {{lib1 top layout}}", {"does not name a design file"}},
        TOpenErrorCase{"NoOption", "dmfile open", {"-libfiles", "-cellfiles", "-viewfiles"}},
        TOpenErrorCase{"NotATriple", "view open -views {lib1 top layout}", {"-views"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected probe targets are 1 for layout, 2 for schematic and symbol, and 0 for the verilog
// view, a library, a cell and null; tool name 1 is halvet64, 2 is vornik64 and 0 is empty.
TEST_F(OpenCommandTest, ProbeTargetsFollowTheViewType)
{
    auto& core = qor::core::TCore::GetInstance();
    const TAppLauncher launcher;
    // The view pointer is cast to the base object type that GetProbeTarget takes; a missing view
    // gives a null pointer.
    const auto view = [&](const char* cell, const char* name) {
        return std::static_pointer_cast<qor::core::TBaseObject>(
            core.FindView(CStringU("lib1"), CStringU(cell), CStringU(name)));
    };
    EXPECT_EQ(launcher.GetProbeTarget(view("top", "layout")), 1);
    EXPECT_EQ(launcher.GetProbeTarget(view("top", "schematic")), 2);
    EXPECT_EQ(launcher.GetProbeTarget(view("inv", "symbol")), 2);
    // The ASSERT ensures that the 0 below comes from the verilog type and not from a view that was
    // not found.
    ASSERT_NE(view("top", "netlist"), nullptr);
    EXPECT_EQ(launcher.GetProbeTarget(view("top", "netlist")), 0);
    EXPECT_EQ(launcher.GetProbeTarget(core.FindLibrary(CStringU("lib1"))), 0);
    EXPECT_EQ(launcher.GetProbeTarget(core.FindCell(CStringU("lib1"), CStringU("top"))), 0);
    EXPECT_EQ(launcher.GetProbeTarget(nullptr), 0);
    EXPECT_EQ(TAppLauncher::GetToolName(1), CStringU("halvet64"));
    EXPECT_EQ(TAppLauncher::GetToolName(2), CStringU("vornik64"));
    EXPECT_TRUE(TAppLauncher::GetToolName(0).IsEmpty());
}

} // namespace
} // namespace qor::cmd::test
