#include "SystemCallTrace.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace e2e {

const char* const cTracedCalls = "trace=openat,open,getdents64,newfstatat,statx,stat,lstat,readlink,readlinkat,execve,"
                                 "getxattr,lgetxattr,fgetxattr,geteuid";
const char* const cFlushAndRenameCalls = "trace=openat,open,fsync,fdatasync,syncfs,rename,renameat,renameat2";

int TStepCalls::FolderOpens() const
{
    int n = 0;
    for (const auto& [path, count] : folderOpens)
        n += count;
    return n;
}

int TStepCalls::FileOpens() const
{
    int n = 0;
    for (const auto& [path, count] : fileOpens)
        n += count;
    return n;
}

int TStepCalls::PathOpens() const
{
    int n = 0;
    for (const auto& [path, count] : pathOpens)
        n += count;
    return n;
}

namespace {

std::pair<std::string, int> gMost(const std::map<std::string, int>& counts)
{
    std::pair<std::string, int> most{"", 0};
    for (const auto& [path, count] : counts)
        if (count > most.second)
            most = {path, count};
    return most;
}

/// The first quoted argument of a call ("" when none).
std::string gQuotedPath(const std::string& args)
{
    const auto open = args.find('"');
    if (open == std::string::npos)
        return "";
    const auto close = args.find('"', open + 1);
    return close == std::string::npos ? args.substr(open + 1) : args.substr(open + 1, close - open - 1);
}

/// The leading number of the arguments (a handle), or -1 (AT_FDCWD and others).
int gFirstNumber(const std::string& args)
{
    if (args.empty() || args[0] < '0' || args[0] > '9')
        return -1;
    return std::stoi(args);
}

/// What a finished call returned ("= N" at the end), or -1.
long gResult(const std::string& line)
{
    const auto at = line.rfind(") = ");
    if (at == std::string::npos)
        return -1;
    const std::string rest = line.substr(at + 4);
    return rest.empty() || rest[0] == '-' ? -1 : std::stol(rest);
}

bool gStartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

std::pair<std::string, int> TStepCalls::MostOpenedFolder() const { return gMost(folderOpens); }
std::pair<std::string, int> TStepCalls::MostOpenedFile() const { return gMost(fileOpens); }

std::map<std::string, TStepCalls> gParseTrace(const std::string& traceFile, const std::string& tree,
                                              const std::string& marks)
{
    std::map<std::string, TStepCalls> steps;
    std::string step;
    const std::string markPrefix = marks + "/mark-";
    const auto inTree = [&](const std::string& path) { return path == tree || gStartsWith(path, tree + "/"); };
    // Per thread: the open folders (the program reads a folder on the thread
    // that opened it), and an open whose answer comes on a later line.
    std::map<std::pair<long, int>, std::string> folders;
    struct TPending {
        std::string path;
        bool folder = false;
        bool pathOnly = false; ///< opened with O_PATH, not as a folder
    };
    std::map<long, TPending> pending;
    std::set<std::pair<long, int>> pathBases; ///< of folders: those opened with O_PATH alone

    std::ifstream in(traceFile);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const long thread = std::atol(line.c_str());
        // strace pads short thread numbers with blanks.
        const auto start = line.find_first_not_of(' ', space);
        if (start == std::string::npos)
            continue;
        const std::string call = line.substr(start);
        if (gStartsWith(call, "<... ")) {
            // The answer of an open that was interrupted by another thread's line.
            const auto found = pending.find(thread);
            if (found == pending.end())
                continue;
            const long fd = gResult(call);
            if (found->second.folder && fd >= 0)
                folders[{thread, static_cast<int>(fd)}] = found->second.path;
            if (found->second.pathOnly && fd >= 0)
                pathBases.insert({thread, static_cast<int>(fd)});
            pending.erase(found);
            continue;
        }
        const auto paren = call.find('(');
        if (paren == std::string::npos)
            continue;
        const std::string name = call.substr(0, paren);
        const std::string args = call.substr(paren + 1);
        TStepCalls& calls = steps[step];
        if (name == "openat" || name == "open") {
            std::string path = gQuotedPath(args);
            const int at = name == "openat" ? gFirstNumber(args) : -1;
            bool joined = false;
            if (at >= 0 && !path.empty() && path[0] != '/') {
                const auto base = folders.find({thread, at});
                if (base != folders.end()) {
                    path = base->second + (base->second.ends_with('/') ? "" : "/") + path;
                    joined = pathBases.count({thread, at}) != 0;
                }
            }
            if (gStartsWith(path, markPrefix)) {
                step = path.substr(markPrefix.size());
                continue;
            }
            // opendir opens with O_NONBLOCK: a listing. A folder opened
            // otherwise (a lock, a base of relative names) is not listed.
            const bool folder = args.find("O_DIRECTORY") != std::string::npos;
            const bool listing = folder && args.find("O_NONBLOCK") != std::string::npos;
            // A walk opens each name with O_PATH from the descriptor before
            // it, from the root down: every such descriptor may be the base
            // of the next name, inside the tree or not.
            const bool pathOnly = args.find("O_PATH") != std::string::npos;
            if (call.find("<unfinished") != std::string::npos) {
                pending[thread] = {path, folder || pathOnly, pathOnly && !folder};
            } else if (const long fd = gResult(call); fd >= 0) {
                const std::pair<long, int> key{thread, static_cast<int>(fd)};
                if (folder || pathOnly)
                    folders[key] = path;
                else
                    folders.erase(key);
                if (pathOnly && !folder)
                    pathBases.insert(key);
                else
                    pathBases.erase(key);
            }
            if (!inTree(path))
                continue;
            if (listing)
                ++calls.folderOpens[path];
            else if (!folder && !(pathOnly && joined))
                ++calls.fileOpens[path];
            if (pathOnly)
                ++calls.pathOpens[path];
        } else if (name == "getdents64") {
            // Whatever is listed: during the steps that is the design.
            ++calls.listings;
        } else if (name == "newfstatat" || name == "statx" || name == "stat" || name == "lstat") {
            if (inTree(gQuotedPath(args)))
                ++calls.stats;
        } else if (name == "readlink" || name == "readlinkat") {
            if (inTree(gQuotedPath(args)))
                ++calls.readlinks;
        } else if (name == "getxattr" || name == "lgetxattr" || name == "fgetxattr") {
            ++calls.xattrReads;
        } else if (name == "geteuid") {
            ++calls.userIds;
        } else if (name == "execve") {
            const std::string program = gQuotedPath(args);
            const auto slash = program.rfind('/');
            if (program.substr(slash == std::string::npos ? 0 : slash + 1) == "svn" &&
                (call.find("<unfinished") != std::string::npos || gResult(call) == 0))
                ++calls.svnRuns;
        }
    }
    return steps;
}

