// Two shapes that any member of a design's group can make, each beside its
// bare work in the same run:
//  - markers: 20,000 empty files named like the markers of pending changes
//    beside a design of 20 libraries x 100 cells x 2 views; the open and one
//    property change against the same on the design without them (goal:
//    at most 2x), and against one listing of the folder;
//  - many folders: "property new" over 20,000 cells of 4 libraries against
//    the bare pass (read each cell's property file, write a new one beside
//    it, rename it over).
//
// Designs are made once into $CELLARIUM_BENCH_DIR (default: a folder under
// the system's temporary folder) and reused. Each measurement has a warm-up
// run; the runs of one shape take turns. Prints seconds (median of the
// runs) and the ratios. For a trial run, $CELLARIUM_BENCH_CELLS_PER_LIBRARY
// (default 5,000) makes the many-folders design smaller and
// $CELLARIUM_BENCH_ROUNDS (default 5) sets the timed runs.

#include "bench/TurnTimer.h"
#include "bench/designgen/DesignGenerator.h"
#include "bench/designgen/DesignShape.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/LibraryCommands.h"
#include "platform/cmd/PropertyCommands.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"

#include <tcl.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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
using cellarium::designgen::TDesignShape;

namespace {

int gFromEnvironment(const char* name, int fallBack)
{
    const char* env = std::getenv(name);
    const int value = env ? std::atoi(env) : 0;
    return value > 0 ? value : fallBack;
}

constexpr int cMarkers = 20000;
const int cRounds = gFromEnvironment("CELLARIUM_BENCH_ROUNDS", 5);
constexpr int cManyLibraries = 4;
const int cManyCellsPerLibrary = gFromEnvironment("CELLARIUM_BENCH_CELLS_PER_LIBRARY", 5000);

fs::path gBase()
{
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    return (env && *env ? fs::path(env) : fs::temp_directory_path()) / "cellarium-bench-markers";
}

/// A generated design in base/name, made once.
fs::path gDesign(const std::string& name, const TDesignShape& shape, int markers)
{
    const fs::path folder = gBase() / name;
    if (fs::exists(folder / "ready"))
        return folder / "lib.defs";
    fs::remove_all(folder);
    fs::create_directories(folder);
    cellarium::designgen::gGenerateDesign(folder, shape);
    for (int m = 0; m < markers; ++m)
        std::ofstream(folder / (".cellarium-journal-far_1-" + std::to_string(100000 + m) + "-" + std::to_string(m)));
    std::ofstream(folder / "ready") << "ok\n";
    return folder / "lib.defs";
}

/// Median seconds of each run, the runs taking turns (see TurnTimer.h).
std::vector<double> gSeconds(const std::vector<std::function<void()>>& runs)
{
    return cellarium::bench::gMedianSeconds(runs, cRounds);
}

/// One listing of a folder: the bare work the markers ask for.
void gList(const fs::path& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (::readdir(dir)) {
    }
    ::closedir(dir);
}

/// Reads each file, writes a new one beside it and renames it over.
void gRewriteEach(const std::vector<fs::path>& files, const std::string& line)
{
    for (const fs::path& file : files) {
        std::string text;
        if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
        }
        text += line;
        const fs::path temporary = file.parent_path() / ".bench-write";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        (void)!::write(fd, text.data(), text.size());
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), file.c_str());
    }
}

} // namespace

int main()
{
    TDesignShape shape;
    shape.libraries = 20;
    shape.cellsPerLibrary = 100;
    shape.viewsPerCell = 2;
    shape.instancesPerView = 0;
    shape.categoriesPerLibrary = 0;
    shape.propertiesPerCell = 1;
    const fs::path plain = gDesign("plain", shape, 0);
    const fs::path marked = gDesign("marked", shape, cMarkers);
    TDesignShape many;
    many.libraries = cManyLibraries;
    many.cellsPerLibrary = cManyCellsPerLibrary;
    many.viewsPerCell = 1;
    many.instancesPerView = 0;
    many.categoriesPerLibrary = 0;
    many.propertiesPerCell = 1;
    const fs::path manyDefs = gDesign("many-" + std::to_string(cManyCellsPerLibrary), many, 0);

    Tcl_FindExecutable(nullptr);
    auto log = qlog::TLog::CreateLog(CStringU("bench-markers"));
    Tcl_Interp* interp = Tcl_CreateInterp();
    qor::cmd::TCommandRegistry::Create(interp, log.get());
    auto& registry = *qor::cmd::TCommandRegistry::GetInstance();
    qor::cmd::gRegisterLibDefsCommands(registry);
    qor::cmd::gRegisterLibraryCommands(registry);
    qor::cmd::gRegisterPropertyCommands(registry);
    int value = 0;
    const std::string run = std::to_string(::getpid()); // names no earlier run of the reused designs used
    auto eval = [&](const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL) != TCL_OK) {
            std::fprintf(stderr, "%s: %s\n", script.substr(0, 60).c_str(), Tcl_GetStringResult(interp));
            std::exit(1);
        }
    };
    const auto open = [&](const fs::path& defs) { eval("libdefs open -path {" + defs.string() + "}"); };
    const auto change = [&](const fs::path& defs) {
        open(defs);
        eval("property new -name p" + run + "_" + std::to_string(value++) +
             " -type string -value v -incells {{lib0 cell0}}");
    };

    std::printf("markers: a design of %d libraries x %d cells x %d views\n", shape.libraries, shape.cellsPerLibrary,
                shape.viewsPerCell);
    const auto markers = gSeconds({[&] { open(plain); }, [&] { open(marked); }, [&] { change(plain); },
                                   [&] { change(marked); }, [&] { gList(marked.parent_path()); }});
    std::printf("  open without markers      %8.3f s\n", markers[0]);
    std::printf("  open with %d markers   %8.3f s  %.2fx (goal <= 2x)\n", cMarkers, markers[1],
                markers[1] / markers[0]);
    std::printf("  open + change, without    %8.3f s\n", markers[2]);
    std::printf("  open + change, with       %8.3f s  %.2fx (goal <= 2x)\n", markers[3], markers[3] / markers[2]);
    std::printf("  one listing of the folder %8.3f s  (the open with markers is %.1fx it)\n", markers[4],
                markers[1] / markers[4]);

    std::string cells;
    std::vector<fs::path> files;
    for (int l = 0; l < many.libraries; ++l)
        for (int c = 0; c < many.cellsPerLibrary; ++c) {
            const std::string lib = "lib" + std::to_string(l), cell = "cell" + std::to_string(c);
            cells += " {" + lib + " " + cell + "}";
            files.push_back(manyDefs.parent_path() / lib / cell / ".cellarium-properties");
        }
    open(manyDefs);
    const auto folders = gSeconds({[&] {
                                       eval("property new -name q" + run + "_" + std::to_string(value++) +
                                            " -type string -value v -incells {" + cells + "}");
                                   },
                                   [&] { gRewriteEach(files, "string\tbare\tv\n"); }});
    std::printf("many folders: property new over %d cells of %d libraries\n", many.libraries * many.cellsPerLibrary,
                many.libraries);
    std::printf("  property new              %8.3f s\n", folders[0]);
    std::printf("  the bare pass             %8.3f s  (property new is %.2fx it)\n", folders[1],
                folders[0] / folders[1]);
    return 0;
}
