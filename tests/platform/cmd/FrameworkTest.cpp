/*
 * Tests the command framework on a fresh Tcl interpreter with the help command and the probe
 * commands registered: parsing options into typed values, errors for bad input, help text, short
 * quoting of huge words, failures turned into Tcl errors, checking command text without running
 * it, registry duplicates, and text crossing to and from Tcl objects. The probe commands record
 * what a call parsed in probe::gRecord, and its calls count shows whether a command body ran at
 * all. Each fixture test gets its own registry bound to its interpreter; TearDown destroys the
 * registry before deleting the interpreter.
 */
#include "ProbeCommands.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/HelpCmd.h"
#include "platform/cmd/TclValue.h"

#include "platform/cmd/ModelLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::cmd;

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static initializer calls Tcl_FindExecutable once per process, however many tests run.
        static const bool found = (Tcl_FindExecutable(nullptr), true);
        (void)found;
        m_interp = Tcl_CreateInterp();
        // The registry must exist on the interpreter before commands are registered into it.
        TCommandRegistry::Create(m_interp, nullptr);
        TCommandRegistry::GetInstance()->RegisterCommand(std::make_shared<THelpCmd>());
        probe::gRegisterProbeCommands();
        // Reset so calls starts at 0 and no values leak from an earlier test.
        probe::gRecord = probe::TRecord();
    }
    void TearDown() override
    {
        // Destroy removes the registry's commands from the interpreter (see the registry test
        // below), so it runs while the interpreter still exists.
        TCommandRegistry::Destroy();
        Tcl_DeleteInterp(m_interp);
    }

    int Eval(const std::string& script) { return Tcl_Eval(m_interp, script.c_str()); }
    std::string Result() const { return Tcl_GetStringResult(m_interp); }

    Tcl_Interp* m_interp = nullptr;
};

// Braces group words: {l 2} is one library, {l2 {my cell}} one pair with a spaced cell; the
// command returns the name.
TEST_F(FrameworkTest, ParsesEveryValueKind)
{
    ASSERT_EQ(Eval("probe set -name {a b} -libraries {l1 {l 2}} -cells {{l1 c1} {l2 {my cell}}} "
                   "-views {{l c v}} -type schematic -manage"),
              TCL_OK)
        << Result();
    EXPECT_EQ(Result(), "a b");
    const probe::TRecord& r = probe::gRecord;
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.name, CStringU("a b"));
    EXPECT_EQ(r.libraries, (TStringList{"l1", "l 2"}));
    EXPECT_EQ(r.cells, (TStringPairList{{"l1", "c1"}, {"l2", "my cell"}}));
    EXPECT_EQ(r.views, (TStringTripleList{{"l", "c", "v"}}));
    EXPECT_EQ(r.type, CStringU("schematic"));
    EXPECT_TRUE(r.manage);
    EXPECT_FALSE(r.overwrite);
}

// A word after an option that takes a value is its value even when it starts with '-', so -help
// here is a name, not a request for help.
TEST_F(FrameworkTest, ValuesThatLookLikeOptionsAreValues)
{
    ASSERT_EQ(Eval("probe set -name -help -libraries {-manage -name}"), TCL_OK) << Result();
    EXPECT_EQ(probe::gRecord.calls, 1);
    EXPECT_EQ(probe::gRecord.name, CStringU("-help"));
    EXPECT_EQ(probe::gRecord.libraries, (TStringList{"-manage", "-name"}));
    EXPECT_FALSE(probe::gRecord.manage);
}

// -type keeps its default layout and -manage stays off; {} gives empty lists, not errors.
TEST_F(FrameworkTest, ArgumentsNotGivenKeepTheirDefaultsAndEmptyListsAreLists)
{
    ASSERT_EQ(Eval("probe set -name x -libraries {} -cells {} -views {}"), TCL_OK) << Result();
    EXPECT_TRUE(probe::gRecord.libraries.empty());
    EXPECT_TRUE(probe::gRecord.cells.empty());
    EXPECT_TRUE(probe::gRecord.views.empty());
    EXPECT_EQ(probe::gRecord.type, CStringU("layout"));
    EXPECT_FALSE(probe::gRecord.manage);

    // An empty value that is already a list object is an empty list too.
    ASSERT_EQ(Eval("probe set -name x -cells [list]"), TCL_OK) << Result();
    EXPECT_TRUE(probe::gRecord.cells.empty());
}

