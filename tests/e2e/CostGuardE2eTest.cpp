// What the program asks of the file system and of svn, counted with strace on
// the real program driving generated designs: an open lists every folder once
// and opens every file once, and no count of a step grows faster than the
// design (the same script on a design twice the size makes at most twice the
// calls, give or take the few of the step itself). Counts, never times: the
// result does not depend on the machine.
#include "RunCellarium.h"
#include "SystemCallTrace.h"
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/designgen/DesignShape.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Calls a step makes whatever the size of the design (its library
// definitions file, the design's own folder, a dump's output).
constexpr int cFixedCalls = 12;

struct TShape {
    int libraries, cells, views;
};

/// Makes a design with the generator (no instances, categories or
/// properties: the folders and view files are what is counted).
void gMakeDesign(const std::string& folder, const TShape& shape)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral(CELLARIUM_GENDESIGN),
                                {QString::fromStdString(folder), QStringLiteral("--libraries"),
                                 QString::number(shape.libraries), QStringLiteral("--cells"),
                                 QString::number(shape.cells), QStringLiteral("--views"), QString::number(shape.views),
                                 QStringLiteral("--instances"), QStringLiteral("0"), QStringLiteral("--categories"),
                                 QStringLiteral("0"), QStringLiteral("--properties"), QStringLiteral("0")}),
              0);
}

/// The Tcl list of every view of a generated design, as the tables name them.
std::string gAllViews(const TShape& shape)
{
    std::string list;
    for (int l = 0; l < shape.libraries; ++l)
        for (int c = 0; c < shape.cells; ++c)
            for (int v = 0; v < shape.views; ++v)
                list += "{lib" + std::to_string(l) + " cell" + std::to_string(c) + " " +
                        cellarium::designgen::gViewNameOf(v) + "} ";
    return "{" + list + "}";
}

/// Whether svn's own folder lies at or above @p folder.
bool gInWorkingCopy(std::filesystem::path folder)
{
    for (folder = std::filesystem::absolute(folder);; folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder / ".svn"))
            return true;
        if (folder == folder.parent_path())
            return false;
    }
}

class CostGuardE2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        ASSERT_FALSE(m_strace.isEmpty()) << "strace is not installed; scripts/deps installs it";
        ASSERT_TRUE(std::filesystem::exists(CELLARIUM_GENDESIGN)) << "no design generator: " CELLARIUM_GENDESIGN;
    }

    /// Runs the script (marks with "mark NAME") under strace; the calls per
    /// step that touch tree.
    std::map<std::string, TStepCalls> Trace(const std::string& name, const std::string& body, const std::string& tree)
    {
        const std::string marks = m_box.Path("marks");
        const std::string script =
            m_box.Write(name + ".tcl", "proc mark {name} {catch {close [open [file join {" + marks +
                                           "} mark-$name]]}}\nif {[catch {\n" + body +
                                           "\nmark end\n} message]} {\n  puts stderr $message\n  exit 1\n}\nexit 0\n");
        const std::string trace = m_box.Path(name + ".trace");
        QProcess process;
        process.setProcessEnvironment(m_box.Environment());
        process.setWorkingDirectory(QString::fromStdString(m_box.Root()));
        process.start(m_strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-s"),
                                 QStringLiteral("4096"), QStringLiteral("-e"), QString::fromLatin1(cTracedCalls),
                                 QStringLiteral("-o"), QString::fromStdString(trace), QStringLiteral(CELLARIUM_BINARY),
                                 QStringLiteral("-t"), QString::fromStdString(script)});
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return gParseTrace(trace, tree, marks);
    }

    /// The calls of the larger step are at most twice those of the smaller
    /// one (its objects are twice as many).
    static void ExpectLinear(const std::string& step, const TStepCalls& s, const TStepCalls& l)
    {
        const auto expect = [&](const char* what, int a, int b) {
            EXPECT_LE(b, 2 * a + cFixedCalls)
                << step << ": " << what << " grows faster than the design (" << a << " -> " << b << ")";
        };
        expect("folder opens", s.FolderOpens(), l.FolderOpens());
        expect("file opens", s.FileOpens(), l.FileOpens());
        expect("getdents64", s.listings, l.listings);
        expect("stat calls", s.stats, l.stats);
        expect("readlink calls", s.readlinks, l.readlinks);
        expect("svn runs", s.svnRuns, l.svnRuns);
    }

    /// Each step of the run on the larger design against the same step on
    /// the smaller one.
    static void ExpectLinear(const std::map<std::string, TStepCalls>& small,
                             const std::map<std::string, TStepCalls>& large, const std::vector<std::string>& steps)
    {
        for (const std::string& step : steps) {
            ASSERT_TRUE(small.count(step) && large.count(step)) << "the script did not reach step " << step;
            ExpectLinear(step, small.at(step), large.at(step));
        }
    }

    /// No folder listed twice and no file opened twice in the step.
    static void ExpectEachOnce(const std::map<std::string, TStepCalls>& steps, const std::string& step)
    {
        ASSERT_TRUE(steps.count(step)) << "the script did not reach step " << step;
        const auto folder = steps.at(step).MostOpenedFolder();
        EXPECT_LE(folder.second, 1) << step << ": folder " << folder.first << " opened " << folder.second << " times";
        const auto file = steps.at(step).MostOpenedFile();
        EXPECT_LE(file.second, 1) << step << ": file " << file.first << " opened " << file.second << " times";
    }

    TSandbox m_box;
    QString m_strace;
};

