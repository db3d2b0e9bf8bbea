#pragma once
// Runs independent pieces of reading work on as many threads as the machine
// has cores. Internal to the model.

#include <cstddef>
#include <functional>

namespace qor::core::detail {

/// @brief The number of threads gParallelFor uses: the cores this process
/// may run on, or the limit set for tests.
std::size_t gWorkerCount();
/// @brief Sets the threads of gParallelFor (0: back to the number of
/// cores). Tests compare a read on one thread with a read on many.
void gSetWorkerLimit(std::size_t limit);

/// @brief Calls work(i) for every i below count, spread over the workers;
/// returns when all are done. Items are handed out one at a time, so a few
/// large ones do not leave threads idle. With one worker (or one item) it
/// runs on the calling thread. work must not throw.
void gParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace qor::core::detail
