#pragma once
// The Subversion operations on folders and files of a working copy. Paths
// are absolute. Every operation checks the client's exit status and what it
// left behind (a commit that committed nothing, an update that left
// conflicts); a failure throws qor::core::TModelError with a message that
// names the paths and the client's own reason, URL user information masked.

#include "platform/vcs/ArrivedLinks.h"
#include "platform/vcs/SvnXml.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qvcs::svn {

/// @brief While one lives, a status read (with the server, or without it)
/// answers the same question once more, unless an svn run that may change
/// something came between: the check an operation makes after its run and
/// the refresh of the columns that follows it are one run. Only for an
/// operation whose files the program does not write itself between the two.
class TSvnStatusReuse {
public:
    TSvnStatusReuse();
    ~TSvnStatusReuse();
    TSvnStatusReuse(const TSvnStatusReuse&) = delete;
    TSvnStatusReuse& operator=(const TSvnStatusReuse&) = delete;
};

class TSvnClient {
public:
    /// @brief Forgets the steps done so far: a cancelled run reports the
    /// steps done since (call at the start of each command).
    static void StartJournal();
    /// @brief What the operations since StartJournal want the user to know
    /// beside their success (the revision made or reached, externals left
    /// out); emptied by the call.
    static QStringList TakeNotes();
    static void AddNote(const QString& note);
    /// @brief The links that the updates and checkouts since StartJournal
    /// reported putting on disk, a failed update's too; emptied by the call.
    static std::vector<TArrivedLink> TakeArrivedLinks();

    /// @brief Status of the paths and everything below them; with remote
    /// also what changed in the repository and its locks.
    static std::vector<TSvnStatusEntry> Status(const QStringList& paths, bool remote);
    /// @brief Information on each path (all must be versioned).
    static std::vector<TSvnInfoEntry> Info(const QStringList& paths);
    /// @brief Whether the path is a versioned file or folder of a working copy.
    static bool IsVersioned(const QString& path);
    /// @brief Which of the paths are versioned, asked in one run.
    static QStringList VersionedAmong(const QStringList& paths);
    /// @brief The root folder of the working copy holding path; empty when
    /// the path is in none.
    static QString WorkingCopyRoot(const QString& path);

