#include "EngineFixture.h"

#include "command/LogChannels.h"
#include "command/TclQuoting.h"

#include "platform/appbase/TclQuotingHook.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/log/TclQuotingHook.h"

#include "foundation/CStringU.h"

#include <stdexcept>

namespace {

using qlog::TLogMessage;
using qor::gui::eResultHidden;
using qor::gui::eResultLogged;
using qor::gui::eResultShown;
using qor::gui::TCommandEngine;
using qor::gui::TResultDisplay;

struct TExpected {
    int type;
    const char* text;
};

void gExpectMessages(const std::vector<TLogMessage>& messages, const std::vector<TExpected>& expected)
{
    std::string all;
    for (const TLogMessage& message : messages)
        all += std::to_string(message.GetType()) + " " + std::string(message.GetText().GetContent()) + "\n";
    ASSERT_EQ(messages.size(), expected.size()) << all;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].GetType(), expected[i].type) << i;
        EXPECT_EQ(messages[i].GetText(), CStringU(expected[i].text)) << i;
        EXPECT_EQ(messages[i].GetSource(), CStringU("QOR")) << i;
    }
}

struct TRunCase {
    const char* command;
    TResultDisplay mode;
    int code;
    std::vector<TExpected> messages;
};

class EngineRunTest : public EngineTest, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(EngineRunTest, ActionAndResultReachTheLogInOrder)
{
    const TRunCase& c = GetParam();
    std::vector<CStringU> boxes;
    qctrl::TMessageBoxAnswerer answer([&](const qctrl::TMessageBoxRequest& request) {
        boxes.push_back(request.text);
        EXPECT_EQ(request.style, qctrl::MB_OKCANCEL);
        EXPECT_EQ(m_log->GetMessageCount(), m_seen + 1); // shown before the result is logged
        return qctrl::IDCANCEL;
    });
    EXPECT_EQ(m_engine->ExecuteCommand(c.command, c.mode), c.code);
    EXPECT_EQ(m_engine->GetLastTclCode(), c.code);
    EXPECT_EQ(m_engine->GetResultMode(), 1);
    gExpectMessages(NewMessages(), c.messages);
    if (c.mode == eResultShown && c.messages.size() > 1) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], CStringU(c.messages.back().text));
    } else {
        EXPECT_TRUE(boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRunTest,
    ::testing::Values(
        TRunCase{"set x 42", eResultLogged, TCL_OK, {{4, "set x 42"}, {1, "42"}}},
        TRunCase{"set x {}", eResultLogged, TCL_OK, {{4, "set x {}"}}},
        TRunCase{"error boom", eResultLogged, TCL_ERROR, {{4, "error boom"}, {3, "boom"}}},
        TRunCase{"set x 42", eResultHidden, TCL_OK, {{4, "set x 42"}}},
        TRunCase{"set x 42", eResultShown, TCL_OK, {{4, "set x 42"}, {1, "42"}}},
        TRunCase{"error boom", eResultShown, TCL_ERROR, {{4, "error boom"}, {3, "boom"}}},
        TRunCase{"puts out; set r done", eResultLogged, TCL_OK, {{4, "puts out; set r done"}, {1, "out"}, {1, "done"}}},
        TRunCase{"", eResultLogged, TCL_OK, {{4, ""}}}));

// Inner commands: "engine_mode" answers the current mode; "run_inner SCRIPT
// MODE ?fail?" sets its own result and error code, runs SCRIPT through the
// engine, puts the inner code in ::code and returns with whatever result the
// interpreter then holds (as an error when "fail" is given).
int gEngineMode(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[])
{
    Tcl_SetObjResult(interp, Tcl_NewIntObj(static_cast<TCommandEngine*>(data)->GetResultMode()));
    return TCL_OK;
}

int gRunInner(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    int mode = 1;
    if (objc < 3 || Tcl_GetIntFromObj(interp, objv[2], &mode) != TCL_OK)
        return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewStringObj("outer result", -1));
    Tcl_SetErrorCode(interp, "OUTER", static_cast<char*>(nullptr));
    const int code =
        static_cast<TCommandEngine*>(data)->ExecuteCommand(Tcl_GetString(objv[1]), static_cast<TResultDisplay>(mode));
    Tcl_SetVar2Ex(interp, "code", nullptr, Tcl_NewIntObj(code), TCL_GLOBAL_ONLY);
    return objc > 3 ? TCL_ERROR : TCL_OK;
}

