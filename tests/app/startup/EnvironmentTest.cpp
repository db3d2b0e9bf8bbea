/*
 * Checks how gSetUpEnvironmentFor rewrites the process environment from an installation folder.
 * Search lists get installation subfolders put ahead of any earlier value, and a matching
 * *_ZANTREL override goes first of all. TCLLIBPATH is joined with blanks, and a folder containing
 * a blank is braced. An empty folder adds only the override and the earlier value. The fixture
 * saves and clears eight variables around every case, so cases start from just what they set and
 * leave the runner's environment as it was.
 */
#include "app/startup/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace qor::gui {
namespace {

// Every variable a case sets must be listed here, or its value would outlive the case, because
// only these names are saved and restored.
const char* const cVariables[] = {"OA_BIT", "OA_PLUGIN_PATH", "PYTHONPATH", "PYTHONPATH_ZANTREL",
                                  "PATH",   "PATH_ZANTREL",   "TCLLIBPATH", "TCLLIBPATH_ZANTREL"};

using TEnv = std::map<std::string, std::optional<std::string>>;

// Every case starts from exactly the given variables and puts the process
// environment back afterwards.
class EnvironmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : cVariables) {
            const char* value = std::getenv(name);
            // nullopt records "was unset" as distinct from an empty value, so TearDown unsets the
            // variable instead of setting it to "".
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }
    void TearDown() override { Apply(m_saved); }

    // Sets each variable given a value, overwriting any current one, and unsets each one given
    // nullopt.
    static void Apply(const TEnv& env)
    {
        for (const auto& [name, value] : env) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    static std::string Get(const char* name)
    {
        const char* value = std::getenv(name);
        // "<unset>" keeps unset apart from empty: UnknownFolderPluginPathEmpty expects "", which
        // means the variable exists with an empty value.
        return value ? value : "<unset>";
    }

    TEnv m_saved;
};

TEST_F(EnvironmentTest, PathPutsInstallationFoldersBeforeTheEarlierValue)
{
    Apply({{"PATH", "/usr/bin"}});
    gSetUpEnvironmentFor("/opt/App");
    // Seven installation folders come first, and the earlier "/usr/bin" stays last with a single
    // separator before it.
    EXPECT_EQ(Get("PATH"), "/opt/App/oa/bin/x64/opt:/opt/App/pycells/pylib:/opt/App/pycells/bin:"
                           "/opt/App/pycells/plat_win_64/bin:/opt/App/pycells/plat_win_64/3rd/python266:"
                           "/opt/App/pycells/plat_win_64/3rd/python266/DLLs:/opt/App/Quillform/bin:/usr/bin");
    // Although OA_PLUGIN_PATH started unset, it gets both plugin folders and no trailing
    // separator.
    EXPECT_EQ(Get("OA_PLUGIN_PATH"), "/opt/App/oa/holvane/data/plugins:/opt/App/oa/data/plugins");
}

struct TEnvCase {
    const char* name;
    TEnv before;
    const char* installDir;
    const char* variable;
    const char* expected;
};

// Lets gtest print a failing parameter as its case name.
std::ostream& operator<<(std::ostream& out, const TEnvCase& c) { return out << c.name; }

