// Putting objects under version control, taking them out, committing, and recording moves.
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/ConflictMarkers.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/WorkingCopyRoots.h"
#include "platform/vcs/WorkingFiles.h"

#include "platform/core/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <set>

namespace qvcs::svn {

using namespace detail;

namespace {

/// svn commits to one repository per run and names one revision: objects
/// of several working copies (nested, or side by side) are done copy by
/// copy, one run of @p step each, and each revision is named with its
/// copy. @return false, doing nothing, when the paths lie in one copy.
bool gByEachWorkingCopy(const QStringList& paths, const std::function<void(const QStringList&)>& step)
{
    const std::vector<std::pair<QString, QStringList>> copies = gByWorkingCopy(paths);
    if (copies.size() < 2)
        return false;
    for (const auto& [root, group] : copies)
        if (root.isEmpty())
            gThrow(QStringLiteral("%1 is not inside a working copy; nothing was done").arg(gQuoteAll(group)));
    const QStringList earlier = TSvnClient::TakeNotes();
    QStringList notes, done;
    const auto keep = [&] {
        for (const QString& note : earlier + notes)
            TSvnClient::AddNote(note);
    };
    for (const auto& [root, group] : copies) {
        try {
            step(group);
        } catch (const std::exception& failure) {
            keep();
            if (done.isEmpty())
                throw;
            gThrow(QStringLiteral("%1, but in %2: %3")
                       .arg(done.join(QStringLiteral("; ")), gQuote(root), QString::fromUtf8(failure.what())));
        }
        for (const QString& note : TSvnClient::TakeNotes()) {
            if (note.startsWith(QLatin1String("committed r")) || note == QLatin1String("nothing to commit")) {
                notes << QStringLiteral("%1 in %2").arg(note, gQuote(root));
                done << notes.back();
            } else {
                notes << note;
            }
        }
    }
    keep();
    return true;
}

/// svn forgets the copy at @p to, scheduled and not committed; its files
/// stay. svn's revert would remove a copy's files, so they step aside
/// meanwhile.
void gForgetCopy(const QString& to)
{
    const QFileInfo target(to);
    const QString aside =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".svn-leave");
    if (QFileInfo::exists(aside) || !QDir().rename(to, aside))
        gThrow(QStringLiteral("cannot leave %1 out of version control: it could not be moved out of the way")
                   .arg(gQuote(to)));
    const auto back = [&] {
        if (QFileInfo::exists(to) || !QDir().rename(aside, to))
            gThrow(QStringLiteral("cannot leave %1 out of version control: its files stay at %2")
                       .arg(gQuote(to), gQuote(aside)));
    };
    try {
        gRun(gWords({QStringLiteral("revert"), QStringLiteral("--depth"), QStringLiteral("infinity")}, {to}),
             QStringLiteral("cannot leave %1 out of version control").arg(gQuote(to)));
    } catch (...) {
        back();
        throw;
    }
    back();
}

/// Of the paths, those with none of the others above them, in their order.
QStringList gTopmostPaths(const QStringList& paths)
{
    QSet<QString> all;
    for (const QString& path : paths)
        all.insert(QDir::cleanPath(path));
    QStringList topmost;
    for (const QString& path : paths) {
        bool below = false;
        for (QString parent = QFileInfo(QDir::cleanPath(path)).path(); !below;) {
            below = all.contains(parent);
            const QString next = QFileInfo(parent).path();
            if (next == parent)
                break;
            parent = next;
        }
        if (!below)
            topmost << path;
    }
    return topmost;
}

} // namespace

