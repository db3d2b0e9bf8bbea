#include "app/startup/FileSystemWatcher.h"

#include <QFile>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::gui {

namespace {

constexpr std::uint32_t cFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                      IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void gSignal(int fd)
{
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void gDrain(int fd)
{
    std::uint64_t value;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

bool gIsFolder(const std::string& path, bool followLink)
{
    struct stat st;
    const int rc = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return rc == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool gIsDirectory(const QString& path)
{
    return !path.isEmpty() && gIsFolder(QFile::encodeName(path).toStdString(), true);
}

// What the worker owns. The descriptors are made once; the inotify descriptor is
// made anew for every folder, which drops the old watch and its pending events.
struct TFileSystemWatcher::TState {
    int stopFd = -1;
    int restartFd = -1;
    int inotifyFd = -1;
    std::string root; ///< the watched folder, native bytes
    int rootWatch = -1;
    bool limitHit = false;

    ~TState()
    {
        for (int fd : {stopFd, restartFd, inotifyFd})
            if (fd >= 0)
                ::close(fd);
    }

    void ResetInotify()
    {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        rootWatch = -1;
    }

    // One watch, on the folder itself: only a file in it can be the open one.
    void WatchRoot()
    {
        rootWatch = ::inotify_add_watch(inotifyFd, root.c_str(), cFolderMask);
        if (rootWatch < 0 && errno == ENOSPC)
            limitHit = true;
    }
};

TFileSystemWatcher::TFileSystemWatcher() : m_state(std::make_unique<TState>())
{
    m_state->stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_state->restartFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TFileSystemWatcher::~TFileSystemWatcher() { Stop(); }

bool TFileSystemWatcher::StartWatching(const QString& directory, const QStringList& names)
{
    if (!gIsDirectory(directory) || m_state->stopFd < 0 || m_state->restartFd < 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_directory = directory;
        m_names = names;
        m_pending.clear();
        ++m_generation;
    }
    gSignal(m_state->restartFd);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    return true;
}

QString TFileSystemWatcher::GetDirectory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_directory;
}

QStringList TFileSystemWatcher::GetNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names;
}

std::vector<TFileSystemNotice> TFileSystemWatcher::TakeChanges()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_pending, {});
}

void TFileSystemWatcher::Stop()
{
    if (!m_thread.joinable())
        return;
    gSignal(m_state->stopFd);
    m_thread.join();
}

// Called by the worker: the pending list holds at most one notice per watched
// name, so whatever the folder does, it and the signals stay bounded.
void TFileSystemWatcher::Note(unsigned generation, const QString& path, EFileSystemChange kind)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_generation)
            return; // a notice of the folder watched before
        auto notice = std::find_if(m_pending.begin(), m_pending.end(),
                                   [&](const TFileSystemNotice& pending) { return pending.path == path; });
        if (notice == m_pending.end()) {
            first = m_pending.empty();
            notice = m_pending.insert(m_pending.end(), TFileSystemNotice{path, {}});
        }
        if (std::find(notice->kinds.begin(), notice->kinds.end(), kind) == notice->kinds.end())
            notice->kinds.push_back(kind);
    }
    if (first)
        emit ChangesPending();
}

void TFileSystemWatcher::Run()
{
    TState& s = *m_state;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        gDrain(s.restartFd);
        QString directory;
        QStringList names;
        unsigned generation = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            directory = m_directory;
            names = m_names;
            generation = m_generation;
        }
        s.root = QFile::encodeName(directory).toStdString();
        std::vector<std::string> watched; // native bytes, as the events name them
        for (const QString& name : names)
            watched.push_back(QFile::encodeName(name).toStdString());
        const auto pathOf = [&](const std::string& name) {
            return QFile::decodeName(QByteArray::fromStdString(s.root + "/" + name));
        };
        s.limitHit = false;
        s.ResetInotify();
        if (s.inotifyFd >= 0 && gIsFolder(s.root, true))
            s.WatchRoot();
        if (s.limitHit && !m_limitReported.exchange(true))
            emit WatchLimitReached(directory);

        // With no folder to watch (gone, or the system refused), sleep until
        // told to retarget or stop: never spin. One read per wake-up, so the
        // stop and retarget signals are seen between any two reads.
        bool idle = s.rootWatch < 0;
        bool restart = false;
        while (!restart) {
            pollfd fds[3] = {{s.stopFd, POLLIN, 0}, {s.restartFd, POLLIN, 0}, {idle ? -1 : s.inotifyFd, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents & POLLIN)
                return;
            if (fds[1].revents & POLLIN) {
                restart = true;
                continue;
            }
            if (idle || !(fds[2].revents & POLLIN))
                continue;
            const ssize_t length = ::read(s.inotifyFd, buffer, sizeof buffer);
            for (char* p = buffer; length > 0 && p < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost, perhaps of a watched name: it may have
                    // changed, and the window checks whether it did.
                    for (const std::string& name : watched)
                        Note(generation, pathOf(name), eFileModified);
                    continue;
                }
                if (event->wd != s.rootWatch)
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    idle = true; // the watched folder itself is gone
                    break;
                }
                if (event->len == 0)
                    continue;
                const std::string name(event->name); // the kernel pads the name with NULs
                if (std::find(watched.begin(), watched.end(), name) == watched.end())
                    continue;
                const QString path = pathOf(name);
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    Note(generation, path, eFileAdded);
                    if (event->mask & IN_MOVED_TO && !(event->mask & IN_ISDIR)) {
                        // Editors save by writing a temporary file and renaming
                        // it onto the name: for the file that is a modification.
                        Note(generation, path, eFileModified);
                    }
                } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    Note(generation, path, eFileRemoved);
                } else {
                    Note(generation, path, eFileModified);
                }
            }
        }
    }
}

} // namespace qor::gui