struct TBadInput {
    const char* script;
    const char* message; // expected to occur in the error
};

class FrameworkBadInputTest : public FrameworkTest, public ::testing::WithParamInterface<TBadInput> {};

// A bad input must fail with a message naming the problem, and calls stays 0, so parsing rejects
// it before the command body runs.
TEST_P(FrameworkBadInputTest, IsATclErrorThatNamesTheProblemAndRunsNothing)
{
    EXPECT_EQ(Eval(GetParam().script), TCL_ERROR);
    EXPECT_NE(Result().find(GetParam().message), std::string::npos) << Result();
    EXPECT_EQ(probe::gRecord.calls, 0);
}

// {l1 c1} is one list of two plain words, not a list of pairs, so it is rejected like {{a b c}}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameworkBadInputTest,
    ::testing::Values(
        TBadInput{"probe", "missing subcommand for \"probe\": must be fail, nest or set"},
        TBadInput{"probe bogus", "unknown subcommand \"bogus\" for \"probe\": must be fail, nest or set"},
        TBadInput{"probe set", "missing required option \"-name\" for \"probe set\""},
        TBadInput{"probe set -name", "missing value for option \"-name\""},
        TBadInput{"probe set -name a -bogus 1",
                  "unknown option \"-bogus\" for \"probe set\": must be -name, -libraries, -cells, -views, "
                  "-type, -manage, -overwrite or -help"},
        TBadInput{"probe set -name a -name b", "option \"-name\" given more than once"},
        TBadInput{"probe set -name a stray", "unexpected word \"stray\""},
        TBadInput{"probe set -name a -cells {l1 c1}", "expected a list of two-element lists"},
        TBadInput{"probe set -name a -cells {{a b c}}", "expected a list of two-element lists"},
        TBadInput{"probe set -name a -cells {{a b} {c}}", "expected a list of two-element lists"},
        TBadInput{"probe set -name a -views {{l c}}", "expected a list of three-element lists"},
        TBadInput{"probe set -name a -views {{l c v x}}", "expected a list of three-element lists"},
        TBadInput{"probe set -name a -libraries \"{unclosed\"", "unmatched open brace in list"},
        TBadInput{"probe set -name a -type netlist", "expected one of layout or schematic"},
        TBadInput{"probe set -name a -manage -overwrite", "options -manage and -overwrite cannot be used together"}));

// A megabyte of junk given as a word must not come back as a megabyte of
// message: the message quotes the start and says how long the word was.
TEST_F(FrameworkTest, HugeWordsAreQuotedShortInErrors)
{
    // 1 << 20 = 1,048,576 characters, passed through a variable so the script stays short and the
    // junk arrives as one word.
    const std::string junk(1 << 20, 'j');
    Tcl_SetVar(m_interp, "junk", junk.c_str(), TCL_GLOBAL_ONLY);
    const char* scripts[] = {
        "probe $junk",
        "probe set -name a -$junk 1",
        "probe set -name a $junk",
        "probe set -name a -cells $junk",
        "probe set -name a -type $junk",
        "help $junk",
        "help probe $junk",
    };
    for (const char* script : scripts) {
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_LT(Result().size(), 1000u) << script;
        // " (104857" matches both 1048576 and the 1048577 of "-$junk", so each message must give
        // the word's length after a short quote.
        EXPECT_NE(Result().find(" (104857"), std::string::npos) << script << ": " << Result();
    }
}

// Names and paths in the commands' messages go through gQuoted: a huge one
// is quoted short too.
TEST(QuotedNameTest, AHugeNameIsQuotedShort)
{
    // A short name is just wrapped in single quotes; a 1,048,576-character one is cut to under 300
    // characters and followed by its length.
    EXPECT_EQ(qor::cmd::gQuoted(CStringU("lib")), CStringU("'lib'"));
    const CStringU quoted = qor::cmd::gQuoted(CStringU(std::string(1 << 20, 'n')));
    EXPECT_LT(quoted.GetContent().size(), 300u);
    EXPECT_NE(std::string(quoted.GetContent()).find("' (1048576 characters)"), std::string::npos);
}

