// Two programs on one design: each process changes the same library
// definitions, property and category files under its own names, and every
// change a process was told succeeded must be on disk at the end. Also a
// program that takes no lock (an editor, a script appending lines) racing
// the rewrites, and outside edits of category files made after opening.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace qor::cmd::test {
namespace {

class SharedDesignTest : public TObjectCommandFixture {
protected:
    // Evaluates a command; when the definitions file changed under it, opens
    // the file again and retries, as a user answering the reload offer would.
    bool EvalReloading(const std::string& script)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (Eval(script) == TCL_OK)
                return true;
            if (Result().find("changed on disk") == std::string::npos)
                return false;
            if (Eval("libdefs open -path " + Quote(Path("lib.defs"))) != TCL_OK)
                return false;
        }
        return false;
    }

    std::set<std::string> Lines(const std::string& relative) const
    {
        std::set<std::string> lines;
        std::istringstream in(ReadFile(relative));
        for (std::string line; std::getline(in, line);)
            lines.insert(line);
        return lines;
    }
};

TEST_F(SharedDesignTest, TwoProgramsChangingOneDesignKeepEveryChangeTheyReported)
{
    constexpr int kRounds = 25;
    for (const char* who : {"a", "b"})
        for (int i = 0; i < kRounds; ++i) {
            WriteView(std::string("lib1/") + who + std::to_string(i) + "/schematic", "schematic");
            WriteFile(std::string("extra/") + who + std::to_string(i) + "/keep.txt", "x\n");
        }
    MakeAndOpenDesign();
    ExpectOk("category new -name Shared -inlibrary lib1");

    // Each program logs the changes it was told succeeded, one per line, and
    // those refused, with the refusal.
    auto run = [&](const std::string& who) {
        std::ofstream log(Path("done-" + who));
        std::ofstream refusals(Path("refused-" + who));
        for (int i = 0; i < kRounds; ++i) {
            const std::string n = who + std::to_string(i);
            const std::vector<std::pair<std::string, std::string>> changes = {
                {"property new -name p" + n + " -type string -value v -incells {{lib1 top}}", "cellprop p" + n},
                {"property new -name p" + n + " -type string -value v -inlibraries lib1", "libprop p" + n},
                {"category add -intocategory {lib1 Shared} -cellnames " + n, "member " + n},
                {"category new -name k" + n + " -inlibrary lib1", "category k" + n},
                {"libdefs add -namealias x" + n + " -path " + Quote(Path("extra/" + n)), "define x" + n},
            };
            for (const auto& [script, record] : changes)
                if (EvalReloading(script))
                    log << record << std::endl;
                else
                    refusals << script << '\t' << Result() << std::endl;
        }
        return 0;
    };
    const pid_t a = gSpawnProgram([&] { return run("a"); });
    const pid_t b = gSpawnProgram([&] { return run("b"); });
    ASSERT_EQ(gWaitProgram(a), 0);
    ASSERT_EQ(gWaitProgram(b), 0);

    const auto cellProps = ReadFile("lib1/top/.cellarium-properties");
    const auto libProps = ReadFile("lib1/.cellarium-properties");
    const auto members = Lines("lib1/Shared.Cat");
    const auto top = Lines("lib1/categories.TopCat");
    const auto defs = ReadFile("lib.defs");
    const auto reported = gReportedChanges(ReadFile("done-a") + ReadFile("done-b"));
    for (const auto& [kind, name] : reported) {
        SCOPED_TRACE(kind + " " + name);
        if (kind == "cellprop")
            EXPECT_NE(cellProps.find("\t" + name + "\t"), std::string::npos);
        else if (kind == "libprop")
            EXPECT_NE(libProps.find("\t" + name + "\t"), std::string::npos);
        else if (kind == "member")
            EXPECT_TRUE(members.count("cell " + name));
        else if (kind == "category")
            EXPECT_TRUE(Exists("lib1/" + name + ".Cat") && top.count(name));
        else
            EXPECT_NE(defs.find("DEFINE " + name + " "), std::string::npos);
    }
    // A change may be refused only because the other program kept changing
    // the files under it, or held them past the wait; refused, it changed
    // nothing, so it goes through now that the other program has ended.
    std::istringstream refused(ReadFile("refused-a") + ReadFile("refused-b"));
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    std::size_t retried = 0;
    for (std::string line; std::getline(refused, line); ++retried) {
        const std::string script = line.substr(0, line.find('\t'));
        EXPECT_TRUE(line.find("changed on disk", script.size()) != std::string::npos ||
                    line.find("nothing was changed", script.size()) != std::string::npos)
            << line;
        ExpectOk(script);
    }
    EXPECT_EQ(reported.size() + retried, 2u * kRounds * 5);
}

