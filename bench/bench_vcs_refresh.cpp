// Reading the version-control state of a managed design of 20,000 views:
// "workingcopy refresh" and "view refresh" of every view, each against one
// "svn status -u --xml" of the working copy timed in the same run. The goal
// is each refresh within 2x that status.
//
// The repository and working copy are made once into $CELLARIUM_BENCH_DIR
// (default: a folder under the system's temporary folder) and reused; the
// design is opened and a warm-up run of each measurement is made before
// anything is timed; the three measurements take turns. Prints seconds
// (median of the runs) and the ratios.
// $CELLARIUM_BENCH_VCS_CELLS=25 gives a design of 2,000 views instead.
//
// Both refreshes make one "svn status -u -v --xml" run (-v for the last
// changed revision of every item), which alone takes about 1.2x the plain
// status; the program reads its answer while svn writes it.

#include "bench/TurnTimer.h"
#include "bench/designgen/BareScan.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"
#include "platform/vcs/SvnProcess.h"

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

constexpr int cLibraries = 4;
constexpr int cViewsPerCell = 20; // 4 x 250 x 20 = 20,000 views
constexpr int cRounds = 5;

/// 250, or $CELLARIUM_BENCH_VCS_CELLS for a smaller trial run.
int gCellsPerLibrary()
{
    const char* env = std::getenv("CELLARIUM_BENCH_VCS_CELLS");
    const int cells = env ? std::atoi(env) : 0;
    return cells > 0 ? cells : 250;
}
const int cCellsPerLibrary = gCellsPerLibrary();

bool gSvn(const QStringList& arguments)
{
    const auto output = qvcs::svn::gRunSvn(arguments);
    if (!output.Succeeded())
        std::fprintf(stderr, "svn %s failed: %s\n", arguments.front().toUtf8().constData(), output.err.constData());
    return output.Succeeded();
}

/// The working copy with its design, managed; made once.
fs::path gMakeManagedDesign()
{
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    const fs::path base = (env && *env ? fs::path(env) : fs::temp_directory_path()) /
                          ("cellarium-bench-vcs-" + std::to_string(cLibraries * cCellsPerLibrary * cViewsPerCell));
    const fs::path wc = base / "wc";
    if (fs::exists(base / "ready"))
        return wc;
    fs::remove_all(base);
    fs::create_directories(base / "design");
    // The design is written into a plain folder and imported in one
    // commit, then checked out: far quicker than adding and committing
    // tens of thousands of items in a working copy.
    const fs::path design = base / "design";
    std::ofstream defs(design / "lib.defs");
    for (int l = 0; l < cLibraries; ++l) {
        const std::string lib = "lib" + std::to_string(l);
        defs << "DEFINE " << lib << " " << lib << "\n";
        for (int c = 0; c < cCellsPerLibrary; ++c)
            for (int v = 0; v < cViewsPerCell; ++v) {
                const fs::path view = design / lib / ("cell" + std::to_string(c)) / ("view" + std::to_string(v));
                fs::create_directories(view);
                std::ofstream(view / "master.tag") << "shapes.txt\n";
                std::ofstream(view / "shapes.txt") << "rectangle 0 0 " << v << " " << c << "\n";
            }
    }
    defs.close();
    const QString repo = QString::fromStdString((base / "repo").string());
    if (std::system(("svnadmin create '" + repo.toStdString() + "'").c_str()) != 0)
        return {};
    std::fprintf(stderr, "importing and checking out the design once...\n");
    const QString url = "file://" + repo;
    if (!gSvn({"import", "-q", "-m", "design", "--", QString::fromStdString(design.string()), url}) ||
        !gSvn({"checkout", "-q", "--", url + "@", QString::fromStdString(wc.string())}))
        return {};
    fs::remove_all(design);
    std::ofstream(base / "ready") << "ok\n";
    return wc;
}

/// Median seconds of each run, the runs taking turns (see TurnTimer.h).
std::vector<double> gSeconds(const std::vector<std::function<void()>>& runs)
{
    return cellarium::bench::gMedianSeconds(runs, cRounds);
}

} // namespace

int main()
{
    const fs::path wc = gMakeManagedDesign();
    if (wc.empty())
        return 1;
    Tcl_FindExecutable(nullptr);
    auto log = qlog::TLog::CreateLog(CStringU("bench-vcs"));
    Tcl_Interp* interp = Tcl_CreateInterp();
    qor::cmd::TCommandRegistry::Create(interp, log.get());
    auto& registry = *qor::cmd::TCommandRegistry::GetInstance();
    qor::cmd::gRegisterLibDefsCommands(registry);
    qor::cmd::gRegisterViewVcsCommands(registry);
    qor::cmd::gRegisterWorkingCopyCommands(registry);
    auto eval = [&](const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL) != TCL_OK) {
            std::fprintf(stderr, "%s: %s\n", script.substr(0, 60).c_str(), Tcl_GetStringResult(interp));
            std::exit(1);
        }
    };
    eval("libdefs open -path {" + (wc / "lib.defs").string() + "}");

    std::string views = "view refresh -views {";
    for (int l = 0; l < cLibraries; ++l)
        for (int c = 0; c < cCellsPerLibrary; ++c)
            for (int v = 0; v < cViewsPerCell; ++v)
                views += "{lib" + std::to_string(l) + " cell" + std::to_string(c) + " view" + std::to_string(v) + "} ";
    views += "}";

    const QString root = QString::fromStdString(wc.string());
    auto plainStatus = [&] {
        if (!gSvn({"status", "-u", "--xml", "--", root + "@"}))
            std::exit(1);
    };
    const std::vector<double> seconds =
        gSeconds({plainStatus, [&] { eval("workingcopy refresh"); }, [&] { eval(views); }});
    const double status = seconds[0], workingCopy = seconds[1], allViews = seconds[2];

    std::printf("views: %d\n", cLibraries * cCellsPerLibrary * cViewsPerCell);
    std::printf("svn status -u --xml of the working copy: %.3f s\n", status);
    std::printf("workingcopy refresh:                     %.3f s (%.2fx)\n", workingCopy, workingCopy / status);
    std::printf("view refresh of every view:              %.3f s (%.2fx)\n", allViews, allViews / status);
    std::printf("peak resident memory of the program:     %.0f MiB\n",
                cellarium::designgen::gPeakResidentBytes() / (1024.0 * 1024.0));
    std::printf("goal: each refresh within 2x the status\n");
    qor::cmd::TCommandRegistry::Destroy();
    Tcl_DeleteInterp(interp);
    return 0;
}
