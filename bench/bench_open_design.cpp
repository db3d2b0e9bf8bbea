// Opening a large design (20 libraries x 2,000 cells x 5 views) through the
// model, beside a bare readdir scan of the same folders in the same run.
//
// The design is generated once into $CELLARIUM_BENCH_DIR (default: a folder
// under the system's temporary folder) and reused by later runs. Both
// measurements run after one warming scan, so they see the same cache state.

#include "bench/designgen/BareScan.h"
#include "bench/designgen/DesignFormats.h"
#include "bench/designgen/DesignGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifdef CELLARIUM_BENCH_WITH_MODEL
#include "bench/ModelOpen.h"
#endif

namespace fs = std::filesystem;
using namespace cellarium::designgen;

namespace {

TDesignShape BenchShape()
{
    TDesignShape shape;
    shape.libraries = 20;
    shape.cellsPerLibrary = 2000;
    shape.viewsPerCell = 5;
    return shape;
}

struct TBenchDesign {
    TGeneratedDesign design;
    std::vector<std::string> libraryFolders;
};

TBenchDesign& Design()
{
    static TBenchDesign bench = [] {
        TDesignShape shape = BenchShape();
        const char* env = std::getenv("CELLARIUM_BENCH_DIR");
        fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "cellarium-bench-20x2000x5";
        TBenchDesign result;
        if (fs::exists(dir / "lib.defs")) {
            result.design.libDefs = dir / "lib.defs";
            for (int i = 0; i < shape.libraries; ++i)
                result.design.libraries.push_back(shape.libraryPrefix + std::to_string(i));
            result.design.cells = static_cast<std::int64_t>(shape.libraries) * shape.cellsPerLibrary;
            result.design.views = result.design.cells * shape.viewsPerCell;
        } else {
            std::fprintf(stderr, "generating the design in %s ...\n", dir.c_str());
            result.design = gGenerateDesign(dir, shape);
        }
        for (const std::string& name : result.design.libraries)
            result.libraryFolders.push_back((dir / name).string());
        gBareScan(result.libraryFolders); // warm the cache for both measurements
        return result;
    }();
    return bench;
}

void BM_BareScan(benchmark::State& state)
{
    TBenchDesign& bench = Design();
    TBareScanResult result;
    for (auto _ : state) {
        result = gBareScan(bench.libraryFolders);
        benchmark::DoNotOptimize(result);
    }
    state.counters["views"] = static_cast<double>(result.views);
    if (result.views != bench.design.views)
        state.SkipWithError("the bare scan missed views");
}

#ifdef CELLARIUM_BENCH_WITH_MODEL
// state.range(0): 1 also reads every view's type, as the bare scan reads every master.tag.
void BM_ModelOpen(benchmark::State& state)
{
    TBenchDesign& bench = Design();
    // Resident growth is only meaningful for the first open in this process:
    // later opens reuse the pages freed by the ones before.
    static bool firstInProcess = true;
    std::int64_t views = 0;
    double bytesPerView = -1;
    for (auto _ : state) {
        std::int64_t before = gResidentBytes();
        views = gOpenDesignThroughModel(bench.design.libDefs.string(), state.range(0) != 0);
        if (firstInProcess) {
            bytesPerView = views ? static_cast<double>(gResidentBytes() - before) / views : 0;
            firstInProcess = false;
        }
        state.PauseTiming();
        gCloseDesignOfModel();
        state.ResumeTiming();
    }
    state.counters["views"] = static_cast<double>(views);
    if (bytesPerView >= 0)
        state.counters["bytes_per_view"] = bytesPerView;
    if (views != bench.design.views)
        state.SkipWithError("the model did not load every view");
}
BENCHMARK(BM_ModelOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