TEST_F(CostGuardE2eTest, OpenTablesDumpAndSelectionGrowWithTheDesignAndReadEachFolderOnce)
{
    const TShape small{3, 40, 4}, large{6, 40, 4};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const TShape& shape = i ? large : small;
        const std::string design = m_box.Path("design" + std::to_string(i));
        gMakeDesign(design, shape);
        const std::string out = m_box.Path("out" + std::to_string(i));
        counts[i] = Trace("tables" + std::to_string(i),
                          "set allViews " + gAllViews(shape) + "\nmark open\nlibdefs open -path {" + design +
                              "/lib.defs}\n"
                              "mark columns\nwindow dump -viewspane -output {" +
                              out +
                              "-views}\n"
                              "mark dump\nwindow dump -librariespane -output {" +
                              out + "-libraries}\nwindow dump -cellspane -output {" + out +
                              "-cells}\nwindow dump -viewspane -output {" + out +
                              "-views2}\nwindow dump -availablelibrariespane -output {" + out +
                              "-available}\nwindow dump -categoriespane -output {" + out +
                              "-categories}\nwindow dump -propertiespane -output {" + out +
                              "-properties}\n"
                              "mark select\nwindow activate -viewspane\nwindow select -viewspane $allViews\n",
                          design);
        for (const char* step : {"open", "columns", "dump", "select"})
            ExpectEachOnce(counts[i], step);
        // The design is read: every library and cell folder is listed, every
        // view's master.tag is read.
        EXPECT_GE(counts[i]["open"].FolderOpens(), shape.libraries * (shape.cells + 1));
        EXPECT_GE(counts[i]["open"].FileOpens(), shape.libraries * shape.cells * shape.views);
        // Outside every working copy there is nothing to ask svn.
        if (!gInWorkingCopy(design))
            EXPECT_EQ(counts[i]["open"].svnRuns, 0);
    }
    ExpectLinear(counts[0], counts[1], {"open", "columns", "dump", "select"});
}

