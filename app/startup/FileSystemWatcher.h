#pragma once
/// @file FileSystemWatcher.h
/// @brief Watches the folder of the open library definition file on a worker
/// thread and reports the changes of the names it was given to the UI thread.
///
/// Only the open file matters, so one inotify watch on its own folder is
/// enough: the sub-folders (a design may have hundreds of thousands) are not
/// watched, and the user's budget of watches stays for other programs. The
/// worker sleeps in poll() on the inotify descriptor and two eventfds (stop
/// and retarget), and looks at both between any two reads, so a folder whose
/// entries never stop changing cannot keep it from stopping.
///
/// The folder is shared: another program may change its entries without
/// pause. What the worker hands on is therefore bounded by the names watched,
/// not by the events: it keeps one pending notice per watched name (the kinds
/// seen since the UI thread last took them) and signals only when the first
/// notice becomes pending. Changes of other entries are dropped in the worker.
/// It never blocks on the UI thread, so stopping never waits on a busy window.

#include "app/frame/FileSystemChange.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qor::gui {

/// @brief True when path names an existing folder.
bool gIsDirectory(const QString& path);

/// @brief What happened to one watched name since the last take.
struct TFileSystemNotice {
    QString path;                         ///< the full path of the entry
    std::vector<EFileSystemChange> kinds; ///< each kind seen, in the order first seen
};

class TFileSystemWatcher : public QObject {
    Q_OBJECT
public:
    TFileSystemWatcher();
    /// @brief Stops the worker (see Stop).
    ~TFileSystemWatcher() override;
    TFileSystemWatcher(const TFileSystemWatcher&) = delete;
    TFileSystemWatcher& operator=(const TFileSystemWatcher&) = delete;

    /// @brief Points the watcher at a folder and the names in it whose changes
    /// are reported; the worker starts on the first call and picks the folder up
    /// at its next pass, dropping what was pending. Called on the UI thread.
    /// @return false when directory is not an existing folder; nothing changes then.
    bool StartWatching(const QString& directory, const QStringList& names);

    /// @brief The folder last given to StartWatching; empty before.
    QString GetDirectory() const;
    /// @brief The names last given to StartWatching.
    QStringList GetNames() const;

    /// @brief Takes the pending notices, in the order their names first changed;
    /// the next change of a watched name signals ChangesPending again.
    std::vector<TFileSystemNotice> TakeChanges();

    /// @brief Ends the worker and waits for it; returns at once whatever the
    /// folder does, since the worker never waits for the UI thread and looks at
    /// the stop signal between two reads. Runs once.
    void Stop();

    /// @brief True while the worker thread runs.
    bool IsRunning() const { return m_thread.joinable(); }

signals:
    /// @brief A watched name changed and nothing was pending: take the changes
    /// (TakeChanges). Sent from the worker; at most one is due at a time.
    void ChangesPending();
    /// @brief The system's limit of watches was reached: the folder could not
    /// be watched, so changes of the file are not noticed. Sent once per watcher.
    void WatchLimitReached(const QString& directory);

private:
    void Run();
    void Note(unsigned generation, const QString& path, EFileSystemChange kind);

    struct TState;
    std::unique_ptr<TState> m_state;
    mutable std::mutex m_mutex; ///< guards the target handed to the worker and the pending notices
    QString m_directory;
    QStringList m_names;
    std::vector<TFileSystemNotice> m_pending;
    unsigned m_generation = 0; ///< counts the targets, so a notice of an old one is dropped
    std::thread m_thread;
    std::atomic<bool> m_limitReported{false};
};

} // namespace qor::gui
