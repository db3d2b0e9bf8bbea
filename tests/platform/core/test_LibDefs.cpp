/*
 * Tests reading and editing library definition files, from single lines up to whole files.
 * ParseLibDefsLine, ExpandVariables and FormatLibDefsLine are tested directly, line by line. The
 * DesignFixture tests open a written file and check several things: the problems reported with
 * file and line, which libraries and members come out, and that each edit to the design rewrites
 * only its own lines of the file. Each case states its expected outcome next to its input.
 */
#include "DesignFixture.h"
#include <sys/stat.h>

#include "platform/core/LibDefsSyntax.h"

#include <algorithm>

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::Str;
namespace fs = std::filesystem;

namespace {

// One row of the line table: the raw line, then the statement, name and path text the parser
// should produce.
struct TLineCase {
    const char* text;
    TLibDefsStatement statement;
    const char* name;
    const char* path;
    const char* error; ///< part of the reason, or empty
};

class LibDefsLineSyntax : public ::testing::TestWithParam<TLineCase> {};

// Parses each table line into a TLibDefsLine and compares the statement, name and raw path text,
// along with either the error text or the absence of one.
TEST_P(LibDefsLineSyntax, ParsesStatementAndFields)
{
    const auto& c = GetParam();
    TLibDefsLine line;
    line.text = CStringU(c.text);
    const std::string error = detail::ParseLibDefsLine(line);
    EXPECT_EQ(line.statement, c.statement);
    EXPECT_EQ(Str(line.name), c.name);
    EXPECT_EQ(Str(line.pathText), c.path);
    // A non-empty expected error only has to appear somewhere in the message, so a case can quote
    // just the telling part; an empty one demands no error at all.
    if (*c.error)
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else
        EXPECT_EQ(error, "");
}

// Rows cover comments starting with '#' or '--', a lower-case keyword, a trailing comment cut from
// the path, and a quoted path keeping its blank. They also show that variables stay unexpanded in
// pathText and that UNDEFINE and ASSIGN carry a name but no path. A wrong word count, an unclosed
// quote or an unknown keyword gives Unknown with empty fields.
INSTANTIATE_TEST_SUITE_P(
    Lines, LibDefsLineSyntax,
    ::testing::Values(TLineCase{"", TLibDefsStatement::Blank, "", "", ""},
                      TLineCase{"  # a comment", TLibDefsStatement::Comment, "", "", ""},
                      TLineCase{"-- another comment", TLibDefsStatement::Comment, "", "", ""},
                      TLineCase{"DEFINE lib1 ./libs/lib1", TLibDefsStatement::Define, "lib1", "./libs/lib1", ""},
                      TLineCase{"define lib1 /a  # trailing", TLibDefsStatement::Define, "lib1", "/a", ""},
                      TLineCase{"SOFTDEFINE lib2 \"/my libs/lib2\"", TLibDefsStatement::SoftDefine, "lib2",
                                "/my libs/lib2", ""},
                      TLineCase{"UNDEFINE lib1", TLibDefsStatement::Undefine, "lib1", "", ""},
                      TLineCase{"INCLUDE $HOME/other.defs", TLibDefsStatement::Include, "", "$HOME/other.defs", ""},
                      TLineCase{"SOFTINCLUDE ${X}/o.defs", TLibDefsStatement::SoftInclude, "", "${X}/o.defs", ""},
                      TLineCase{"ASSIGN lib1 libMode shared", TLibDefsStatement::Assign, "lib1", "", ""},
                      TLineCase{"DEFINE lib1", TLibDefsStatement::Unknown, "", "", "DEFINE name path"},
                      TLineCase{"DEFINE a b c", TLibDefsStatement::Unknown, "", "", "DEFINE name path"},
                      TLineCase{"DEFINE a \"/open", TLibDefsStatement::Unknown, "", "", "closing quote"},
                      TLineCase{"LIBRARY x y", TLibDefsStatement::Unknown, "", "", "unknown statement 'LIBRARY'"}));

// Both $NAME and ${NAME} forms read the process environment, so the test sets and clears the
// variables itself before expanding.
TEST(LibDefsSyntax, VariablesExpandFromTheEnvironment)
{
    ::setenv("CELLARIUM_T_ROOT", "/data", 1);
    ::unsetenv("CELLARIUM_T_UNSET");
    // The same out and error strings are reused across the three calls; only the failing calls'
    // error text is checked.
    std::string out, error;
    // Traced: "$CELLARIUM_T_ROOT" becomes "/data", then "/a/", then "${CELLARIUM_T_ROOT}" becomes
    // "/data" followed by "x", giving "/data/a//datax". The braces let a name run straight into
    // letters, and the double slash is kept.
    EXPECT_TRUE(detail::ExpandVariables("$CELLARIUM_T_ROOT/a/${CELLARIUM_T_ROOT}x", out, error));
    EXPECT_EQ(out, "/data/a//datax");
    EXPECT_FALSE(detail::ExpandVariables("$CELLARIUM_T_UNSET/a", out, error));
    EXPECT_NE(error.find("CELLARIUM_T_UNSET"), std::string::npos);
    // A brace with no closing brace fails even though the variable is set.
    EXPECT_FALSE(detail::ExpandVariables("${CELLARIUM_T_ROOT", out, error));
}

// Whatever FormatLibDefsLine writes must parse back to the same path text. The blank needs
// quoting, and a leading '#' must not be read as a trailing comment.
TEST(LibDefsSyntax, WrittenLinesReadBackTheSame)
{
    for (const std::string path : {"/plain/path", "/with blank/lib", "#odd"}) {
        TLibDefsLine line;
        line.text = CStringU(detail::FormatLibDefsLine(TLibDefsStatement::Define, "lib", path));
        ASSERT_EQ(detail::ParseLibDefsLine(line), "");
        EXPECT_EQ(Str(line.pathText), path);
    }
}

class LibDefsFile : public DesignFixture {};

// Loads a top file that includes another, then checks three things: every bad line reported with
// its file and line, the resulting libraries, and the members kept in the file model.
TEST_F(LibDefsFile, LoadsLibrariesInFileOrderAndReportsEachBadLine)
{
    ::setenv("CELLARIUM_T_LIBS", Path("libs").c_str(), 1);
    ::unsetenv("CELLARIUM_T_UNSET");
    MakeDir("libs/a");
    MakeDir("libs/b");
    MakeDir("libs/c");
    MakeDir("libs/d");
    MakeDir("libs/e");
    // Paths in sub.defs resolve from its own folder, so "../libs/c" finds libs/c. Its INCLUDE
    // leads back to the top file, and its second DEFINE reuses the name 'a'.
    Write("sub/sub.defs", "DEFINE c ../libs/c\nINCLUDE ../lib.defs\nDEFINE a ../libs/d\n");
    Write("lib.defs",
          "# design\n"                       // 1
          "DEFINE a libs/a\n"                // 2
          "SOFTDEFINE gone libs/gone\n"      // 3
          "DEFINE missing libs/missing\n"    // 4
          "INCLUDE sub/sub.defs\n"           // 5
          "DEFINE b ${CELLARIUM_T_LIBS}/b\n" // 6
          "FROB x\n"                         // 7
          "DEFINE e $CELLARIUM_T_UNSET/e\n"  // 8
          "DEFINE bad{name libs/e\n"         // 9
          "SOFTINCLUDE nowhere.defs\n"       // 10
          "INCLUDE nowhere.defs\n"           // 11
          "DEFINE e libs/e\n"                // 12
          "UNDEFINE e\n");                   // 13
    const auto report = Open();
    std::vector<std::string> problems;
    for (const auto& p : report.problems)
        problems.push_back(Str(p.Format()));
    // Expected messages are built from the fixture's absolute paths, so they match wherever the
    // test folder lies.
    const std::string top = Path("lib.defs");
    const std::string sub = Path("sub/sub.defs");
    // The file of each line quoted, as messages quote paths.
    const std::string topLine = "'" + top + "'";
    const std::string subLine = "'" + sub + "'";
    const std::vector<std::string> expected = {
        topLine + ":4: library folder '" + Path("libs/missing") + "' does not exist",
        subLine + ":2: INCLUDE of '" + top + "' makes a cycle",
        subLine + ":3: library 'a' is already defined",
        topLine + ":7: unknown statement 'FROB'",
        topLine + ":8: library 'e': variable 'CELLARIUM_T_UNSET' is not set",
        topLine + ":9: invalid library name 'bad{name'",
        topLine + ":11: included file '" + Path("nowhere.defs") + "' does not exist",
        topLine + ":12: library 'e' is already defined",
    };
    EXPECT_EQ(problems, expected);

    std::vector<std::string> names;
    // true also returns libraries from included files; the false call below returns only those
    // defined in the top file, so 'c' drops out.
    for (const auto& lib : Core().GetLibraries(true))
        names.push_back(Str(lib->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "missing", "c", "b"}))
        << "included libraries stand at their INCLUDE line; a missing folder is kept as a missing library";
    names.clear();
    for (const auto& lib : Core().GetLibraries(false))
        names.push_back(Str(lib->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "missing", "b"}));
    // A hard DEFINE of a missing folder still makes a library, marked missing, with no objects and
    // its absolute path.
    auto missing = Core().FindLibrary(CStringU("missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->IsMissing());
    EXPECT_TRUE(missing->GetObjects().empty());
    EXPECT_EQ(Str(missing->GetPath()), Path("libs/missing"));
    EXPECT_FALSE(Core().FindLibrary(CStringU("a"))->IsMissing());
    // The ${CELLARIUM_T_LIBS} variable holds the absolute libs folder, so b's path equals
    // Path("libs/b").
    EXPECT_EQ(Str(Core().FindLibrary(CStringU("b"))->GetPath()), Path("libs/b"));
    EXPECT_EQ(Core().FindLibrary(CStringU("e")), nullptr);

    std::vector<std::string> members;
    for (const auto& m : Core().GetLibDefs()->GetMembers())
        members.push_back(std::to_string(m->GetType()) + ":" + Str(m->GetName(qvcs::TVcsObjectNameFormatter("/"))));
    // Type 0 entries are definitions. The include is a type 2 entry named by the included file's
    // absolute path, matching the type the lib defs object itself reports in the loading tests.
    EXPECT_EQ(members, (std::vector<std::string>{"0:a", "0:missing", "2:" + sub, "0:b", "0:e"}))
        << "a definition with an unset variable stays a member, a soft one of a missing folder does not";
}

// Each unusable file is rejected with exactly one problem naming the path and the reason. The
// design loaded before stays loaded with its library.
TEST_F(LibDefsFile, AFileThatCannotBeReadKeepsTheOpenDesignAndSaysWhy)
{
    MakeDir("libs/a");
    MakeDir("folder.defs");
    Write("lib.defs", "DEFINE a libs/a\n");
    // A named pipe supplies a file on disk that exists but is not regular; /dev/zero below adds a
    // device.
    ASSERT_EQ(::mkfifo(Path("pipe.defs").c_str(), 0644), 0);
    Open();
    const struct {
        std::string path, reason;
    } cases[] = {
        {Path("absent.defs"), "does not exist"},
        {Path("folder.defs"), "is a folder, not a file"},
        {Path("pipe.defs"), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
    };
    for (const auto& c : cases) {
        const auto report = Core().OpenLibDefs(CStringU(c.path));
        EXPECT_FALSE(report.opened) << c.path;
        ASSERT_EQ(report.problems.size(), 1u) << c.path;
        EXPECT_NE(Str(report.problems[0].Format()).find("'" + c.path + "' " + c.reason), std::string::npos)
            << Str(report.problems[0].Format());
        EXPECT_TRUE(Core().IsLibDefsLoaded()) << c.path;
        EXPECT_NE(Core().FindLibrary(CStringU("a")), nullptr) << c.path;
    }
}

// Each edit must add, move or remove only its own line. Comments, an unknown statement, a blank
// line and the missing final newline all survive.
TEST_F(LibDefsFile, EditsChangeOnlyTheirOwnLines)
{
    MakeDir("libs/a");
    MakeDir("libs/b");
    MakeDir("libs/new lib");
    Write("inc.defs", "DEFINE b libs/b\n");
    const std::string original =
        "# keep me\n-- and me\nDEFINE a libs/a\nMYSTERY statement kept\n\nASSIGN a libMode shared";
    Write("lib.defs", original);
    Open();

    // The file lacks a final newline, so the new line goes after a newline that is added first.
    // The path holds a blank, so it is written in quotes.
    Core().AddLibraryDefinition(CStringU("n"), CStringU(Path("libs/new lib")));
    EXPECT_EQ(Read("lib.defs"), original + "\nDEFINE n \"" + Path("libs/new lib") + "\"");
    // The include is written with the path as given and its libraries load at once, so 'b' is
    // found.
    Core().IncludeLibDefs(CStringU("inc.defs"));
    EXPECT_EQ(Read("lib.defs"), original + "\nDEFINE n \"" + Path("libs/new lib") + "\"\nINCLUDE inc.defs");
    EXPECT_NE(Core().FindLibrary(CStringU("b")), nullptr);
    // The two members trade lines: the INCLUDE takes DEFINE a's place, and DEFINE a moves to the
    // end. The include is named here by absolute path and below by the relative one, and both are
    // accepted.
    Core().SwapMembers(CStringU("a"), CStringU(Path("inc.defs")));
    EXPECT_EQ(Read("lib.defs"),
              "# keep me\n-- and me\nINCLUDE inc.defs\nMYSTERY statement kept\n\nASSIGN a libMode shared\n"
              "DEFINE n \"" +
                  Path("libs/new lib") + "\"\nDEFINE a libs/a");
    // Undoing every edit in reverse restores the original text byte for byte, and 'b' goes with
    // its include.
    Core().SwapMembers(CStringU("inc.defs"), CStringU("a"));
    Core().RemoveInclude(CStringU("inc.defs"));
    Core().RemoveLibraryDefinition(CStringU("n"));
    EXPECT_EQ(Read("lib.defs"), original);
    EXPECT_EQ(Core().FindLibrary(CStringU("b")), nullptr);

    // A reopened file gives the same design.
    Open();
    ASSERT_EQ(Core().GetLibraries().size(), 1u);
}

// A file written with CRLF line ends gets CRLF on an added line. Because it already ends in a line
// end, nothing is inserted before the new line.
TEST_F(LibDefsFile, EditsKeepTheLineEndsOfTheFile)
{
    MakeDir("libs/a");
    MakeDir("libs/n");
    const std::string original = "# written elsewhere\r\nDEFINE a libs/a\r\n";
    Write("lib.defs", original);
    Open();
    Core().AddLibraryDefinition(CStringU("n"), CStringU("libs/n"));
    EXPECT_EQ(Read("lib.defs"), original + "DEFINE n libs/n\r\n");
    Core().RemoveLibraryDefinition(CStringU("n"));
    EXPECT_EQ(Read("lib.defs"), original);
}

// Each bad edit must throw TModelError with a telling reason and leave the file text exactly as it
// was.
TEST_F(LibDefsFile, BadEditsAreRefusedAndChangeNothing)
{
    MakeDir("libs/a");
    Write("lib.defs", "DEFINE a libs/a\n");
    Write("other.defs", "# nothing\n");
    Open();
    struct TCase {
        const char* label;
        std::function<void()> edit;
        const char* reason;
    };
    const std::vector<TCase> cases = {
        {"duplicate", [&] { Core().AddLibraryDefinition(CStringU("a"), CStringU(Path("libs/a"))); }, "already defined"},
        {"badName", [&] { Core().AddLibraryDefinition(CStringU("x y"), CStringU(Path("libs/a"))); },
         "invalid library name"},
        {"noFolder", [&] { Core().AddLibraryDefinition(CStringU("z"), CStringU(Path("libs/none"))); },
         "does not exist"},
        {"quote", [&] { Core().AddLibraryDefinition(CStringU("z"), CStringU("/a\"b")); }, "quote"},
        {"selfInclude", [&] { Core().IncludeLibDefs(CStringU(Path("lib.defs"))); }, "already part of the design"},
        {"unknownRemove", [&] { Core().RemoveLibraryDefinition(CStringU("q")); }, "is not defined"},
        {"unknownInclude", [&] { Core().RemoveInclude(CStringU("other.defs")); }, "is not included"},
        {"unknownSwap", [&] { Core().SwapMembers(CStringU("a"), CStringU("q")); }, "is not a member"},
    };
    for (const auto& c : cases) {
        try {
            c.edit();
            // Reached only when the edit returned instead of throwing.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const TModelError& e) {
            EXPECT_NE(Str(e.GetMessage()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
        }
        EXPECT_EQ(Read("lib.defs"), "DEFINE a libs/a\n") << c.label;
    }
    // A read-only file is refused by its permission bits (also for the super-user).
    fs::permissions(Path("lib.defs"), fs::perms::owner_read | fs::perms::group_read);
    MakeDir("libs/b");
    // The refused write must not leave library 'b' in memory either.
    EXPECT_THROW(Core().AddLibraryDefinition(CStringU("b"), CStringU(Path("libs/b"))), TModelError);
    EXPECT_EQ(Core().FindLibrary(CStringU("b")), nullptr);
    EXPECT_EQ(Read("lib.defs"), "DEFINE a libs/a\n");
}

} // namespace
