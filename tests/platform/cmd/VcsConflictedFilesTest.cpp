// Files that an update left in conflict, between two designers on one
// repository: no verb rewrites their markers away, copies them, or hands
// them or svn's own conflict files to the repository. "wc" is this
// program's copy; "other" the colleague's, changed with the real svn.

#include "SvnRepositoryFixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace qor::cmd::test {
namespace {

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// The first line (from 1) that opens a conflict, as "(line N)".
std::string gMarkerLine(const std::string& text)
{
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);)
        if (++number && line.rfind("<<<<<<<", 0) == 0)
            return "(line " + std::to_string(number) + ")";
    return "(no marker)";
}

/// The lines of `svn status` that schedule something (added, deleted,
/// replaced, modified, conflicted); unversioned ones and the summary are
/// not among them.
std::string gScheduled(const std::string& status)
{
    std::istringstream lines(status);
    std::string scheduled;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '?' && gHas(line, "/"))
            scheduled += line + "\n";
    return scheduled;
}

class TVcsConflictedFilesTest : public TSvnRepositoryFixture {
protected:
    /// The text of a file at the head of trunk.
    std::string HeadText(const std::string& relative)
    {
        return Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/" + relative + "@")});
    }
    /// The colleague commits theirs, this designer writes mine, and the
    /// update leaves the file in conflict.
    void Conflict(const std::string& relative, const std::string& theirs, const std::string& mine)
    {
        CommitInOther(relative, theirs);
        WriteFile("wc/" + relative, mine);
        ASSERT_EQ(Eval("library update -libraries lib1"), TCL_ERROR) << Result();
        ASSERT_TRUE(gHas(Status("wc/" + relative), "C")) << Status("wc/" + relative);
    }
};

// A change of categories reads its files again and rewrites them: from a
// file with markers it would write both sides of the conflict, which a
// commit then hands to every colleague as if they were one.
TEST_F(TVcsConflictedFilesTest, CategoryVerbsNeverRewriteOrCopyACategoryFileInConflict)
{
    ExpectOk("category new -name inner -inlibrary lib1 -addcells {top}");
    ExpectOk("category new -name spare -inlibrary lib1");
    ExpectOk("category new -name outer -inlibrary lib1 -addcells {top} -addcategories {inner}");
    ManageAll();
    const std::string base = ReadFile("wc/lib1/outer.Cat");
    ASSERT_TRUE(gHas(base, "cell top\n")) << base;
    // The colleague takes top out; this designer put top2 in its place.
    std::string theirs = base, mine = base;
    theirs.erase(theirs.find("cell top\n"), 9);
    mine.replace(mine.find("cell top\n"), 9, "cell top2\n");
    ExpectOk("cell new -name top2 -inlibrary lib1");
    Conflict("lib1/outer.Cat", theirs, mine);
    const std::string conflicted = ReadFile("wc/lib1/outer.Cat");
    const std::string line = gMarkerLine(conflicted);

    const std::vector<std::string> scripts = {
        // outer.Cat names them as members.
        "category rename -category {lib1 inner} -newname inner2",
        "category delete -categories {{lib1 inner}}",
        "category delete -categories {{lib1 inner} {lib1 spare}}",
        // A copy made from it, or put in its place.
        "category copy -category {lib1 outer} -newname outer2 -tolibrary lib1",
        "category copy -category {lib1 spare} -newname outer -tolibrary lib1 -overwrite",
    };
    for (const std::string& script : scripts) {
        const auto before = WorkingCopyFiles();
        ExpectError(script,
                    {"outer.Cat", "holds the conflict markers of an unresolved update " + line, "nothing was changed"});
        EXPECT_EQ(WorkingCopyFiles(), before) << script;
    }
    EXPECT_EQ(ReadFile("wc/lib1/outer.Cat"), conflicted);
    // Marked resolved with the markers still in, nothing of it is committed.
    Svn({"resolve", "--accept", "working", "--", QString::fromStdString(Path("wc/lib1/outer.Cat")) + "@"});
    EXPECT_EQ(Eval("library commit -libraries lib1 -description resolved"), TCL_ERROR) << Result();
    EXPECT_EQ(HeadText("lib1/outer.Cat"), theirs);
    const std::string listing = Listing();
    EXPECT_TRUE(gHas(listing, "lib1/inner.Cat\n")) << listing;
    EXPECT_FALSE(gHas(listing, "inner2.Cat") || gHas(listing, "outer2.Cat")) << listing;
}

