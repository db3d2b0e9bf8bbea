// Deleting objects under version control: the program removes the folders,
// svn schedules their deletion, and a commit takes it to the repository, so
// that an update of every other working copy removes them as well.
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace qvcs::svn {

using namespace detail;

namespace {

/// Whether a failed question to the repository failed because the server
/// could not be reached (refused, unknown host, no route, a connection cut
/// or stalled), as against an answer that refuses.
bool gRepositoryUnreachable(const QString& failure)
{
    static const char* const codes[] = {"E170013", "E000111", "E000110", "E000113", "E000101",
                                        "E210002", "E175002", "E670002", "E670008", "E731001"};
    for (const char* code : codes)
        if (failure.contains(QLatin1String(code)))
            return true;
    return failure.contains(QLatin1String("took longer than the time limit"));
}

} // namespace

QStringList TSvnClient::PrepareDeletion(const QStringList& folders, QString* unanswered,
                                        QHash<QString, QString>* leaving)
{
    QStringList versioned;
    try {
        versioned = VersionedAmong(folders);
    } catch (const std::exception& failure) {
        // A client that cannot answer schedules nothing: the delete goes on
        // as it would outside a working copy, and the caller says so.
        if (unanswered)
            *unanswered = QString::fromUtf8(failure.what());
        return {};
    }
    if (versioned.isEmpty())
        return {};
    // Asked of each working copy's repository before anything is deleted:
    // what others changed since the last update (deleting would take it out
    // of the head too) and who holds a lock inside (the commit of the
    // deletion needs every lock). Each copy has a revision of its own.
    std::vector<std::pair<QString, QString>> revisions; // root -> revision compared with
    QStringList theirs, locked;
    for (const auto& [root, group] : gByWorkingCopy(versioned)) {
        std::vector<TSvnStatusEntry> entries;
        try {
            entries = Status(group, true);
        } catch (const std::exception& failure) {
            const QString why = QString::fromUtf8(failure.what());
            if (gRepositoryUnreachable(why))
                gThrow(QStringLiteral("nothing was deleted: deleting a managed library asks the repository, which "
                                      "cannot be reached (%1)")
                           .arg(why));
            gThrow(QStringLiteral("%1; nothing was deleted").arg(why));
        }
        QString revision;
        for (const TSvnStatusEntry& entry : entries) {
            if (revision.isEmpty())
                revision = entry.reposRevision;
            if (leaving && !entry.movedFrom.isEmpty() && group.contains(QDir::cleanPath(entry.path)))
                leaving->insert(QDir::cleanPath(entry.path),
                                QDir::cleanPath(QDir(entry.path).absoluteFilePath(entry.movedFrom)));
            if (!entry.reposItem.isEmpty() && entry.reposItem != QLatin1String("none"))
                theirs << gQuote(entry.path);
            if (!entry.reposLockOwner.isEmpty() && entry.reposLockToken != entry.ownLockToken)
                locked << QStringLiteral("%1 is locked by %2 in the repository")
                              .arg(gQuote(entry.path), entry.reposLockOwner);
        }
        revisions.emplace_back(root, revision);
    }
    if (!locked.isEmpty()) {
        const qsizetype shown = cNamedInMessage;
        gThrow(QStringLiteral("%1%2; deleting the library needs %3; nothing was deleted")
                   .arg(locked.mid(0, shown).join(QStringLiteral(", ")),
                        locked.size() > shown ? QStringLiteral(" and %1 more files").arg(locked.size() - shown)
                                              : QString(),
                        locked.size() > 1 ? QStringLiteral("those locks") : QStringLiteral("that lock")));
    }
    if (!theirs.isEmpty())
        gThrow(QStringLiteral("others changed %1 in the repository since the last update, and deleting would take "
                              "that out of the repository too; update first; nothing was deleted")
                   .arg(theirs.join(QStringLiteral(", "))));
    // svn deletes only a folder of one revision throughout: everything
    // inside comes to the revision just compared with in its own working
    // copy, which changes no file, as nothing inside changed there.
    for (const auto& [root, group] : gByWorkingCopy(versioned)) {
        const auto found = std::find_if(revisions.begin(), revisions.end(),
                                        [&root = root](const auto& known) { return known.first == root; });
        if (found == revisions.end() || found->second.isEmpty())
            continue;
        gRun(gWords(
                 {QStringLiteral("update"), QStringLiteral("-r"), found->second, QStringLiteral("--ignore-externals")},
                 group),
             QStringLiteral("cannot bring %1 to r%2 before deleting it; nothing was deleted")
                 .arg(gQuoteAll(group), found->second));
    }
    return versioned;
}

void TSvnClient::ScheduleDeletion(const QStringList& folders)
{
    // One run per working copy: svn schedules within one copy at a time.
    for (const auto& [root, group] : gByWorkingCopy(folders))
        if (!group.isEmpty())
            gRun(gWords({QStringLiteral("delete"), QStringLiteral("--force")}, group),
                 QStringLiteral("cannot schedule the deletion of %1").arg(gQuoteAll(group)));
}

std::vector<std::pair<QString, QString>> TSvnClient::DeletionsLeavingNoCopy(const QStringList& versioned,
                                                                            const QStringList& deleted)
{
    TWorkingCopyRoots roots;
    QStringList stranded;
    for (const QString& path : versioned) {
        const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QString root = roots.RootOf(folder);
        const bool goes = std::any_of(deleted.begin(), deleted.end(), [&](const QString& gone) {
            const QString top = QDir::cleanPath(QFileInfo(gone).absoluteFilePath());
            return root == top || root.startsWith(top + QLatin1Char('/'));
        });
        if (goes)
            stranded << path;
    }
    std::vector<std::pair<QString, QString>> found;
    if (stranded.isEmpty())
        return found;
    std::vector<TSvnInfoEntry> entries;
    try {
        entries = Info(stranded);
    } catch (const std::exception&) {
        // Named without their URLs all the same.
    }
    for (const QString& path : stranded) {
        QString url;
        for (const TSvnInfoEntry& entry : entries)
            if (QDir::cleanPath(QFileInfo(entry.path).absoluteFilePath()) ==
                QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
                url = gMaskUrlUserInfo(entry.url);
        found.emplace_back(path, url);
    }
    return found;
}

QStringList TSvnClient::ForgetDeletedAdditions(const QStringList& paths)
{
    // Found on disk first: a delete outside any working copy runs no svn.
    TWorkingCopyRoots roots;
    QStringList gone;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QFileInfo info(clean);
        if (!info.exists() && !info.isSymLink() && !roots.RootOf(info.absolutePath()).isEmpty())
            gone << clean;
    }
    if (gone.isEmpty())
        return {};
    // Held as added, svn has no committed revision of it ("-1").
    QStringList added;
    for (const TSvnStatusEntry& entry : Status(gone, false)) {
        const QString path = QDir::cleanPath(entry.path);
        if (gone.contains(path) && entry.item == QLatin1String("missing") &&
            (entry.copied || entry.revision.isEmpty() || entry.revision == QLatin1String("-1")) &&
            !added.contains(path))
            added << path;
    }
    // svn's delete of a missing addition undoes it; the side a move left
    // stays scheduled for deletion.
    ScheduleDeletion(added);
    return added;
}

QByteArray TSvnClient::CommittedText(const QString& file)
{
    const TSvnOutput output =
        gRun(gWords({QStringLiteral("cat"), QStringLiteral("-r"), QStringLiteral("BASE")}, {file}),
             QStringLiteral("cannot read the committed text of %1").arg(gQuote(file)), TRunOptions::Question());
    return output.Succeeded() ? output.out : QByteArray();
}

QStringList TSvnClient::ScheduledDeletionsAmong(const QStringList& paths, QStringList* missing)
{
    QStringList existing;
    for (const QString& path : paths)
        if (!QFileInfo::exists(path) && !WorkingCopyRoot(QFileInfo(path).absolutePath()).isEmpty())
            existing << path;
    if (existing.isEmpty())
        return {};
    QStringList deleted;
    for (const TSvnStatusEntry& entry : Status(existing, false)) {
        const QString path = QDir::cleanPath(entry.path);
        if (!existing.contains(path))
            continue;
        if (entry.item == QLatin1String("deleted") || entry.item == QLatin1String("missing"))
            deleted << path;
        if (entry.item == QLatin1String("missing") && missing)
            *missing << path;
    }
    return deleted;
}

} // namespace qvcs::svn
