/*
 * Keeps one process-wide record of the processes and folders of changes noted as completed, and
 * refuses later commands that touch those folders. Note adds each process and folder once, in
 * first-seen order. RequireUntouched throws one sentence built from everything noted so far.
 * Forget empties both lists. Each call takes the record's mutex, so callers may run on different
 * threads.
 */
#include "platform/core/actions/CompletedChanges.h"

#include "foundation/MessageQuote.h"
#include "platform/core/TModelError.h"

#include <algorithm>
#include <mutex>

namespace qor::core::actions::completed {

namespace {

struct TState {
    std::mutex mutex;
    std::vector<std::string> processes;
    std::vector<std::string> folders;
};

TState& State()
{
    // A function-local static: built on first use and shared by every call below.
    static TState state;
    return state;
}

bool Overlaps(const std::string& a, const std::string& b)
{
    // The prefix must end at a path separator. For example, "/a/b" lies inside "/a", but "/a/bc"
    // does not lie inside "/a/b". An outer path ending in '/', such as "/a/", accepts "/a/x".
    const auto inside = [](const std::string& inner, const std::string& outer) {
        return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                                  (outer.back() == '/' || inner[outer.size()] == '/'));
    };
    return inside(a, b) || inside(b, a);
}

// The same words for the command that completed the change and for every
// one refused after it.
std::string Sentence(const TState& state)
{
    std::string processes, folders;
    for (const std::string& process : state.processes)
        processes += (processes.empty() ? "" : ", ") + process;
    // Only the first three folders are quoted. Five noted folders give three quoted paths followed
    // by "and 2 more folders".
    constexpr std::size_t kFoldersNamed = 3;
    for (std::size_t i = 0; i < state.folders.size() && i < kFoldersNamed; ++i)
        folders += (folders.empty() ? "" : ", ") + gQuotePathForMessage(state.folders[i]);
    if (state.folders.size() > kFoldersNamed)
        folders += " and " + std::to_string(state.folders.size() - kFoldersNamed) + " more folders";
    return "a change that another program of yours (process " + processes + ") left half-way in " + folders +
           " was completed, and the open design does not show it yet; nothing was changed there: open the library "
           "definitions file again (libdefs open), then repeat the command";
}

} // namespace

void Note(const std::string& process, const std::vector<std::string>& folders)
{
    TState& state = State();
    const std::lock_guard lock(state.mutex);
    if (std::find(state.processes.begin(), state.processes.end(), process) == state.processes.end())
        state.processes.push_back(process);
    for (const std::string& folder : folders)
        if (std::find(state.folders.begin(), state.folders.end(), folder) == state.folders.end())
            state.folders.push_back(folder);
}

void RequireUntouched(const std::vector<std::string>& folders)
{
    TState& state = State();
    const std::lock_guard lock(state.mutex);
    for (const std::string& folder : folders)
        for (const std::string& done : state.folders)
            if (!folder.empty() && Overlaps(folder, done))
                throw TModelError(gFromStandardUtf8(Sentence(state)));
}

void Forget()
{
    TState& state = State();
    const std::lock_guard lock(state.mutex);
    state.processes.clear();
    state.folders.clear();
}

} // namespace qor::core::actions::completed
