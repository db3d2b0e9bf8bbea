// The version-control verbs on many objects against plain svn doing the
// same, timed in the same run, on one library of 1,000 cells x 5 views
// (5,000 views, 10,000 files):
//   view update of 5,000 changed views  vs  one svn update of the 5,000 folders (goal 1.5x)
//   view repolock of the 10,000 files   vs  svn lock --targets              (goal 2x)
//   view repounlock of them             vs  svn unlock --targets            (goal 2x)
//   view commit of 5,000 changed files  vs  svn commit --targets            (goal 1.5x)
// The program's verbs include what each does beyond svn's own run (checks
// before and after, the refresh of the columns, reading the changed views
// again). Between the timed runs, untimed steps put the working copy back
// (an update to the older revision, locks taken or released, files
// changed). The repository is made once into $CELLARIUM_BENCH_DIR (default:
// a folder under the system's temporary folder) and reused. Prints seconds
// (median of the rounds) and the ratios; $CELLARIUM_BENCH_VCS_CELLS=100 gives
// 500 views instead.

#include "bench/TurnTimer.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"
#include "platform/vcs/SvnProcess.h"

#include <QStringList>

#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int cViewsPerCell = 5;
constexpr int cRounds = 3;

int gCells()
{
    const char* env = std::getenv("CELLARIUM_BENCH_VCS_CELLS");
    const int cells = env ? std::atoi(env) : 0;
    return cells > 0 ? cells : 1000;
}
const int cCells = gCells();

void gSvn(const QStringList& arguments)
{
    const auto output = qvcs::svn::gRunSvn(arguments);
    if (!output.Succeeded()) {
        std::fprintf(stderr, "svn %s failed: %s\n", arguments.front().toUtf8().constData(), output.err.constData());
        std::exit(1);
    }
}

std::string gViewPath(int cell, int view)
{
    return "lib0/cell" + std::to_string(cell) + "/view" + std::to_string(view);
}

/// The repository at r1 (the design) and r2 (every view's shapes changed),
/// and a working copy of it; made once.
fs::path gMakeDesign()
{
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    const fs::path base = (env && *env ? fs::path(env) : fs::temp_directory_path()) /
                          ("cellarium-bench-vcs-operations-" + std::to_string(cCells * cViewsPerCell));
    const fs::path wc = base / "wc";
    if (fs::exists(base / "ready"))
        return wc;
    fs::remove_all(base);
    const fs::path design = base / "design";
    fs::create_directories(design);
    std::ofstream(design / "lib.defs") << "DEFINE lib0 lib0\n";
    for (int c = 0; c < cCells; ++c)
        for (int v = 0; v < cViewsPerCell; ++v) {
            const fs::path view = design / gViewPath(c, v);
            fs::create_directories(view);
            std::ofstream(view / "master.tag") << "shapes.txt\n";
            std::ofstream(view / "shapes.txt") << "rectangle 0 0 " << v << " " << c << "\n";
        }
    const std::string repo = (base / "repo").string();
    if (std::system(("svnadmin create '" + repo + "'").c_str()) != 0)
        return {};
    std::fprintf(stderr, "making the repository once...\n");
    const QString url = QString::fromStdString("file://" + repo);
    gSvn({"import", "-q", "-m", "design", "--", QString::fromStdString(design.string()), url});
    fs::remove_all(design);
    const QString copy = QString::fromStdString(wc.string());
    gSvn({"checkout", "-q", "--", url + "@", copy});
    for (int c = 0; c < cCells; ++c)
        for (int v = 0; v < cViewsPerCell; ++v)
            std::ofstream(wc / gViewPath(c, v) / "shapes.txt") << "rectangle 1 1 " << v << " " << c << "\n";
    gSvn({"commit", "-q", "-m", "every view changed", "--", copy + "@"});
    std::ofstream(base / "ready") << "ok\n";
    return wc;
}

/// Median seconds of each timed run; prepare runs untimed before each, and
/// the runs take turns (see TurnTimer.h).
std::vector<double> gSeconds(const std::vector<std::pair<std::function<void()>, std::function<void()>>>& runs)
{
    std::vector<cellarium::bench::TTimedRun> timed;
    for (const auto& [prepare, run] : runs)
        timed.push_back({prepare, run});
    return cellarium::bench::gMedianSeconds(timed, cRounds, false);
}

/// A --targets file of the paths.
QString gTargetsFile(const fs::path& wc, const std::string& name, const std::vector<std::string>& relatives)
{
    const fs::path file = wc.parent_path() / name;
    std::ofstream out(file);
    for (const std::string& relative : relatives)
        out << (wc / relative).string() << "\n";
    return QString::fromStdString(file.string());
}

} // namespace

