#include "platform/core/actions/JournalStore.h"

#include "platform/core/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core::actions::journal {

namespace {

std::string Home()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// A folder of the user's own that nobody else may write into, not a link.
bool IsPrivateFolder(const std::string& path, std::string& error)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        error = "folder '" + path + "': " + detail::LastErrorText();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        error = "folder '" + path + "' is not a folder of your own that only you may change";
        return false;
    }
    return true;
}

std::mutex& NoticeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Notices()
{
    static std::vector<std::string> notices;
    return notices;
}

} // namespace

std::string StoreFolder(bool create, std::string& error)
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const std::string home = Home(); !home.empty())
        base = detail::Join(home, ".local/state");
    if (base.empty()) {
        error = "there is no home folder to keep the journals of changes in";
        return {};
    }
    const std::string app = detail::Join(base, "Cellarium");
    const std::string store = detail::Join(app, "journals");
    if (create) {
        // The parts above are the user's: made when missing, never changed.
        for (std::size_t i = 1; i <= base.size(); ++i)
            if (i == base.size() || base[i] == '/')
                if (::mkdir(base.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) {
                    error = "cannot make folder '" + base.substr(0, i) + "': " + detail::LastErrorText();
                    return {};
                }
        for (const std::string& folder : {app, store})
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
                error = "cannot make folder '" + folder + "': " + detail::LastErrorText();
                return {};
            }
    }
    if (!IsPrivateFolder(store, error))
        return {};
    return store;
}

std::string DesignKey(const std::string& designFolder)
{
    struct statx st;
    if (::statx(AT_FDCWD, designFolder.c_str(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    const unsigned long long device = (static_cast<unsigned long long>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    const unsigned long long born =
        (st.stx_mask & STATX_BTIME)
            ? static_cast<unsigned long long>(st.stx_btime.tv_sec) * 1000000000ull + st.stx_btime.tv_nsec
            : 0;
    char key[96];
    std::snprintf(key, sizeof key, "%llx.%llx.%llx", device, static_cast<unsigned long long>(st.stx_ino), born);
    return key;
}

std::string StoreName(const std::string& key, const std::string& marker) { return key + "~" + marker; }

bool ReadOwnJournal(int storeFd, const std::string& name, std::string& text, std::string& reason)
{
    const int fd = ::openat(storeFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = detail::LastErrorText();
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        reason = detail::LastErrorText();
    else if (!S_ISREG(st.st_mode))
        reason = "it is not a regular file";
    else if (st.st_uid != ::geteuid())
        reason = "it is not your own file";
    else if ((st.st_mode & 07777) != 0600)
        reason = "its permissions are not 0600";
    else if (st.st_nlink != 1)
        reason = "it has more than one name";
    else if (st.st_size > kMaxJournalBytes)
        reason = "it is larger than any journal";
    ok = ok && reason.empty();
    if (ok) {
        text.assign(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);
    return ok;
}

void AddNotice(const std::string& text)
{
    std::lock_guard<std::mutex> lock(NoticeMutex());
    Notices().push_back(text);
}

std::vector<std::string> TakeNotices()
{
    std::lock_guard<std::mutex> lock(NoticeMutex());
    std::vector<std::string> taken;
    taken.swap(Notices());
    return taken;
}

} // namespace qor::core::actions::journal