// A copy of an object whose property or instances file is in conflict
// would carry the markers into a new object, which Manage then commits as
// a design of its own.
TEST_F(TVcsConflictedFilesTest, ACopyOfAnObjectWhoseDesignFileIsInConflictIsRefused)
{
    WriteView("wc/lib1/inv/symbol", "symbol");
    WriteFile("wc/lib1/inv/.cellarium-properties", "string\towner\tfirst\n");
    WriteFile("wc/lib1/top/layout/.cellarium-instances", "lib1 top schematic\n");
    ManageAll();
    Conflict("lib1/inv/.cellarium-properties", "string\towner\tcolleague\n", "string\towner\tmine\n");
    Conflict("lib1/top/layout/.cellarium-instances", "lib1 inv symbol\n", "lib1 top symbol\n");
    const std::string properties = gMarkerLine(ReadFile("wc/lib1/inv/.cellarium-properties"));
    const std::string instances = gMarkerLine(ReadFile("wc/lib1/top/layout/.cellarium-instances"));

    struct TCase {
        std::string script;
        std::string file; // the conflicted file the refusal names
        std::string line;
    };
    const std::vector<TCase> cases = {
        {"cell copy -cell {lib1 inv} -newname inv2 -tolibrary lib1", "inv/.cellarium-properties", properties},
        {"cell copy -cell {lib1 inv} -newname inv2 -tolibrary lib1 -manage", "inv/.cellarium-properties", properties},
        {"cell copy -cell {lib1 top} -newname top2 -tolibrary lib1 -manage", "layout/.cellarium-instances", instances},
        {"view copy -view {lib1 top layout} -newname lay2 -tocell {lib1 top}", "layout/.cellarium-instances",
         instances},
        {"view copy -view {lib1 top layout} -newname lay2 -tocell {lib1 top} -manage", "layout/.cellarium-instances",
         instances},
        // Whichever of the two it meets first.
        {"library copy -library lib1 -newname lib1c -path " + Quote(Path("wc/lib1c")) + " -manage", "/.cellarium-",
         "(line "},
    };
    const std::string listing = Listing();
    for (const TCase& c : cases) {
        const auto before = WorkingCopyFiles();
        ExpectError(c.script,
                    {c.file, "holds the conflict markers of an unresolved update " + c.line, "nothing was changed"});
        EXPECT_EQ(WorkingCopyFiles(), before) << c.script;
        EXPECT_EQ(Listing(), listing) << c.script;
        EXPECT_EQ(gScheduled(Status("wc")), "C       " + Path("wc/lib1/inv/.cellarium-properties") + "\nC       " +
                                                Path("wc/lib1/top/layout/.cellarium-instances") + "\n")
            << c.script;
    }
}