TEST_F(CostGuardE2eTest, LibrariesSideBySideInOneFolderListThatFolderAtMostOnce)
{
    const int sizes[2] = {1000, 2000};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string design = m_box.Path("libraries" + std::to_string(i));
        gMakeDesign(design, {sizes[i], 1, 1});
        counts[i] = Trace("libraries" + std::to_string(i),
                          "mark open\nlibdefs open -path {" + design +
                              "/lib.defs}\nmark dump\nwindow dump -availablelibrariespane -output {" +
                              m_box.Path("available" + std::to_string(i)) + "}\n",
                          design);
        ExpectEachOnce(counts[i], "open");
        ExpectEachOnce(counts[i], "dump");
    }
    ExpectLinear(counts[0], counts[1], {"open", "dump"});
    // A library's path is looked at once at the open, from the folder its
    // way holds (no stat of a path string per library): its identity, its
    // way and the check for folders shared by two libraries share that look.
    // Beyond it, a library costs the listing of its folder and its cell's.
    const TStepCalls &small = counts[0]["open"], &large = counts[1]["open"];
    EXPECT_LE(large.stats - small.stats, cFixedCalls) << "stat calls by path per library at the open";
    EXPECT_LE(large.readlinks - small.readlinks, cFixedCalls) << "links read per library at the open";
    EXPECT_LE(large.FolderOpens() - small.FolderOpens(), 2 * (sizes[1] - sizes[0]) + cFixedCalls)
        << "folders opened per library at the open";
    for (int i = 0; i < 2; ++i)
        std::printf("%d libraries, open: %d folder opens, %d file opens, %d listings, %d stats, %d readlinks\n",
                    sizes[i], counts[i]["open"].FolderOpens(), counts[i]["open"].FileOpens(),
                    counts[i]["open"].listings, counts[i]["open"].stats, counts[i]["open"].readlinks);
}

// Every library folder has an ACL and the definitions file is one others
// may write, so each library's way is judged on its folder's ACL: that ACL
// is read once, in one call, through the design folder's descriptor (no
// library folder is opened again for it), and the user's id is asked once
// per open, not per library.
TEST_F(CostGuardE2eTest, LibrariesWithAnAclEachReadItInOneCallAndAskTheUserOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give the definitions file to another account (run as root)";
    const int sizes[2] = {1000, 2000};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string design = m_box.Path("acls" + std::to_string(i));
        gMakeDesign(design, {sizes[i], 1, 1});
        acl_t acl = ::acl_from_text("u::rwx,g::r-x,g:4363:rwx,m::rwx,o::r-x");
        ASSERT_NE(acl, nullptr);
        for (int l = 0; l < sizes[i]; ++l)
            ASSERT_EQ(::acl_set_file((design + "/lib" + std::to_string(l)).c_str(), ACL_TYPE_ACCESS, acl), 0);
        ::acl_free(acl);
        ASSERT_EQ(::chown((design + "/lib.defs").c_str(), 4262, 4363), 0);
        ASSERT_EQ(::chmod((design + "/lib.defs").c_str(), 0664), 0);
        counts[i] =
            Trace("acls" + std::to_string(i), "mark open\nlibdefs open -path {" + design + "/lib.defs}\n", design);
    }
    const TStepCalls &small = counts[0]["open"], &large = counts[1]["open"];
    EXPECT_GE(large.xattrReads - small.xattrReads, sizes[1] - sizes[0]) << "each library's ACL is read";
    EXPECT_LE(large.xattrReads - small.xattrReads, sizes[1] - sizes[0] + cFixedCalls)
        << "ACL reads per library at the open";
    EXPECT_LE(large.userIds - small.userIds, cFixedCalls) << "the user's id asked per library at the open";
    EXPECT_LE(large.FolderOpens() - small.FolderOpens(), 2 * (sizes[1] - sizes[0]) + cFixedCalls)
        << "folders opened per library at the open";
    EXPECT_LE(large.PathOpens() - small.PathOpens(), cFixedCalls)
        << "library folders opened again (O_PATH) at the open, to read an ACL";
    for (int i = 0; i < 2; ++i)
        std::printf("%d libraries with ACLs, open: %d folder opens, %d reopens, %d stats, %d ACL reads, %d geteuid\n",
                    sizes[i], counts[i]["open"].FolderOpens(), counts[i]["open"].PathOpens(), counts[i]["open"].stats,
                    counts[i]["open"].xattrReads, counts[i]["open"].userIds);
}

