/*
 * The code counts calls to the C library's file query functions, access and the stat family, made
 * while at least one TFileQueryCount object is alive. The program's own definitions of those
 * functions forward to the next definition found through dlsym with RTLD_NEXT, and bump a shared
 * counter only while the live-counter count is positive. Each counter stores the total at
 * construction, and Get returns the calls made since then, including calls from any thread or any
 * other code during that window.
 */
#include "tests/support/FileQueryCount.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace test_support {
namespace {

std::atomic<std::uint64_t> g_calls{0};
// This holds the number of live TFileQueryCount objects; it is a count rather than a flag so that
// nested counters keep counting until the last one is destroyed.
std::atomic<int> g_counting{0};

void gCount()
{
    if (g_counting.load(std::memory_order_relaxed) > 0)
        g_calls.fetch_add(1, std::memory_order_relaxed);
}

template <class TFunction>
TFunction gNext(const char* name)
{
    // RTLD_NEXT searches past the object making this call, so the pointer reaches the C library's
    // function rather than the wrapper itself, which would recurse.
    return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, name));
}

} // namespace

TFileQueryCount::TFileQueryCount() : m_start(g_calls.load()) { ++g_counting; }

TFileQueryCount::~TFileQueryCount() { --g_counting; }

std::uint64_t TFileQueryCount::Get() const { return g_calls.load() - m_start; }

} // namespace test_support

// The program's own definitions come first in the dynamic linker's search:
// each counts and calls the C library's.
extern "C" {

int access(const char* path, int mode)
{
    // The lookup runs once, on the first call, through a function-local static; each call then
    // counts and forwards its arguments and result unchanged.
    static const auto next = test_support::gNext<int (*)(const char*, int)>("access");
    test_support::gCount();
    return next(path, mode);
}

int stat(const char* __restrict path, struct stat* __restrict buffer)
{
    static const auto next = test_support::gNext<int (*)(const char*, struct stat*)>("stat");
    test_support::gCount();
    return next(path, buffer);
}

int stat64(const char* __restrict path, struct stat64* __restrict buffer)
{
    static const auto next = test_support::gNext<int (*)(const char*, struct stat64*)>("stat64");
    test_support::gCount();
    return next(path, buffer);
}

int lstat64(const char* __restrict path, struct stat64* __restrict buffer)
{
    static const auto next = test_support::gNext<int (*)(const char*, struct stat64*)>("lstat64");
    test_support::gCount();
    return next(path, buffer);
}

int statx(int folder, const char* __restrict path, int flags, unsigned int mask, struct statx* __restrict buffer)
{
    static const auto next = test_support::gNext<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    test_support::gCount();
    return next(folder, path, flags, mask, buffer);
}

} // extern "C"