// OaBitEmptyBecomes64 shows that "" counts as unset. In PathOverrideFirst, PATH is unset, so the
// list ends after Quillform/bin with no trailing ':'. An empty PATH_ZANTREL adds no leading ':'.
const TEnvCase cCases[] = {
    {"OaBitUnsetBecomes64", {}, "/opt/App", "OA_BIT", "64"},
    {"OaBitKept", {{"OA_BIT", "32"}}, "/opt/App", "OA_BIT", "32"},
    {"OaBitEmptyBecomes64", {{"OA_BIT", ""}}, "/opt/App", "OA_BIT", "64"},
    {"PluginPathKeepsEarlierValueLast",
     {{"OA_PLUGIN_PATH", "/p"}},
     "/opt/App",
     "OA_PLUGIN_PATH",
     "/opt/App/oa/holvane/data/plugins:/opt/App/oa/data/plugins:/p"},
    {"PythonOverrideFirstNoTrailingSeparator",
     {{"PYTHONPATH_ZANTREL", "/x/py"}},
     "/opt/App",
     "PYTHONPATH",
     "/x/py:/opt/App/pycells/pylib:/opt/App/pycells/bin:/opt/App/pycells/plat_win_64/bin:"
     "/opt/App/pycells/plat_win_64/3rd/python266/Lib:/opt/App/pycells/plat_win_64/3rd/python266/DLLs:"
     "/opt/App/Quillform/python"},
    {"EmptyPathOverrideAddsNothing",
     {{"PATH_ZANTREL", ""}, {"PATH", "/bin"}},
     "/i",
     "PATH",
     "/i/oa/bin/x64/opt:/i/pycells/pylib:/i/pycells/bin:/i/pycells/plat_win_64/bin:"
     "/i/pycells/plat_win_64/3rd/python266:/i/pycells/plat_win_64/3rd/python266/DLLs:/i/Quillform/bin:/bin"},
    {"PathOverrideFirst",
     {{"PATH_ZANTREL", "/z"}},
     "/i",
     "PATH",
     "/z:/i/oa/bin/x64/opt:/i/pycells/pylib:/i/pycells/bin:/i/pycells/plat_win_64/bin:"
     "/i/pycells/plat_win_64/3rd/python266:/i/pycells/plat_win_64/3rd/python266/DLLs:/i/Quillform/bin"},
    {"TclLibPathPlainFolder", {}, "/opt/App", "TCLLIBPATH", "/opt/App/oa/bin/x64/opt"},
    {"TclLibPathFolderWithBlankIsBraced", {}, "/opt/My App", "TCLLIBPATH", "{/opt/My App/oa/bin/x64/opt}"},
    {"TclLibPathOverrideAndEarlierValueUnquoted",
     {{"TCLLIBPATH_ZANTREL", "/opt/tcl"}, {"TCLLIBPATH", "/usr/lib/tcl"}},
     "/opt/My App",
     "TCLLIBPATH",
     "/opt/tcl {/opt/My App/oa/bin/x64/opt} /usr/lib/tcl"},
    {"TrailingSlashOfFolderIgnored", {}, "/opt/App/", "TCLLIBPATH", "/opt/App/oa/bin/x64/opt"},
    // Without a known installation folder nothing relative is put on the lists.
    {"UnknownFolderAddsNoRelativePath", {{"PATH_ZANTREL", "/z"}, {"PATH", "/bin"}}, "", "PATH", "/z:/bin"},
    {"UnknownFolderTclLibPath", {{"TCLLIBPATH", "/t"}}, "", "TCLLIBPATH", "/t"},
    {"UnknownFolderPluginPathEmpty", {}, "", "OA_PLUGIN_PATH", ""},
};

// Parameterised cases reuse the fixture, so each row also starts from a cleared environment.
class EnvironmentCaseTest : public EnvironmentTest, public testing::WithParamInterface<TEnvCase> {};

TEST_P(EnvironmentCaseTest, SetsTheVariable)
{
    const TEnvCase& c = GetParam();
    // The earlier values must be in place before the call, because the function reads them.
    Apply(c.before);
    gSetUpEnvironmentFor(c.installDir);
    EXPECT_EQ(Get(c.variable), c.expected);
}

// Case names come from TEnvCase::name, so each name must be unique and made only of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentCaseTest, testing::ValuesIn(cCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutableDirectoryTest, IsTheFolderOfTheRunningProgram)
{
    const std::string dir = gExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    // The directory has no trailing '/' and must equal the compile-time test binary directory.
    EXPECT_EQ(dir, CELLARIUM_TEST_BINARY_DIR);
}

} // namespace
} // namespace qor::gui
