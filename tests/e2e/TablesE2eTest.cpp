// The object tables of the real program, read back with `window dump`: a
// generated design shows every library, cell and view that is on disk, and
// commands typed on the Command Line show in the tables at once.
#include "RunCellarium.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string gExitingScript(const std::string& body)
{
    return "if {[catch {\n" + body + "\n} message]} {\n  puts stderr $message\n  exit 1\n}\nexit 0\n";
}

#define MAKE_DESIGN(folder, ...)                                                                                       \
    do {                                                                                                               \
        if (!fs::exists(CELLARIUM_GENDESIGN))                                                                          \
            GTEST_SKIP() << "no design generator: " CELLARIUM_GENDESIGN;                                               \
        ASSERT_EQ(QProcess::execute(QStringLiteral(CELLARIUM_GENDESIGN),                                               \
                                    QStringList{QString::fromStdString(folder)} << QStringList{__VA_ARGS__}),          \
                  0);                                                                                                  \
    } while (false)

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The folders below a folder (sorted), hidden ones left out.
std::vector<std::string> Folders(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory() && entry.path().filename().string()[0] != '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// What the three tables must hold for the libraries lib0, lib1 on disk:
/// "lib", "lib,cell", "lib,cell,view" lines, sorted.
struct TOnDisk {
    std::vector<std::string> libraries, cells, views;
};
TOnDisk ReadDisk(const fs::path& design)
{
    TOnDisk disk;
    for (const std::string library : {"lib0", "lib1"}) {
        disk.libraries.push_back(library);
        for (const std::string& cell : Folders(design / library)) {
            disk.cells.push_back(library + "," + cell);
            for (const std::string& view : Folders(design / library / cell))
                disk.views.push_back(library + "," + cell + "," + view);
        }
    }
    std::sort(disk.cells.begin(), disk.cells.end());
    std::sort(disk.views.begin(), disk.views.end());
    return disk;
}

/// The data lines of a dump, sorted, after checking its header.
std::vector<std::string> Rows(const std::string& path, const std::string& header)
{
    std::vector<std::string> lines = Lines(path);
    EXPECT_FALSE(lines.empty()) << path;
    if (lines.empty())
        return {};
    EXPECT_EQ(lines.front(), header) << path;
    lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Dumps(const TSandbox& box, const std::string& tag)
{
    const std::string prefix = box.Path(tag);
    return "window dump -librariespane -attributes {Library} -output {" + prefix + "-libraries.csv}\n" +
           "window dump -cellspane -attributes {library cell} -output {" + prefix + "-cells.csv}\n" +
           "window dump -viewspane -attributes {Library Cell View} -output {" + prefix + "-views.csv}\n";
}

TEST(TablesE2eTest, DumpsFollowTheDiskAndTheCommands)
{
    TSandbox box;
    const std::string design = box.Path("demo");
    MAKE_DESIGN(design, QStringLiteral("--libraries"), QStringLiteral("2"), QStringLiteral("--cells"),
                QStringLiteral("4"));
    const std::string libDefs = design + "/lib.defs";
    const std::string body =
        "libdefs open -path {" + libDefs + "}\n" + Dumps(box, "open") + "cell new -name e2e_new -inlibrary lib1\n" +
        Dumps(box, "created") + "cell rename -cell {lib1 e2e_new} -newname e2e_renamed\n" + Dumps(box, "renamed") +
        "cell delete -cells {{lib1 e2e_renamed} {lib0 cell0}}\n" + Dumps(box, "deleted") +
        "window dump -viewspane -output {" + box.Path("views-all.csv") + "}\n" + "window setflag -showfiles\n" +
        "window dump -librariespane -attributes {Path} -output {" + box.Path("files.csv") + "}\n";
    const std::string script = box.Write("work.tcl", gExitingScript(body));
    const TRunResult run = box.Run({"-t", script});
    ASSERT_FALSE(run.crashed) << run.transcript;
    ASSERT_EQ(run.exitCode, 0) << run.transcript;

    // Right after opening: exactly what is on disk (no library selected in
    // the Available Libraries pane shows them all).
    const auto check = [&](const std::string& tag, const TOnDisk& expected) {
        EXPECT_EQ(Rows(box.Path(tag + "-libraries.csv"), "Library"), expected.libraries) << tag;
        EXPECT_EQ(Rows(box.Path(tag + "-cells.csv"), "Library,Cell"), expected.cells) << tag;
        EXPECT_EQ(Rows(box.Path(tag + "-views.csv"), "Library,Cell,View"), expected.views) << tag;
    };
    TOnDisk expected;
    expected.libraries = {"lib0", "lib1"};
    for (const std::string library : {"lib0", "lib1"})
        for (int c = 0; c < 4; ++c) {
            const std::string cell = "cell" + std::to_string(c);
            expected.cells.push_back(library + "," + cell);
        }
    // The views as the generator wrote them, from the final disk plus what
    // the script deleted.
    const TOnDisk after = ReadDisk(design);
    std::vector<std::string> views = after.views;
    for (const std::string& view : Lines(box.Path("open-views.csv")))
        if (view.rfind("lib0,cell0,", 0) == 0)
            views.push_back(view);
    std::sort(views.begin(), views.end());
    expected.views = views;
    std::sort(expected.cells.begin(), expected.cells.end());
    check("open", expected);

    TOnDisk created = expected;
    created.cells.push_back("lib1,e2e_new");
    std::sort(created.cells.begin(), created.cells.end());
    check("created", created);

    TOnDisk renamed = expected;
    renamed.cells.push_back("lib1,e2e_renamed");
    std::sort(renamed.cells.begin(), renamed.cells.end());
    check("renamed", renamed);

    EXPECT_EQ(after.cells.size(), 7u);
    check("deleted", after);

    // Without -attributes: the visible columns of the Views table, in order.
    const std::vector<std::string> all = Lines(box.Path("views-all.csv"));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "Library,Cell,View,View Type,Read Only,Path,Created,Modified,Modified By,Reserved By,"
                           "Repo Locked By,VC Status,Version,Branch");
    EXPECT_EQ(all.size(), after.views.size() + 1);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_NE(all[i].find(",schematic,") + all[i].find(",layout,") + all[i].find(",symbol,"), 3 * std::string::npos)
            << all[i];

    // Show Files adds the library definitions file to the Libraries table.
    const std::vector<std::string> files = Lines(box.Path("files.csv"));
    EXPECT_NE(std::find(files.begin(), files.end(), fs::canonical(libDefs).string()), files.end()) << run.transcript;
}

TEST(TablesE2eTest, SelectAndDumpReportWhatTheyCannotFind)
{
    TSandbox box;
    const std::string design = box.Path("demo");
    MAKE_DESIGN(design, QStringLiteral("--libraries"), QStringLiteral("2"), QStringLiteral("--cells"),
                QStringLiteral("2"));
    const std::string body =
        "libdefs open -path {" + design + "/lib.defs}\n" +
        "puts [window select -cellspane {{lib0 cell1} {lib0 nosuch}}]\n" + "window activate -cellspane\n" +
        "puts [window dump -cellspane -attributes {Cell Bogus} -output {" + box.Path("cells.csv") + "}]\n" +
        "window dump -cellspane -attributes {} -output {" + box.Path("none.csv") + "}\n" +
        "if {![catch {window dump -cellspane -output {" + box.Path("no/such/folder.csv") +
        "}} message]} { error {a dump into a missing folder succeeded} }\n" + "puts $message\n" +
        "window select -availablelibrariespane {lib1}\n" + "window dump -cellspane -attributes {Library} -output {" +
        box.Path("lib1.csv") + "}\n" + "window select -availablelibrariespane {}\n" +
        "window dump -librariespane -attributes {Library} -output {" + box.Path("all.csv") + "}\n";
    const std::string script = box.Write("work.tcl", gExitingScript(body));
    const TRunResult run = box.Run({"-t", script});
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("cell 'lib0/nosuch' does not exist"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("Attribute 'Bogus' not found."), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find(box.Path("no/such/folder.csv")), std::string::npos) << run.transcript;
    EXPECT_EQ(Lines(box.Path("cells.csv")).front(), "Cell");
    EXPECT_EQ(Lines(box.Path("cells.csv")).size(), 5u);
    EXPECT_FALSE(fs::exists(box.Path("none.csv")));
    // The tables show the libraries selected in the Available Libraries
    // pane, and all of them again when none is.
    EXPECT_EQ(Lines(box.Path("lib1.csv")), (std::vector<std::string>{"Library", "lib1", "lib1"}));
    EXPECT_EQ(Lines(box.Path("all.csv")), (std::vector<std::string>{"Library", "lib0", "lib1"}));
}

// A dump to standard output is one message of the log: without a screen
// the log goes to standard error, where every row of the dump is a line of
// its own, never cut where a 4 KiB piece of the output ended.
TEST(TablesE2eTest, ADumpToStandardOutputReachesTheLogWithItsRowsWhole)
{
    TSandbox box;
    const std::string design = box.Path("demo");
    MAKE_DESIGN(design, QStringLiteral("--libraries"), QStringLiteral("1"), QStringLiteral("--cells"),
                QStringLiteral("300"), QStringLiteral("--views"), QStringLiteral("1"));
    const std::string body = "libdefs open -path {" + design + "/lib.defs}\n" + "window dump -viewspane\n" +
                             "window dump -viewspane -output {" + box.Path("views.csv") + "}\n";
    const TRunResult run = box.Run({"-t", box.Write("work.tcl", gExitingScript(body))});
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    const std::vector<std::string> rows = Lines(box.Path("views.csv"));
    ASSERT_EQ(rows.size(), 301u);
    std::size_t bytes = 0, missing = 0;
    for (const std::string& row : rows) {
        bytes += row.size() + 1;
        if (!run.HasLine(row) && ++missing <= 3)
            ADD_FAILURE() << "not a line of its own: " << row;
    }
    EXPECT_EQ(missing, 0u);
    EXPECT_GT(bytes, 3u * 4096) << "the dump spans several pieces of output";
}

} // namespace
} // namespace e2e
