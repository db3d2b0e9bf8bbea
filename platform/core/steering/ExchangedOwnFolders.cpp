// The user's own folders below a library, where others may exchange them.

#include "platform/core/steering/SteeringInternals.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace qor::core::detail {

using namespace steering;

namespace {

// The folder open as @p fd, by the name the kernel gives it (links resolved).
std::string NameOfHeld(int fd)
{
    std::string name(4096, '\0');
    const ssize_t n = ::readlink(ProcName(fd).c_str(), name.data(), name.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= name.size())
        return {};
    name.resize(static_cast<std::size_t>(n));
    return name;
}

// The user this program acts as: asked once, as a change asks it of each
// folder on its way; a forked child, which may take another account, asks
// again.
uid_t User()
{
    static std::atomic<long long> user{-1};
    [[maybe_unused]] static const int forgetInChild =
        ::pthread_atfork(nullptr, nullptr, [] { user.store(-1, std::memory_order_relaxed); });
    long long known = user.load(std::memory_order_relaxed);
    if (known < 0) {
        known = static_cast<long long>(::geteuid());
        user.store(known, std::memory_order_relaxed);
    }
    return static_cast<uid_t>(known);
}

} // namespace

std::optional<TSteerer> ExchangerOfOwnFolder(int folderFd, const struct stat& folderSt, const std::string& name,
                                             struct stat& looked)
{
    looked = {};
    // By the bits alone, first: nobody but the user puts anything into a
    // folder of the user's that neither group nor others may write.
    if ((folderSt.st_mode & (S_IWGRP | S_IWOTH)) == 0 && folderSt.st_uid == User())
        return std::nullopt;
    TOwnFolderMark mark;
    if (!LookAtName(folderFd, name.c_str(), looked, mark)) {
        looked = {};
        return std::nullopt;
    }
    if (!S_ISDIR(looked.st_mode) || (looked.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    const std::string holder = NameOfHeld(folderFd);
    if (holder.empty())
        return std::nullopt; // gone meanwhile: the open below it fails itself
    const std::string path = Child(holder, name);
    std::optional<TSteerer> exchanger;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        const TForgetOutsideLooks forget;
        if (!OnlyHarmlessMayWriteFolder(looked) || OnlyHarmlessMayWriteFolder(folderSt))
            return std::nullopt;
        std::vector<TSteerer> writers;
        AddHolderWriters(path, folderSt, AclOf(folderSt, ProcName(folderFd), holder), looked, false, writers);
        for (const TSteerer& writer : writers)
            if (!Harmless(writer)) {
                exchanger = writer;
                exchanger->replaced = true;
                break;
            }
    }
    if (!exchanger || IsOwnFolderAsLastSeen(path, mark))
        return std::nullopt;
    return exchanger;
}

} // namespace qor::core::detail
