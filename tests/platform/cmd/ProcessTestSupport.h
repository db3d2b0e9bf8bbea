#pragma once
// Helpers of the command tests that run commands in other programs (a second
// program on the same design, one killed half-way) and compare the disk
// before and after.

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qor::cmd::test {

/// @brief Every entry below a root, hidden ones included (but the folders'
/// lock files): folders as "path/", files with a checksum of their content
/// and permission bits.
using TDiskListing = std::map<std::string, std::size_t>;

inline TDiskListing gDiskListing(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    TDiskListing out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".cellarium-lock")
            continue; // names the last program that changed the folder
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_directory()) {
            out[rel + "/"] = 0;
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            out[rel] = std::hash<std::string>()(text.str()) ^ static_cast<std::size_t>(it->status().permissions());
        }
    }
    return out;
}

/// @brief The entries that differ: " -path" for one of @p a, " +path" for one of @p b.
inline std::string gDescribeDifference(const TDiskListing& a, const TDiskListing& b)
{
    std::string out;
    for (const auto& [k, v] : a)
        if (!b.count(k) || b.at(k) != v)
            out += " -" + k;
    for (const auto& [k, v] : b)
        if (!a.count(k) || a.at(k) != v)
            out += " +" + k;
    return out;
}

/// @brief Runs @p body in a child process (another program on the same
/// design: it has its own copy of the model and the interpreter) and ends
/// it with body's result (1 when body throws). @return the child's id.
template <class TBody>
pid_t gSpawnProgram(TBody body)
{
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

/// @brief Waits for a child. @return its exit code, or 128 + the signal that ended it.
inline int gWaitProgram(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// @brief Everything written to @p fd until every writer closed it; closes @p fd.
inline std::string gReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

/// @brief How the exit code @p code of @p who reads beside what it found
/// wrong: "" when it ended by itself with 0.
inline std::string gEnding(int code, const std::string& who = "the program")
{
    if (code == 128 + SIGALRM)
        return " [" + who + " hung]";
    return code == 0 ? std::string() : " [" + who + " ended with " + std::to_string(code) + "]";
}

/// @brief The changes programs logged as succeeded, one "kind name" line
/// each, as (kind, name) pairs in log order.
inline std::vector<std::pair<std::string, std::string>> gReportedChanges(const std::string& logs)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(logs);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        out.emplace_back(line.substr(0, space), line.substr(space + 1));
    }
    return out;
}

} // namespace qor::cmd::test