TEST_F(CostGuardE2eTest, AliasesOfOneFolderCostWhatTheirLinesCost)
{
    // DEFINE lines that all name one library folder, read and then changed
    // through (a change looks up the definitions of the open design).
    const int sizes[2] = {10000, 20000};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string design = m_box.Path("aliases" + std::to_string(i));
        gMakeDesign(design, {1, 2, 1});
        std::string lines;
        for (int a = 0; a < sizes[i]; ++a)
            lines += "DEFINE alias" + std::to_string(a) + " lib0\n";
        m_box.Write("aliases" + std::to_string(i) + "/lib.defs", lines);
        counts[i] = Trace("aliases" + std::to_string(i),
                          "mark open\nlibdefs open -path {" + design +
                              "/lib.defs}\nmark change\nproperty new -name p -type string -value v -incells "
                              "{{alias7 cell0}}\nmark report\nlibdefs report\n",
                          design);
        for (const char* step : {"open", "change", "report"}) {
            const TStepCalls& c = counts[i][step];
            std::printf("%d aliases, %s: %d folder opens, %d file opens, %d listings, %d stats, %d readlinks\n",
                        sizes[i], step, c.FolderOpens(), c.FileOpens(), c.listings, c.stats, c.readlinks);
        }
    }
    ExpectLinear(counts[0], counts[1], {"open", "change", "report"});
    // A change of one cell does not look at every definition's files.
    EXPECT_LE(counts[1]["change"].stats + counts[1]["change"].readlinks, 200)
        << "stat and readlink calls of one change";
}

// Deleting cells costs each cell its own files: the calls of a delete of every
// cell grow with the cells, not with the cells times the libraries (each cell
// once looked at every library's folder and definitions file again), and by
// no more per cell than its own folders need.
TEST_F(CostGuardE2eTest, DeletingCellsCostsEachCellItsOwnFiles)
{
    const TShape shapes[2] = {{4, 20, 2}, {8, 20, 2}};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const TShape& shape = shapes[i];
        const std::string design = m_box.Path("delete" + std::to_string(i));
        gMakeDesign(design, shape);
        std::string cells;
        for (int l = 0; l < shape.libraries; ++l)
            for (int c = 0; c < shape.cells; ++c)
                cells += "{lib" + std::to_string(l) + " cell" + std::to_string(c) + "} ";
        counts[i] = Trace("delete" + std::to_string(i),
                          "mark open\nlibdefs open -path {" + design + "/lib.defs}\nmark delete\ncell delete -cells {" +
                              cells + "}\n",
                          design);
        const TStepCalls& c = counts[i]["delete"];
        std::printf("%d cells deleted: %d folder opens, %d file opens, %d listings, %d stats, %d readlinks\n",
                    shape.libraries * shape.cells, c.FolderOpens(), c.FileOpens(), c.listings, c.stats, c.readlinks);
        ASSERT_FALSE(std::filesystem::exists(design + "/lib0/cell0")) << "the cells were not deleted";
        // What a cell costs itself: each of its folders (the cell and its
        // views) listed once by the check that it may be removed and once
        // by the removal (two reads each, the second finding the end), and
        // about two dozen looks at its paths in all; no look per entry or
        // per cell at the library's folder beyond that.
        const int deleted = shape.libraries * shape.cells;
        const int foldersPerCell = 1 + shape.views;
        EXPECT_LE(c.listings, 2 * 2 * foldersPerCell * deleted + 2 * cFixedCalls)
            << "folders of the deleted cells listed more than twice each";
        EXPECT_LE(c.stats, 25 * deleted + 2 * cFixedCalls) << "stat calls per deleted cell";
    }
    ExpectLinear(counts[0], counts[1], {"delete"});
}

// A change of many cells of the user's own library (0755, which no one else
// may write) walks below the library to each cell: where the library's bits
// already say that no one else could have exchanged its cells, the walk
// asks nothing more of each cell than the way to it did (the user's id
// not again per folder on the way).
TEST_F(CostGuardE2eTest, ChangingCellsOfTheUsersOwnLibraryAsksNothingMoreOfEachCell)
{
    const int sizes[2] = {200, 400};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string design = m_box.Path("own" + std::to_string(i));
        gMakeDesign(design, {1, sizes[i], 1});
        std::string cells;
        for (int c = 0; c < sizes[i]; ++c)
            cells += "{lib0 cell" + std::to_string(c) + "} ";
        counts[i] =
            Trace("own" + std::to_string(i),
                  "mark open\nlibdefs open -path {" + design +
                      "/lib.defs}\nmark change\nproperty new -name p -type string -value v -incells {" + cells + "}\n",
                  design);
        std::printf("%d cells changed: %d folder opens, %d stats, %d geteuid\n", sizes[i],
                    counts[i]["change"].FolderOpens(), counts[i]["change"].stats, counts[i]["change"].userIds);
    }
    ExpectLinear(counts[0], counts[1], {"change"});
    EXPECT_LE(counts[1]["change"].userIds - counts[0]["change"].userIds, 3 * (sizes[1] - sizes[0]) + cFixedCalls)
        << "the user's id asked per changed cell";
}