// Whatever brought them into an object (a folder copied by hand, a
// conflict resolved in the file but never marked so), svn's conflict files
// and design files holding markers never reach the repository through
// Manage or a commit: the refusal names them, and nothing is scheduled.
TEST_F(TVcsConflictedFilesTest, ManageAndCommitNeverAddConflictFilesOrMarkers)
{
    ManageAll();
    const std::string markers = "<<<<<<< .mine\nstring\towner\tmine\n=======\nstring\towner\ttheirs\n>>>>>>> .r3\n";
    struct TCase {
        std::vector<std::pair<std::string, std::string>> files; // below wc/lib1
        std::string script;
        std::vector<std::string> named;
    };
    const std::vector<TCase> cases = {
        {{{"c1/.cellarium-properties", markers}},
         "cell manage -cells {{lib1 c1}}",
         {"c1/.cellarium-properties", "(line 1)"}},
        {{{"c2/.cellarium-properties", markers},
          {"c2/.cellarium-properties.mine", "string\towner\tmine\n"},
          {"c2/.cellarium-properties.r2", "string\towner\tfirst\n"}},
         "cell manage -cells {{lib1 c2}}",
         {"c2/.cellarium-properties.mine", "c2/.cellarium-properties.r2"}},
        {{{"top/layout/net.txt", "<<<<<<< .mine\nmine\n=======\ntheirs\n>>>>>>> .r7\n"},
          {"top/layout/net.txt.mine", "mine\n"},
          {"top/layout/net.txt.r7", "theirs\n"}},
         "view commit -views {{lib1 top layout}} -description x",
         {"layout/net.txt.mine", "layout/net.txt.r7"}},
        {{{"top/layout/.cellarium-instances", "<<<<<<< .working\nlib1 top symbol\n=======\n>>>>>>> .merge-right.r4\n"}},
         "view commit -views {{lib1 top layout}} -description x",
         {"layout/.cellarium-instances", "(line 1)"}},
    };
    for (const TCase& c : cases) {
        if (gHas(c.script, "manage"))
            ExpectOk("cell new -name " + c.files.front().first.substr(0, 2) + " -inlibrary lib1");
        for (const auto& [relative, text] : c.files)
            WriteFile("wc/lib1/" + relative, text);
        const std::string listing = Listing();
        ExpectError(c.script, c.named);
        EXPECT_EQ(Listing(), listing) << c.script;
        EXPECT_EQ(gScheduled(Status("wc")), "") << c.script;
        for (const auto& [relative, text] : c.files)
            EXPECT_EQ(ReadFile("wc/lib1/" + relative), text) << c.script;
        for (const auto& [relative, text] : c.files)
            std::filesystem::remove(Path("wc/lib1/" + relative));
    }
}

// A name that svn also gives the files of a conflict is a designer's name
// too: while nothing is in conflict (svn shows such files as new, "?"),
// Manage, a commit and a managed copy take them like any other file.
TEST_F(TVcsConflictedFilesTest, FilesNamedLikeSvnsConflictFilesAreDesignFilesWhileNothingIsInConflict)
{
    ManageAll();
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"notes.r1", "notes.r2"}, {"run", "run.working"}, {"sch.oa", "sch.oa.mine"}};
    const auto writePairs = [&](const std::string& folder) {
        for (const auto& [file, named] : pairs) {
            WriteFile(folder + "/" + file, "the design's " + file + "\n=======\n");
            WriteFile(folder + "/" + named, "kept beside " + file + "\n");
        }
    };
    writePairs("wc/lib1/top/layout");
    ExpectOk("view new -name plan -incell {lib1 top} -type schematic");
    writePairs("wc/lib1/top/plan");
    ExpectOk("cell new -name spare -inlibrary lib1");
    ExpectOk("view new -name layout -incell {lib1 spare} -type layout");
    writePairs("wc/lib1/spare/layout");
    const std::string status = Status("wc");
    ASSERT_TRUE(gHas(status, "?       " + Path("wc/lib1/top/layout/notes.r2") + "\n")) << status;
    ASSERT_EQ(gScheduled(status), "") << status;

    const struct {
        std::string script;
        std::string folder; // where the files reach the head, below trunk
    } cases[] = {
        {"view commit -views {{lib1 top layout}} -description notes", "lib1/top/layout/"},
        {"view manage -views {{lib1 top plan}} -description plan", "lib1/top/plan/"},
        {"cell copy -cell {lib1 spare} -newname spare2 -tolibrary lib1 -manage", "lib1/spare2/layout/"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Eval(c.script), TCL_OK) << c.script << ": " << Result();
        const std::string listing = Listing();
        for (const auto& [file, named] : pairs) {
            EXPECT_TRUE(gHas(listing, c.folder + file + "\n")) << c.script << ": " << listing;
            EXPECT_TRUE(gHas(listing, c.folder + named + "\n")) << c.script << ": " << listing;
        }
    }
    EXPECT_EQ(gScheduled(Status("wc")), "");
}