TEST_F(FrameworkTest, HelpOptionDescribesTheCommandWithoutRunningIt)
{
    // -help wins wherever it stands, even with a bogus option after it, and nothing runs.
    ASSERT_EQ(Eval("probe set -cells {{l c}} -help -bogus"), TCL_OK) << Result();
    const std::string help = Result();
    EXPECT_EQ(probe::gRecord.calls, 0);
    EXPECT_EQ(help.rfind("probe set - Record the values.", 0), 0u) << help;
    // Value arguments first, then flags, then -help.
    const std::vector<std::string> order = {"-name <string>", "-libraries",   "-cells",     "-views",
                                            "-type",          "-manage flag", "-overwrite", "-help flag"};
    // Each search starts where the last word was found, so the words must occur in this order.
    std::size_t at = 0;
    for (const std::string& word : order) {
        const std::size_t found = help.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in\n" << help;
        at = found;
    }
    EXPECT_NE(help.find("name to record (required)"), std::string::npos) << help;

    // help probe set must give the very text that -help gave.
    ASSERT_EQ(Eval("help probe set"), TCL_OK);
    EXPECT_EQ(Result(), help);
}

TEST_F(FrameworkTest, FailuresBecomeTclErrorsWithTheirMessage)
{
    struct TCase {
        const char* how;
        const char* result;
    };
    // Three ways to fail: a false return keeps the result already set, a fail sets its message,
    // and a thrown exception's text becomes the result.
    for (const TCase& c : {TCase{"false", "kept result"}, TCase{"fail", "failed with a message"},
                           TCase{"throw", "thrown inside the command"}}) {
        EXPECT_EQ(Eval(std::string("probe fail -value ") + c.how), TCL_ERROR) << c.how;
        EXPECT_EQ(Result(), c.result);
    }
    // The failure does not stop Tcl from catching it.
    ASSERT_EQ(Eval("catch {probe fail -value throw} message; set message"), TCL_OK);
    EXPECT_EQ(Result(), "thrown inside the command");
}