bool TTracedCall::Touches(const std::string& tree) const
{
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return path == tree || gStartsWith(path, tree + "/"); });
}

namespace {

/// The paths an argument list names: "quoted" names and descriptors printed
/// as 5</folder>; a quoted name right after a descriptor is taken inside its folder.
std::vector<std::string> gPathsOf(const std::string& args)
{
    std::vector<std::string> paths;
    std::string folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == '<' && i > 0 && args[i - 1] >= '0' && args[i - 1] <= '9') {
            const auto end = args.find('>', i);
            if (end == std::string::npos)
                break;
            folder = args.substr(i + 1, end - i - 1);
            paths.push_back(folder);
            i = end;
        } else if (args[i] == '"') {
            const auto end = args.find('"', i + 1);
            if (end == std::string::npos)
                break;
            const std::string name = args.substr(i + 1, end - i - 1);
            paths.push_back(!name.empty() && name[0] != '/' && !folder.empty() ? folder + "/" + name : name);
            folder.clear();
            i = end;
        } else if (args[i] == ',') {
            // A descriptor's folder serves the name that follows it only.
            if (i + 2 < args.size() && args[i + 2] != '"')
                folder.clear();
        }
    }
    return paths;
}

} // namespace

std::map<std::string, std::vector<TTracedCall>> gParseOrderedTrace(const std::string& traceFile,
                                                                   const std::string& marks)
{
    std::map<std::string, std::vector<TTracedCall>> steps;
    std::string step;
    const std::string markPrefix = marks + "/mark-";
    std::ifstream in(traceFile);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const auto start = line.find_first_not_of(' ', space);
        if (start == std::string::npos)
            continue;
        const std::string call = line.substr(start);
        // A call is placed where it began; the line of its answer adds nothing.
        if (gStartsWith(call, "<... "))
            continue;
        const auto paren = call.find('(');
        if (paren == std::string::npos)
            continue;
        TTracedCall traced{call.substr(0, paren), gPathsOf(call.substr(paren + 1))};
        if (traced.name == "openat" || traced.name == "open") {
            for (const std::string& path : traced.paths)
                if (gStartsWith(path, markPrefix))
                    step = path.substr(markPrefix.size());
            continue;
        }
        steps[step].push_back(std::move(traced));
    }
    return steps;
}

} // namespace e2e
