#pragma once
// Timing several runs against one another on a shared machine: the runs take
// turns (one of each, then the next round), so a change in the machine's load
// falls on all of them alike rather than on whichever was being timed.

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace cellarium::bench {

/// @brief A run to time; @p prepare (when set) runs untimed before each.
struct TTimedRun {
    std::function<void()> prepare, run;
};

/// @brief The median seconds of each run over @p rounds rounds, after one
/// untimed warm-up of each when @p warmUp.
inline std::vector<double> gMedianSeconds(const std::vector<TTimedRun>& runs, int rounds, bool warmUp = true)
{
    if (warmUp)
        for (const auto& each : runs) {
            if (each.prepare)
                each.prepare();
            each.run();
        }
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].prepare)
                runs[i].prepare();
            const auto start = std::chrono::steady_clock::now();
            runs[i].run();
            times[i].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    std::vector<double> medians;
    for (auto& each : times) {
        std::sort(each.begin(), each.end());
        medians.push_back(each[each.size() / 2]);
    }
    return medians;
}

/// @brief As above for runs without a preparation.
inline std::vector<double> gMedianSeconds(const std::vector<std::function<void()>>& runs, int rounds)
{
    std::vector<TTimedRun> timed;
    for (const auto& run : runs)
        timed.push_back({{}, run});
    return gMedianSeconds(timed, rounds);
}

} // namespace cellarium::bench
