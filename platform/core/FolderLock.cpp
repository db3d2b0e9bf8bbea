#include "platform/core/FolderLock.h"

#include "platform/core/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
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

} // namespace

TFolderLock::TFolderLock(const std::vector<std::string>& folders)
{
    std::map<TKey, std::string> wanted;
    for (const auto& folder : folders) {
        struct stat st;
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            wanted.emplace(TKey{st.st_dev, st.st_ino}, folder);
    }
    std::lock_guard<std::mutex> guard(RegistryMutex());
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
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        held = {fd, 1};
        m_held.push_back(key);
    }
}

TFolderLock::~TFolderLock()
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
