// Moving through the Views table of the large design (20 libraries x 2,000
// cells x 5 views = 200,000 views) with every view selected, in the whole
// window: each key is timed from its press until the window has done all it
// does for it (the tables, the Properties pane, the status bar, the Open
// button, the update pass of the commands' rules) and the event loop is
// about to wait again.
//
//   bench_row_moves [--moves N]
//
// Rows measured: Shift+click on the last view (every view selected from the
// first on), then N times Shift+Up and N times Shift+Down (one row leaves or
// joins 200,000 selected), then Down (from about 200,000 selected to one)
// and N plain Down moves. The design is
// shared with bench_tables ($CELLARIUM_BENCH_DIR, default: the system's
// temporary folder); runs on Qt's offscreen platform unless QT_QPA_PLATFORM
// says else. Under callgrind (valgrind --tool=callgrind --instr-atstart=no)
// only the one-row moves are measured: their instruction count does not
// depend on the machine's load.

#include "bench/designgen/DesignGenerator.h"

#include "app/frame/MainFrame.h"
#include "app/startup/CellariumApp.h"
#include "command/TclQuoting.h"
#include "panes/GuiContext.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace cellarium::designgen;

namespace {

fs::path Design()
{
    TDesignShape shape;
    shape.libraries = 20;
    shape.cellsPerLibrary = 2000;
    shape.viewsPerCell = 5;
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "cellarium-bench-20x2000x5";
    if (!fs::exists(dir / "lib.defs")) {
        std::fprintf(stderr, "generating the design in %s ...\n", dir.c_str());
        gGenerateDesign(dir, shape);
    }
    return dir / "lib.defs";
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

/// The window thread's processor time: what a move costs, whatever else the
/// machine is busy with.
double ThreadCpu()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<double> g_cpu; ///< the window thread's time of each timed key

/// Runs the event loop until it is about to wait: what the key set off is
/// done, the idle update pass of the rules included (it runs on the same
/// signal, connected before this one).
void UntilIdle()
{
    QEventLoop loop;
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                         &QEventLoop::quit, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &loop, [] {}, Qt::QueuedConnection); // the loop wakes at least once
    loop.exec();
    QObject::disconnect(idle);
}

/// The time of one key on the table, until the window rests.
double TimeKey(QWidget* table, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const double t0 = Now(), c0 = ThreadCpu();
    QTest::keyClick(table, key, modifiers);
    UntilIdle();
    g_cpu.push_back(ThreadCpu() - c0);
    return Now() - t0;
}

struct TFigures {
    std::vector<double> times;
    double Median() const
    {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double Worst() const { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
};

void Row(const char* what, const TFigures& figures, std::size_t selected, double goal)
{
    std::printf("%-44s median %7.1f ms, worst %7.1f ms (%zu keys; %zu selected after)%s\n", what,
                figures.Median() * 1000, figures.Worst() * 1000, figures.times.size(), selected,
                goal > 0 ? (figures.Median() <= goal ? "  goal met" : "  goal NOT met") : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int moves = 15;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--moves") && i + 1 < argc)
            moves = std::max(1, std::atoi(argv[++i]));
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path libDefs = Design();

    // The program's settings, desktop registration and runtime files stay in
    // a folder of the benchmark's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    QApplication application(argc, argv);
    {
        qor::gui::TCellariumApp app(home.filePath(QStringLiteral("profile.ini")));
        if (!app.InitInstance({})) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        const auto run = [&](const std::string& command) {
            return app.ExecuteCommand(CStringU(command), qor::gui::eResultLogged);
        };
        if (run("libdefs open -path " + qor::gui::gTclSanitizeInputU(CStringU(libDefs.string())).GetBytes()) != 0 ||
            run("window activate -viewspane") != 0) {
            std::fprintf(stderr, "the design did not open\n");
            return 1;
        }
        qor::gui::TMainFrame& frame = *app.GetMainFrame();
        frame.show();
        auto* table = qobject_cast<QAbstractItemView*>(frame.GetTabs()->currentWidget());
        if (table == nullptr) {
            std::fprintf(stderr, "no Views table\n");
            return 1;
        }
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        (void)QTest::qWaitForWindowActive(&frame);
        table->setFocus(Qt::TabFocusReason);
        UntilIdle();
        const auto selected = [&] { return frame.GetContext().Selection().objects.size(); };

        std::printf("cores: %u; %s views in the table\n", std::thread::hardware_concurrency(),
                    std::to_string(table->model()->rowCount()).c_str());
        TFigures home1, all, up, down, toOne, plain;
        // The first view alone (the anchor of Shift moves), then every view.
        TimeKey(table, Qt::Key_Home, Qt::ControlModifier);
        TimeKey(table, Qt::Key_Down, Qt::NoModifier);
        home1.times.push_back(TimeKey(table, Qt::Key_Up, Qt::NoModifier));
        table->scrollToBottom();
        UntilIdle();
        const QModelIndex last = table->model()->index(table->model()->rowCount() - 1, 0);
        const double t0 = Now();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, table->visualRect(last).center());
        UntilIdle();
        all.times.push_back(Now() - t0);
        Row("Shift+click on the last view (select every view)", all, selected(), 0);
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < moves; ++i)
            up.times.push_back(TimeKey(table, Qt::Key_Up, Qt::ShiftModifier));
        CALLGRIND_STOP_INSTRUMENTATION;
        Row("Shift+Up (one row leaves the selection)", up, selected(), 0.05);
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < moves; ++i)
            down.times.push_back(TimeKey(table, Qt::Key_Down, Qt::ShiftModifier));
        CALLGRIND_STOP_INSTRUMENTATION;
        Row("Shift+Down (one row joins the selection)", down, selected(), 0.05);
        TFigures oneRow;
        oneRow.times = up.times;
        oneRow.times.insert(oneRow.times.end(), down.times.begin(), down.times.end());
        Row("one-row moves with 200,000 selected", oneRow, selected(), 0.05);
        // The last 2 x moves keys: the window thread's processor time of each.
        TFigures cpu;
        cpu.times.assign(g_cpu.end() - 2 * moves, g_cpu.end());
        Row("  their window thread's processor time", cpu, selected(), 0.05);
        for (int i = 0; i < moves; ++i)
            TimeKey(table, Qt::Key_Up, Qt::ShiftModifier);
        toOne.times.push_back(TimeKey(table, Qt::Key_Down, Qt::NoModifier));
        Row("Down from 200,000 selected to one", toOne, selected(), 0);
        for (int i = 0; i < moves; ++i)
            plain.times.push_back(TimeKey(table, Qt::Key_Down, Qt::NoModifier));
        Row("Down with one selected", plain, selected(), 0.05);
        frame.hide();
    }
    return 0;
}