    /// @brief Schedules the objects (with the unversioned folders above
    /// them) and commits them; keepLock then locks their files. Refused
    /// while they hold svn's files of a conflict, or any file holding svn's
    /// conflict markers (ConflictMarkers.h; those mustReadCleanly names by
    /// any single marker line).
    static void Manage(const QStringList& paths, const QString& message, bool keepLock,
                       const std::function<bool(const QString& path)>& mustReadCleanly = {});
    /// @brief Takes the objects out of the repository and leaves them on
    /// disk unversioned.
    static void Unmanage(const QStringList& paths, const QString& message);
    /// @brief Schedules new and removed files inside the objects, commits,
    /// and checks that nothing stayed uncommitted. keepLock keeps the locks.
    /// objectLevels: per path, how many folder levels below it are objects
    /// of their own (a library 2, a cell 1), which only Manage adds.
    /// Every file the commit sends is read once, before svn runs, and the
    /// commit is refused while one holds svn's conflict markers;
    /// mustReadCleanly: files (definitions, category, property and
    /// instances files) refused for any single marker line. svn's files of
    /// a conflict are never added.
    /// leaveOut: unversioned objects inside that stay so, unnamed (the
    /// caller names them).
    static void Commit(const QStringList& paths, const QString& message, bool keepLock,
                       const QHash<QString, int>& objectLevels = {},
                       const std::function<bool(const QString& path)>& mustReadCleanly = {},
                       const QStringList& leaveOut = {});
    /// @brief Brings the objects to the latest revision; conflicts left
    /// behind are an error naming them. A failure says what the update
    /// left: the revisions now in the copy, conflicts, a lock.
    static void Update(const QStringList& paths);
    /// @brief Drops the local changes of the versioned files (new files
    /// that were never added stay).
    static void Discard(const QStringList& paths);
    /// @brief What changed in the repository inside the paths since this
    /// working copy's last update, as "'path' (now rN)" (asks the server).
    static QStringList ChangedInRepository(const QStringList& paths);
    /// @brief Tells svn that the folder the program moved or copied on disk
    /// from a versioned object to `to` is that object moved or copied, so
    /// that its history goes with it: svn moves it (or copies it and the
    /// copy takes the files now at `to`). A moved folder is refused when
    /// others changed anything inside it in the repository (the move would
    /// delete that from the head); else it comes to the repository's
    /// revision first, which changes no file, as svn deletes only a folder of
    /// the latest revision. On failure the files stay at `to`.
    static void RecordMove(const QString& from, const QString& to, bool copy);
    /// @brief After RecordMove copied `from` to `to`: the objects holding a
    /// conflict at the source leave svn's copy again, their files staying
    /// at `to` unversioned, so that no commit of the copy takes an
    /// unresolved change. An object is the folder objectLevels deep below
    /// `to` that holds a conflicted entry (a shallower folder is one itself,
    /// a shallower file is its folder's; with 0, `to` is). @return those
    /// objects' paths.
    static QStringList LeaveConflictsOutOfCopy(const QString& from, const QString& to, int objectLevels);
    /// @brief After a commit of copies failed: those of the paths that svn
    /// still holds as copies to add ("A +") leave version control again,
    /// their files staying as they are. @return the paths svn forgot.
    /// @throws std::runtime_error naming those that stay scheduled.
    static QStringList ForgetUncommittedCopies(const QStringList& paths);
    /// @brief Before the program deletes the folders: those under version
    /// control, each brought to the repository's revision (which changes no
    /// file), so that svn can delete it. Refused when others changed anything
    /// inside them in the repository since the last update, when a colleague
    /// holds a lock on a file inside them, and when the repository cannot be
    /// reached; each working copy is asked and brought to its own revision.
    /// When svn cannot answer at all, nothing counts as versioned and
    /// @p unanswered (if given) says why. @p leaving (if given) names, per
    /// folder that a rename not committed yet brought where it is, the folder
    /// it was renamed from: that is what its deletion takes out of the
    /// repository.
    static QStringList PrepareDeletion(const QStringList& folders, QString* unanswered = nullptr,
                                       QHash<QString, QString>* leaving = nullptr);
    /// @brief After the program deleted the folders (versioned, see
    /// PrepareDeletion): svn schedules their deletion, for the next commit
    /// that takes them.
    static void ScheduleDeletion(const QStringList& folders);
    /// @brief Of the versioned folders about to be deleted with all of
    /// @p deleted, those whose working copy goes with the deleted folders
    /// (the folder is the root of its copy, or its copy lies inside one of
    /// them): no svn can schedule their deletion afterwards, so no commit
    /// takes them out of their repository. @return each with its URL (user
    /// information masked), read before the deletion.
    static std::vector<std::pair<QString, QString>> DeletionsLeavingNoCopy(const QStringList& versioned,
                                                                           const QStringList& deleted);
    /// @brief After the program deleted objects: those gone from disk that
    /// svn holds as added (a move or copy not yet committed, a new object
    /// added) leave svn's schedule: the addition is undone, and the place a
    /// move left stays scheduled for deletion, so that the next commit of the
    /// enclosing object takes the deletion. Outside a working copy nothing
    /// runs. @return those paths.
    static QStringList ForgetDeletedAdditions(const QStringList& paths);
    /// @brief The text of the file as last updated or committed (svn's
    /// BASE); empty when it has none (not versioned, newly added).
    static QByteArray CommittedText(const QString& file);
    /// @brief Of the absolute, clean paths, those gone from disk whose
    /// deletion svn has scheduled or can schedule (deleted or missing);
    /// @p missing (if given) gets those not scheduled yet.
    static QStringList ScheduledDeletionsAmong(const QStringList& paths, QStringList* missing = nullptr);
    /// @brief Locks / unlocks the versioned files inside the objects.
    static void Lock(const QStringList& paths, const QString& message);
    static void Unlock(const QStringList& paths);

    /// @brief The revisions of an object, newest first, read from its URL.
    static std::vector<TSvnLogEntry> History(const QString& path);
    /// @brief Writes the object as it was in a revision to target.
    static void Export(const QString& path, const QString& revision, const QString& target, bool overwrite);
    /// @brief Makes the object's contents those of a revision, as a local
    /// change to commit. Without force, local changes are refused.
    static void RevertTo(const QString& path, const QString& revision, bool force);
    /// @brief Checks a URL out into a new or empty folder.
    static void Checkout(const QString& url, const QString& path, const QString& userName);

    /// @brief Checks a revision as the commands take it: a number, "r"
    /// and a number, or HEAD. @return the revision svn takes, or empty.
    static QString NormalizeRevision(const QString& revision);
};

} // namespace qvcs::svn
