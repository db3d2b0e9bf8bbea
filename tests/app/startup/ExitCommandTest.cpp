/*
 * Tests the Tcl exit command installed by gRegisterExitCommand. The command passes its code to a
 * callback instead of ending the process. It then unwinds the whole evaluation as an error that
 * catch and procs do not stop, and it refuses later evaluations. Bad arguments are ordinary errors
 * that record nothing. Each fixture builds a fresh interpreter in SetUp and deletes it in
 * TearDown. The help variant also creates a command registry with a help command, to check that
 * exit is listed and described there without behaving differently.
 */
#include "app/startup/ExitCommand.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/HelpCmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::gui {
namespace {

class ExitCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_interp = Tcl_CreateInterp();
        // The callback collects codes in m_codes so a case can see them, and the process keeps
        // running. If registration fails, the case stops here.
        ASSERT_TRUE(gRegisterExitCommand(m_interp, [this](int code) { m_codes.push_back(code); }));
    }
    void TearDown() override { Tcl_DeleteInterp(m_interp); }

    // A length of -1 means the script is read up to its terminating nul. The Tcl return code is
    // passed back for checks against TCL_ERROR.
    int Eval(const char* script) { return Tcl_EvalEx(m_interp, script, -1, TCL_EVAL_GLOBAL); }
    // Whether a global exists shows whether the script went on past exit.
    bool Exists(const char* variable) { return Tcl_GetVar(m_interp, variable, TCL_GLOBAL_ONLY) != nullptr; }

    Tcl_Interp* m_interp = nullptr;
    std::vector<int> m_codes;
};

struct TExitCase {
    const char* script;
    // These are the codes the callback should receive, in order; the list is empty when exit
    // rejected its arguments.
    std::vector<int> codes;
    bool afterRan; // did the command after exit run?
};

class ExitCommandCaseTest : public ExitCommandTest, public testing::WithParamInterface<TExitCase> {};

TEST_P(ExitCommandCaseTest, RecordsTheCodeAndStopsTheRestOfTheEvaluation)
{
    const TExitCase& c = GetParam();
    Eval(c.script);
    EXPECT_EQ(m_codes, c.codes);
    EXPECT_EQ(Exists("after"), c.afterRan);
}

// "exit" alone records 0. "catch {exit 4}" still records 4 and never sets after, and an exit
// inside a proc ends the caller too. Negative codes such as -1 are accepted.
INSTANTIATE_TEST_SUITE_P(Scripts, ExitCommandCaseTest,
                         testing::Values(TExitCase{"exit; set after 1", {0}, false},
                                         TExitCase{"exit 3\nset after 1", {3}, false},
                                         TExitCase{"catch {exit 4}; set after 1", {4}, false},
                                         TExitCase{"proc p {} {exit 5; set ::inner 1}; p; set after 1", {5}, false},
                                         TExitCase{"exit -1", {-1}, false},
                                         // Bad arguments are ordinary errors: nothing is recorded.
                                         TExitCase{"catch {exit notanumber}; set after 1", {}, true},
                                         TExitCase{"catch {exit 1 2}; set after 1", {}, true}));

TEST_F(ExitCommandTest, UnwindingEndsWithAnErrorNamingTheExit)
{
    EXPECT_EQ(Eval("exit 2"), TCL_ERROR);
    // The unwinding error's result names the exit and its code.
    EXPECT_STREQ(Tcl_GetStringResult(m_interp), "exit 2");
}

TEST_F(ExitCommandTest, LaterEvaluationsAreRefusedWhileTheProgramShutsDown)
{
    Eval("exit 1; set after 1");
    ASSERT_FALSE(Exists("after"));
    // Once exit has run, even a new, separate evaluation fails and sets nothing, and the code was
    // recorded only once.
    EXPECT_EQ(Eval("set later 1"), TCL_ERROR);
    EXPECT_FALSE(Exists("later"));
    EXPECT_EQ(m_codes, std::vector<int>{1});
}

TEST_F(ExitCommandTest, WrongArgumentsGiveTheUsage)
{
    EXPECT_EQ(Eval("exit 1 2"), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(m_interp), "wrong # args: should be \"exit ?returnCode?\"");
}

// With the command set's registry, exit is one of its commands for help.
class ExitCommandHelpTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_interp = Tcl_CreateInterp();
        // The registry and its help command exist before exit is registered.
        qor::cmd::TCommandRegistry::Create(m_interp, nullptr)->RegisterCommand(std::make_shared<qor::cmd::THelpCmd>());
        ASSERT_TRUE(gRegisterExitCommand(m_interp, [this](int code) { m_codes.push_back(code); }));
    }
    void TearDown() override
    {
        // The registry is destroyed before the interpreter it was created with.
        qor::cmd::TCommandRegistry::Destroy();
        Tcl_DeleteInterp(m_interp);
    }

    std::string Eval(const char* script, int expected = TCL_OK)
    {
        // The return code is checked against the expected one, defaulting to TCL_OK, and the
        // script text is shown on failure.
        EXPECT_EQ(Tcl_EvalEx(m_interp, script, -1, TCL_EVAL_GLOBAL), expected) << script;
        return Tcl_GetStringResult(m_interp);
    }

    Tcl_Interp* m_interp = nullptr;
    std::vector<int> m_codes;
};

TEST_F(ExitCommandHelpTest, HelpListsAndDescribesExit)
{
    EXPECT_NE(Eval("help").find("exit"), std::string::npos);
    const std::string help = Eval("help exit");
    // rfind with position 0 only tests whether the text starts with this prefix.
    EXPECT_EQ(help.rfind("exit - Close the program", 0), 0u) << help;
    // "exit -help" gives the same text as "help exit" and records no code.
    EXPECT_EQ(Eval("exit -help"), help);
    EXPECT_TRUE(m_codes.empty());
    // Declaring it changed nothing of what exit does.
    Eval("exit -3; set after 1", TCL_ERROR);
    EXPECT_EQ(m_codes, std::vector<int>{-3});
    EXPECT_EQ(Tcl_GetVar(m_interp, "after", TCL_GLOBAL_ONLY), nullptr);
}

} // namespace
} // namespace qor::gui
