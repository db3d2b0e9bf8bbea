// The whole program on large designs, driven by start-up scripts: each
// measurement starts the program (offscreen) on a script that marks the time
// and the process's memory at its steps, beside the bare scan of the same
// folders measured in the same run.
//
//   bench_app [--rounds N] [--cold] [--only NAME]
//
// Designs are generated before anything is timed (under $CELLARIUM_BENCH_DIR,
// default: the system's temporary folder) and reused by later runs; every
// warm measurement follows an untimed warming run. --cold empties the page
// cache before each cold measurement (needs root). Figures are medians of the
// rounds; the machine's core count and load are printed with them.
// "refresh" measures workingcopy refresh on the managed design that
// bench_vcs_refresh makes (skipped until that exists). "rest" leaves the
// program alone with every view selected, then again with a script's 100 ms
// timer ticking, and reads its processor time from /proc over 10 s,
// offscreen and under Xvfb, and there times typed keys from the key to the
// glyph on the screen. "delete" deletes 2,000 cells (100 of
// each of 20 libraries) by one command, and the top of a 20,000-deep
// hierarchy with its masters, each run on a fresh copy of its design. NAME is
// one of open, libraries, commandgenerator, properties, refresh, rest, delete,
// cold.

#include "bench/designgen/BareScan.h"
#include "bench/designgen/DesignGenerator.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef CELLARIUM_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace fs = std::filesystem;
using namespace cellarium::designgen;

namespace {

fs::path BenchRoot()
{
    const char* env = std::getenv("CELLARIUM_BENCH_DIR");
    return env && *env ? fs::path(env) : fs::temp_directory_path();
}

double Now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Load()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

void DropCaches()
{
    ::sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

bool CanDropCaches() { return ::geteuid() == 0 && ::access("/proc/sys/vm/drop_caches", W_OK) == 0; }

// ---- designs ----

struct TDesign {
    fs::path libDefs;
    std::vector<std::string> libraryFolders;
    std::vector<std::string> libraries;
    int cells = 0, views = 0;
};

TDesign MakeDesign(const std::string& folderName, TDesignShape shape)
{
    const fs::path dir = BenchRoot() / folderName;
    if (!fs::exists(dir / "lib.defs")) {
        std::fprintf(stderr, "generating %s ...\n", dir.c_str());
        gGenerateDesign(dir, shape);
    }
    TDesign design;
    design.libDefs = dir / "lib.defs";
    for (int i = 0; i < shape.libraries; ++i) {
        design.libraries.push_back(shape.libraryPrefix + std::to_string(i));
        design.libraryFolders.push_back((dir / design.libraries.back()).string());
    }
    design.cells = shape.libraries * shape.cellsPerLibrary;
    design.views = design.cells * shape.viewsPerCell;
    return design;
}

/// The folders of the n libraries that ManyLibraries makes, one per library.
std::vector<std::string> ManyLibraryFolders(int n, bool aliases)
{
    const fs::path dir = BenchRoot() / ("cellarium-bench-libraries-" + std::to_string(n) + (aliases ? "-aliases" : ""));
    std::vector<std::string> folders;
    for (int i = 0; i < n; ++i)
        folders.push_back((dir / (aliases ? std::string("one") : "lib" + std::to_string(i))).string());
    return folders;
}

/// n libraries of one cell each, in their own folders or all aliases of one.
fs::path ManyLibraries(int n, bool aliases)
{
    const fs::path dir = BenchRoot() / ("cellarium-bench-libraries-" + std::to_string(n) + (aliases ? "-aliases" : ""));
    const fs::path libDefs = dir / "lib.defs";
    if (fs::exists(libDefs))
        return libDefs;
    std::fprintf(stderr, "generating %s ...\n", dir.c_str());
    std::string text;
    for (int i = 0; i < n; ++i) {
        const std::string folder = aliases ? "one" : "lib" + std::to_string(i);
        fs::create_directories(dir / folder / "cell");
        text += "DEFINE lib" + std::to_string(i) + " " + folder + "\n";
    }
    std::ofstream(dir / "lib.defs.tmp") << text;
    fs::rename(dir / "lib.defs.tmp", libDefs);
    return libDefs;
}

/// A fresh copy of a generated design, for a run that changes it.
TDesign CopyOfDesign(const TDesign& design, const fs::path& to)
{
    fs::remove_all(to);
    fs::copy(design.libDefs.parent_path(), to, fs::copy_options::recursive);
    TDesign copy = design;
    copy.libDefs = to / "lib.defs";
    for (std::string& folder : copy.libraryFolders)
        folder = (to / fs::path(folder).filename()).string();
    return copy;
}

// ---- running the program ----

struct TMark {
    double seconds = 0; ///< since the program was started
    double peakMb = 0, residentMb = 0;
};

struct TRun {
    std::map<std::string, TMark> marks;
    double seconds = 0; ///< start to exit
    double peakMb = 0;  ///< the process's peak resident memory
    bool ok = false;
    double Between(const std::string& a, const std::string& b) const
    {
        const auto i = marks.find(a), j = marks.find(b);
        return i == marks.end() || j == marks.end() ? -1 : j->second.seconds - i->second.seconds;
    }
    double At(const std::string& name) const
    {
        const auto i = marks.find(name);
        return i == marks.end() ? -1 : i->second.seconds;
    }
};

const char* kPreamble = R"(proc mark {name} {
    set f [open /proc/self/status]
    set s [read $f]
    close $f
    regexp {VmHWM:\s+(\d+)} $s -> hwm
    regexp {VmRSS:\s+(\d+)} $s -> rss
    set o [open $::benchMarks a]
    puts $o "$name [clock microseconds] $hwm $rss"
    close $o
}
)";

