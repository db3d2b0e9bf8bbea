// Opening a library definitions file of many libraries through the model:
// 4,000 and 32,000 libraries (each an empty folder) and 200,000 SOFTDEFINE
// lines of folders that do not exist. Time and memory grow linearly with the
// number of lines: compare the time per line (the "per_line" counter) of the
// three sizes.
//
// The files are generated once into $CELLARIUM_BENCH_DIR (default: a folder
// under the system's temporary folder) and reused by later runs.

#include "platform/core/TCore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// lib.defs of @p count libraries; soft: SOFTDEFINE of missing folders.
std::string MakeLibDefs(int count, bool soft)
{
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    const fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
    const fs::path dir = base / ("cellarium-bench-libdefs-" + std::to_string(count) + (soft ? "-soft" : ""));
    const fs::path file = dir / "lib.defs";
    if (fs::exists(file))
        return file.string();
    fs::create_directories(dir / "libs");
    std::ofstream out(file);
    for (int i = 0; i < count; ++i) {
        const std::string name = "lib" + std::to_string(i);
        if (soft) {
            out << "SOFTDEFINE " << name << " absent/" << name << "\n";
        } else {
            fs::create_directory(dir / "libs" / name);
            out << "DEFINE " << name << " libs/" << name << "\n";
        }
    }
    return file.string();
}

void BM_OpenLibDefs(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool soft = state.range(1) != 0;
    const std::string file = MakeLibDefs(count, soft);
    std::size_t libraries = 0;
    for (auto _ : state) {
        qor::core::TCore::ResetInstance();
        auto report = qor::core::TCore::GetInstance().OpenLibDefs(CStringU(file));
        libraries = qor::core::TCore::GetInstance().GetLibraries(true).size();
        benchmark::DoNotOptimize(report);
    }
    qor::core::TCore::ResetInstance();
    state.counters["libraries"] = static_cast<double>(libraries);
    state.counters["per_line"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_OpenLibDefs)->Args({4000, 0})->Args({32000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