void TSvnClient::Manage(const QStringList& paths, const QString& message, bool keepLock,
                        const std::function<bool(const QString& path)>& mustReadCleanly)
{
    if (paths.isEmpty())
        return;
    if (gByEachWorkingCopy(paths, [&](const QStringList& group) { Manage(group, message, keepLock, mustReadCleanly); }))
        return;
    for (const QString& path : paths)
        if (!QFileInfo::exists(path))
            gThrow(QStringLiteral("%1 does not exist").arg(gQuote(path)));
    const QStringList already = VersionedAmong(paths);
    if (!already.isEmpty())
        gThrow(QStringLiteral("%1 is already under version control").arg(gQuoteAll(already)));
    gRequireNoConflictLeftovers(paths, mustReadCleanly, QStringLiteral("nothing was put under version control"));
    // What to commit: for each object the highest folder above it that is
    // not versioned yet (svn add --parents schedules that chain only). The
    // working copy is found on disk; which of the folders above the objects
    // are versioned is asked in one svn run, however many objects and new
    // cells there are.
    TWorkingCopyRoots roots;
    QHash<QString, QString> rootOf; // object -> its working copy's root
    QStringList folders;
    QSet<QString> listed;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QString root = roots.RootOf(QFileInfo(clean).absolutePath());
        if (root.isEmpty())
            gThrow(QStringLiteral("%1 is not inside a working copy; make one with workingcopy new first")
                       .arg(gQuote(path)));
        rootOf.insert(path, root);
        for (QString folder = QFileInfo(clean).absolutePath(); folder.size() >= root.size();
             folder = QFileInfo(folder).absolutePath()) {
            if (listed.contains(folder))
                break;
            listed.insert(folder);
            folders << folder;
            if (folder == root)
                break;
        }
    }
    const QStringList versionedList = VersionedAmong(folders);
    const QSet<QString> versionedFolders(versionedList.begin(), versionedList.end());
    QStringList targets;
    QSet<QString> taken;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        QString top = path;
        QString parent = QFileInfo(clean).absolutePath();
        while (!versionedFolders.contains(parent)) {
            if (parent.size() <= rootOf.value(path).size())
                gThrow(QStringLiteral("%1 is not inside a versioned folder of a working copy").arg(gQuote(path)));
            top = parent;
            parent = QFileInfo(parent).absolutePath();
        }
        if (!taken.contains(top)) {
            taken.insert(top);
            targets << top;
        }
    }
    gRun(gWords({QStringLiteral("add"), QStringLiteral("--parents"), QStringLiteral("--depth"),
                 QStringLiteral("infinity")},
                paths),
         QStringLiteral("cannot put %1 under version control").arg(gQuoteAll(paths)));
    QString revision;
    try {
        revision = gCommittedRevision(gRun(
            gWords({QStringLiteral("commit"), QStringLiteral("--force-log"), QStringLiteral("-m"), message}, targets),
            QStringLiteral("cannot commit %1").arg(gQuoteAll(paths))));
    } catch (const std::exception& failure) {
        // Nothing reached the repository: leave the files as they were.
        gRunSvn(gWords({QStringLiteral("revert"), QStringLiteral("--depth"), QStringLiteral("infinity")}, targets));
        const QString text = QString::fromUtf8(failure.what());
        if (text.contains(QLatin1String("E160020")) || text.contains(QLatin1String("E160024")))
            gThrow(text + QStringLiteral("; others committed objects of these names meanwhile: update first, "
                                         "nothing was put under version control"));
        throw;
    }
    if (!revision.isEmpty())
        AddNote(QStringLiteral("committed r%1").arg(revision));
    gAfterCommit(revision, [&] {
        gRequireVersioned(paths, true, QStringLiteral("%1 did not come under version control"));
        QStringList left;
        for (const TSvnStatusEntry& entry : Status(paths, false))
            if (entry.IsChanged())
                left << entry.path;
        if (!left.isEmpty())
            gThrow(QStringLiteral("these stayed uncommitted: %1").arg(gQuoteAll(left)));
        if (keepLock)
            Lock(paths, message);
    });
}