/// In a child: runs the program on @p script with a home of its own below
/// @p work, its output dropped (or kept in @p output). Never returns.
[[noreturn]] void ExecProgram(const fs::path& work, const fs::path& script, const std::string& platform,
                              const std::string& display = "", const fs::path& output = "/dev/null")
{
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("HOME", (work / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (work / "home" / ".config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (work / "home").c_str(), 1);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(CELLARIUM_PROGRAM, CELLARIUM_PROGRAM, "-t", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

/// Runs the program on a script; the script calls "mark NAME" at its steps.
TRun RunProgram(const std::string& body)
{
    static int counter = 0;
    const fs::path work = fs::temp_directory_path() / ("cellarium-bench-app-" + std::to_string(::getpid()));
    // A fresh home for every run: no setting of an earlier run (Show Files,
    // say) carries over.
    fs::remove_all(work / "home");
    fs::create_directories(work / "home");
    fs::permissions(work / "home", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path script = work / ("script" + std::to_string(++counter) + ".tcl");
    const fs::path marks = work / ("marks" + std::to_string(counter));
    std::ofstream(script) << "set ::benchMarks {" << marks.string() << "}\n" << kPreamble << body << "\nexit 0\n";
    TRun run;
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ExecProgram(work, script, "offscreen");
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = Now() - start;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(marks);
    std::string name;
    long long micros = 0, hwm = 0, rss = 0;
    while (in >> name >> micros >> hwm >> rss)
        run.marks[name] = {static_cast<double>(micros) / 1e6 - start, static_cast<double>(hwm) / 1024.0,
                           static_cast<double>(rss) / 1024.0};
    fs::remove(marks);
    fs::remove(script);
    return run;
}

// ---- the program left running ----

/// A program started on a script that does not end it.
struct TLiveProgram {
    pid_t pid = -1;
    fs::path marks;
    fs::path output; ///< what it wrote, told when it did not get where it was awaited
};

TLiveProgram StartProgram(const std::string& body, const std::string& platform, const std::string& display = "")
{
    static int counter = 0;
    const fs::path work = fs::temp_directory_path() / ("cellarium-bench-app-" + std::to_string(::getpid()));
    fs::remove_all(work / "home");
    fs::create_directories(work / "home");
    fs::permissions(work / "home", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path script = work / ("live" + std::to_string(++counter) + ".tcl");
    TLiveProgram program;
    program.marks = work / ("livemarks" + std::to_string(counter));
    program.output = work / ("liveoutput" + std::to_string(counter));
    fs::remove(program.marks);
    std::ofstream(script) << "set ::benchMarks {" << program.marks.string() << "}\n" << kPreamble << body << "\n";
    program.pid = ::fork();
    if (program.pid == 0) {
        ExecProgram(work, script, platform, display, program.output);
    }
    return program;
}

/// The last lines the program wrote.
std::string OutputTail(const TLiveProgram& program, std::size_t lines)
{
    std::ifstream in(program.output);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::string tail;
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        tail += "    | " + all[i] + "\n";
    return tail;
}

/// Whether the program marked @p name within @p seconds; says why not. A
/// program that ended is reaped, and its process id forgotten: the number
/// may soon be another process's.
bool WaitForMark(TLiveProgram& program, const std::string& name, double seconds)
{
    const double start = Now(), end = start + seconds;
    while (Now() < end) {
        std::ifstream in(program.marks);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(name + " ", 0) == 0)
                return true;
        int status = 0;
        if (::waitpid(program.pid, &status, WNOHANG) == program.pid) {
            program.pid = -1;
            std::printf("  the program ended after %.1f s (%s %d) before mark %s; its last output:\n%s", Now() - start,
                        WIFSIGNALED(status) ? "signal" : "exit code",
                        WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), name.c_str(),
                        OutputTail(program, 15).c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("  no mark %s within %.0f s; the program's last output:\n%s", name.c_str(), seconds,
                OutputTail(program, 15).c_str());
    return false;
}

/// Processor time (user and system) the process used so far, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks, in brackets.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

/// Waits until the work the script's end set off is done (a second with
/// under 1 % of a core), at most a minute.
void WaitForRest(pid_t pid)
{
    for (int i = 0; i < 60; ++i) {
        const double c0 = CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (CpuSeconds(pid) - c0 < 0.01)
            return;
    }
}

/// Share of one core the process used over the next seconds.
double CpuShare(pid_t pid, double seconds)
{
    const double c0 = CpuSeconds(pid), t0 = Now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (CpuSeconds(pid) - c0) / (Now() - t0);
}

void StopProgram(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

#ifdef CELLARIUM_BENCH_X11
/// An Xvfb of its own; the display's name is empty when none could start.
struct TXServer {
    pid_t pid = -1;
    std::string display;
};

/// Where the Xvfb of this run writes (named after the benchmark's process).
fs::path XvfbOutput()
{
    static const fs::path path = fs::temp_directory_path() / ("cellarium-bench-xvfb-" + std::to_string(::getpid()));
    return path;
}

TXServer StartXvfbOnce()
{
    TXServer server;
    const fs::path output = XvfbOutput();
    int pipe[2];
    if (::pipe(pipe) != 0)
        return server;
    server.pid = ::fork();
    if (server.pid == 0) {
        ::close(pipe[0]);
        const std::string fd = std::to_string(pipe[1]);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    char buffer[32] = {};
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer - 1);
    ::close(pipe[0]);
    if (n > 0)
        server.display = ":" + std::string(buffer, static_cast<std::size_t>(n)).substr(0, std::strcspn(buffer, "\n"));
    return server;
}

/// An Xvfb that answers a client: one that named its display and then
/// ended, or does not answer, is not handed to the program (which would
/// end at once, not finding the display), and another is started.
TXServer StartXvfb()
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        TXServer server = StartXvfbOnce();
        if (!server.display.empty())
            if (Display* display = XOpenDisplay(server.display.c_str())) {
                XCloseDisplay(display);
                return server;
            }
        int status = 0;
        const bool ended = server.pid > 0 && ::waitpid(server.pid, &status, WNOHANG) == server.pid;
        std::string said;
        {
            std::ifstream in(XvfbOutput());
            for (std::string line; std::getline(in, line);)
                if (!line.empty())
                    said = line; // its last words
        }
        std::printf("  Xvfb %s did not answer (%s; it said: %s)%s\n", server.display.c_str(),
                    ended ? (WIFSIGNALED(status) ? "ended by a signal" : "ended") : "still running", said.c_str(),
                    attempt < 3 ? "; another is started" : "");
        if (ended)
            server.pid = -1;
        StopProgram(server.pid);
    }
    return {};
}

/// Runs xdotool with the arguments; its first line of output.
std::string XdoTool(const std::string& display, const std::string& arguments)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments + " 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return "";
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    ::pclose(out);
    return read ? std::string(line, std::strcspn(line, "\n")) : "";
}

/// The pixels of a rectangle of the screen.
std::vector<std::uint32_t> Grab(Display* display, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)));
    XDestroyImage(image);
    return pixels;
}

std::size_t Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::size_t changed = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        changed += a[i] != b[i];
    return changed;
}

/// Times typed keys from the key to its glyph on the screen: the Command Line
/// (the window's focus) is the lowest part of the window. Each key starts
/// xdotool, whose own start is counted in. Empty when the window was not found.
std::vector<double> KeyToGlyph(const std::string& xDisplay, pid_t program, int keys)
{
    std::vector<double> times;
    const std::string window =
        XdoTool(xDisplay, "search --sync --onlyvisible --pid " + std::to_string(program) + " --name Cellarium");
    if (window.empty())
        return times;
    XdoTool(xDisplay, "windowfocus --sync " + window);
    Display* display = XOpenDisplay(xDisplay.c_str());
    if (!display)
        return times;
    Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    const Window id = static_cast<Window>(std::stoul(window));
    XGetWindowAttributes(display, id, &attributes);
    XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // The bottom fifth: the Command Line and the status bar under it.
    const int h = attributes.height / 5, w = std::min(attributes.width, 800);
    const int top = y + attributes.height - h;
    // A blinking cursor changes a line of pixels; a glyph "W" many more.
    const std::size_t glyph = 40;
    for (int k = 0; k < keys; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const std::vector<std::uint32_t> before = Grab(display, x, top, w, h);
        const double t0 = Now();
        const pid_t typist = ::fork();
        if (typist == 0) {
            ::setenv("DISPLAY", xDisplay.c_str(), 1);
            ::execlp("xdotool", "xdotool", "key", "W", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        double seen = -1;
        while (Now() - t0 < 5) {
            if (Changed(before, Grab(display, x, top, w, h)) >= glyph) {
                seen = Now() - t0;
                break;
            }
        }
        ::waitpid(typist, nullptr, 0);
        if (seen < 0)
            break;
        times.push_back(seen);
    }
    XCloseDisplay(display);
    return times;
}
#endif

std::string TclList(const std::vector<std::vector<std::string>>& items)
{
    std::string text;
    for (const auto& item : items) {
        text += '{';
        for (std::size_t i = 0; i < item.size(); ++i)
            text += (i ? " " : "") + item[i];
        text += "} ";
    }
    return text;
}

// ---- the report ----

struct TRow {
    std::string what, now, goal, met;
};
std::vector<TRow> g_rows;

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

void Row(const std::string& what, const std::string& now, const std::string& goal, bool met)
{
    g_rows.push_back({what, now, goal, met ? "yes" : "NO"});
    std::printf("%-58s %-40s %-28s %s\n", what.c_str(), now.c_str(), goal.c_str(), met ? "yes" : "NO");
    std::fflush(stdout);
}

template <class F>
double TimeMedian(int rounds, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = Now();
        f();
        times.push_back(Now() - t0);
    }
    return Median(times);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    bool cold = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--cold"))
            cold = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
    }
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };

    // Everything generated before any timing.
    TDesignShape shape;
    shape.libraries = 20;
    shape.cellsPerLibrary = 2000;
    shape.viewsPerCell = 5;
    const TDesign design = MakeDesign("cellarium-bench-20x2000x5", shape);
    TDesignShape propertyShape;
    propertyShape.libraries = 10;
    propertyShape.cellsPerLibrary = 2000;
    propertyShape.viewsPerCell = 1;
    const TDesign propertyDesign = MakeDesign("cellarium-bench-properties-10x2000x1", propertyShape);
    const std::vector<int> libraryCounts{4000, 8000, 16000, 32000};
    for (int n : libraryCounts)
        for (bool aliases : {false, true})
            ManyLibraries(n, aliases);
    ManyLibraries(2, false);
    TDesignShape deleteShape;
    deleteShape.libraries = 20;
    deleteShape.cellsPerLibrary = 200;
    deleteShape.viewsPerCell = 5;
    const int deletedPerLibrary = 100;
    const TDesign deleteDesign = MakeDesign("cellarium-bench-delete-20x200x5", deleteShape);
    // One library whose layouts each place the next cell's: cell0 tops a
    // hierarchy 20,000 deep.
    TDesignShape deepShape;
    deepShape.libraries = 1;
    deepShape.cellsPerLibrary = 20000;
    deepShape.viewsPerCell = 3;
    deepShape.instancesPerView = 1;
    deepShape.categoriesPerLibrary = 0;
    deepShape.propertiesPerCell = 0;
    const TDesign deepDesign = MakeDesign("cellarium-bench-deep-20000", deepShape);
    const fs::path listFolder = fs::temp_directory_path() / ("cellarium-bench-lists-" + std::to_string(::getpid()));
    fs::create_directories(listFolder);
    {
        std::vector<std::vector<std::string>> views, cells;
        for (const std::string& library : design.libraries)
            for (int c = 0; c < shape.cellsPerLibrary; ++c)
                for (int v = 0; v < shape.viewsPerCell; ++v)
                    views.push_back({library, shape.cellPrefix + std::to_string(c), gViewNameOf(v)});
        for (const std::string& library : propertyDesign.libraries)
            for (int c = 0; c < propertyShape.cellsPerLibrary; ++c)
                cells.push_back({library, propertyShape.cellPrefix + std::to_string(c)});
        std::ofstream(listFolder / "views.tcl") << "set allViews {" << TclList(views) << "}\n";
        std::ofstream(listFolder / "cells.tcl") << "set allCells {" << TclList(cells) << "}\n";
    }
    const std::string out = (listFolder / "out").string();

    std::printf("cores: %u, load: %s, rounds: %d\n", std::thread::hardware_concurrency(), Load().c_str(), rounds);
    std::printf("design: %zu libraries, %d cells, %d views\n\n", design.libraries.size(), design.cells, design.views);
    std::printf("%-58s %-40s %-28s %s\n", "what", "measured (median)", "goal", "met");

    // Untimed warming: the folders, the program and its libraries.
    gBareScan(design.libraryFolders);
    RunProgram("mark start");

    double floor = 0, floor2 = 0, floor8 = 0;
    const auto measureFloors = [&] {
        floor = TimeMedian(rounds, [&] { gBareScan(design.libraryFolders); });
        floor2 = TimeMedian(rounds, [&] { gParallelBareScan(design.libraryFolders, 2); });
        floor8 = TimeMedian(rounds, [&] { gParallelBareScan(design.libraryFolders, 8); });
        std::printf("floor: 1 thread %.3f s, 2 threads %.3f s (%.2fx), 8 threads %.3f s (%.2fx)\n", floor, floor2,
                    floor2 / floor, floor8, floor8 / floor);
    };
    measureFloors();

    const std::string open = "libdefs open -path {" + design.libDefs.string() + "}\n";
    if (wanted("open")) {
        // The empty program: start-up and memory without a design.
        std::vector<double> emptyPeak, opened, typed, all, select, peak, files, filesDump, filesPerRow;
        for (int i = 0; i < rounds; ++i)
            emptyPeak.push_back(RunProgram("mark start").peakMb);
        const std::string body = "mark openStart\n" + open + "mark opened\n" +
                                 "window dump -viewspane -attributes {{View Type}} -output {" + out +
                                 "1}\nmark typed\n"
                                 "window dump -viewspane -output {" +
                                 out +
                                 "2}\nmark all\n"
                                 "source {" +
                                 (listFolder / "views.tcl").string() +
                                 "}\nmark selectStart\nwindow select -viewspane $allViews\nmark selected\n"
                                 "mark filesStart\nwindow setflag -showfiles\nmark filesShown\n"
                                 "window dump -viewspane -attributes "
                                 "{View} -output {" +
                                 out + "3}\nmark files\n";
        std::int64_t rows3 = 0;
        for (int i = 0; i < rounds; ++i) {
            const TRun run = RunProgram(body);
            if (!run.ok || run.At("files") < 0) {
                std::printf("the program failed on the design (marks: %zu)\n", run.marks.size());
                break;
            }
            opened.push_back(run.Between("openStart", "opened"));
            typed.push_back(run.At("typed"));
            peak.push_back(run.marks.at("typed").peakMb);
            all.push_back(run.Between("typed", "all"));
            select.push_back(run.Between("selectStart", "selected"));
            // Show Files is done when the tables hold the files; reading
            // every row back is timed beside it.
            files.push_back(run.Between("filesStart", "filesShown"));
            filesDump.push_back(run.Between("filesShown", "files"));
            std::ifstream dump(out + "3");
            rows3 = std::count(std::istreambuf_iterator<char>(dump), std::istreambuf_iterator<char>(), '\n');
            filesPerRow.push_back((run.marks.at("files").residentMb - run.marks.at("filesStart").residentMb) *
                                  1048576.0 / static_cast<double>(std::max<std::int64_t>(1, rows3 - design.views)));
        }
        if (typed.empty()) {
            Row("start + open until Views table has View Type", "the program failed", "", false);
            return 1;
        }
        const double floorFiles = TimeMedian(rounds, [&] { gBareScanWithFiles(design.libraryFolders); });
        const double t = Median(typed), base = Median(emptyPeak);
        Row("libdefs open alone", Format("%.2f s = %.2fx floor", Median(opened), Median(opened) / floor),
            "<= 0.5x floor", Median(opened) <= 0.5 * floor);
        Row("start + open until Views table has View Type", Format("%.2f s = %.2fx floor", t, t / floor),
            "<= 1.0x floor (8 cores)", t <= floor);
        Row("dump of Views with every column", Format("%.2f s = %.2fx floor", Median(all), Median(all) / floor),
            "<= 1.5x floor", Median(all) <= 1.5 * floor);
        Row("window select -viewspane of every view", Format("%.3f s", Median(select)), "<= 0.3 s",
            Median(select) <= 0.3);
        Row("Show Files on, every library (" + std::to_string(rows3) + " rows)",
            Format("%.2f s = %.2fx its floor (%.2f s); dump of the rows %.2f s", Median(files),
                   Median(files) / floorFiles, floorFiles, Median(filesDump)),
            "<= 1 s and <= 2x its floor", Median(files) <= 1.0 && Median(files) <= 2 * floorFiles);
        Row("  memory per added row", Format("%.0f bytes", Median(filesPerRow)), "<= 1024 bytes",
            Median(filesPerRow) <= 1024);
        Row("peak memory, open to full Views table",
            Format("%.0f MB (empty %.0f MB) = %.0f bytes/view", Median(peak), base,
                   (Median(peak) - base) * 1048576.0 / design.views),
            "<= 1024 bytes/view", (Median(peak) - base) * 1048576.0 / design.views <= 1024);
    }

    if (wanted("libraries")) {
        // Each count against the bare scan of its libraries' folders, timed
        // in the same turn; linear: the ratio stays as the count doubles.
        for (bool aliases : {false, true}) {
            std::string times;
            double last = 0, lastRatio = 0, firstRatio = 0;
            for (int n : libraryCounts) {
                const fs::path libDefs = ManyLibraries(n, aliases);
                const std::vector<std::string> folders = ManyLibraryFolders(n, aliases);
                const std::string body = "mark a\nlibdefs open -path {" + libDefs.string() +
                                         "}\nwindow dump -availablelibrariespane -output {" + out +
                                         "4}\nwindow dump -categoriespane -output {" + out + "5}\nmark b\n";
                RunProgram(body); // warming
                gBareScan(folders);
                std::vector<double> t;
                for (int i = 0; i < rounds; ++i)
                    t.push_back(RunProgram(body).Between("a", "b"));
                const double scan = TimeMedian(rounds, [&] { gBareScan(folders); });
                last = Median(t);
                lastRatio = last / scan;
                if (firstRatio == 0)
                    firstRatio = lastRatio;
                times += Format("%.0fk %.2f s = %.2fx; ", n / 1000.0, last, lastRatio);
            }
            Row(std::string("libdefs open of 32,000 libraries (") + (aliases ? "aliases" : "distinct") + ")", times,
                "<= 1.5x scan of the folders, linear", lastRatio <= 1.5 && lastRatio <= 1.25 * firstRatio);
        }
    }

    if (wanted("commandgenerator")) {
        // The generators' self-test on a small design, its every text logged.
        const fs::path small = ManyLibraries(2, false);
        const std::string body =
            "libdefs open -path {" + small.string() + "}\nmark g0\ntest commandgenerator\nmark g1\n";
        RunProgram(body); // warming
        std::vector<double> t;
        for (int i = 0; i < rounds; ++i)
            t.push_back(RunProgram(body).Between("g0", "g1"));
        Row("test commandgenerator on a 2-library design", Format("%.2f s", Median(t)), "<= 1 s", Median(t) <= 1.0);
    }

    if (wanted("properties")) {
        const std::string base = "libdefs open -path {" + propertyDesign.libDefs.string() + "}\nsource {" +
                                 (listFolder / "cells.tcl").string() + "}\nwindow activate -cellspane\n";
        const std::string command = "mark p0\nproperty new -name bench.note -type string -value v -incells $allCells "
                                    "-overwrite\nwindow dump -propertiespane -output {" +
                                    out + "6}\nmark p1\n";
        std::vector<double> shown, hidden;
        for (int i = 0; i < rounds; ++i) {
            shown.push_back(RunProgram(base + "window select -cellspane $allCells\n" + command).Between("p0", "p1"));
            hidden.push_back(RunProgram(base + command).Between("p0", "p1"));
        }
        const double s = Median(shown), h = Median(hidden);
        Row("property new on 20,000 cells, Properties pane showing them",
            Format("%.2f s vs %.2f s not shown (+%.0f%%)", s, h, (s / h - 1) * 100), "<= +10%", s <= 1.1 * h);
    }

    if (wanted("refresh")) {
        // The managed design of bench_vcs_refresh, refreshed in the whole
        // program: the log and the tables take part.
        const fs::path base = BenchRoot() / "cellarium-bench-vcs-20000";
        if (!fs::exists(base / "ready")) {
            std::printf("workingcopy refresh: skipped (run bench_vcs_refresh once: it makes the managed design)\n");
        } else {
            const std::string wc = (base / "wc").string();
            const std::string body =
                "libdefs open -path {" + wc + "/lib.defs}\nmark r0\nworkingcopy refresh\nmark r1\n";
            RunProgram(body); // warming
            std::vector<double> refresh;
            for (int i = 0; i < rounds; ++i)
                refresh.push_back(RunProgram(body).Between("r0", "r1"));
            const std::string status = "svn status -u --xml -- '" + wc + "' > /dev/null";
            const double svn = TimeMedian(rounds, [&] {
                if (std::system(status.c_str()) != 0)
                    std::printf("svn status failed\n");
            });
            const double r = Median(refresh);
            Row("workingcopy refresh of 20,000 managed views",
                Format("%.2f s = %.2fx svn status -u --xml (%.2f s)", r, r / svn, svn), "<= 2x svn status",
                r <= 2 * svn);
        }
    }

    if (wanted("delete")) {
        // Each run on a fresh copy, made before the program starts.
        const fs::path scratch = BenchRoot() / ("cellarium-bench-delete-copy-" + std::to_string(::getpid()));
        std::string cells;
        for (const std::string& library : deleteDesign.libraries)
            for (int c = 0; c < deletedPerLibrary; ++c)
                cells += "{" + library + " " + deleteShape.cellPrefix + std::to_string(c) + "} ";
        const int deleted = deleteShape.libraries * deletedPerLibrary;
        const auto deleteRun = [&] {
            const TDesign copy = CopyOfDesign(deleteDesign, scratch);
            const TRun run = RunProgram("libdefs open -path {" + copy.libDefs.string() +
                                        "}\nmark d0\ncell delete -cells {" + cells + "}\nmark d1\n");
            return run.ok && !fs::exists(fs::path(copy.libraryFolders[0]) / (deleteShape.cellPrefix + "0"))
                       ? run.Between("d0", "d1")
                       : -1;
        };
        deleteRun(); // warming
        std::vector<double> t;
        for (int i = 0; i < rounds; ++i)
            t.push_back(deleteRun());
        // Beside it: the bare scan of the design's folders, and the bare
        // removal of the same cell folders.
        gBareScan(deleteDesign.libraryFolders);
        const double scan = TimeMedian(rounds, [&] { gBareScan(deleteDesign.libraryFolders); });
        std::vector<double> removal;
        for (int i = 0; i < rounds; ++i) {
            const TDesign copy = CopyOfDesign(deleteDesign, scratch);
            const double t0 = Now();
            for (const std::string& folder : copy.libraryFolders)
                for (int c = 0; c < deletedPerLibrary; ++c)
                    fs::remove_all(fs::path(folder) / (deleteShape.cellPrefix + std::to_string(c)));
            removal.push_back(Now() - t0);
        }
        const double d = Median(t), r = Median(removal);
        if (*std::min_element(t.begin(), t.end()) < 0) {
            Row("cell delete of 2,000 cells", "the program failed", "", false);
        } else {
            Row("cell delete of 2,000 cells (20 libraries x 100)",
                Format("%.2f s = %.1f ms/cell = %.2fx rm -r (%.2f s)", d, d * 1000 / deleted, d / r, r) +
                    Format("; scan %.2f s", scan),
                "<= 2x rm -r of its folders", d <= 2 * r);
        }
        // The deep hierarchy: its top with every master below it.
        const auto deepRun = [&] {
            const TDesign copy = CopyOfDesign(deepDesign, scratch);
            const TRun run =
                RunProgram("libdefs open -path {" + copy.libDefs.string() + "}\nmark h0\ncell delete -cells {{" +
                           copy.libraries[0] + " " + deepShape.cellPrefix + "0}} -hierarchy\nmark h1\n");
            const fs::path last = fs::path(copy.libraryFolders[0]) /
                                  (deepShape.cellPrefix + std::to_string(deepShape.cellsPerLibrary - 1));
            return run.ok && !fs::exists(last) ? run.Between("h0", "h1") : -1;
        };
        deepRun(); // warming
        std::vector<double> deep;
        for (int i = 0; i < rounds; ++i)
            deep.push_back(deepRun());
        if (*std::min_element(deep.begin(), deep.end()) < 0) {
            Row("cell delete -hierarchy of a 20,000-deep top", "the program failed", "", false);
        } else {
            // Depth costs nothing of its own: a view of the chain costs what
            // a view of the 2,000 cells costs.
            const double perView = Median(deep) / (deepShape.cellsPerLibrary * deepShape.viewsPerCell);
            const double flatPerView = d / (deleted * deleteShape.viewsPerCell);
            Row("cell delete -hierarchy of a 20,000-deep top",
                Format("%.2f s = %.2f ms/view (2,000 cells: %.2f ms/view)", Median(deep), perView * 1000,
                       flatPerView * 1000),
                "<= 1.25x per view of 2,000 cells", perView <= 1.25 * flatPerView);
        }
        fs::remove_all(scratch);
    }

    if (cold && wanted("cold")) {
        if (!CanDropCaches()) {
            std::printf("cold cache: skipped (emptying the page cache needs root)\n");
        } else {
            DropCaches();
            const double t0 = Now();
            gBareScan(design.libraryFolders);
            const double coldFloor = Now() - t0;
            DropCaches();
            const double t1 = Now();
            gParallelBareScan(design.libraryFolders, 32);
            const double cold32 = Now() - t1;
            DropCaches();
            const TRun run = RunProgram(open + "window dump -viewspane -attributes {{View Type}} -output {" + out +
                                        "1}\nmark typed\n");
            const double t = run.At("typed");
            Row("cold: start + open until View Type shown",
                Format("%.1f s = %.2fx cold floor %.1f s (32 threads %.2fx)", t, t / coldFloor, coldFloor,
                       cold32 / coldFloor),
                "<= 0.3x cold floor", t <= 0.3 * coldFloor);
        }
    }
    if (wanted("rest")) {
        // Every view selected on the Views tab, then nothing but, in the
        // second round, a script's timer that re-arms itself every 100 ms and
        // changes nothing: the program should use no processor time, and
        // keys should show at once.
        const std::string selected = open + "window activate -viewspane\nsource {" +
                                     (listFolder / "views.tcl").string() + "}\nwindow select -viewspane $allViews\n";
        struct TRound {
            std::string what; ///< names the CPU rows
            std::string keys; ///< names the keys' row
            std::string body;
        };
        const TRound rounds[] = {
            {"at rest, every view selected", "key to glyph on the Command Line, every view selected",
             selected + "mark ready\n"},
            {"100 ms Tcl timer, every view selected", "key to glyph, 100 ms Tcl timer, every view selected",
             selected + "proc tick {} {after 100 tick}\ntick\nmark ready\n"},
        };
        for (const auto& [what, keysRow, body] : rounds) {
            TLiveProgram offscreen = StartProgram(body, "offscreen");
            if (WaitForMark(offscreen, "ready", 600)) {
                WaitForRest(offscreen.pid);
                const double share = CpuShare(offscreen.pid, 10);
                Row(what + " (offscreen): CPU over 10 s", Format("%.1f %% of a core", share * 100), "<= 2 %",
                    share <= 0.02);
            } else {
                Row(what + " (offscreen)", "the program did not get there", "", false);
            }
            StopProgram(offscreen.pid);
#ifdef CELLARIUM_BENCH_X11
            TXServer x = StartXvfb();
            if (x.display.empty()) {
                std::printf("%s under X: skipped (Xvfb did not start)\n", what.c_str());
            } else {
                TLiveProgram onScreen = StartProgram(body, "xcb", x.display);
                if (WaitForMark(onScreen, "ready", 600)) {
                    WaitForRest(onScreen.pid);
                    const double share = CpuShare(onScreen.pid, 10);
                    Row(what + " (Xvfb): CPU over 10 s", Format("%.1f %% of a core", share * 100), "<= 2 %",
                        share <= 0.02);
                    const std::vector<double> keys = KeyToGlyph(x.display, onScreen.pid, 9);
                    if (keys.empty()) {
                        Row(keysRow, "no glyph seen", "<= 50 ms", false);
                    } else {
                        const double worst = *std::max_element(keys.begin(), keys.end());
                        Row(keysRow,
                            Format("median %.0f ms, worst %.0f ms (%.0f keys)", Median(keys) * 1000, worst * 1000,
                                   static_cast<double>(keys.size())),
                            "<= 50 ms", Median(keys) <= 0.05);
                    }
                } else {
                    int status = 0;
                    if (::waitpid(x.pid, &status, WNOHANG) == x.pid) {
                        std::printf("  the X server of %s ended meanwhile (%s %d)\n", x.display.c_str(),
                                    WIFSIGNALED(status) ? "signal" : "exit code",
                                    WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
                        x.pid = -1;
                    }
                    Row(what + " (Xvfb)", "the program did not get there", "", false);
                }
                StopProgram(onScreen.pid);
            }
            StopProgram(x.pid);
#else
            std::printf("key to glyph: skipped (built without Xlib)\n");
#endif
        }
    }

    measureFloors(); // the floor again: how much the machine's load moved meanwhile
    std::printf("load at the end: %s\n", Load().c_str());
    fs::remove_all(listFolder);
#ifdef CELLARIUM_BENCH_X11
    fs::remove(XvfbOutput());
#endif
    fs::remove_all(fs::temp_directory_path() / ("cellarium-bench-app-" + std::to_string(::getpid())));
    return 0;
}
