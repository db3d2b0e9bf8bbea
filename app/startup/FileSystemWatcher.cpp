#include "app/startup/FileSystemWatcher.h"

#include <QFile>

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

bool TFileSystemWatcher::StartWatching(const QString& directory)
{
    if (!gIsDirectory(directory) || m_state->stopFd < 0 || m_state->restartFd < 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_directory = directory;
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

void TFileSystemWatcher::Stop()
{
    if (!m_thread.joinable())
        return;
    gSignal(m_state->stopFd);
    m_thread.join();
}

void TFileSystemWatcher::Run()
{
    TState& s = *m_state;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        gDrain(s.restartFd);
        QString directory;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            directory = m_directory;
        }
        s.root = QFile::encodeName(directory).toStdString();
        s.limitHit = false;
        s.ResetInotify();
        if (s.inotifyFd >= 0 && gIsFolder(s.root, true))
            s.WatchRoot();
        if (s.limitHit && !m_limitReported.exchange(true))
            emit WatchLimitReached(directory);

        // With no folder to watch (gone, or the system refused), sleep until
        // told to retarget or stop: never spin.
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
            // A completed batch is reported before a retarget is taken up.
            if (!idle && (fds[2].revents & POLLIN)) {
                for (;;) {
                    const ssize_t length = ::read(s.inotifyFd, buffer, sizeof buffer);
                    if (length <= 0)
                        break;
                    for (char* p = buffer; p < buffer + length;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(p);
                        p += sizeof(inotify_event) + event->len;
                        if (event->mask & IN_Q_OVERFLOW)
                            continue; // the batch is lost; later ones start afresh
                        if (event->wd != s.rootWatch)
                            continue;
                        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                            idle = true; // the watched folder itself is gone
                            break;
                        }
                        std::string entry = s.root;
                        if (event->len > 0)
                            entry += std::string("/") + event->name;
                        const QString path = QFile::decodeName(QByteArray::fromStdString(entry));
                        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                            emit Changed(path, eFileAdded);
                            if (event->mask & IN_MOVED_TO && !(event->mask & IN_ISDIR)) {
                                // Editors save by writing a temporary file and renaming
                                // it onto the name: for the file that is a modification.
                                emit Changed(path, eFileModified);
                            }
                        } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                            emit Changed(path, eFileRemoved);
                        } else {
                            emit Changed(path, eFileModified);
                        }
                    }
                    if (idle)
                        break;
                }
            }
            if (fds[1].revents & POLLIN)
                restart = true;
        }
    }
}

} // namespace qor::gui