TEST_F(EngineTest, NestedCommandsGetTheirModeAndLeaveTheOuterResult)
{
    Tcl_CreateObjCommand(Interp(), "engine_mode", gEngineMode, m_engine.get(), nullptr);
    Tcl_CreateObjCommand(Interp(), "run_inner", gRunInner, m_engine.get(), nullptr);

    EXPECT_EQ(m_engine->ExecuteCommand("run_inner {set ::seen [engine_mode]} 0", eResultLogged), TCL_OK);
    EXPECT_EQ(m_engine->GetResultMode(), 1);
    gExpectMessages(
        NewMessages(),
        {{4, "run_inner {set ::seen [engine_mode]} 0"}, {4, "set ::seen [engine_mode]"}, {1, "outer result"}});
    ASSERT_EQ(Eval("list $::seen $::code"), TCL_OK);
    EXPECT_EQ(Result(), "0 0");

    // A failing inner command: its error is logged and its code returned to
    // the caller; the outer command keeps its own result and error code.
    EXPECT_EQ(m_engine->ExecuteCommand("run_inner {error inner} 1 fail", eResultLogged), TCL_ERROR);
    EXPECT_EQ(m_engine->GetResultMode(), 1);
    gExpectMessages(NewMessages(),
                    {{4, "run_inner {error inner} 1 fail"}, {4, "error inner"}, {3, "inner"}, {3, "outer result"}});
    ASSERT_EQ(Eval("list $::code $::errorCode"), TCL_OK);
    EXPECT_EQ(Result(), "1 OUTER");

    // Inside a procedure the codes of break, continue and return reach the
    // caller as they are, and produce no result message.
    ASSERT_EQ(Eval("proc inner_codes {} { foreach s {break continue {return x}} { run_inner $s 1; lappend ::codes "
                   "$::code } }"),
              TCL_OK);
    EXPECT_EQ(m_engine->ExecuteCommand("inner_codes", eResultLogged), TCL_OK);
    gExpectMessages(NewMessages(), {{4, "inner_codes"}, {4, "break"}, {4, "continue"}, {4, "return x"}});
    ASSERT_EQ(Eval("set ::codes"), TCL_OK);
    EXPECT_EQ(Result(), "3 4 2");
}

TEST_F(EngineTest, ModeIsRestoredWhenTheRoadThrows)
{
    class TThrowingViewer : public qlog::TLogViewer {
        void OnLogViewUpdate(qlog::TLogMessageType, std::uint64_t) override { throw std::runtime_error("viewer"); }
    } thrower;
    m_log->RegisterViewer(&thrower);
    EXPECT_THROW(m_engine->ExecuteCommand("set x 1", eResultShown), std::runtime_error);
    EXPECT_EQ(m_engine->GetResultMode(), 1);
    m_log->RegisterViewer(&m_viewer);
}

TEST_F(EngineTest, NothingEvaluatedIsAnErrorThatSaysWhy)
{
    m_log->RegisterViewer(nullptr);
    EXPECT_EQ(m_engine->ExecuteCommand("set ::touched 1", eResultLogged), TCL_ERROR);
    gExpectMessages(NewMessages(), {{4, "set ::touched 1"},
                                    {3, "The command was not evaluated: no viewer of the log is registered."}});
    m_log->RegisterViewer(&m_viewer);
    EXPECT_EQ(Eval("info exists ::touched"), TCL_OK);
    EXPECT_EQ(Result(), "0");

    // An identifier the log does not know evaluates nothing.
    qor::gui::gRunLogAction(123456);
    EXPECT_TRUE(NewMessages().empty());
    EXPECT_EQ(m_engine->GetLastTclCode(), TCL_ERROR);
}

// With no screen and nobody answering, a box could only write the result to
// the log; the result is logged once, with its own type.
TEST_F(EngineTest, WithoutAScreenModeTwoLogsTheResultOnce)
{
    ASSERT_FALSE(qctrl::gMessageBoxReachesUser());
    EXPECT_EQ(m_engine->ExecuteCommand("set x 42", eResultShown), TCL_OK);
    EXPECT_EQ(m_engine->ExecuteCommand("error boom", eResultShown), TCL_ERROR);
    gExpectMessages(NewMessages(), {{4, "set x 42"}, {1, "42"}, {4, "error boom"}, {3, "boom"}});
}