void TSvnClient::Unmanage(const QStringList& paths, const QString& message)
{
    if (paths.isEmpty())
        return;
    if (gByEachWorkingCopy(paths, [&](const QStringList& group) { Unmanage(group, message); }))
        return;
    gRequireVersioned(paths);
    // Never an update: it would merge others' changes into the local files.
    // What the repository holds beyond this working copy decides whether
    // the objects can leave it without one.
    // A folder object is refused as well when anything inside it changed:
    // deleting the folder would delete a colleague's newer files from the
    // head.
    std::set<QString> files;
    for (const QString& path : paths)
        if (QFileInfo(path).isFile())
            files.insert(QDir::cleanPath(path));
    std::map<QString, QStringList> gone, changed; // object -> entries
    QString newest;                               // the revision the repository was compared at
    for (const TSvnStatusEntry& entry : Status(paths, true)) {
        if (entry.reposItem.isEmpty() || entry.reposItem == QLatin1String("none"))
            continue;
        if (!entry.reposRevision.isEmpty())
            newest = entry.reposRevision;
        const QString path = QDir::cleanPath(entry.path);
        for (const QString& object : paths) {
            const QString clean = QDir::cleanPath(object);
            if (path != clean && !path.startsWith(clean + QLatin1Char('/')))
                continue;
            const bool removed =
                entry.reposItem == QLatin1String("deleted") || entry.reposItem == QLatin1String("replaced");
            (removed && path == clean ? gone : changed)[clean] << path;
        }
    }
    QStringList refused;
    const QString since = newest.isEmpty() ? QString() : QStringLiteral(" (now r%1)").arg(newest);
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(path);
        if (gone.count(clean))
            refused << QStringLiteral("%1 was removed or replaced in the repository%2").arg(gQuote(path), since);
        else if (changed.count(clean) && files.count(clean))
            refused
                << QStringLiteral("%1 was changed in the repository since its last update%2").arg(gQuote(path), since);
        else if (changed.count(clean)) {
            // The folder's own entry says little beside the files inside it.
            QStringList inside = changed[clean];
            if (inside.size() > 1)
                inside.removeAll(clean);
            refused << QStringLiteral("inside %1, %2 changed in the repository since its last update%3")
                           .arg(gQuote(path), gQuoteAll(inside), since);
        }
    }
    if (!refused.isEmpty())
        gThrow(QStringLiteral("cannot take these out of version control without an update, which would change "
                              "their local content; update them first: %1; nothing was taken out")
                   .arg(refused.join(QStringLiteral("; "))));
    // A folder of an older revision (a partly committed object, or one
    // whose files others changed) cannot be deleted: its own revision comes
    // up to date, without anything inside it.
    QStringList folders;
    for (const QString& path : paths)
        if (!files.count(QDir::cleanPath(path)))
            folders << path;
    for (const QStringList& group : gCommandLineGroups(folders))
        gRun(gWords({QStringLiteral("update"), QStringLiteral("--depth"), QStringLiteral("empty"),
                     QStringLiteral("--ignore-externals")},
                    group),
             QStringLiteral("cannot take %1 out of version control; nothing was taken out").arg(gQuoteAll(group)));
    gRun(gWords({QStringLiteral("delete"), QStringLiteral("--keep-local")}, paths),
         QStringLiteral("cannot take %1 out of version control").arg(gQuoteAll(paths)));
    QString revision;
    try {
        revision = gCommittedRevision(gRun(
            gWords({QStringLiteral("commit"), QStringLiteral("--force-log"), QStringLiteral("-m"), message}, paths),
            QStringLiteral("cannot commit the removal of %1").arg(gQuoteAll(paths))));
    } catch (...) {
        gRunSvn(gWords({QStringLiteral("revert"), QStringLiteral("--depth"), QStringLiteral("infinity")}, paths));
        throw;
    }
    if (!revision.isEmpty())
        AddNote(QStringLiteral("committed r%1").arg(revision));
    gAfterCommit(revision,
                 [&] { gRequireVersioned(paths, false, QStringLiteral("%1 is still under version control")); });
}