// An object holding a file of another tool in conflict: a managed copy
// leaves it out, names it, and schedules nothing that a commit of the copy
// would then refuse; the copy's other objects reach the head.
TEST_F(TVcsConflictedFilesTest, AManagedCopyLeavesOutWhatIsInTextConflictAndSchedulesNothing)
{
    WriteFile("wc/lib1/top/schematic/net.txt", "base\n");
    WriteView("wc/lib1/inv/symbol", "symbol");
    WriteFile("wc/lib1/inv/notes.txt", "base\n");
    ManageAll();
    Conflict("lib1/top/schematic/net.txt", "theirs\n", "mine\n");
    Conflict("lib1/inv/notes.txt", "theirs\n", "mine\n");

    struct TCase {
        std::string script;
        std::string copied;  // the copy's folder, below wc
        std::string leftOut; // the conflicted view in the copy
        std::string commit;  // a commit of the copy afterwards
    };
    const std::vector<TCase> cases = {
        {"library copy -library lib1 -newname lib1c -path " + Quote(Path("wc/lib1c")) + " -manage", "lib1c",
         "lib1c/top/schematic", "library commit -libraries lib1c -description again"},
        {"cell copy -cell {lib1 top} -newname top2 -tolibrary lib1 -manage", "lib1/top2", "lib1/top2/schematic",
         "cell commit -cells {{lib1 top2}} -description again"},
        // The conflicted view itself, or a cell whose own file is in
        // conflict: the copy stays out as a whole.
        {"view copy -view {lib1 top schematic} -newname sch2 -tocell {lib1 top} -manage", "lib1/top/sch2",
         "lib1/top/sch2", ""},
        {"cell copy -cell {lib1 inv} -newname inv2 -tolibrary lib1 -manage", "lib1/inv2", "lib1/inv2", ""},
    };
    for (const TCase& c : cases) {
        ASSERT_EQ(Eval(c.script), TCL_OK) << c.script << ": " << Result();
        EXPECT_TRUE(gHas(Result(), "hold a conflict")) << c.script << ": " << Result();
        EXPECT_TRUE(gHas(Result(), c.leftOut)) << c.script << ": " << Result();
        const std::string listing = Listing();
        EXPECT_FALSE(gHas(listing, c.leftOut + "/")) << c.script << ": " << listing;
        if (c.copied != c.leftOut) {
            EXPECT_TRUE(gHas(listing, c.copied + "/layout/shapes.txt") ||
                        gHas(listing, c.copied + "/top/layout/shapes.txt"))
                << c.script << ": " << listing;
        }
        EXPECT_EQ(gScheduled(Status("wc/" + c.copied)), "") << c.script;
        if (!c.commit.empty()) {
            EXPECT_EQ(Eval(c.commit), TCL_OK) << c.commit << ": " << Result();
        }
        EXPECT_EQ(Listing(), listing) << c.commit;
    }
    // What the copy took along stays outside version control: Manage of
    // the view left out names what the conflict left in it.
    ExpectError("view manage -views {{lib1 top2 schematic}}", {"net.txt"});
    EXPECT_FALSE(gHas(Listing(), "lib1/top2/schematic/"));
    EXPECT_TRUE(gHas(Status("wc/lib1/top/schematic/net.txt"), "C"));
}

} // namespace
} // namespace qor::cmd::test
