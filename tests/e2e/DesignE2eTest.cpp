// The program on a generated design: a script opens its lib.defs, creates a
// cell and exits; the cell is on disk and the log holds no error.
#include "RunCellarium.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

namespace e2e {
namespace {

// A script that ends the program in every case: 0 when body ran through, 1
// (after printing the error) when it failed.
std::string gExitingScript(const std::string& body)
{
    return "if {[catch {\n" + body + "\n} message]} {\n  puts stderr $message\n  exit 1\n}\nexit 0\n";
}

// Makes a design with the generator into folder; skips the test when the
// generator was not built (benchmarks switched off).
#define MAKE_DESIGN(folder, ...)                                                                                       \
    do {                                                                                                               \
        if (!std::filesystem::exists(CELLARIUM_GENDESIGN))                                                             \
            GTEST_SKIP() << "no design generator: " CELLARIUM_GENDESIGN;                                               \
        ASSERT_EQ(QProcess::execute(QStringLiteral(CELLARIUM_GENDESIGN),                                               \
                                    QStringList{QString::fromStdString(folder)} << QStringList{__VA_ARGS__}),          \
                  0);                                                                                                  \
    } while (false)

TEST(DesignE2eTest, ScriptOpensTheDemoDesignAndCreatesACell)
{
    TSandbox box;
    const std::string design = box.Path("demo");
    MAKE_DESIGN(design, QStringLiteral("--libraries"), QStringLiteral("2"), QStringLiteral("--cells"),
                QStringLiteral("3"));
    const std::string libDefs = design + "/lib.defs";
    const std::string script = box.Write(
        "work.tcl", gExitingScript("libdefs open -path {" + libDefs + "}\ncell new -name e2e_cell -inlibrary lib0"));
    const TRunResult run = box.Run({"-t", script});
    ASSERT_FALSE(run.crashed) << run.transcript;
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.Errors().empty()) << run.transcript;
    EXPECT_TRUE(std::filesystem::is_directory(design + "/lib0/e2e_cell")) << run.transcript;
}

TEST(DesignE2eTest, LibDefsNamedOnTheCommandLineIsOpened)
{
    TSandbox box;
    const std::string design = box.Path("demo");
    MAKE_DESIGN(design);
    const std::string libDefs = design + "/lib.defs";
    const std::string script = box.Write("work.tcl", gExitingScript("cell new -name from_cmdline -inlibrary lib1"));
    const TRunResult run = box.Run({libDefs, "-t", script});
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.HasLine("> libdefs open -path " + libDefs)) << run.transcript;
    EXPECT_TRUE(run.Errors().empty()) << run.transcript;
    EXPECT_TRUE(std::filesystem::is_directory(design + "/lib1/from_cmdline")) << run.transcript;
}

TEST(DesignE2eTest, AChangeOfHundredsOfCellsIsNotRefusedByTheUsualSoftLimitOfOpenFiles)
{
    // A change holds a lock file in each folder it changes; started under a
    // soft limit below that number, the program takes what the hard limit
    // allows instead of refusing the change.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 2048)
        GTEST_SKIP() << "the hard limit of open files is too low to show it";
    TSandbox box;
    const std::string design = box.Path("demo");
    MAKE_DESIGN(design, QStringLiteral("--libraries"), QStringLiteral("1"), QStringLiteral("--cells"),
                QStringLiteral("600"));
    const std::string script = box.Write("work.tcl", gExitingScript("libdefs open -path {" + design +
                                                                    "/lib.defs}\n"
                                                                    "set cells {}\n"
                                                                    "foreach c [glob -tails -directory " +
                                                                    design +
                                                                    "/lib0 -type d *] {lappend cells [list lib0 $c]}\n"
                                                                    "property new -name n -type string -value v "
                                                                    "-incells $cells"));
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const TRunResult run = box.Run({"-t", script});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_TRUE(run.Errors().empty()) << run.transcript;
    int written = 0;
    for (const auto& cell : std::filesystem::directory_iterator(design + "/lib0"))
        written += std::filesystem::exists(cell.path() / ".cellarium-properties");
    EXPECT_EQ(written, 600);
}

} // namespace
} // namespace e2e