void TSvnClient::Commit(const QStringList& paths, const QString& message, bool keepLock,
                        const QHash<QString, int>& objectLevels,
                        const std::function<bool(const QString& path)>& mustReadCleanly, const QStringList& leaveOut)
{
    const auto leftOutByCaller = [&](const TSvnStatusEntry& entry) {
        if (entry.item != QLatin1String("unversioned"))
            return false;
        const QString clean = QDir::cleanPath(entry.path);
        return std::any_of(leaveOut.begin(), leaveOut.end(), [&](const QString& object) {
            const QString top = QDir::cleanPath(object);
            return clean == top || clean.startsWith(top + QLatin1Char('/'));
        });
    };
    if (paths.isEmpty())
        return;
    if (gByEachWorkingCopy(paths, [&](const QStringList& group) {
            Commit(group, message, keepLock, objectLevels, mustReadCleanly, leaveOut);
        }))
        return;
    // svn commit takes only what is scheduled: new design files must be
    // added and removed ones deleted first, or they are silently left out.
    // A folder that is itself an object (a cell or view inside the committed
    // library or cell) comes under version control only by Manage: one that
    // is new, or was taken out, stays out.
    QStringList added, removed, deleted, replaced, leftOut;
    const std::vector<TSvnStatusEntry> before = Status(paths, false);
    // A target gone from disk that svn still holds (a library folder removed
    // by hand or by a delete svn could not follow) is committed as its
    // deletion.
    QSet<QString> missingTargets;
    for (const TSvnStatusEntry& entry : before)
        if (entry.item == QLatin1String("missing"))
            missingTargets.insert(QDir::cleanPath(entry.path));
    QStringList present;
    for (const QString& path : paths)
        if (!missingTargets.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath())))
            present << path;
    gRequireVersionedIn(present, before);
    for (const TSvnStatusEntry& entry : before) {
        if (leftOutByCaller(entry))
            continue;
        if (entry.item == QLatin1String("unversioned")) {
            if (!gIsObjectFolder(entry.path, paths, objectLevels))
                added << entry.path;
            else
                leftOut << entry.path;
        } else if (entry.item == QLatin1String("missing")) {
            removed << entry.path;
        } else if (entry.IsConflicted()) {
            gThrow(QStringLiteral("%1 has a conflict; resolve it before committing; nothing was committed")
                       .arg(gQuote(entry.path)));
        } else if ((entry.item == QLatin1String("replaced") ||
                    (entry.item == QLatin1String("deleted") && !entry.copied)) &&
                   QFileInfo(entry.path).isDir()) {
            // A folder scheduled for replacement or deletion that is still on
            // disk: the local files were made beside what a colleague
            // committed (a tree conflict resolved as "working"); committing
            // would throw the colleague's object away. A folder that a copy
            // not yet committed leaves out is no colleague's: its deletion
            // only keeps it out of the copy.
            replaced << (entry.commitRevision.isEmpty()
                             ? gQuote(entry.path)
                             : QStringLiteral("%1 (committed in r%2)").arg(gQuote(entry.path), entry.commitRevision));
        } else if (entry.item == QLatin1String("deleted")) {
            deleted << entry.path;
        }
    }
    // No file that still holds the markers of a conflict is sent: it would
    // reach every colleague. What is sent of the versioned files is read
    // here, once, each: the changed texts (a definitions, category or
    // property file by the model's stricter reading); new files are read
    // with the folders they lie in, below.
    QStringList unclean;
    for (const TSvnStatusEntry& entry : before) {
        if (entry.item != QLatin1String("modified") && entry.item != QLatin1String("added") &&
            entry.item != QLatin1String("replaced"))
            continue;
        if (mustReadCleanly && mustReadCleanly(entry.path)) {
            QFile file(entry.path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            if (const long long line =
                    qor::core::utils::gConflictMarkerLine(std::string_view(content.constData(), content.size())))
                unclean << QStringLiteral("%1 (line %2)").arg(gQuote(entry.path)).arg(line);
        } else if (const long long line = gSvnConflictLineOf(entry.path)) {
            unclean << QStringLiteral("%1 (line %2)").arg(gQuote(entry.path)).arg(line);
        }
    }
    if (!unclean.isEmpty())
        gThrow(gMarkersRefusal(unclean) + QStringLiteral("; nothing was committed"));
    gRequireNoConflictLeftovers(added, mustReadCleanly, QStringLiteral("nothing was committed"));
    if (!replaced.isEmpty())
        gThrow(QStringLiteral("committing would replace or delete what others committed and this working copy "
                              "never received: %1; keep your files aside, revert these, update, and bring your "
                              "work back in; nothing was committed")
                   .arg(replaced.join(QStringLiteral(", "))));
    if (!added.isEmpty())
        gRun(gWords({QStringLiteral("add"), QStringLiteral("--parents"), QStringLiteral("--depth"),
                     QStringLiteral("infinity")},
                    added),
             QStringLiteral("cannot add the new files %1").arg(gQuoteAll(added)));
    // A missing tree is deleted by its topmost path: svn takes what lies
    // below with it, and would not find it again. For an object svn holds
    // as added (a move or copy not yet committed) that delete undoes the
    // addition and leaves the side it moved away from scheduled for deletion.
    removed = gTopmostPaths(removed);
    if (!removed.isEmpty())
        gRun(gWords({QStringLiteral("delete"), QStringLiteral("--force")}, removed),
             QStringLiteral("cannot schedule the removed files %1").arg(gQuoteAll(removed)));
    // svn commits a move only with both its sides: the place a renamed
    // object left goes with it, wherever that is.
    QStringList targets = paths;
    for (const TSvnStatusEntry& entry : before) {
        if (entry.movedFrom.isEmpty())
            continue;
        // svn writes it relative to the moved entry ("../old").
        const QString from = QDir::cleanPath(QDir(entry.path).absoluteFilePath(entry.movedFrom));
        const bool inside = std::any_of(targets.begin(), targets.end(), [&](const QString& target) {
            const QString clean = QDir::cleanPath(target);
            return from == clean || from.startsWith(clean + QLatin1Char('/'));
        });
        if (!inside)
            targets << from;
    }
    QStringList head{QStringLiteral("commit"), QStringLiteral("--force-log"), QStringLiteral("-m"), message};
    if (keepLock)
        head << QStringLiteral("--no-unlock");
    const TSvnOutput committed = gRun(gWords(head, targets), QStringLiteral("cannot commit %1").arg(gQuoteAll(paths)));
    const QString revision = gCommittedRevision(committed);
    TSvnClient::AddNote(revision.isEmpty() ? QStringLiteral("nothing to commit")
                                           : QStringLiteral("committed r%1").arg(revision));
    if (!leftOut.isEmpty()) {
        // A new, renamed or unmanaged cell or view: said, so that nobody
        // believes a colleague receives it.
        const qsizetype shown = 10;
        TSvnClient::AddNote(
            QStringLiteral("not under version control, so not committed (Manage puts them there): %1%2")
                .arg(gQuoteAll(leftOut.mid(0, shown)),
                     leftOut.size() > shown ? QStringLiteral(" and %1 more").arg(leftOut.size() - shown) : QString()));
    }
    gAfterCommit(revision, [&] {
        if (!removed.isEmpty() || !deleted.isEmpty()) {
            // A folder keeps its old revision when only a removal inside it
            // was committed; bring the folders themselves (not what they
            // hold) to the new one, so their version is that of the removal.
            QStringList folders;
            QSet<QString> seen;
            for (const QString& path : removed + deleted) {
                const QString folder = QFileInfo(path).absolutePath();
                if (!seen.contains(folder) && QFileInfo(folder).isDir()) {
                    seen.insert(folder);
                    folders << folder;
                }
            }
            for (const QStringList& group : gCommandLineGroups(folders))
                gRun(gWords({QStringLiteral("update"), QStringLiteral("--depth"), QStringLiteral("empty"),
                             QStringLiteral("--ignore-externals")},
                            group),
                     QStringLiteral("cannot bring %1 to the committed version").arg(gQuoteAll(group)));
        }
        QStringList left;
        for (const TSvnStatusEntry& entry : Status(paths, false))
            if (entry.IsChanged() && !leftOutByCaller(entry) &&
                !(entry.item == QLatin1String("unversioned") && gIsObjectFolder(entry.path, paths, objectLevels)))
                left << entry.path;
        if (!left.isEmpty())
            gThrow(QStringLiteral("these stayed uncommitted: %1").arg(gQuoteAll(left)));
    });
}

