/*
 * Tests the argument declarations that the `window` commands share. It registers three probe
 * sub-commands under a noun of their own, `windowprobe`, and drives them through the Tcl engine.
 * Each probe builds its options with one of the gDeclare…Arguments helpers. The select and dump
 * probes copy what they parsed into the file-level globals, which the tests compare, while the
 * setflag probe only parses. SetUp registers the probes once the engine fixture is ready and
 * clears the select globals.
 */
#include "EngineFixture.h"

#include "command/WindowArguments.h"

#include "platform/cmd/CommandRegistry.h"

namespace {

using namespace qor::cmd;
using qor::gui::TDumpArguments;
using qor::gui::TPaneItems;

// What the test sub-commands parsed last. They sit beside the program's own
// `window` commands under a noun of their own.
TStringPairList gCells;
// Each entry is one three-element list given to -viewspane, kept in the order it was written.
TStringTripleList gViews;
TStringList gLibraries;
TStringList gAttributes;
CStringU gOutput;
// Records only -librariespane out of the six pane flags that dump takes.
bool gLibrariesPane = false;

class TSelectProbe final : public TCommandImpl<TSelectProbe> {
public:
    TSelectProbe() : TCommandImpl("windowprobe", "select", "__$$Translatable$$_Selects items in specified window.")
    {
        // The returned handles must be kept, because DoExecute reads the parsed values through
        // them after the registry has parsed a call.
        m_items = qor::gui::gDeclareSelectArguments(GetArgumentsImpl());
    }

private:
    // Copies three of the select lists into the globals. The other panes are only parsed, so the
    // tests check them for errors and never for values.
    bool DoExecute() override
    {
        gCells = m_items.cells->GetValue();
        gViews = m_items.views->GetValue();
        gLibraries = m_items.availableLibraries->GetValue();
        return true;
    }
    TPaneItems m_items;
};

class TDumpProbe final : public TCommandImpl<TDumpProbe> {
public:
    TDumpProbe() : TCommandImpl("windowprobe", "dump", "__$$Translatable$$_Dump contents of specified window.")
    {
        // Dump declares -attributes and -output beside the pane flags, and the help test expects
        // these two listed before the flags.
        m_arguments = qor::gui::gDeclareDumpArguments(GetArgumentsImpl());
    }

private:
    bool DoExecute() override
    {
        gAttributes = m_arguments.attributes->GetValue();
        gOutput = m_arguments.output->GetValue();
        gLibrariesPane = m_arguments.panes.libraries->GetValue();
        return true;
    }
    TDumpArguments m_arguments;
};

class TSetFlagProbe final : public TCommandImpl<TSetFlagProbe> {
public:
    TSetFlagProbe() : TCommandImpl("windowprobe", "setflag", "__$$Translatable$$_Allows to manipulate flags in GUI.")
    {
        // The return value is dropped because only the parse rules matter here, such as -showfiles
        // and -hidefiles excluding each other.
        qor::gui::gDeclareSetFlagArguments(GetArgumentsImpl());
    }

private:
    bool DoExecute() override { return true; }
};

class WindowArgumentsTest : public EngineTest {
protected:
    void SetUp() override
    {
        // Runs the fixture's set-up first, then registers the probes in the registry singleton so
        // that Eval can reach `windowprobe`.
        EngineTest::SetUp();
        TCommandRegistry* registry = TCommandRegistry::GetInstance();
        registry->RegisterCommand(std::make_shared<TSelectProbe>());
        registry->RegisterCommand(std::make_shared<TDumpProbe>());
        registry->RegisterCommand(std::make_shared<TSetFlagProbe>());
        // Clears the select results so that no assertion passes on values a previous test left
        // behind. The dump globals are not cleared here.
        gCells.clear();
        gViews.clear();
        gLibraries.clear();
    }
};

TEST_F(WindowArgumentsTest, SelectReadsPairsAndTriplesInOrder)
{
    // The nested braces keep a name with a space as one element, so {lib2 {my cell}} becomes the
    // pair lib2, "my cell".
    ASSERT_EQ(Eval("windowprobe select -cellspane {{lib1 cellA} {lib2 {my cell}}}"), TCL_OK) << Result();
    EXPECT_EQ(gCells, (TStringPairList{{"lib1", "cellA"}, {"lib2", "my cell"}}));

    ASSERT_EQ(Eval("windowprobe select -viewspane {{l c v}}"), TCL_OK) << Result();
    EXPECT_EQ(gViews, (TStringTripleList{{"l", "c", "v"}}));

    // An empty list is accepted and replaces the earlier views with none.
    ASSERT_EQ(Eval("windowprobe select -viewspane {}"), TCL_OK) << Result();
    EXPECT_TRUE(gViews.empty());

    // The first library name holds non-ASCII UTF-8 bytes. The parsed string must come back marked
    // and byte-equal to them.
    ASSERT_EQ(Eval("windowprobe select -availablelibrariespane {lib\xC3\xA9 plain}"), TCL_OK) << Result();
    ASSERT_EQ(gLibraries.size(), 2u);
    EXPECT_TRUE(gLibraries.front().IsMarked());
    EXPECT_EQ(gLibraries.front(), CStringU("lib\xC3\xA9"));
}

// Shapes are checked element by element. For example, {lib1 cellA} fails for -cellspane because
// lib1 and cellA are each one-element lists, not pairs.
TEST_F(WindowArgumentsTest, SelectRejectsListsOfTheWrongShape)
{
    struct TCase {
        const char* script;
        const char* message;
    };
    const std::vector<TCase> cases = {
        {"windowprobe select -cellspane {lib1 cellA}", "expected a list of two-element lists"},
        {"windowprobe select -viewspane {{lib cell}}", "expected a list of three-element lists"},
        {"windowprobe select -viewspane {{lib cell view extra}}", "expected a list of three-element lists"},
        {"windowprobe select -categoriespane {{lib}}", "expected a list of two-element lists"},
        {"windowprobe select -cellspane \"{lib1 cellA\"", "unmatched open brace in list"},
        {"windowprobe select -cellspane {{a b}} -viewspane {{a b c}}", "cannot be used together"},
        {"windowprobe setflag -showfiles -hidefiles", "options -showfiles and -hidefiles cannot be used together"},
        {"windowprobe activate",
         "unknown subcommand \"activate\" for \"windowprobe\": must be dump, select or setflag"},
    };
    // Every case must end in TCL_ERROR with its fragment somewhere in the result. The last case
    // expects the known subcommands to be listed in the message.
    for (const TCase& c : cases) {
        EXPECT_EQ(Eval(c.script), TCL_ERROR) << c.script;
        EXPECT_NE(Result().find(c.message), std::string::npos) << c.script << ": " << Result();
    }
    // No failing case reaches DoExecute, so the cells cleared in SetUp are still empty.
    EXPECT_TRUE(gCells.empty());
}

TEST_F(WindowArgumentsTest, SelectHelpShowsEachOptionWithTheListItTakes)
{
    ASSERT_EQ(Eval("windowprobe select -help"), TCL_OK);
    const std::string help = Result();
    for (const char* word :
         {"-availablelibrariespane <string list>", "-librariespane <string list>", "-cellspane <pair list>",
          "-viewspane <triple list>", "-propertiespane <string list>", "-categoriespane <pair list>"})
        EXPECT_NE(help.find(word), std::string::npos) << word << " in\n" << help;
    // A list option must never be described as a flag in the help.
    EXPECT_EQ(help.find("pane flag"), std::string::npos) << "a list is shown as a flag:\n" << help;
}

TEST_F(WindowArgumentsTest, DumpTakesAttributesAndOutputBesideOnePane)
{
    // The braces keep "/tmp/a b.csv" as one string for -output despite the space.
    ASSERT_EQ(Eval("windowprobe dump -librariespane -attributes {Library Path} -output {/tmp/a b.csv}"), TCL_OK)
        << Result();
    EXPECT_TRUE(gLibrariesPane);
    EXPECT_EQ(gAttributes, (TStringList{"Library", "Path"}));
    EXPECT_EQ(gOutput, CStringU("/tmp/a b.csv"));

    // Two pane flags in one dump are refused, just as two pane lists are for select.
    EXPECT_EQ(Eval("windowprobe dump -librariespane -cellspane"), TCL_ERROR);

    // Help: the value arguments first, then the six pane flags, help last.
    ASSERT_EQ(Eval("windowprobe dump -help"), TCL_OK);
    const std::string help = Result();
    std::size_t at = 0;
    for (const char* word :
         {"-attributes <string list>", "-output <string>", "-availablelibrariespane flag", "-librariespane",
          "-cellspane", "-viewspane", "-propertiespane", "-categoriespane", "-help flag"}) {
        // Each search starts at the previous match, so the words must appear in exactly this
        // order.
        const std::size_t found = help.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in\n" << help;
        at = found;
    }
    // An rfind at position 0 checks that the help starts with the usage line. The description must
    // appear without the marker prefix the constructor passed.
    EXPECT_EQ(help.rfind("windowprobe dump - Dump contents of specified window.", 0), 0u) << help;
}

} // namespace
