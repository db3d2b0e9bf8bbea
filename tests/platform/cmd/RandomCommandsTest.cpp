// A scripted run of random commands with a fixed seed over a generated
// design, hostile values among them: after every failed command the disk is
// exactly as before (a listing with checksums), after every successful one
// the model and the disk are in step.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "platform/core/TCore.h"
#include "platform/core/Utils.h"

#include <fstream>
#include <functional>
#include <random>
#include <set>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

class RandomCommandsTest : public TObjectCommandFixture {
protected:
    // Compared whole with ==, so any file added, removed or altered anywhere under the test's root
    // fails the check on a command that failed.
    TDiskListing Listing() const { return gDiskListing(m_root); }

    // The model's libraries, cells and views against the folders on disk.
    std::string OutOfStep() const
    {
        // Returns the first mismatch it meets as text; an empty string means the model and the
        // disk agree.
        auto& core = qor::core::TCore::GetInstance();
        // Subfolder names of @p folder, skipping hidden ones and those gIsValidOaObjectName
        // rejects for @p kind; the kind is 2 where cells are compared and 3 for views.
        auto folderNames = [](const fs::path& folder, int kind) {
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(folder))
                if (e.is_directory() && e.path().filename().string()[0] != '.' &&
                    qor::core::utils::gIsValidOaObjectName(CStringU(e.path().filename().string()), kind))
                    names.insert(e.path().filename().string());
            return names;
        };
        for (const auto& library : core.GetLibraries(true)) {
            const fs::path folder(std::string(library->GetPath().GetContent()));
            // A library the model holds but whose folder is gone ends the check at once, before
            // its cells are looked at.
            if (library->IsMissing() || !fs::is_directory(folder))
                return "library " + std::string(library->GetName().GetContent()) + " has no folder";
            std::set<std::string> cells;
            // Only container objects count as cells here, and within a cell only containers count
            // as views.
            for (const auto& child : library->GetObjects())
                if (child->GetType() == qor::core::eContainerObject) {
                    cells.insert(std::string(child->GetName().GetContent()));
                    auto cell = std::static_pointer_cast<qor::core::TContainerDmObject>(child);
                    std::set<std::string> views;
                    for (const auto& v : cell->GetObjects())
                        if (v->GetType() == qor::core::eContainerObject)
                            views.insert(std::string(v->GetName().GetContent()));
                    // Compared as sets, so order does not matter, but a view folder with no model
                    // view (or the reverse) does.
                    if (views != folderNames(folder / child->GetName().GetContent(), 3))
                        return "views of " + std::string(child->GetName().GetContent()) + " differ";
                }
            if (cells != folderNames(folder, 2))
                return "cells of " + std::string(library->GetName().GetContent()) + " differ";
        }
        return {};
    }

    // One random command, hostile values among them.
    std::string RandomCommand(std::mt19937& random)
    {
        // Each call draws once, so for a fixed seed the whole run depends on the order of picks;
        // reordering them changes every later command.
        auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
        // lib1 and lib2 come up six times in nine; "nope" never names a defined library.
        const std::vector<std::string> libraries = {"lib1", "lib2", "lib1", "lib2", "lib1", "lib2", "lc", "lr", "nope"};
        // Mostly names that exist or could, some hostile ones.
        const std::vector<std::string> usual = {"top",       "inv",    "leaf", "c1",    "c2",  "symbol",
                                                "schematic", "layout", "v1",   "Logic", "lib1"};
        // Names with spaces, Tcl specials, an empty one, a climb, an over-long one and non-ASCII
        // bytes.
        const std::vector<std::string> hostile = {
            "a b", "{", "$x", "[boom]", "..", "", "x;y", "\"q\"", std::string(260, 'L'), "caf\xC3\xA9", "c\xC0\x80"};
        // Usual names twice plus the hostile once: 22 of 33 entries, so about two picks in three
        // are ordinary.
        std::vector<std::string> names = usual;
        names.insert(names.end(), usual.begin(), usual.end());
        names.insert(names.end(), hostile.begin(), hostile.end());
        // "lib1/../outside" climbs out of a library yet stays inside this test's own folder, so runs never
        // share a folder (a bare "../outside" would land beside it, in the system's temporary folder).
        const std::vector<std::string> paths = {"lc",  "lr", Path("abs_lc"), "c${CELLARIUM_T_NOPE}", "lib1/../outside",
                                                "lib1"};
        // Libraries that come and go; lib1 and lib2 stay, so that most commands find something.
        const std::vector<std::string> transient = {"lc", "lr", "nope", "lc", "lr"};
        // Quoted values reach a command as one word; those spliced raw inside braces below carry
        // hostile names straight into list parsing.
        auto word = [&](const std::string& w) { return Quote(w); };
        // Seventeen generators; a lambda's own draws happen only after it is chosen at the return
        // below.
        const std::vector<std::function<std::string()>> commands = {
            [&] { return "cell new -name " + word(pick(names)) + " -inlibrary " + word(pick(libraries)); },
            [&] {
                return "view new -name " + word(pick(names)) + " -incell {" + pick(libraries) + " " + pick(names) +
                       "} -type " + word(pick(names));
            },
            [&] {
                // -overwrite half the time, by one extra draw.
                return "cell copy -cell {" + pick(libraries) + " " + pick(names) + "} -newname " + word(pick(names)) +
                       " -tolibrary " + word(pick(libraries)) + (random() % 2 ? " -overwrite" : "");
            },
            [&] {
                return "cell rename -cell {" + pick(libraries) + " " + pick(names) + "} -newname " + word(pick(names)) +
                       (random() % 2 ? " -replaceinstances" : "");
            },
            [&] {
                // -preserveinstantiated one time in three.
                return "cell delete -cell {" + pick(libraries) + " " + pick(names) + "}" +
                       (random() % 3 == 0 ? " -preserveinstantiated" : "");
            },
            [&] { return "view delete -views {{" + pick(libraries) + " " + pick(names) + " " + pick(names) + "}}"; },
            [&] {
                return "view rename -viewmaps {{{" + pick(libraries) + " " + pick(names) + " " + pick(names) + "} " +
                       word(pick(names)) + "}}";
            },
            [&] {
                return "property new -name " + word(pick(names)) + " -type string -value " + word(pick(names)) +
                       " -incells {{" + pick(libraries) + " " + pick(names) + "}}";
            },
            [&] {
                return "property delete -properties " + word(pick(names)) + " -incells {{" + pick(libraries) + " " +
                       pick(names) + "}}";
            },
            [&] { return "category new -name " + word(pick(names)) + " -inlibrary " + word(pick(libraries)); },
            [&] {
                return "category rename -category {" + pick(libraries) + " " + pick(names) + "} -newname " +
                       word(pick(names));
            },
            [&] { return "category delete -categories {{" + pick(libraries) + " " + pick(names) + "}}"; },
            [&] {
                // New names come only from the transient set, so lib1 and lib2 are never the
                // target of a copy or rename.
                return "library copy -library " + word(pick(libraries)) + " -newname " + word(pick(transient)) +
                       " -path " + word(pick(paths));
            },
            [&] { return "library rename -library " + word(pick(transient)) + " -newname " + word(pick(transient)); },
            [&] { return "library delete -libraries " + word(pick(transient)); },
            [&] { return "libdefs add -namealias " + word(pick(transient)) + " -path " + word(pick(paths)); },
            [&] { return "libdefs remove -namealias " + word(pick(transient)); },
        };
        // One draw picks the kind of command; the chosen lambda then draws its arguments.
        return commands[random() % commands.size()]();
    }
};

