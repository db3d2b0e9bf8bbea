// A change of a large property file against the read of the same file:
// "property new" on a cell whose property file holds 1, 4 and 16 MiB (the
// bound), each beside "property get" of a property of that file, which
// reads and parses it whole. The goal is the change within 4x the read at
// every size, so that the change is as linear as the read.
//
// The design is made once into $CELLARIUM_BENCH_DIR (default: a folder under
// the system's temporary folder). Each change starts from the same file
// (written back untimed); the reads and changes take turns, after a
// warm-up. Prints seconds (median of the runs) and the ratio.

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/PropertyCommands.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"

#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int cRounds = 5;

// A property file of about @p bytes: one string property a line.
std::string PropertyText(long long bytes)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes));
    const std::string value(80, 'v');
    for (int i = 0;; ++i) {
        std::string line = "string\tp" + std::to_string(i) + "\t" + value + "\n";
        if (static_cast<long long>(text.size() + line.size()) > bytes)
            break;
        text += line;
    }
    return text;
}

fs::path MakeDesign()
{
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    const fs::path base = (env && *env ? fs::path(env) : fs::temp_directory_path()) / "cellarium-bench-properties";
    fs::create_directories(base / "lib0" / "cell0");
    std::ofstream(base / "lib.defs") << "DEFINE lib0 lib0\n";
    return base;
}

void WriteWhole(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    const fs::path design = MakeDesign();
    const fs::path file = design / "lib0" / "cell0" / ".cellarium-properties";
    Tcl_FindExecutable(nullptr);
    auto log = qlog::TLog::CreateLog(CStringU("bench-properties"));
    Tcl_Interp* interp = Tcl_CreateInterp();
    qor::cmd::TCommandRegistry::Create(interp, log.get());
    auto& registry = *qor::cmd::TCommandRegistry::GetInstance();
    qor::cmd::gRegisterLibDefsCommands(registry);
    qor::cmd::gRegisterPropertyCommands(registry);
    auto eval = [&](const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL) != TCL_OK) {
            std::fprintf(stderr, "%s: %s\n", script.substr(0, 60).c_str(), Tcl_GetStringResult(interp));
            std::exit(1);
        }
    };
    eval("libdefs open -path {" + (design / "lib.defs").string() + "}");
    auto& core = qor::core::TCore::GetInstance();

    std::printf("%-8s %-14s %-14s %s\n", "file", "property get", "property new", "ratio");
    for (const int mebibytes : {1, 4, 16}) {
        const std::string text = PropertyText(static_cast<long long>(mebibytes) << 20);
        WriteWhole(file, text);
        const auto cell = core.FindLibrary(CStringU("lib0"))->FindContainer(CStringU("cell0"));
        std::vector<double> reads, changes;
        for (int round = 0; round <= cRounds; ++round) {
            cell->InvalidateCache();
            auto start = std::chrono::steady_clock::now();
            eval("property get -property p0 -incell {lib0 cell0}");
            const double read = Seconds(start);

            WriteWhole(file, text);
            cell->InvalidateCache();
            start = std::chrono::steady_clock::now();
            eval("property new -name added -type string -value v -incells {{lib0 cell0}}");
            const double change = Seconds(start);
            WriteWhole(file, text);
            if (round == 0)
                continue; // warm-up
            reads.push_back(read);
            changes.push_back(change);
        }
        const double read = Median(reads), change = Median(changes);
        std::printf("%2d MiB   %8.3f s     %8.3f s     %.2fx\n", mebibytes, read, change, change / read);
    }
    std::printf("goal: property new within 4x the read at every size\n");
    qor::cmd::TCommandRegistry::Destroy();
    Tcl_DeleteInterp(interp);
    return 0;
}
