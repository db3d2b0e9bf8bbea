/*
 * Runs gParseCommandLine over a table of argument lists and checks three results: the ordered
 * scripts, the shell command and the file name. Each table row becomes one parameterized test,
 * named after the row. The rows fix the rules. A "-t" marks the next non-switch argument as a
 * script, even past another switch, and a trailing "-t" records nothing. "-r", "-R" and
 * "-Register" choose registration. Unknown switches are skipped. The first plain argument becomes
 * the file and turns the command into FileOpen, and later plain arguments are ignored.
 */
#include "app/startup/CommandLineInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::gui {
namespace {

using EShell = TStandardCommandLine::EShellCommand;

// Scripts are expected as UTF-8 byte strings, compared with GetBytes of each stored script. A file
// of "" means no file was taken.
struct TCommandLineCase {
    const char* name;
    std::vector<std::u16string> args;
    std::vector<const char*> scripts;
    EShell shell;
    const char* file;
};

// Prints only the row name, so gtest reports a failing parameter by name instead of dumping its
// bytes.
std::ostream& operator<<(std::ostream& out, const TCommandLineCase& c) { return out << c.name; }

// In the non-ASCII row the expected bytes are the UTF-8 form of the UTF-16 argument, so each
// accented letter takes two bytes.
const TCommandLineCase cCases[] = {
    {"Nothing", {}, {}, EShell::FileNew, ""},
    {"TwoScriptsInOrder", {u"-t", u"a.tcl", u"-t", u"b.tcl"}, {"a.tcl", "b.tcl"}, EShell::FileNew, ""},
    {"RegistrationWithPendingScript", {u"-t", u"-r", u"x.tcl"}, {"x.tcl"}, EShell::AppRegister, ""},
    {"UpperTIsNotTheScriptSwitch", {u"-T", u"x.tcl"}, {}, EShell::FileOpen, "x.tcl"},
    {"ScriptPathKeepsItsSlashes", {u"-t", u"dir/sub/s.tcl"}, {"dir/sub/s.tcl"}, EShell::FileNew, ""},
    {"TrailingTRecordsNothing", {u"-t"}, {}, EShell::FileNew, ""},
    {"UpperRRegisters", {u"-R"}, {}, EShell::AppRegister, ""},
    {"LongRegisterSwitch", {u"-Register"}, {}, EShell::AppRegister, ""},
    {"AbsolutePathIsAFile", {u"/home/u/lib.defs"}, {}, EShell::FileOpen, "/home/u/lib.defs"},
    {"FileThenScriptStillOpens", {u"/d/lib.defs", u"-t", u"s.tcl"}, {"s.tcl"}, EShell::FileOpen, "/d/lib.defs"},
    {"FileThenTrailingT", {u"lib.defs", u"-t"}, {}, EShell::FileOpen, "lib.defs"},
    {"FirstPlainParameterWins", {u"a.defs", u"b.defs"}, {}, EShell::FileOpen, "a.defs"},
    {"UnknownSwitchesIgnored", {u"-x", u"-verbose", u"lib.defs"}, {}, EShell::FileOpen, "lib.defs"},
    {"ScriptIsNotTheFile", {u"-t", u"s.tcl", u"lib.defs"}, {"s.tcl"}, EShell::FileOpen, "lib.defs"},
    {"NonAsciiScriptKept", {u"-t", u"d\u00e9mo/\u00fc.tcl"}, {"d\xc3\xa9mo/\xc3\xbc.tcl"}, EShell::FileNew, ""},
};

class CommandLineTest : public testing::TestWithParam<TCommandLineCase> {};

TEST_P(CommandLineTest, ParsesScriptsShellCommandAndFile)
{
    const TCommandLineCase& c = GetParam();
    TCommandLineInfo info;
    gParseCommandLine(info, c.args);

    std::vector<std::string> scripts;
    for (const CStringU& s : info.GetScripts())
        scripts.push_back(s.GetBytes());
    EXPECT_EQ(scripts, std::vector<std::string>(c.scripts.begin(), c.scripts.end()));
    EXPECT_EQ(info.m_nShellCommand, c.shell);
    EXPECT_EQ(info.m_strFileName.GetBytes(), c.file);
}

// The name generator turns each row's name into its test name, so row names must stay unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, testing::ValuesIn(cCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineInfoTest, ShortRegistrationSwitchRegistersPerUser)
{
    TCommandLineInfo info;
    // The short "-r" form sets both the registration run and the per-user flag.
    gParseCommandLine(info, {u"-r"});
    EXPECT_TRUE(info.IsRegistrationRun());
    EXPECT_TRUE(info.m_bRegisterPerUser);
}

TEST(CommandLineInfoTest, NonAsciiScriptIsStoredMarked)
{
    TCommandLineInfo info;
    info.AddScript(u"a\u00e9.tcl");
    ASSERT_EQ(info.GetScripts().size(), 1u);
    // A script with a non-ASCII character is stored marked, yet still compares equal to its
    // original UTF-16 text.
    EXPECT_TRUE(info.GetScripts()[0].IsMarked());
    EXPECT_TRUE(info.GetScripts()[0] == std::u16string_view(u"a\u00e9.tcl"));
}

} // namespace
} // namespace qor::gui