// The outer call returns outer while the record ends with inner and manage set: a call run during
// another does not share its parsed values.
TEST_F(FrameworkTest, EveryCallParsesIntoAFreshCommandObject)
{
    ASSERT_EQ(Eval("probe nest -name outer"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "outer");
    EXPECT_EQ(probe::gRecord.name, CStringU("inner"));
    EXPECT_TRUE(probe::gRecord.manage);

    // A later call starts from the defaults again.
    ASSERT_EQ(Eval("probe set -name again"), TCL_OK);
    EXPECT_FALSE(probe::gRecord.manage);
}

TEST_F(FrameworkTest, HelpListsNounsAndVerbs)
{
    ASSERT_EQ(Eval("help"), TCL_OK);
    const std::string all = Result();
    for (const char* line : {"help ", "probe fail ", "probe nest ", "probe set "})
        EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
    EXPECT_NE(all.find("Record the values."), std::string::npos);

    // Only probe's verbs, in name order: fail, nest, set.
    ASSERT_EQ(Eval("help probe"), TCL_OK);
    const std::string verbs = Result();
    EXPECT_EQ(verbs.find("help"), std::string::npos);
    EXPECT_LT(verbs.find("probe fail"), verbs.find("probe nest"));
    EXPECT_LT(verbs.find("probe nest"), verbs.find("probe set"));

    // Each unknown name is an error that lists the valid choices, and help on a command with no
    // verbs says so.
    EXPECT_EQ(Eval("help nosuch"), TCL_ERROR);
    EXPECT_EQ(Result(), "unknown command \"nosuch\": must be help or probe");
    EXPECT_EQ(Eval("help probe nosuch"), TCL_ERROR);
    EXPECT_EQ(Result(), "unknown subcommand \"nosuch\" for \"probe\": must be fail, nest or set");
    EXPECT_EQ(Eval("help help nosuch"), TCL_ERROR);
    EXPECT_EQ(Result(), "command \"help\" has no subcommands");
}

struct TCheckCase {
    const char* text;
    const char* error; // empty: accepted
};

class CommandCheckTest : public FrameworkTest, public ::testing::WithParamInterface<TCheckCase> {};

// CheckCommandText parses one command text without evaluating it: the probe never runs and the
// interpreter result stays "keep".
TEST_P(CommandCheckTest, ChecksWithoutRunningOrTouchingTheInterpreter)
{
    Tcl_SetObjResult(m_interp, Tcl_NewStringObj("keep", -1));
    CStringU error;
    const bool ok = TCommandRegistry::GetInstance()->CheckCommandText(GetParam().text, error);
    const std::string expected = GetParam().error;
    EXPECT_EQ(ok, expected.empty()) << error.GetContent();
    if (!expected.empty()) {
        EXPECT_NE(std::string(error.GetContent()).find(expected), std::string::npos) << error.GetContent();
    }
    EXPECT_EQ(probe::gRecord.calls, 0);
    EXPECT_EQ(Result(), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandCheckTest,
    ::testing::Values(TCheckCase{"probe set -name {a b} -cells {{l c}} -manage", ""},
                      TCheckCase{"probe set -name a\\nb -libraries \"x y\"", ""},
                      TCheckCase{"probe set -name $x", "not a literal value"},
                      TCheckCase{"probe set -name [exec ls]", "not a literal value"},
                      TCheckCase{"probe set -name a; probe set -name b", "more than one command"},
                      TCheckCase{"probe nosuch", "unknown subcommand \"nosuch\""},
                      TCheckCase{"nosuch -x", "unknown command \"nosuch\""},
                      TCheckCase{"probe set -name a -cells {l c}", "expected a list of two-element lists"},
                      TCheckCase{"probe set -name {a", "cannot parse the command"}, TCheckCase{"", "no command"}));

TEST_F(FrameworkTest, RegistryRejectsDuplicatesAndRemovesItsCommands)
{
    // Registering a command already there, probe set or help, throws logic_error; FindCommand
    // gives nullptr for an unknown verb.
    TCommandRegistry* registry = TCommandRegistry::GetInstance();
    EXPECT_THROW(registry->RegisterCommand(std::make_shared<probe::TProbeSetCmd>()), std::logic_error);
    EXPECT_THROW(registry->RegisterCommand(std::make_shared<THelpCmd>()), std::logic_error);
    EXPECT_EQ(registry->FindCommand("probe", "set")->GetDescriptor().GetText(), CStringU("probe set"));
    EXPECT_EQ(registry->FindCommand("probe", "nosuch"), nullptr);

    // After Destroy the probe command is gone from the interpreter; Create again so TearDown's
    // Destroy has a registry.
    TCommandRegistry::Destroy();
    ASSERT_EQ(Eval("info commands probe"), TCL_OK);
    EXPECT_EQ(Result(), "");
    TCommandRegistry::Create(m_interp, nullptr); // for TearDown
}

TEST(TclValueTest, TextCrossesTheBoundaryUnchanged)
{
    // Empty, ASCII, two-byte, three-byte and four-byte UTF-8 text and Tcl's special characters
    // must each come back unchanged.
    const std::vector<CStringU> texts = {CStringU(""),
                                         CStringU("plain"),
                                         CStringU("a\xC3\xA9"),
                                         CStringU(u"\u20AC sign"),
                                         gFromStandardUtf8("smile \xF0\x9F\x98\x80 end"),
                                         CStringU("{[$\\\"\n\t ]}")};
    for (const CStringU& text : texts) {
        Tcl_Obj* object = gStringToTclObj(text);
        Tcl_IncrRefCount(object);
        CStringU back = "untouched";
        EXPECT_TRUE(gTclObjToString(object, back));
        EXPECT_EQ(back, text) << text.GetContent();
        Tcl_DecrRefCount(object);
    }
    // Standard UTF-8 goes to Tcl: the four-byte form of a character beyond U+FFFF.
    Tcl_Obj* object = gStringToTclObj(gFromStandardUtf8("\xF0\x9F\x98\x80"));
    Tcl_IncrRefCount(object);
    int length = 0;
    // The bytes Tcl holds must equal the four input bytes.
    const char* bytes = Tcl_GetStringFromObj(object, &length);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(length)), "\xF0\x9F\x98\x80");
    Tcl_DecrRefCount(object);

    // A null object makes gTclObjToString return false and leave its output untouched.
    CStringU out = "untouched";
    EXPECT_FALSE(gTclObjToString(nullptr, out));
    EXPECT_EQ(out, CStringU("untouched"));
}

} // namespace
