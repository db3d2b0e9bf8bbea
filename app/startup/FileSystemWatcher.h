#pragma once
/// @file FileSystemWatcher.h
/// @brief Watches the folder of the open library definition file on a worker
/// thread and reports every change of an entry in it to the UI thread.
///
/// Only the open file matters, so one inotify watch on its own folder is
/// enough: the sub-folders (a design may have hundreds of thousands) are not
/// watched, and the user's budget of watches stays for other programs. The
/// worker sleeps in poll() on the
/// inotify descriptor and two eventfds (stop and retarget); it never blocks on
/// the UI thread: each change leaves as a queued signal carrying the path by
/// value, so stopping never waits on a busy window.

#include "app/frame/FileSystemChange.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace qor::gui {

/// @brief True when path names an existing folder.
bool gIsDirectory(const QString& path);

class TFileSystemWatcher : public QObject {
    Q_OBJECT
public:
    TFileSystemWatcher();
    /// @brief Stops the worker (see Stop).
    ~TFileSystemWatcher() override;
    TFileSystemWatcher(const TFileSystemWatcher&) = delete;
    TFileSystemWatcher& operator=(const TFileSystemWatcher&) = delete;

    /// @brief Points the watcher at a folder; the worker starts on the first call
    /// and picks the folder up at its next pass. Called on the UI thread.
    /// @return false when directory is not an existing folder; nothing changes then.
    bool StartWatching(const QString& directory);

    /// @brief The folder last given to StartWatching; empty before.
    QString GetDirectory() const;

    /// @brief Ends the worker and waits for it; returns at once when the worker
    /// is idle or waiting, since it never waits for the UI thread. Runs once.
    void Stop();

    /// @brief True while the worker thread runs.
    bool IsRunning() const { return m_thread.joinable(); }

signals:
    /// @brief One change: the full path of the entry and its kind.
    void Changed(const QString& path, qor::gui::EFileSystemChange kind);
    /// @brief The system's limit of watches was reached: the folder could not
    /// be watched, so changes of the file are not noticed. Sent once per watcher.
    void WatchLimitReached(const QString& directory);

private:
    void Run();

    struct TState;
    std::unique_ptr<TState> m_state;
    mutable std::mutex m_mutex; ///< guards the folder handed to the worker
    QString m_directory;
    std::thread m_thread;
    std::atomic<bool> m_limitReported{false};
};

} // namespace qor::gui
