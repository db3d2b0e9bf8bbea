// The object tables on a large design (20 libraries x 2,000 cells x 5 views =
// 200,000 views): from opening the library definitions to a Views table that
// holds every view with its View Type, beside the bare scan of the same
// folders in the same run; then sorting, filtering, selecting all and Show
// only selected on that table, and the memory the tables add per row.
//
// The design is shared with bench_open_design: generated once into
// $CELLARIUM_BENCH_DIR (default: a folder under the system's temporary
// folder) before anything is timed, and read once untimed so that every
// measurement sees a warm cache. The bare scan runs first; the measurements
// after it print their time as a multiple of it (x_floor). Runs on Qt's
// offscreen platform unless QT_QPA_PLATFORM says else.

#include "bench/designgen/BareScan.h"
#include "bench/designgen/DesignGenerator.h"

#include "panes/ReportControl.h"
#include "panes/TabsView.h"

#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace cellarium::designgen;
using qor::gui::TColumnFilter;
using qor::gui::TReportControl;
using qor::gui::TTabsView;
namespace attr = qor::core::attr;

namespace {

struct TBench {
    fs::path libDefs;
    std::vector<std::string> libraryFolders;
    std::int64_t views = 0;
};

TBench& Bench()
{
    static TBench bench = [] {
        TDesignShape shape;
        shape.libraries = 20;
        shape.cellsPerLibrary = 2000;
        shape.viewsPerCell = 5;
        const char* env = std::getenv("CELLARIUM_BENCH_DIR");
        const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "cellarium-bench-20x2000x5";
        TBench result;
        if (!fs::exists(dir / "lib.defs")) {
            std::fprintf(stderr, "generating the design in %s ...\n", dir.c_str());
            gGenerateDesign(dir, shape);
        }
        result.libDefs = dir / "lib.defs";
        for (int i = 0; i < shape.libraries; ++i)
            result.libraryFolders.push_back((dir / (shape.libraryPrefix + std::to_string(i))).string());
        result.views = static_cast<std::int64_t>(shape.libraries) * shape.cellsPerLibrary * shape.viewsPerCell;
        gBareScan(result.libraryFolders); // the same warm cache for every measurement
        return result;
    }();
    return bench;
}

/// Opens the design and fills a tabs view with every library; the Views
/// table then holds every view, and each row's View Type is read.
std::size_t OpenToViewsTable(TTabsView& view)
{
    qor::core::TCore::ResetInstance();
    auto& core = qor::core::TCore::GetInstance();
    core.OpenLibDefs(gFromStandardUtf8(Bench().libDefs.string()));
    view.RefreshTables(core.GetLibraries(true));
    view.Flush();
    TReportControl& views = *view.GetTable(qor::gui::eViewsTab);
    std::size_t typed = 0;
    for (const auto& object : views.GetModel().GetVisible())
        if (!object->GetAttributes().Get(attr::kViewType)->GetValue().IsEmpty())
            ++typed;
    return typed;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// The bare scan's median time in this run (0 before BM_BareScan ran).
double g_floorSeconds = 0;

/// Reports the mean time of the iterations as a multiple of the floor.
void ReportRatio(benchmark::State& state, double totalSeconds)
{
    if (g_floorSeconds > 0 && state.iterations() > 0)
        state.counters["x_floor"] = totalSeconds / static_cast<double>(state.iterations()) / g_floorSeconds;
}

void BM_BareScan(benchmark::State& state)
{
    TBareScanResult result;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = gBareScan(Bench().libraryFolders);
        times.push_back(Seconds(start));
        benchmark::DoNotOptimize(result.views);
    }
    std::sort(times.begin(), times.end());
    g_floorSeconds = times[times.size() / 2];
    state.counters["views"] = static_cast<double>(result.views);
}
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenToViewsTable(benchmark::State& state)
{
    std::size_t typed = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TTabsView view;
        typed = OpenToViewsTable(view);
        total += Seconds(start);
        state.PauseTiming();
        view.Reset();
        state.ResumeTiming();
    }
    ReportRatio(state, total);
    state.counters["views"] = static_cast<double>(typed);
    if (static_cast<std::int64_t>(typed) != Bench().views)
        state.SkipWithError("the Views table misses views or view types");
}
BENCHMARK(BM_OpenToViewsTable)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One tabs view on the open design for the table operations below, and the
/// memory the tables take per row on top of the model.
struct TOpenTables {
    TTabsView view;
    double bytesPerRow = 0;
    TOpenTables()
    {
        qor::core::TCore::ResetInstance();
        auto& core = qor::core::TCore::GetInstance();
        core.OpenLibDefs(gFromStandardUtf8(Bench().libDefs.string()));
        // The model's own part: every object loaded and its attributes read.
        std::size_t rows = 0;
        for (const auto& library : core.GetLibraries(true)) {
            library->GetAttributes().Get(attr::kPath);
            for (const auto& cell : library->GetObjects()) {
                cell->GetAttributes().Get(attr::kPath);
                ++rows;
                if (auto container = std::dynamic_pointer_cast<qor::core::TContainerDmObject>(cell))
                    for (const auto& v : container->GetObjects()) {
                        v->GetAttributes().Get(attr::kPath);
                        ++rows;
                    }
            }
        }
        const std::int64_t before = gResidentBytes();
        view.resize(1200, 800);
        view.show();
        view.RefreshTables(core.GetLibraries(true));
        view.Flush();
        TReportControl& views = *view.GetTable(qor::gui::eViewsTab);
        views.SetColumnSort(views.FindColumn(attr::kView), true);
        views.SelectAllRows();
        QApplication::processEvents();
        bytesPerRow = static_cast<double>(gResidentBytes() - before) / static_cast<double>(rows);
        views.ClearSelectionAndNotify();
        views.SetColumnSort(views.FindColumn(attr::kView), false);
        views.Flush();
    }
    TReportControl& Views() { return *view.GetTable(qor::gui::eViewsTab); }
};