TEST_F(RandomCommandsTest, FailedCommandsChangeNothingAndSuccessfulOnesKeepModelAndDiskInStep)
{
    MakeAndOpenDesign();
    // A symbol view of top, the leaf cell and the Logic category give the random commands objects
    // to act on.
    ExpectOk("view new -name symbol -incell {lib1 top} -type symbol");
    ExpectOk("cell new -name leaf -inlibrary lib2");
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    // Instances of lib1 inv and lib2 leaf, so renames and deletes of those cells meet
    // instantiations.
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\nlib2 leaf symbol\n");

    // A fixed seed makes the 800 commands the same each run, so the script named in a failure can
    // be replayed.
    std::mt19937 random(20261212);
    ::unsetenv("CELLARIUM_T_NOPE");
    ArmScriptTrap();
    int failed = 0, succeeded = 0;
    for (int i = 0; i < 800; ++i) {
        const std::string script = RandomCommand(random);
        // Taken before each command, so the comparison below covers that command alone.
        const auto before = Listing();
        if (Eval(script) == TCL_OK) {
            ++succeeded;
            const std::string problem = OutOfStep();
            // ASSERT stops at the first divergence, as every later command would build on a model
            // already out of step.
            ASSERT_EQ(problem, "") << "after " << script;
        } else {
            ++failed;
            ASSERT_EQ(Listing(), before) << script << " failed (" << Result() << ") and changed the disk";
        }
    }
    EXPECT_FALSE(ScriptTrapFired());
    // Both bounds show the mix exercised success and failure paths, not just one.
    EXPECT_GT(succeeded, 40);
    EXPECT_GT(failed, 100);
    // What the model shows is what a fresh reading of the disk shows.
    ASSERT_EQ(Eval("libdefs report"), TCL_OK);
    // The report of the model after 800 changes, compared with the one from a fresh open of the
    // same definitions.
    const std::string report = Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs report"), TCL_OK);
    EXPECT_EQ(Result(), report);
    EXPECT_EQ(OutOfStep(), "");
}

