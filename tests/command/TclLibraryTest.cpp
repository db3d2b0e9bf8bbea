#include "command/CommandEngine.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs in a copy of this test program (see below): sets the engine up and
// prints what the log received and what TCL_LIBRARY says.
TEST(TclLibraryChild, PrintsTheSetUp)
{
    if (!std::getenv("CELLARIUM_TCL_LIBRARY_CHILD"))
        GTEST_SKIP() << "runs only as the child of TclLibraryTest";
    auto log = qlog::TLog::CreateLog("child");
    qor::gui::TCommandEngine engine(log.get());
    engine.InitTcl();
    const char* library = std::getenv("TCL_LIBRARY");
    std::printf("TCL_LIBRARY=%s\n", library ? library : "");
    Tcl_Eval(engine.GetInterp(), "info exists ::sourced_beside");
    std::printf("sourced beside=%s\n", Tcl_GetStringResult(engine.GetInterp()));
}

// A Tcl library shipped beside the executable is the one Tcl tries first.
TEST(TclLibraryTest, FolderBesideTheExecutableIsUsedWhenPresent)
{
    std::string pattern = (fs::temp_directory_path() / "cellarium-tcllib-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path library = folder / "tcl" / "lib" / "tcl8.6";
    fs::create_directories(library);
    // It marks that it ran, then fails, so Tcl goes on to its own library.
    std::ofstream(library / "init.tcl") << "set ::sourced_beside 1\nerror {not a full library}\n";
    const fs::path copy = folder / "engine_child";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);

    const std::string command = "env -u TCL_LIBRARY CELLARIUM_TCL_LIBRARY_CHILD=1 '" + copy.string() +
                                "' --gtest_filter=TclLibraryChild.* 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
            output += buffer.data();
        ::pclose(pipe);
    }
    fs::remove_all(folder);

    EXPECT_NE(output.find("TCL_LIBRARY=" + library.string() + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("sourced beside=1\n"), std::string::npos) << output;
}

} // namespace
