#include "platform/core/FolderLock.h"

#include "platform/core/FileIo.h"
#include "platform/core/TCoreImpl.h"
#include "platform/core/TModelError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qor::core::detail {

namespace {

using TKey = std::pair<unsigned long long, unsigned long long>;

struct THeld {
    int fd = -1;
    int count = 0;
};

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<TKey, THeld>& Registry()
{
    static std::map<TKey, THeld> held;
    return held;
}

// How long a lock taken out of order is waited for before the change gives up.
constexpr auto kOutOfOrderWait = std::chrono::seconds(10);

// Takes the lock on fd. A folder that sorts before one this process already
// holds is taken out of the fixed order: waiting for it without a bound could
// close a circle with another program (which holds it and waits for ours), so
// it is tried until a deadline and the change then fails, changing nothing.
bool LockFolder(int fd, bool outOfOrder)
{
    const auto deadline = std::chrono::steady_clock::now() + kOutOfOrderWait;
    for (;;) {
        if (::flock(fd, outOfOrder ? LOCK_EX | LOCK_NB : LOCK_EX) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (!outOfOrder || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return !outOfOrder; // a lock that cannot be taken at all leaves the pre-write checks in charge
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TFolderLock::TFolderLock(const std::vector<std::string>& folders)
{
    std::map<TKey, std::string> wanted;
    for (const auto& folder : folders) {
        struct stat st;
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            wanted.emplace(TKey{st.st_dev, st.st_ino}, folder);
    }
    std::unique_lock<std::mutex> guard(RegistryMutex());
    for (const auto& [key, folder] : wanted) {
        THeld& held = Registry()[key];
        if (held.count > 0) {
            ++held.count;
            m_held.push_back(key);
            continue;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            Registry().erase(key);
            continue; // an unreadable folder cannot be locked; its writes still check before replacing
        }
        const bool outOfOrder = Registry().rbegin()->first > key;
        if (!LockFolder(fd, outOfOrder)) {
            ::close(fd);
            Registry().erase(key);
            guard.unlock();
            Release();
            throw TModelError(CStringU("the folder ") + Quote(FromNative(folder)) +
                              " is locked by another program changing the same design: nothing was changed; "
                              "try again");
        }
        held = {fd, 1};
        m_held.push_back(key);
    }
}

TFolderLock::~TFolderLock() { Release(); }

void TFolderLock::Release()
{
    std::lock_guard<std::mutex> guard(RegistryMutex());
    for (const TKey& key : m_held) {
        auto it = Registry().find(key);
        if (it == Registry().end() || --it->second.count > 0)
            continue;
        ::close(it->second.fd); // ends the lock
        Registry().erase(it);
    }
}

std::string LockFolderOf(const std::string& path)
{
    std::string dir = DirName(WriteTarget(path));
    return dir.empty() ? std::string(".") : dir;
}

} // namespace qor::core::detail