int main()
{
    const fs::path wc = gMakeDesign();
    if (wc.empty())
        return 1;
    Tcl_FindExecutable(nullptr);
    auto log = qlog::TLog::CreateLog(CStringU("bench-vcs-operations"));
    Tcl_Interp* interp = Tcl_CreateInterp();
    qor::cmd::TCommandRegistry::Create(interp, log.get());
    auto& registry = *qor::cmd::TCommandRegistry::GetInstance();
    qor::cmd::gRegisterLibDefsCommands(registry);
    qor::cmd::gRegisterViewVcsCommands(registry);
    auto eval = [&](const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL) != TCL_OK) {
            std::fprintf(stderr, "%s: %s\n", script.substr(0, 60).c_str(), Tcl_GetStringResult(interp));
            std::exit(1);
        }
    };
    const QString copy = QString::fromStdString(wc.string());
    const QString library = QString::fromStdString((wc / "lib0").string());
    std::string views;
    std::vector<std::string> folders, files, shapes;
    for (int c = 0; c < cCells; ++c)
        for (int v = 0; v < cViewsPerCell; ++v) {
            views += "{lib0 cell" + std::to_string(c) + " view" + std::to_string(v) + "} ";
            folders.push_back(gViewPath(c, v));
            files.push_back(gViewPath(c, v) + "/master.tag");
            files.push_back(gViewPath(c, v) + "/shapes.txt");
            shapes.push_back(gViewPath(c, v) + "/shapes.txt");
        }
    const QString allFiles = gTargetsFile(wc, "targets-files", files);
    const QString changedFiles = gTargetsFile(wc, "targets-shapes", shapes);
    // Unlocked, at the newest revision, nothing changed (an earlier run may
    // have stopped half-way).
    qvcs::svn::gRunSvn({"unlock", "-q", "--force", "--targets", allFiles});
    gSvn({"cleanup", "--", copy + "@"});
    gSvn({"revert", "-q", "-R", "--", copy + "@"});
    gSvn({"update", "-q", "--", copy + "@"});
    eval("libdefs open -path {" + (wc / "lib.defs").string() + "}");

    QStringList folderWords{"update", "-q", "--"};
    for (const std::string& folder : folders)
        folderWords << QString::fromStdString((wc / folder).string()) + "@";

    // Before each update: the library back at the design's revision.
    auto back = [&] { gSvn({"update", "-q", "-r", "1", "--", library + "@"}); };
    auto lockAll = [&] { gSvn({"lock", "-q", "--targets", allFiles}); };
    auto unlockAll = [&] { gSvn({"unlock", "-q", "--targets", allFiles}); };
    int generation = 0;
    auto change = [&] {
        ++generation;
        for (const std::string& file : shapes)
            std::ofstream(wc / file) << "edited " << generation << "\n";
    };
    const std::vector<double> seconds = gSeconds({
        {back, [&] { gSvn(folderWords); }},
        {back, [&] { eval("view update -views {" + views + "}"); }},
        {[] {}, lockAll},
        {unlockAll, [&] { eval("view repolock -views {" + views + "}"); }},
        {[] {}, unlockAll},
        {lockAll, [&] { eval("view repounlock -views {" + views + "}"); }},
        {change,
         [&] {
             gSvn({"commit", "-q", "-m", "bench", "--targets", changedFiles});
         }},
        {change, [&] { eval("view commit -views {" + views + "} -description bench"); }},
    });
    // The last pair leaves nothing locked or changed; the copy is at the head.

    std::printf("views: %d, files: %d\n", cCells * cViewsPerCell, cCells * cViewsPerCell * 2);
    const char* names[] = {"view update of every changed view", "view repolock of every file",
                           "view repounlock of every file", "view commit of every changed file"};
    const char* plain[] = {"svn update of the view folders", "svn lock --targets", "svn unlock --targets",
                           "svn commit --targets"};
    const double goals[] = {1.5, 2.0, 2.0, 1.5};
    for (int i = 0; i < 4; ++i)
        std::printf("%-36s %7.3f s  %-32s %7.3f s  %.2fx (goal %.1fx)\n", names[i], seconds[2 * i + 1], plain[i],
                    seconds[2 * i], seconds[2 * i + 1] / seconds[2 * i], goals[i]);
    qor::cmd::TCommandRegistry::Destroy();
    Tcl_DeleteInterp(interp);
    return 0;
}