TEST_F(SharedDesignTest, AnOutsideWriterAppendingWhileTheDefinitionsAreRewrittenLosesNoLine)
{
    MakeAndOpenDesign();
    WriteFile("extra/keep.txt", "x\n");
    constexpr int kLines = 99;
    const std::string defs = Path("lib.defs");
    // A program that takes no lock: opens, appends one line, closes.
    const pid_t writer = gSpawnProgram([&] {
        for (int i = 0; i < kLines; ++i) {
            ::usleep(2000);
            const int fd = ::open(defs.c_str(), O_WRONLY | O_APPEND);
            const std::string line = "# outside " + std::to_string(i) + "\n";
            if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                return 1;
            ::close(fd);
        }
        return 0;
    });
    int refused = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string script =
            i % 2 ? "libdefs remove -namealias extra" : "libdefs add -namealias extra -path " + Quote(Path("extra"));
        if (Eval(script) != TCL_OK) {
            ASSERT_NE(Result().find("changed on disk"), std::string::npos) << Result();
            ++refused;
            ASSERT_EQ(Eval("libdefs open -path " + Quote(defs)), TCL_OK) << Result();
            --i;
        }
    }
    ASSERT_EQ(gWaitProgram(writer), 0);
    const auto lines = Lines("lib.defs");
    for (int i = 0; i < kLines; ++i)
        EXPECT_TRUE(lines.count("# outside " + std::to_string(i))) << i;
    EXPECT_GT(refused, 0);
}

// Lines written into category files by hand after the design was opened
// stay when the program next changes those files.
TEST_F(SharedDesignTest, OutsideEditsOfCategoryFilesAreKept)
{
    struct TCase {
        const char* file;
        const char* appended;
        const char* command;
        std::vector<std::string> expected;
    };
    const std::vector<TCase> cases = {
        {"lib1/Logic.Cat",
         "cell inv\n",
         "category add -intocategory {lib1 Logic} -cellnames leaf",
         {"cell top", "cell inv", "cell leaf"}},
        {"lib1/Logic.Cat", "cell inv\n", "category remove -fromcategory {lib1 Logic} -cellnames top", {"cell inv"}},
        {"lib1/categories.TopCat",
         "Outside\n",
         "category new -name Later -inlibrary lib1",
         {"Logic", "Outside", "Later"}},
        {"lib1/categories.TopCat", "Outside\n", "category delete -categories {{lib1 Logic}}", {"Outside"}},
        {"lib1/categories.TopCat",
         "Outside\n",
         "category rename -category {lib1 Logic} -newname Renamed",
         {"Renamed", "Outside"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        WriteView("lib1/leaf/symbol", "symbol");
        MakeAndOpenDesign();
        ExpectOk("category new -name Logic -inlibrary lib1 -addcells top");
        // Another program made category Outside; the model has not seen it.
        WriteFile("lib1/Outside.Cat", "cell top\n");
        WriteFile(c.file, ReadFile(c.file) + c.appended);
        ASSERT_EQ(Eval(c.command), TCL_OK) << Result();
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(c.file));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.push_back(line);
        EXPECT_EQ(lines, c.expected);
    }
}

} // namespace
} // namespace qor::cmd::test