TOpenTables& Tables()
{
    static TOpenTables tables;
    return tables;
}

void BM_TableMemory(benchmark::State& state)
{
    double bytesPerRow = 0;
    for (auto _ : state)
        bytesPerRow = Tables().bytesPerRow;
    state.counters["bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_TableMemory)->Iterations(1);

/// The first sort of a freshly opened design: each row's value is read for
/// the first time (Modified: from the disk).
void RunFirstSort(benchmark::State& state, const char* column)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TTabsView view;
        OpenToViewsTable(view);
        TReportControl& views = *view.GetTable(qor::gui::eViewsTab);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        views.SetColumnSort(views.FindColumn(column), true);
        views.Flush();
        total += Seconds(start);
        state.PauseTiming();
        view.Reset();
        state.ResumeTiming();
    }
    ReportRatio(state, total);
}

void BM_FirstSortByCell(benchmark::State& state) { RunFirstSort(state, attr::kCell); }
BENCHMARK(BM_FirstSortByCell)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FirstSortByModified(benchmark::State& state) { RunFirstSort(state, attr::kModified); }
BENCHMARK(BM_FirstSortByModified)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SortOneColumn(benchmark::State& state)
{
    TReportControl& views = Tables().Views();
    bool ascending = true;
    for (auto _ : state) {
        views.SetColumnSort(views.FindColumn(attr::kCell), true, ascending);
        views.Flush();
        ascending = !ascending;
    }
    views.SetColumnSort(views.FindColumn(attr::kCell), false);
    views.Flush();
    state.counters["rows"] = static_cast<double>(views.GetVisibleCount());
}
BENCHMARK(BM_SortOneColumn)->Unit(benchmark::kMillisecond)->Iterations(4);

// The worst case: every value distinct (the path of each view).
void BM_SortByPath(benchmark::State& state)
{
    TReportControl& views = Tables().Views();
    bool ascending = false;
    for (auto _ : state) {
        views.SetColumnSort(views.FindColumn(attr::kPath), true, ascending);
        views.Flush();
        ascending = !ascending;
    }
    views.SetColumnSort(views.FindColumn(attr::kPath), false);
    views.Flush();
}
BENCHMARK(BM_SortByPath)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SortTwoColumns(benchmark::State& state)
{
    TReportControl& views = Tables().Views();
    bool ascending = true;
    for (auto _ : state) {
        views.SetColumnSort(views.FindColumn(attr::kViewType), true, ascending);
        views.SetColumnSort(views.FindColumn(attr::kView), true, !ascending);
        views.Flush();
        ascending = !ascending;
    }
    views.SetColumnSort(views.FindColumn(attr::kViewType), false);
    views.SetColumnSort(views.FindColumn(attr::kView), false);
    views.Flush();
}
BENCHMARK(BM_SortTwoColumns)->Unit(benchmark::kMillisecond)->Iterations(4);

// Times setting one column's filter; clearing it again stays out of the timing.
void RunColumnFilter(benchmark::State& state, const char* attribute, const TColumnFilter& filter)
{
    TReportControl& views = Tables().Views();
    const int column = views.FindColumn(attribute);
    for (auto _ : state) {
        views.SetColumnFilter(column, filter);
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(views.GetVisibleCount());
        views.SetColumnFilter(column, TColumnFilter());
        state.ResumeTiming();
    }
}

void BM_ValueFilter(benchmark::State& state)
{
    TColumnFilter filter;
    filter.excluded = {CStringU("layout"), CStringU("symbol")};
    RunColumnFilter(state, attr::kView, filter);
}
BENCHMARK(BM_ValueFilter)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_PatternFilter(benchmark::State& state)
{
    TColumnFilter filter;
    filter.pattern = "cell1*7";
    filter.wildcard = true;
    RunColumnFilter(state, attr::kCell, filter);
}
BENCHMARK(BM_PatternFilter)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SelectAll(benchmark::State& state)
{
    TReportControl& views = Tables().Views();
    for (auto _ : state) {
        views.SelectAllRows();
        benchmark::DoNotOptimize(views.GetSelectedCount());
        state.PauseTiming();
        views.ClearSelectionAndNotify();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(4);

// Ctrl+A as the user presses it on the table.
void BM_CtrlA(benchmark::State& state)
{
    TReportControl& views = Tables().Views();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(&views, &press);
        QApplication::processEvents();
        state.PauseTiming();
        state.counters["selected"] = static_cast<double>(views.GetSelectedCount());
        views.ClearSelectionAndNotify();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CtrlA)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ShowOnlySelected(benchmark::State& state)
{
    TReportControl& views = Tables().Views();
    for (auto _ : state) {
        state.PauseTiming();
        views.SelectAllRows();
        state.ResumeTiming();
        views.ShowOnlySelected();
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(views.GetVisibleCount());
        views.ShowAll();
        views.ClearSelectionAndNotify();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowOnlySelected)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench(); // generated and warmed before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