// Stands in for the program's exit: asks for shut-down, then unwinds.
int gFakeExit(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[])
{
    static_cast<TCommandEngine*>(data)->SetExitRequested(true);
    Tcl_SetObjResult(interp, Tcl_NewStringObj("exit 0", -1));
    return TCL_ERROR;
}

TEST_F(EngineTest, OnlyTheEvaluationsThatExitUnwindsHideTheirError)
{
    Tcl_CreateObjCommand(Interp(), "fake_exit", gFakeExit, m_engine.get(), nullptr);
    Tcl_CreateObjCommand(Interp(), "run_inner", gRunInner, m_engine.get(), nullptr);
    std::vector<CStringU> boxes;
    qctrl::TMessageBoxAnswerer answer([&](const qctrl::TMessageBoxRequest& request) {
        boxes.push_back(request.text);
        return qctrl::IDOK;
    });
    // The exit runs nested: the inner command and the one around it both
    // unwind, and neither reports.
    EXPECT_EQ(m_engine->ExecuteCommand("run_inner fake_exit 2 fail", eResultShown), TCL_ERROR);
    EXPECT_TRUE(m_engine->IsExitRequested());
    // Whatever runs after the exit still reports its errors.
    EXPECT_EQ(m_engine->ExecuteCommand("error later", eResultShown), TCL_ERROR);
    EXPECT_EQ(m_engine->ExecuteCommand("set x still-shown", eResultLogged), TCL_OK);
    gExpectMessages(NewMessages(), {{4, "run_inner fake_exit 2 fail"},
                                    {4, "fake_exit"},
                                    {4, "error later"},
                                    {3, "later"},
                                    {4, "set x still-shown"},
                                    {1, "still-shown"}});
    EXPECT_EQ(boxes, std::vector<CStringU>{CStringU("later")});
}

// A box of mode 2 waits for the user while the command still counts as
// running, so work that waits for idle (notices, requests) keeps waiting.
TEST_F(EngineTest, TheResultBoxIsPartOfTheCommand)
{
    std::vector<int> depths;
    qctrl::TMessageBoxAnswerer answer([&](const qctrl::TMessageBoxRequest&) {
        depths.push_back(m_engine->GetEvaluationDepth());
        return qctrl::IDOK;
    });
    EXPECT_EQ(m_engine->ExecuteCommand("set x 42", eResultShown), TCL_OK);
    EXPECT_EQ(depths, std::vector<int>{1});
    EXPECT_FALSE(m_engine->IsEvaluating());
}

TEST(EngineWithoutInterpreterTest, RefusesToReportSuccess)
{
    auto log = qlog::TLog::CreateLog("no interpreter");
    TCommandEngine engine(log.get());
    qor::gui::TEngineLogViewer viewer;
    log->RegisterViewer(&viewer);
    EXPECT_EQ(engine.ExecuteCommand("set x 1", eResultLogged), TCL_ERROR);
    ASSERT_EQ(log->GetMessageCount(), 2u);
    EXPECT_EQ(log->GetMessage(1).GetType(), qlog::eLogError);
    EXPECT_EQ(log->GetMessage(1).GetText(), CStringU("The command was not evaluated: there is no Tcl interpreter."));
    log->RegisterViewer(nullptr);

    // Without a log there is nowhere to evaluate: an error, never success.
    TCommandEngine logless(nullptr);
    EXPECT_EQ(logless.ExecuteCommand("set x 1", eResultLogged), TCL_ERROR);
    EXPECT_EQ(logless.GetLastTclCode(), TCL_ERROR);
}

