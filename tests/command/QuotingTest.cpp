/*
 * Tests gTclSanitizeInputU, which quotes a text so Tcl reads it as one list element, and the
 * engine's handling of unknown commands. A table pins the exact quoted forms. A parameterised test
 * sends awkward values through the real interpreter of EngineTest, and list splitting, list
 * indexing and command evaluation must each give back the original value. Two more tests follow a
 * script that begins with a byte order mark, and the route an unknown command takes to a hook
 * procedure or to Tcl's own handler.
 */
#include "EngineFixture.h"

#include "command/TclQuoting.h"

#include "platform/cmd/TclValue.h"

namespace {

using qor::gui::gTclSanitizeInputU;

TEST(QuotingTest, GivesTheFormsCommandTextsRelyOn)
{
    struct TCase {
        const char* text;
        const char* quoted;
    };
    // An empty text becomes {} so it stays an element. Plain words pass unchanged. Blanks and
    // braces are braced, and $ is braced to stop substitution. A line feed or carriage return
    // forces backslash escapes instead, so in "a b\nc" the blank is escaped too.
    const std::vector<TCase> cases = {
        {"", "{}"},        {"plain", "plain"},      {"lib_1.x", "lib_1.x"}, {"a b", "{a b}"},
        {"a\nb", "a\\nb"}, {"a b\nc", "a\\ b\\nc"}, {"a\r\nb", "a\\r\\nb"}, {"{a b} c", "{{a b} c}"},
        {"$x", "{$x}"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gTclSanitizeInputU(c.text), CStringU(c.quoted)) << c.text;

    // Multibyte UTF-8 bytes come back unchanged.
    const CStringU utf8 = gTclSanitizeInputU(CStringU("a\xC3\xA9"));
    EXPECT_TRUE(utf8.IsMarked());
    EXPECT_EQ(utf8, CStringU("a\xC3\xA9"));
}

class HostileValueTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

// Whatever the value, Tcl reads the quoted form back as exactly that value:
// as a list element, inside a list of several, and as a command word.
TEST_P(HostileValueTest, ReadsBackByteForByte)
{
    const CStringU value = gFromStandardUtf8(GetParam());
    const CStringU quoted = gTclSanitizeInputU(value);
    const std::string quotedBytes = gToStandardUtf8(quoted);

    int count = 0;
    const char** elements = nullptr;
    // Tcl_SplitList must see exactly one element. Its element array is a single allocation,
    // released with Tcl_Free.
    ASSERT_EQ(Tcl_SplitList(Interp(), quotedBytes.c_str(), &count, &elements), TCL_OK) << quotedBytes;
    ASSERT_EQ(count, 1) << quotedBytes;
    EXPECT_EQ(gFromStandardUtf8(elements[0]), value) << quotedBytes;
    Tcl_Free(reinterpret_cast<char*>(elements));

    // The quoted form sits between two other elements of a braced list literal, and element 1 must
    // equal the value.
    ASSERT_EQ(Eval("lindex [list x] 0; set ::v [lindex {a " + quotedBytes + " b} 1]"), TCL_OK) << Result();
    CStringU back;
    qor::cmd::gTclObjToString(Tcl_GetObjResult(Interp()), back);
    EXPECT_EQ(back, value) << quotedBytes;

    // Used as a command word, after Tcl's substitution, the quoted form must still equal the
    // value.
    ASSERT_EQ(Eval("set ::w " + quotedBytes), TCL_OK) << Result();
    qor::cmd::gTclObjToString(Tcl_GetObjResult(Interp()), back);
    EXPECT_EQ(back, value) << quotedBytes;
}

// The values cover empty and blank-only texts, unbalanced braces, brackets and dollar signs that
// would substitute, backslashes, quotes, line ends, tabs, comment and semicolon characters, and
// multibyte UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, HostileValueTest,
                         ::testing::Values("", " ", "  lead and trail  ", "a b", "{", "}", "{a", "a}", "}{", "{}",
                                           "[exec rm -rf x]", "[", "]", "$x", "${x}", "$", "\\", "a\\", "\\n", "\\{",
                                           "a\\ b", "\"", "\"a b\"", "a\nb", "\n", "\r\n", "\t", "#x", "x#", ";", "a;b",
                                           "{\n}", "\\\n", "\xC3\xA9{", "\xF0\x9F\x98\x80 {x",
                                           "a{b}c\"d\"[e]$f\\g h\ni"));

TEST_F(EngineTest, UnknownCommandDropsAByteOrderMarkWithoutReparsing)
{
    struct TCase {
        const char* script;
        int code;
        const char* check; // script whose result is compared
        const char* expected;
    };
    // Each script starts with a byte order mark. Braced text after the mark stays literal, so
    // [error boom] is stored, not run, which shows the line is not parsed a second time. The #!
    // case relies on ::z set by the second case.
    const std::vector<TCase> cases = {
        {"\xEF\xBB\xBFset ::y {[error boom]}", TCL_OK, "set ::y", "[error boom]"},
        {"\xEF\xBB\xBFset ::z {a b}", TCL_OK, "set ::z", "a b"},
        {"\xEF\xBB\xBF# a comment line", TCL_OK, "info exists ::comment", "0"},
        {"\xEF\xBB\xBF#!/usr/bin/env tclsh", TCL_OK, "set ::z", "a b"},
        {"\xEF\xBB\xBF set ::s {x y}", TCL_OK, "set ::s", "x y"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Eval(c.script), c.code) << c.script << ": " << Result();
        ASSERT_EQ(Eval(c.check), TCL_OK);
        EXPECT_EQ(Result(), c.expected) << c.script;
    }
}

TEST_F(EngineTest, UnknownCommandReachesTheHookOrTclsOwnHandler)
{
    EXPECT_EQ(Eval("nosuch a"), TCL_ERROR);
    EXPECT_EQ(Result(), "invalid command name \"nosuch\"");

    // The hook receives the unknown command's words as already parsed. Its result becomes the
    // whole call's result, with {[x]} kept literal.
    ASSERT_EQ(Eval("proc vrd_unknown_command args { return [list hooked {*}$args] }"), TCL_OK);
    ASSERT_EQ(Eval("nosuch a {b c} {[x]}"), TCL_OK) << Result();
    EXPECT_EQ(Result(), "hooked nosuch a {b c} {[x]}");
    ASSERT_EQ(Eval("rename vrd_unknown_command {}"), TCL_OK);

    // Tcl's own handler still auto-loads: a command of its script library.
    ASSERT_EQ(Eval("parray"), TCL_ERROR);
    EXPECT_NE(Result().find("wrong # args"), std::string::npos) << Result();

    // Without Tcl's own handler the lookup fails plainly, without recursion.
    ASSERT_EQ(Eval("rename oldunknown {}"), TCL_OK);
    EXPECT_EQ(Eval("nosuch2"), TCL_ERROR);
    EXPECT_EQ(Result(), "invalid command name \"nosuch2\"");
}

} // namespace
