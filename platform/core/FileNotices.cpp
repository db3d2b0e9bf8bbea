/*
 * Notices gather in one list under one mutex: AddFileNotice appends from any thread, and
 * gTakeFileNotices returns and empties it.
 */
#include "platform/core/FileNotices.h"

#include <mutex>
#include <utility>

namespace qor::core {

namespace {

std::mutex gMutex;
std::vector<std::string> gNotices;

} // namespace

std::vector<std::string> gTakeFileNotices()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Swapping in an empty list under the lock returns each notice only once.
    return std::exchange(gNotices, {});
}

void detail::AddFileNotice(std::string text)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gNotices.push_back(std::move(text));
}

} // namespace qor::core
