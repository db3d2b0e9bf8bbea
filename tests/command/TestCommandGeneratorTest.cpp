// "test commandgenerator" through the real interpreter and log: its output
// is pinned by a golden file, it leaves nothing behind, and every text whose
// noun and verb are registered passes the command set's parse-only check.

#include "command/TestCommandGeneratorCmd.h"
#include "platform/cmd/CommandRegistry.h"
#include "tests/command/CommandTextWords.h"
#include "tests/command/EngineFixture.h"

#include "foundation/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using qor::gui::eResultLogged;
using qor::gui::TTestCommandGeneratorCmd;

/// Where the golden file lives in the source tree. Set
/// CELLARIUM_UPDATE_GOLDEN=1 to rewrite it from the current output.
std::string gGoldenPath()
{
    const char* source = std::getenv("CELLARIUM_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/command/golden/commandgenerator.txt";
}

std::vector<std::string> gReadLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

/// Entries of the system temporary folder that the command would make.
std::set<std::string> gOurTempEntries()
{
    std::set<std::string> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gToStandardUtf8(gGetTempPath()), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("cellarium-commandgenerator-", 0) == 0)
            entries.insert(name);
    }
    return entries;
}

class TestCommandGenerator : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        auto* registry = qor::cmd::TCommandRegistry::GetInstance();
        if (!registry->FindCommand("test", "commandgenerator"))
            registry->RegisterCommand(std::make_shared<TTestCommandGeneratorCmd>());
        NewMessages();
    }

    /// Runs the command through the log; the texts it printed, one per write.
    std::vector<std::string> Run(int& code)
    {
        code = m_engine->ExecuteCommand("test commandgenerator", eResultLogged);
        std::vector<std::string> texts;
        for (const qlog::TLogMessage& message : NewMessages())
            if (message.GetType() == qlog::eLogInfo)
                texts.emplace_back(message.GetText().GetContent());
        return texts;
    }
};