void TSvnClient::RecordMove(const QString& from, const QString& to, bool copy)
{
    const QFileInfo target(to);
    const QString aside =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".svn-copy");
    // svn works on what is at the source: a moved folder goes back there
    // for the move, a copy steps aside while svn makes its own.
    const QString back = copy ? aside : from;
    if (QFileInfo::exists(back) || !QDir().rename(to, back))
        gThrow(QStringLiteral("cannot record %1 as %2 of %3: %4 could not be moved out of the way")
                   .arg(gQuote(to), copy ? QStringLiteral("a copy") : QStringLiteral("the new place"), gQuote(from),
                        gQuote(to)));
    const auto restore = [&] {
        if (QFileInfo::exists(to))
            QDir(to).removeRecursively();
        QDir().rename(back, to);
    };
    try {
        if (!copy) {
            QString revision;
            QStringList theirs;
            for (const TSvnStatusEntry& entry : Status({from}, true)) {
                if (revision.isEmpty())
                    revision = entry.reposRevision;
                if (!entry.reposItem.isEmpty() && entry.reposItem != QLatin1String("none"))
                    theirs << gQuote(entry.path);
            }
            if (!theirs.isEmpty())
                gThrow(QStringLiteral("others changed %1 in the repository since the last update; update first")
                           .arg(theirs.join(QStringLiteral(", "))));
            // A folder older than files committed inside it (the designer's
            // own commit) is out of date for svn's delete: everything inside
            // comes to the revision just compared with, which changes no
            // file, as nothing inside changed in the repository. Of one
            // revision throughout, it moves with the history of each folder
            // and file.
            if (!revision.isEmpty())
                gRun(gWords({QStringLiteral("update"), QStringLiteral("-r"), revision,
                             QStringLiteral("--ignore-externals")},
                            {from}),
                     QStringLiteral("cannot bring %1 to r%2 before moving it").arg(gQuote(from), revision));
        }
        // Should a file still be of another revision, each moves as a copy
        // of its own revision: its history goes with it all the same.
        QStringList words{copy ? QStringLiteral("copy") : QStringLiteral("move")};
        if (!copy)
            words << QStringLiteral("--allow-mixed-revisions");
        // svn move keeps a destination's "@" as part of its name, while
        // svn copy reads the last "@" as a peg revision, so only the copy's
        // destination ends with one.
        gRun(gWords(words, {from}) << (copy ? gTarget(to) : to),
             QStringLiteral("cannot record %1 as %2 of %3")
                 .arg(gQuote(to), copy ? QStringLiteral("a copy") : QStringLiteral("the move"), gQuote(from)));
    } catch (...) {
        if (copy)
            restore();
        else if (!QFileInfo::exists(to))
            QDir().rename(from, to);
        throw;
    }
    if (!copy)
        return;
    // The copy holds what the program made (instances rewritten, views left
    // out): svn's copy of the source steps aside for it.
    QDir(to).removeRecursively();
    if (!QDir().rename(aside, to))
        gThrow(QStringLiteral("svn copied %1 to %2, but the copy made by the program stays at %3")
                   .arg(gQuote(from), gQuote(to), gQuote(aside)));
}