TEST_F(EngineTest, StandardChannelsWriteToTheLog)
{
    struct TCase {
        const char* script;
        std::vector<TExpected> messages;
    };
    const std::vector<TCase> cases = {
        {"puts hello", {{1, "hello"}}},
        {"puts stderr oops", {{3, "oops"}}},
        {"puts {}", {}},
        {"puts {   }", {}},
        {"puts -nonewline stdout {a b}", {{1, "a b"}}},
        {"puts \"two\\nlines\"", {{1, "two\nlines"}}},
    };
    for (const TCase& c : cases) {
        ASSERT_EQ(Eval(c.script), TCL_OK) << c.script << ": " << Result();
        SCOPED_TRACE(c.script);
        gExpectMessages(NewMessages(), c.messages);
    }
    ASSERT_EQ(Eval("list [gets stdin line] $line [gets stdin again] [eof stdin]"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "20 {Sorry, no input yet!} -1 1");
    ASSERT_EQ(Eval("read stdin"), TCL_OK);
    EXPECT_EQ(Result(), "");
}

// Tcl hands a long write to the channel one 4 KiB buffer at a time; the log
// still gets one message per puts, never a text (or a character) cut in two.
TEST_F(EngineTest, OnePutsIsOneMessageWhateverItsLength)
{
    const auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string accents = repeat("a\xC3\xA9\xE2\x82\xAC", 20000);
    struct TCase {
        const char* script;
        std::vector<std::pair<int, std::string>> messages; ///< type and text
    };
    const std::vector<TCase> cases = {
        {"puts [string repeat x 102400]", {{1, std::string(102400, 'x')}}},
        {"puts stderr [string repeat \"a\\u00e9\\u20ac\" 20000]", {{3, accents}}},
        {"chan puts stdout [string repeat w 10000]", {{1, std::string(10000, 'w')}}},
        {"puts [string repeat a 5000]; puts [string repeat b 8192]",
         {{1, std::string(5000, 'a')}, {1, std::string(8192, 'b')}}},
        // A text that fills the last buffer exactly ends with its puts too.
        {"puts -nonewline [string repeat y 8192]; puts z", {{1, std::string(8192, 'y')}, {1, "z"}}},
        {"puts -nonewline stderr [string repeat e 4096]; puts stderr f", {{3, std::string(4096, 'e')}, {3, "f"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Eval(c.script), TCL_OK) << Result();
        const std::vector<TLogMessage> messages = NewMessages();
        ASSERT_EQ(messages.size(), c.messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].GetType(), c.messages[i].first) << i;
            const std::string text = gToStandardUtf8(messages[i].GetText());
            EXPECT_EQ(text.size(), c.messages[i].second.size()) << i;
            EXPECT_TRUE(text == c.messages[i].second) << i;
        }
    }
}

TEST(LogChannelTest, CharacterCutBetweenWritesStaysWhole)
{
    struct TCase {
        std::vector<std::string> writes;
        std::vector<std::string> messages;
    };
    const std::vector<TCase> cases = {
        {{"ab\xC3", "\xA9"
                    "cd"},
         {"ab", "\xC3\xA9"
                "cd"}},
        {{"\xE2", "\x82", "\xAC!"}, {"\xE2\x82\xAC!"}},
        {{"x\xF0\x9F", "\x98\x80y"}, {"x", "\xF0\x9F\x98\x80y"}},
        {{"only\n", "\n", " \t"}, {"only\n"}},
        {{"\xC3\xA9\xC3\xA9"}, {"\xC3\xA9\xC3\xA9"}},
        // A cut character that the next write does not go on with stays a
        // message of its own: it is never glued onto unrelated text.
        {{"ab\xC3", "next"}, {"ab", "\xC3", "next"}},
        {{"\xE2\x82", "\xC3\xA9"}, {"\xE2\x82", "\xC3\xA9"}},
    };
    for (const TCase& c : cases) {
        auto log = qlog::TLog::CreateLog("channel");
        qor::gui::TLogChannelState state;
        state.log = log.get();
        for (const std::string& write : c.writes) {
            int error = -1;
            EXPECT_EQ(qor::gui::gLogChannelOutput(&state, write.data(), static_cast<int>(write.size()), &error),
                      static_cast<int>(write.size()));
            EXPECT_EQ(error, 0);
        }
        ASSERT_EQ(log->GetMessageCount(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(gToStandardUtf8(log->GetMessage(i).GetText()), c.messages[i]) << i;
    }
    // Without a log the bytes count as written and go nowhere.
    qor::gui::TLogChannelState orphan;
    int error = -1;
    EXPECT_EQ(qor::gui::gLogChannelOutput(&orphan, "abc", 3, &error), 3);
}

TEST_F(EngineTest, AnUnfinishedCharacterEndsWithItsCommand)
{
    EXPECT_EQ(
        m_engine->ExecuteCommand("fconfigure stdout -encoding binary; puts -nonewline \"ab\\xC3\"", eResultLogged),
        TCL_OK);
    EXPECT_EQ(m_engine->ExecuteCommand("fconfigure stdout -encoding utf-8; puts -nonewline next", eResultLogged),
              TCL_OK);
    std::vector<std::string> texts;
    for (const TLogMessage& message : NewMessages())
        texts.push_back(gToStandardUtf8(message.GetText()));
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], "ab");
    EXPECT_EQ(texts[2], "\xC3");
    EXPECT_EQ(texts[4], "next");
}

TEST_F(EngineTest, SetUpLeavesNoErrorAndRegistersHelp)
{
    // Both libraries that write Tcl text of their own quote as the engine does.
    EXPECT_EQ(qapp::gGetTclSanitizeInputUPointer(), &qor::gui::gTclSanitizeInputU);
    EXPECT_EQ(qlog::gGetTclSanitizeInputUPointer(), &qor::gui::gTclSanitizeInputU);
    ASSERT_EQ(Eval("set ::errorInfo"), TCL_OK);
    EXPECT_EQ(Result(), "No error");
    ASSERT_EQ(Eval("help"), TCL_OK);
    EXPECT_NE(("\n" + Result()).find("\nhelp "), std::string::npos) << Result();
    EXPECT_TRUE(NewMessages().empty());
}

// "shutdown_now" tries to shut the engine down while a command runs.
int gShutdownNow(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[])
{
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(static_cast<TCommandEngine*>(data)->Shutdown()));
    return TCL_OK;
}