TEST_F(TestCommandGenerator, OutputMatchesTheGoldenFile)
{
    const std::set<std::string> before = gOurTempEntries();
    int code = -1;
    const std::vector<std::string> texts = Run(code);
    EXPECT_EQ(code, TCL_OK) << Result();
    EXPECT_EQ(Result(), "");
    // The private design folder is gone again.
    EXPECT_EQ(gOurTempEntries(), before);

    if (std::getenv("CELLARIUM_UPDATE_GOLDEN")) {
        std::ofstream out(gGoldenPath(), std::ios::binary | std::ios::trunc);
        for (const std::string& text : texts)
            out << text << '\n';
    }
    const std::vector<std::string> golden = gReadLines(gGoldenPath());
    ASSERT_FALSE(golden.empty()) << "missing " << gGoldenPath();
    ASSERT_EQ(texts.size(), golden.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(texts[i], golden[i]) << "text " << i;
}

TEST_F(TestCommandGenerator, RunsAgainAndTakesNoArguments)
{
    int code = -1;
    const std::size_t first = Run(code).size();
    ASSERT_EQ(code, TCL_OK);
    EXPECT_EQ(Run(code).size(), first);
    EXPECT_EQ(Eval("test commandgenerator -bogus"), TCL_ERROR);
    EXPECT_NE(Result().find("bogus"), std::string::npos) << Result();
    ASSERT_EQ(Eval("help test commandgenerator"), TCL_OK) << Result();
    EXPECT_NE(Result().find("Test command generator."), std::string::npos) << Result();
}

TEST_F(TestCommandGenerator, FailsWithAClearMessageWhenItCannotMakeItsDesign)
{
    // A temporary folder that does not exist: the design cannot be made.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", "/nonexistent-cellarium-folder", 1);
    int code = -1;
    const std::vector<std::string> texts = Run(code);
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_NE(Result().find("no temporary folder"), std::string::npos) << Result();
    // The working-copy texts come before the design and stay written.
    EXPECT_EQ(texts, (std::vector<std::string>{"workingcopy update", "workingcopy refresh"}));
}

/// Hands actions back as the engine's viewer does and counts the updates
/// that announce printed output (not errors): the window paints once for each.
class TCountingViewer final : public qlog::TLogViewer {
public:
    void OnLogViewUpdate(qlog::TLogMessageType type, std::uint64_t actionId) override
    {
        if (type == qlog::eLogInfo)
            ++outputUpdates;
        qor::gui::gOnLogViewUpdate(type, actionId);
    }
    int outputUpdates = 0;
};

// Its thousand-odd texts reach the log as one batch: one paint, not one per
// text; each text stays a message of its own, in order, and a failure part
// way keeps what was written before it.
TEST_F(TestCommandGenerator, TextsReachTheViewerAsOneBatch)
{
    TCountingViewer viewer;
    m_log->RegisterViewer(&viewer);
    int code = -1;
    const std::vector<std::string> texts = Run(code);
    EXPECT_EQ(code, TCL_OK) << Result();
    EXPECT_GT(texts.size(), 100u);
    EXPECT_EQ(texts.front(), "workingcopy update");
    EXPECT_EQ(viewer.outputUpdates, 1) << texts.size() << " texts";

    // A plain puts outside the command is shown at once, as ever.
    viewer.outputUpdates = 0;
    ASSERT_EQ(Eval("puts one; puts two"), TCL_OK) << Result();
    EXPECT_EQ(viewer.outputUpdates, 2);
    NewMessages();

    viewer.outputUpdates = 0;
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", "/nonexistent-cellarium-folder", 1);
    const std::vector<std::string> before = Run(code);
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(before, (std::vector<std::string>{"workingcopy update", "workingcopy refresh"}));
    EXPECT_EQ(viewer.outputUpdates, 1);
    m_log->RegisterViewer(&m_viewer);
}

// The output goes through the top of standard output, as puts writes: a
// transformation pushed by a script captures it, in order with puts.
TEST_F(TestCommandGenerator, OutputPassesThroughATransformationOnStandardOutput)
{
    ASSERT_EQ(Eval("namespace eval capture {\n"
                   "  proc initialize {h mode} { return {initialize finalize write} }\n"
                   "  proc finalize {h} {}\n"
                   "  proc write {h data} { append ::captured $data; return {} }\n"
                   "  namespace export *; namespace ensemble create\n"
                   "}\n"
                   "set ::captured {}\n"
                   "chan push stdout capture\n"
                   "puts -nonewline first:\n"
                   "test commandgenerator\n"
                   "chan pop stdout"),
              TCL_OK)
        << Result();
    ASSERT_EQ(Eval("set ::captured"), TCL_OK);
    EXPECT_EQ(Result().rfind("first:workingcopy updateworkingcopy refresh", 0), 0u) << Result().substr(0, 200);
    for (const qlog::TLogMessage& message : NewMessages())
        EXPECT_NE(message.GetType(), qlog::eLogInfo) << message.GetText().GetContent().substr(0, 100);
}

// A script that closed standard output gets an error, not a silent success.
TEST_F(TestCommandGenerator, ClosedStandardOutputIsAnError)
{
    ASSERT_EQ(Eval("close stdout"), TCL_OK) << Result();
    EXPECT_EQ(Eval("test commandgenerator"), TCL_ERROR);
    EXPECT_EQ(Result(), "cannot write the output: standard output is closed");
}

// A run that was killed leaves its folder behind; the next run removes it,
// but never the folder of a run still going or of another user.
TEST_F(TestCommandGenerator, RemovesTheFoldersOfKilledRunsOnly)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cellarium-leftovers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string temp = pattern + "/";
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0); // reaped: its pid names no process now

    const std::string prefix = "cellarium-commandgenerator-";
    const std::string killed = temp + prefix + std::to_string(dead) + "-aB3dE6";
    const std::string running = temp + prefix + std::to_string(::getpid()) + "-aB3dE6";
    const std::string init = temp + prefix + "1-aB3dE6";
    const std::string unnamed = temp + prefix + "aB3dE6";
    const std::string foreign = temp + prefix + std::to_string(dead) + "-fOr31g";
    const std::string linked = temp + prefix + std::to_string(dead) + "-l1nked";
    for (const std::string& folder : {killed, running, init, unnamed, foreign})
        std::filesystem::create_directories(folder + "/inner");
    std::filesystem::create_directory(temp + "target");
    std::filesystem::create_directory_symlink(temp + "target", linked);
    // Another user's folder can only be made by root; elsewhere the case is moot.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);

    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    int code = -1;
    Run(code);
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(code, TCL_OK) << Result();

    EXPECT_FALSE(std::filesystem::exists(killed));
    for (const std::string& folder : {running, init, unnamed})
        EXPECT_TRUE(std::filesystem::exists(folder + "/inner")) << folder;
    if (asRoot)
        EXPECT_TRUE(std::filesystem::exists(foreign + "/inner"));
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_TRUE(std::filesystem::exists(temp + "target"));
    std::filesystem::remove_all(pattern);
}

TEST_F(TestCommandGenerator, EveryTextIsOneCommandOfLiteralWords)
{
    int code = -1;
    for (const std::string& text : Run(code))
        EXPECT_FALSE(cmdtext::gSplitCommandWords(text).empty()) << text;
}

TEST_F(TestCommandGenerator, RegisteredTextsPassTheParseOnlyCheck)
{
    int code = -1;
    const std::vector<std::string> texts = Run(code);
    auto* registry = qor::cmd::TCommandRegistry::GetInstance();
    std::set<std::string> unregistered;
    std::ostringstream refused;
    for (const std::string& text : texts) {
        const std::vector<std::string> words = cmdtext::gSplitCommandWords(text);
        ASSERT_GE(words.size(), 2u) << text;
        if (!registry->FindCommand(words[0], words[1])) {
            unregistered.insert(words[0] + " " + words[1]);
            continue;
        }
        CStringU error;
        if (registry->CheckCommandText(CStringU(text), error))
            continue;
        // Two texts the self-test makes and no caller does: the library
        // definitions object has no name, so "libdefs open" comes without
        // the path it needs; and the delete dialog never sets both instance
        // choices, which the commands refuse together.
        const bool noPath = text == "libdefs open ";
        const bool bothInstanceChoices = text.find(" -deleteinstances -preserveinstantiated") != std::string::npos;
        if (!noPath && !bothInstanceChoices)
            refused << text << "  <- " << error.GetContent() << '\n';
    }
    EXPECT_EQ(refused.str(), "");

    // The command set has no open verb for libraries and cells; every
    // other text the program makes is a registered command.
    const std::set<std::string> expectedUnregistered = {"library open", "cell open"};
    EXPECT_EQ(unregistered, expectedUnregistered);
}

} // namespace
