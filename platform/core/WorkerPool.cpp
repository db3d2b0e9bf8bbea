/*
 * Spreads independent calls of one function over threads. gWorkerCount uses the limit set by
 * gSetWorkerLimit when it is nonzero; otherwise it uses the size of the process's CPU affinity
 * set, counted once. gParallelFor hands out indices from a shared atomic counter, and the calling
 * thread works alongside its helpers.
 */
#include "platform/core/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace qor::core::detail {

namespace {

std::atomic<std::size_t> g_limit{0};

std::size_t CoreCount()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int n = CPU_COUNT(&set); n > 0)
            return static_cast<std::size_t>(n);
    // Used when the affinity set cannot be read; hardware_concurrency may return 0, so the result
    // is at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

std::size_t gWorkerCount()
{
    static const std::size_t cores = CoreCount();
    const std::size_t limit = g_limit.load();
    return limit ? limit : cores;
}

void gSetWorkerLimit(std::size_t limit) { g_limit = limit; }

void gParallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
    // With count 0, threads is 0 and the serial loop makes no call.
    const std::size_t threads = std::min(gWorkerCount(), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            work(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    for (auto& helper : helpers)
        helper.join();
}

} // namespace qor::core::detail