TEST_F(EngineTest, ShutdownReleasesTheChannelsButNeverWhileEvaluating)
{
    EXPECT_EQ(qor::gui::gLogChannelTarget(TCL_STDOUT), m_log.get());
    EXPECT_EQ(qor::gui::gLogChannelTarget(TCL_STDERR), m_log.get());
    EXPECT_EQ(qor::gui::gLogChannelTarget(TCL_STDIN), m_log.get());

    Tcl_CreateObjCommand(Interp(), "shutdown_now", gShutdownNow, m_engine.get(), nullptr);
    EXPECT_EQ(m_engine->ExecuteCommand("shutdown_now", eResultLogged), TCL_OK);
    gExpectMessages(NewMessages(), {{4, "shutdown_now"}, {1, "0"}});
    ASSERT_NE(m_engine->GetInterp(), nullptr);

    EXPECT_TRUE(m_engine->Shutdown());
    EXPECT_EQ(m_engine->GetInterp(), nullptr);
    for (int type : {TCL_STDIN, TCL_STDOUT, TCL_STDERR})
        EXPECT_EQ(qor::gui::gLogChannelTarget(type), nullptr) << type;
    EXPECT_EQ(m_engine->ExecuteCommand("set x 1", eResultLogged), TCL_ERROR);
}

// A script may close the standard channels, as in any Tcl shell: they are
// gone for good, output to the others still reaches the log, and shutting
// down afterwards releases only what is left.
TEST_F(EngineTest, ScriptsMayCloseTheStandardChannels)
{
    ASSERT_EQ(Eval("close stdout"), TCL_OK) << Result();
    EXPECT_EQ(Eval("puts lost"), TCL_ERROR);
    ASSERT_EQ(Eval("puts stderr still"), TCL_OK) << Result();
    gExpectMessages(NewMessages(), {{3, "still"}});
    ASSERT_EQ(Eval("close stderr; close stdin"), TCL_OK) << Result();
    EXPECT_EQ(m_engine->ExecuteCommand("set x answered", eResultLogged), TCL_OK);
    gExpectMessages(NewMessages(), {{4, "set x answered"}, {1, "answered"}});

    EXPECT_TRUE(m_engine->Shutdown());
    for (int type : {TCL_STDIN, TCL_STDOUT, TCL_STDERR})
        EXPECT_EQ(qor::gui::gLogChannelTarget(type), nullptr) << type;

    // A new set-up makes fresh channels that write to the log again.
    m_engine->InitTcl();
    ASSERT_EQ(Eval("puts again"), TCL_OK) << Result();
    gExpectMessages(NewMessages(), {{1, "again"}});
}

// A child interpreter shares the standard channels; closing one there closes
// only its own hold, also before the main interpreter has used the channel.
TEST_F(EngineTest, ChildInterpretersShareTheStandardChannels)
{
    ASSERT_EQ(Eval("interp create child; child eval {puts stderr inside; close stdout}; interp delete child"), TCL_OK)
        << Result();
    ASSERT_EQ(Eval("puts outside"), TCL_OK) << Result();
    gExpectMessages(NewMessages(), {{3, "inside"}, {1, "outside"}});
}

} // namespace
