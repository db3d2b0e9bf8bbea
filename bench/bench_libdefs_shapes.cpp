// Opening library definitions files of unusual shapes through the model,
// each beside its bare work in the same run:
//  - 4k to 32k libraries, each its own folder (DEFINE Lnnnnn ./Lnnnnn),
//    against the bare scan of the same folders (scan-floor);
//  - 50k to 200k DEFINE lines that all name one folder, against reading
//    the file plus the scan of that folder.
// Every shape is made before anything is timed; each row runs in a child
// process of its own (one untimed warm-up open, then timed opens), which
// reports its peak memory from /proc/self/status. Prints seconds, the ratio
// to the floor and the growth per doubling.
//
// usage: bench_libdefs_shapes [WORK_FOLDER]   (default: a folder under the
// system's temporary folder; shapes made there are reused)

#include "platform/core/TCore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 3;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Number(int n, int width)
{
    std::string text = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

void WriteView(const fs::path& view)
{
    fs::create_directories(view);
    std::ofstream(view / "master.tag") << "-- Master.tag File, Rev:1.0\nsch.oa\n";
    std::ofstream(view / "sch.oa") << "x";
}

struct TShape {
    std::string name;
    fs::path libDefs;
    fs::path scanRoot; ///< what scan-floor lists (its sub-folders are libraries)
    int count = 0;     ///< libraries or lines
    bool aliases = false;
};

// `count` libraries, each its own folder with one cell and one view.
TShape Libraries(const fs::path& work, int count)
{
    TShape shape{"libraries", work / ("libs-" + std::to_string(count)) / "lib.defs",
                 work / ("libs-" + std::to_string(count)) / "libs", count, false};
    if (fs::exists(shape.libDefs))
        return shape;
    std::ostringstream text;
    for (int i = 0; i < count; ++i) {
        const std::string name = "L" + Number(i, 5);
        WriteView(shape.scanRoot / name / "cell" / "schematic");
        text << "DEFINE " << name << " ./libs/" << name << "\n";
    }
    std::ofstream(shape.libDefs) << text.str();
    return shape;
}

// `count` DEFINE lines that all name one folder of one cell and one view.
TShape Aliases(const fs::path& work, int count)
{
    TShape shape{"alias lines", work / ("aliases-" + std::to_string(count)) / "lib.defs",
                 work / ("aliases-" + std::to_string(count)) / "libs", count, true};
    if (fs::exists(shape.libDefs))
        return shape;
    WriteView(shape.scanRoot / "shared" / "cell" / "schematic");
    std::ostringstream text;
    for (int i = 0; i < count; ++i)
        text << "DEFINE A" << Number(i, 6) << " ./libs/shared\n";
    std::ofstream(shape.libDefs) << text.str();
    return shape;
}

long PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Runs `body` in a child process; what it writes to the pipe comes back.
std::string InChild(const std::function<std::string()>& body)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        const std::string text = body();
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// The model's open: seconds (median) and peak memory in MiB.
std::pair<double, double> MeasureOpen(const TShape& shape)
{
    const std::string text = InChild([&] {
        using qor::core::TCore;
        std::size_t libraries = 0;
        const auto open = [&] {
            TCore::GetInstance().OpenLibDefs(CStringU(shape.libDefs.string()));
            libraries = TCore::GetInstance().GetLibraries(true).size();
        };
        open(); // warm-up, untimed
        std::vector<double> times;
        for (int i = 0; i < kRounds; ++i) {
            TCore::ResetInstance(); // the previous design goes untimed
            times.push_back(Seconds(open));
        }
        TCore::ResetInstance();
        if (libraries != static_cast<std::size_t>(shape.count))
            std::fprintf(stderr, "%s %d: %zu libraries opened\n", shape.name.c_str(), shape.count, libraries);
        return std::to_string(Median(times)) + " " + std::to_string(static_cast<double>(PeakKb()) / 1024.0);
    });
    std::istringstream in(text);
    double seconds = -1, mb = -1;
    in >> seconds >> mb;
    return {seconds, mb};
}

// The bare work: scan-floor over the shape's folders, plus (for aliases)
// reading the definitions file.
double MeasureFloor(const TShape& shape)
{
#ifdef CELLARIUM_SCAN_FLOOR
    const std::string command = std::string(CELLARIUM_SCAN_FLOOR) + " '" + shape.scanRoot.string() + "'";
    const auto scan = [&] {
        double seconds = -1;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            long views = 0, bytes = 0;
            if (std::fscanf(pipe, "%ld views, %ld tag bytes, %lf s", &views, &bytes, &seconds) != 3)
                seconds = -1;
            ::pclose(pipe);
        }
        return seconds;
    };
    const auto read = [&] {
        return Seconds([&] {
            std::ifstream in(shape.libDefs, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.empty())
                std::fprintf(stderr, "empty %s\n", shape.libDefs.c_str());
        });
    };
    scan(); // warm-up, untimed
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i)
        times.push_back(scan() + (shape.aliases ? read() : 0.0));
    return Median(times);
#else
    (void)shape;
    return -1;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "cellarium-bench-libdefs-shapes";
    std::vector<TShape> shapes;
    std::fprintf(stderr, "making the shapes in %s ...\n", work.c_str());
    for (int count : {4000, 8000, 16000, 32000})
        shapes.push_back(Libraries(work, count));
    for (int count : {50000, 100000, 200000})
        shapes.push_back(Aliases(work, count));

    std::printf("%-12s %8s %10s %10s %8s %10s %9s\n", "shape", "count", "open s", "floor s", "ratio", "peak MiB",
                "x/double");
    double previous = 0;
    std::string previousName;
    for (const TShape& shape : shapes) {
        const double floor = MeasureFloor(shape);
        const auto [seconds, mb] = MeasureOpen(shape);
        const bool sameKind = previousName == shape.name;
        std::printf("%-12s %8d %10.3f %10.3f %7.2fx %10.1f %8s\n", shape.name.c_str(), shape.count, seconds, floor,
                    floor > 0 ? seconds / floor : 0.0, mb,
                    sameKind && previous > 0 ? (std::to_string(seconds / previous).substr(0, 4) + "x").c_str() : "-");
        std::fflush(stdout);
        previous = seconds;
        previousName = shape.name;
    }
    return 0;
}