// Empty files named like the markers of pending changes, which any member
// of the design's group may put beside it: the open says them as one count
// and a change does not look at them, so they cost no calls of their own
// (a few are named: their owners are looked up).
TEST_F(CostGuardE2eTest, MarkersOfOtherProgramsCostNoCallsOfTheirOwn)
{
    const int markers[2] = {100, 200};
    std::map<std::string, TStepCalls> counts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string design = m_box.Path("markers" + std::to_string(i));
        gMakeDesign(design, {3, 10, 2});
        for (int m = 0; m < markers[i]; ++m)
            m_box.Write("markers" + std::to_string(i) + "/.cellarium-journal-far_1-" + std::to_string(1000 + m) + "-" +
                            std::to_string(m),
                        "");
        counts[i] = Trace("markers" + std::to_string(i),
                          "mark open\nlibdefs open -path {" + design +
                              "/lib.defs}\n"
                              "mark change\nproperty new -name p -type string -value v -incells {{lib0 cell0}}\n"
                              "mark change2\ncategory new -name logic -inlibrary lib0 -addcells {cell0 cell1}\n",
                          design);
    }
    const std::vector<std::string> steps = {"open", "change", "change2"};
    ExpectLinear(counts[0], counts[1], steps);
    for (const std::string& step : steps) {
        ASSERT_TRUE(counts[0].count(step) && counts[1].count(step)) << "the script did not reach step " << step;
        const TStepCalls &a = counts[0].at(step), &b = counts[1].at(step);
        EXPECT_LE(b.stats, a.stats + cFixedCalls) << step << ": stat calls grow with the markers";
        EXPECT_LE(b.FileOpens(), a.FileOpens() + cFixedCalls) << step << ": file opens grow with the markers";
        EXPECT_LE(b.listings, a.listings + cFixedCalls) << step << ": listings grow with the markers";
    }
}

TEST_F(CostGuardE2eTest, ARefreshRunsSvnAsOftenWhateverTheNumberOfViews)
{
    const auto svn = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("svn"), arguments);
        return process.waitForFinished(120000) && process.exitCode() == 0;
    };
    const TShape shape{2, 10, 2};
    const std::string design = m_box.Path("import");
    gMakeDesign(design, shape);
    const QString repo = QString::fromStdString(m_box.Path("repo"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("svnadmin"), {QStringLiteral("create"), repo}), 0);
    const QString url = QStringLiteral("file://") + repo;
    const std::string wc = m_box.Path("wc");
    ASSERT_TRUE(svn({QStringLiteral("import"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("design"),
                     QString::fromStdString(design), url}));
    ASSERT_TRUE(svn({QStringLiteral("checkout"), QStringLiteral("-q"), url, QString::fromStdString(wc)}));
    // The first library's views, then all: twice the objects.
    const TShape half{1, shape.cells, shape.views};
    const auto counts = Trace("refresh",
                              "libdefs open -path {" + wc +
                                  "/lib.defs}\n"
                                  "mark refresh\nworkingcopy refresh\n"
                                  "mark half\nview refresh -views " +
                                  gAllViews(half) + "\nmark all\nview refresh -views " + gAllViews(shape) + "\n",
                              wc);
    for (const char* step : {"refresh", "half", "all"}) {
        ASSERT_TRUE(counts.count(step)) << "the script did not reach step " << step;
        EXPECT_GE(counts.at(step).svnRuns, 1) << step;
        EXPECT_LE(counts.at(step).svnRuns, 2) << step;
    }
    EXPECT_EQ(counts.at("half").svnRuns, counts.at("all").svnRuns);
    ExpectLinear("view refresh", counts.at("half"), counts.at("all"));
}

} // namespace
} // namespace e2e
