// Taking and releasing repository locks.
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/FolderPaths.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "platform/core/Utils.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace qvcs::svn {

using namespace detail;

namespace {

/// The files a lock or unlock run names in its answer ("'path' locked by
/// user 'name'." / "'path' unlocked."), each with the lock's owner (empty
/// for an unlock): what it did, without asking again. svn names them
/// relative to the folder that holds all the targets.
QHash<QString, QString> gFilesAnswered(const TSvnOutput& output, const QString& verb, const QStringList& files)
{
    const QSet<QString> wanted(files.begin(), files.end());
    QString base = files.size() == 1 ? gParentOf(files.front()) : gCommonFolder(files);
    if (wanted.contains(base))
        base = gParentOf(base);
    const QRegularExpression done(QStringLiteral("^'(.*)' %1(?: by user '(.*)')?\\.$").arg(verb));
    QHash<QString, QString> answered;
    for (const QString& line : QString::fromUtf8(output.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = done.match(line);
        if (!match.hasMatch())
            continue;
        const QString named = match.captured(1);
        const QString owner = match.captured(2);
        const QString path =
            QDir::cleanPath(named.startsWith(QLatin1Char('/')) ? named : base + QLatin1Char('/') + named);
        if (wanted.contains(path)) {
            answered.insert(path, owner);
            continue;
        }
        // Should svn have named it from another folder, the file it ends.
        for (const QString& file : files)
            if (file.endsWith(QLatin1Char('/') + named)) {
                answered.insert(file, owner);
                break;
            }
    }
    return answered;
}

/// Runs a lock or unlock of the files, one run per working copy (svn takes
/// the files of one repository only); the journal notes each. Returns the
/// files answered done, with failure set to what went wrong (a failure of
/// some files leaves the others done).
QHash<QString, QString> gRunLocking(const QStringList& head, const QStringList& files, const QString& verb,
                                    const QString& doing, QString& failure)
{
    QHash<QString, QString> answered;
    QStringList failures;
    for (const auto& [root, group] : gByWorkingCopy(files)) {
        QString failed;
        answered.insert(gFilesAnswered(gRun(gWords(head, group), doing, TRunOptions::FailureIn(failed)), verb, group));
        if (!failed.isEmpty())
            failures << failed;
    }
    failure = failures.join(QStringLiteral("; "));
    return answered;
}

/// "a, b and 3 more" of descriptions already quoted.
QString gJoinNamed(const QStringList& named)
{
    return named.mid(0, cNamedInMessage).join(QStringLiteral(", ")) +
           (named.size() > cNamedInMessage ? QStringLiteral(" and %1 more").arg(named.size() - cNamedInMessage)
                                           : QString());
}

/// Whether the repository holds the lock whose token this copy holds.
bool gHoldsOwnLock(const TSvnStatusEntry& entry)
{
    return !entry.ownLockToken.isEmpty() && entry.ownLockToken == entry.reposLockToken;
}

} // namespace

void TSvnClient::Lock(const QStringList& paths, const QString& message)
{
    if (paths.isEmpty())
        return;
    // Subversion locks files only; an object's lock is that of its files.
    // All or nothing: svn keeps the locks it got when others are refused.
    // One local status says which files the objects hold and which of them
    // this copy holds a token for; with a TSvnStatusReuse alive it refreshes
    // the columns too, brought up to the locks taken.
    const std::vector<TSvnStatusEntry> entries = Status(paths, false);
    const unsigned long long readAt = gSvnChangeCount();
    gRequireVersionedIn(paths, entries);
    QStringList files;
    QSet<QString> listed, withToken;
    for (const TSvnStatusEntry& entry : entries) {
        if (!entry.IsVersioned() || entry.item == QLatin1String("added") || entry.item == QLatin1String("deleted") ||
            entry.item == QLatin1String("missing") || listed.contains(entry.path) || !QFileInfo(entry.path).isFile())
            continue;
        listed.insert(entry.path);
        files << entry.path;
        if (!entry.ownLockOwner.isEmpty())
            withToken.insert(entry.path);
    }
    if (files.isEmpty())
        gThrow(QStringLiteral("%1 holds no committed file to lock").arg(gQuoteAll(paths)));
    // A token is no lock until the repository says so: every file is asked
    // for. svn takes again one whose lock a colleague broke, and refuses one
    // whose lock the repository holds, this copy's own included.
    QString failure;
    const QHash<QString, QString> lockedNow =
        gRunLocking({QStringLiteral("lock"), QStringLiteral("--force-log"), QStringLiteral("-m"), message}, files,
                    QStringLiteral("locked"), QStringLiteral("cannot lock %1").arg(gQuoteAll(paths)), failure);
    QStringList taken, unlocked, broken;
    for (const QString& file : files) {
        (lockedNow.contains(file) ? taken : unlocked) << file;
        if (lockedNow.contains(file) && withToken.contains(file))
            broken << file;
    }
    // Who holds the others, as the repository says: the lock of this
    // copy's token is the designer's already; any other is refused.
    QStringList held, stolen, others, unknown;
    QString unread;
    if (!unlocked.isEmpty()) {
        const QSet<QString> asked(unlocked.begin(), unlocked.end());
        QSet<QString> explained;
        try {
            for (const TSvnStatusEntry& entry : Status(unlocked, true)) {
                if (!asked.contains(entry.path) || explained.contains(entry.path))
                    continue;
                if (gHoldsOwnLock(entry))
                    held << entry.path;
                else if (!entry.reposLockOwner.isEmpty())
                    (withToken.contains(entry.path) ? stolen : others)
                        << QStringLiteral("%1 (locked by %2)").arg(gQuote(entry.path), entry.reposLockOwner);
                else
                    continue;
                explained.insert(entry.path);
            }
        } catch (const std::exception& error) {
            unread = QString::fromUtf8(error.what());
        }
        for (const QString& file : unlocked)
            if (!explained.contains(file))
                unknown << file;
    }
    if (stolen.isEmpty() && others.isEmpty() && unknown.isEmpty()) {
        if (!held.isEmpty())
            AddNote(QStringLiteral("already locked by you: %1").arg(gQuoteAll(held)));
        if (!broken.isEmpty())
            AddNote(QStringLiteral("your locks of %1 had been broken (released by someone else); locked again")
                        .arg(gQuoteAll(broken)));
        gAmendKeptStatus(false, readAt, [&](TSvnStatusEntry& entry) {
            const auto owner = lockedNow.constFind(entry.path);
            if (owner != lockedNow.constEnd())
                entry.ownLockOwner = *owner;
        });
        return;
    }
    // The ones taken given back, each named: a lock taken again after a
    // colleague broke it is not the designer's any more either.
    QString released = QStringLiteral("nothing was locked");
    if (!taken.isEmpty()) {
        QString releaseFailure;
        const QHash<QString, QString> given =
            gRunLocking({QStringLiteral("unlock")}, taken, QStringLiteral("unlocked"),
                        QStringLiteral("cannot release %1").arg(gQuoteAll(taken)), releaseFailure);
        const QSet<QString> wasBroken(broken.begin(), broken.end());
        QStringList back, kept, retaken;
        for (const QString& file : taken) {
            (given.contains(file) ? back : kept) << file;
            if (given.contains(file) && wasBroken.contains(file))
                retaken << file;
        }
        QStringList said;
        if (!back.isEmpty())
            said << QStringLiteral("the locks taken meanwhile were given back: %1 %2 not locked now")
                        .arg(gQuoteAll(back), back.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
        if (!retaken.isEmpty())
            said << QStringLiteral("your locks of %1 had been broken (released by someone else) and were given back "
                                   "after being taken again: they are not yours now")
                        .arg(gQuoteAll(retaken));
        if (!kept.isEmpty())
            said << QStringLiteral("locked: %1 (releasing them failed: %2)")
                        .arg(gQuoteAll(kept), releaseFailure.isEmpty()
                                                  ? QStringLiteral("svn did not say it released them")
                                                  : releaseFailure);
        else
            said << released;
        released = said.join(QStringLiteral("; "));
    }
    // svn's own words only where the repository's answer does not say why.
    QStringList why;
    if (unknown.isEmpty())
        why << QStringLiteral("cannot lock %1").arg(gQuoteAll(paths));
    else
        why << (failure.isEmpty() ? QStringLiteral("%1 was not locked").arg(gQuoteAll(paths)) : failure)
            << QStringLiteral("not locked: %1").arg(gQuoteAll(unknown));
    if (!stolen.isEmpty())
        why << QStringLiteral("your locks of these were stolen, taken over by force: %1").arg(gJoinNamed(stolen));
    if (!others.isEmpty())
        why << QStringLiteral("held by others: %1").arg(gJoinNamed(others));
    if (!unread.isEmpty())
        why << QStringLiteral("who holds them could not be read: %1").arg(unread);
    gThrow(why.join(QStringLiteral("; ")) + QStringLiteral("; ") + released);
}

void TSvnClient::Unlock(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The copy knows its own tokens; the server is asked once, after, who
    // holds the locks now (an answer the refresh of the columns takes too):
    // a token whose lock a colleague broke or took over releases nothing.
    const std::vector<TSvnStatusEntry> entries = Status(paths, false);
    gRequireVersionedIn(paths, entries);
    QStringList mine;
    QSet<QString> listed;
    for (const TSvnStatusEntry& entry : entries)
        if (!entry.ownLockOwner.isEmpty() && !listed.contains(entry.path)) {
            listed.insert(entry.path);
            mine << entry.path;
        }
    QString failure;
    QSet<QString> notReleased;
    if (!mine.isEmpty()) {
        const QHash<QString, QString> released =
            gRunLocking({QStringLiteral("unlock")}, mine, QStringLiteral("unlocked"),
                        QStringLiteral("cannot unlock %1").arg(gQuoteAll(paths)), failure);
        for (const QString& path : mine)
            if (!released.contains(path))
                notReleased.insert(path);
    }
    std::vector<TSvnStatusEntry> after;
    try {
        after = Status(paths, true);
    } catch (const std::exception& error) {
        QStringList locked;
        for (const QString& path : mine)
            if (notReleased.contains(path))
                locked << path;
        if (!failure.isEmpty())
            gThrow(failure +
                   (locked.isEmpty() ? QString() : QStringLiteral("; still locked: %1").arg(gQuoteAll(locked))));
        if (!locked.isEmpty())
            gThrow(QStringLiteral("%1 was not unlocked: %2 still locked").arg(gQuoteAll(paths), gQuoteAll(locked)));
        if (mine.isEmpty())
            throw;
        AddNote(QStringLiteral("your locks of %1 were released; whether others hold locks there could not be "
                               "read: %2")
                    .arg(gQuoteAll(paths), QString::fromUtf8(error.what())));
        return;
    }
    // What became of the locks that were not released, as the repository
    // tells it.
    QStringList broken, stolen, stillLocked, others;
    QSet<QString> seen;
    for (const TSvnStatusEntry& entry : after) {
        if (seen.contains(entry.path))
            continue;
        seen.insert(entry.path);
        if (notReleased.contains(entry.path)) {
            if (entry.reposLockOwner.isEmpty())
                broken << entry.path;
            else if (gHoldsOwnLock(entry))
                stillLocked << entry.path;
            else
                stolen << QStringLiteral("%1 (locked by %2)").arg(gQuote(entry.path), entry.reposLockOwner);
        } else if (!entry.reposLockOwner.isEmpty() && !gHoldsOwnLock(entry)) {
            others << QStringLiteral("%1 (locked by %2)").arg(gQuote(entry.path), entry.reposLockOwner);
        }
    }
    if (!stillLocked.isEmpty())
        gThrow((failure.isEmpty() ? QStringLiteral("%1 was not unlocked").arg(gQuoteAll(paths)) : failure) +
               QStringLiteral("; still locked by you: %1").arg(gQuoteAll(stillLocked)));
    const QString brokenText =
        broken.isEmpty() ? QString()
                         : QStringLiteral("your locks of %1 had been broken (released by someone else); nothing to "
                                          "release there")
                               .arg(gQuoteAll(broken));
    // Never broken by force: another user's lock is theirs to release.
    QStringList why;
    if (!stolen.isEmpty())
        why << QStringLiteral("your locks of these were stolen, taken over by force, and stay locked: %1")
                   .arg(gJoinNamed(stolen));
    if (!others.isEmpty())
        why << QStringLiteral("these are locked by other users and stay locked: %1").arg(gJoinNamed(others));
    if (!why.isEmpty()) {
        if (!brokenText.isEmpty())
            why << brokenText;
        if (mine.size() > notReleased.size())
            why << QStringLiteral("your other locks there were released");
        gThrow(why.join(QStringLiteral("; ")));
    }
    if (!brokenText.isEmpty())
        AddNote(brokenText);
    // A failure that the repository's answer does not explain.
    if (!failure.isEmpty() && broken.size() + stolen.size() < notReleased.size())
        gThrow(failure);
}

} // namespace qvcs::svn