QStringList TSvnClient::LeaveConflictsOutOfCopy(const QString& from, const QString& to, int objectLevels)
{
    const QString source = QDir::cleanPath(from);
    QStringList objects;
    for (const TSvnStatusEntry& entry : Status({from}, false)) {
        if (!entry.IsConflicted())
            continue;
        const QString path = QDir::cleanPath(entry.path);
        if (path != source && !path.startsWith(source + QLatin1Char('/')))
            continue;
        const QStringList parts = path.mid(source.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Objects are folders: a file in conflict is its folder's.
        const qsizetype folderDepth = QFileInfo(path).isFile() ? parts.size() - 1 : parts.size();
        const qsizetype levels = std::min<qsizetype>(objectLevels, folderDepth);
        const QString object = levels <= 0 ? to : to + QLatin1Char('/') + parts.mid(0, levels).join(QLatin1Char('/'));
        if (!objects.contains(object))
            objects << object;
    }
    if (objects.isEmpty())
        return objects;
    // The copy as a whole: svn forgets it, the files stay.
    if (objects.contains(to)) {
        gForgetCopy(to);
        return {to};
    }
    gRun(gWords({QStringLiteral("delete"), QStringLiteral("--keep-local"), QStringLiteral("--force")}, objects),
         QStringLiteral("cannot leave %1 out of version control").arg(gQuoteAll(objects)));
    return objects;
}

QStringList TSvnClient::ForgetUncommittedCopies(const QStringList& paths)
{
    QSet<QString> wanted;
    for (const QString& path : paths)
        wanted.insert(QDir::cleanPath(path));
    QStringList scheduled;
    for (const TSvnStatusEntry& entry : Status(paths, false))
        if (entry.copied && entry.item == QLatin1String("added") && wanted.contains(QDir::cleanPath(entry.path)) &&
            !scheduled.contains(QDir::cleanPath(entry.path)))
            scheduled << QDir::cleanPath(entry.path);
    QStringList forgotten, failures;
    for (const QString& path : scheduled) {
        try {
            gForgetCopy(path);
            forgotten << path;
        } catch (const std::exception& failure) {
            failures << QString::fromUtf8(failure.what());
        }
    }
    if (!failures.isEmpty())
        gThrow(failures.join(QStringLiteral("; ")));
    return forgotten;
}

} // namespace qvcs::svn