// The same commands from two programs at once on one design, each also
// adding properties, category members and definitions under its own names
// between them: whatever either was told succeeded is on disk at the end.
TEST_F(RandomCommandsTest, TwoProgramsRunningAtOnceKeepEverySuccessOnDisk)
{
    MakeAndOpenDesign();
    ExpectOk("view new -name symbol -incell {lib1 top} -type symbol");
    ExpectOk("cell new -name leaf -inlibrary lib2");
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    ExpectOk("category new -name Own -inlibrary lib2");
    // Forty folders per program, matching i / 6 running 0 to 39, so each libdefs add points at an
    // existing folder.
    for (const char* who : {"a", "b"})
        for (int i = 0; i < 40; ++i)
            WriteFile(std::string("own/") + who + std::to_string(i) + "/keep.txt", "x\n");
    ::unsetenv("CELLARIUM_T_NOPE");

    // Each program has its own seed and its own log of the changes it was told succeeded.
    auto run = [&](const std::string& who, unsigned seed) {
        std::mt19937 random(seed);
        std::ofstream log(Path("done-" + who));
        // A command refused because the other program changed the disk is followed by a reopen;
        // the reopen's own result is ignored.
        auto reloadIfStale = [&] {
            if (Result().find("changed on disk") != std::string::npos)
                Eval("libdefs open -path " + Quote(Path("lib.defs")));
        };
        // 240 commands; every sixth (i % 6 == 0) also adds four changes of the program's own, 40
        // rounds in all.
        for (int i = 0; i < 240; ++i) {
            if (Eval(RandomCommand(random)) != TCL_OK)
                reloadIfStale();
            if (i % 6)
                continue;
            // lib2, its cell leaf and category Own are never removed by the random commands.
            const std::string n = who + std::to_string(i / 6);
            const std::vector<std::pair<std::string, std::string>> own = {
                {"property new -name p" + n + " -type string -value v -inlibraries lib2", "libprop p" + n},
                {"cell new -name c" + n + " -inlibrary lib2", "cell c" + n},
                {"category add -intocategory {lib2 Own} -cellnames c" + n, "member c" + n},
                {"libdefs add -namealias x" + n + " -path " + Quote(Path("own/" + n)), "define x" + n},
            };
            // Each own change is retried once after a reload; only a success is logged, and endl
            // flushes it before the program ends.
            for (const auto& [script, record] : own) {
                int code = Eval(script);
                if (code != TCL_OK) {
                    reloadIfStale();
                    code = Eval(script);
                }
                if (code == TCL_OK)
                    log << record << std::endl;
            }
        }
        return 0;
    };
    std::vector<pid_t> programs;
    for (const auto& [who, seed] : std::vector<std::pair<std::string, unsigned>>{{"a", 7u}, {"b", 11u}})
        programs.push_back(gSpawnProgram([&, who = who, seed = seed] { return run(who, seed); }));
    for (pid_t pid : programs)
        ASSERT_EQ(gWaitProgram(pid), 0);

    const std::string props = ReadFile("lib2/.cellarium-properties"), members = ReadFile("lib2/Own.Cat"),
                      defs = ReadFile("lib.defs");
    // Both logs together: every change either program was told succeeded.
    const auto reported = gReportedChanges(ReadFile("done-a") + ReadFile("done-b"));
    for (const auto& [kind, name] : reported) {
        SCOPED_TRACE(kind + " " + name);
        // Tabs around the name keep pa1 from matching inside pa10.
        if (kind == "libprop")
            EXPECT_NE(props.find("\t" + name + "\t"), std::string::npos);
        else if (kind == "cell")
            EXPECT_TRUE(Exists("lib2/" + name));
        else if (kind == "member")
            EXPECT_NE(members.find("cell " + name + "\n"), std::string::npos);
        else
            EXPECT_NE(defs.find("DEFINE " + name + " "), std::string::npos);
    }
    // 2 * 40 * 4 / 2 = 160, half of the 320 own changes the two programs attempt.
    EXPECT_GT(reported.size(), 2u * 40 * 4 / 2);
}

} // namespace
} // namespace qor::cmd::test
