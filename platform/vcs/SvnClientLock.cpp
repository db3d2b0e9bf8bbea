// Taking and releasing repository locks.
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/FolderPaths.h"
#include "platform/vcs/SvnProcess.h"

#include "platform/core/Utils.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace qvcs::svn {

using namespace detail;

namespace {

/// The files a lock or unlock run names in its answer ("'path' locked by
/// user 'name'." / "'path' unlocked."): what it did, without asking again.
/// svn names them relative to the folder that holds all the targets.
QSet<QString> gFilesAnswered(const TSvnOutput& output, const QString& verb, const QStringList& files)
{
    const QSet<QString> wanted(files.begin(), files.end());
    QString base = files.size() == 1 ? gParentOf(files.front()) : gCommonFolder(files);
    if (wanted.contains(base))
        base = gParentOf(base);
    const QRegularExpression done(QStringLiteral("^'(.*)' %1(?: by user '.*')?\\.$").arg(verb));
    QSet<QString> answered;
    for (const QString& line : QString::fromUtf8(output.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = done.match(line);
        if (!match.hasMatch())
            continue;
        const QString named = match.captured(1);
        const QString path =
            QDir::cleanPath(named.startsWith(QLatin1Char('/')) ? named : base + QLatin1Char('/') + named);
        if (wanted.contains(path)) {
            answered.insert(path);
            continue;
        }
        // Should svn have named it from another folder, the file it ends.
        for (const QString& file : files)
            if (file.endsWith(QLatin1Char('/') + named)) {
                answered.insert(file);
                break;
            }
    }
    return answered;
}

/// Runs a lock or unlock; the journal notes it. Returns its output, with
/// failure set to what went wrong (a failure of some files leaves the
/// others done).
TSvnOutput gRunLocking(const QStringList& words, const QString& doing, QString& failure)
{
    return gRun(words, doing, TRunOptions::FailureIn(failure));
}

} // namespace

void TSvnClient::Lock(const QStringList& paths, const QString& message)
{
    if (paths.isEmpty())
        return;
    // Subversion locks files only; an object's lock is that of its files.
    // All or nothing: svn keeps the locks it got when others are refused.
    // One local status says which files the objects hold and which of them
    // this copy holds locked already.
    const std::vector<TSvnStatusEntry> entries = Status(paths, false);
    gRequireVersionedIn(paths, entries);
    QStringList files;
    QSet<QString> heldBefore;
    for (const TSvnStatusEntry& entry : entries) {
        if (!entry.IsVersioned() || entry.item == QLatin1String("added") || entry.item == QLatin1String("deleted") ||
            entry.item == QLatin1String("missing") || !QFileInfo(entry.path).isFile())
            continue;
        files << entry.path;
        if (!entry.ownLockOwner.isEmpty())
            heldBefore.insert(entry.path);
    }
    files.removeDuplicates();
    if (files.isEmpty())
        gThrow(QStringLiteral("%1 holds no committed file to lock").arg(gQuoteAll(paths)));
    // svn refuses to lock again what this copy holds locked already: those
    // stay as they are, the others are locked.
    QStringList held, wanted;
    for (const QString& file : files)
        (heldBefore.contains(file) ? held : wanted) << file;
    files = wanted;
    if (!held.isEmpty())
        AddNote(QStringLiteral("already locked by you: %1").arg(gQuoteAll(held)));
    if (files.isEmpty())
        return;
    QString failure;
    const QSet<QString> lockedNow = gFilesAnswered(
        gRunLocking(
            gWords({QStringLiteral("lock"), QStringLiteral("--force-log"), QStringLiteral("-m"), message}, files),
            QStringLiteral("cannot lock %1").arg(gQuoteAll(paths)), failure),
        QStringLiteral("locked"), files);
    QStringList taken, unlocked;
    for (const QString& file : files)
        (lockedNow.contains(file) ? taken : unlocked) << file;
    if (failure.isEmpty() && unlocked.isEmpty())
        return;
    // Who holds the others, and the ones taken given back.
    QStringList others;
    try {
        for (const TSvnStatusEntry& entry : Status(unlocked, true))
            if (!entry.reposLockOwner.isEmpty())
                others << QStringLiteral("%1 (locked by %2)").arg(gQuote(entry.path), entry.reposLockOwner);
    } catch (const std::exception&) {
    }
    QString released;
    if (!taken.isEmpty()) {
        const QStringList words = gWords({QStringLiteral("unlock")}, taken);
        const TSvnOutput output = gRunSvn(words);
        released = output.Succeeded() ? QStringLiteral("the locks taken meanwhile were released, nothing was locked")
                                      : QStringLiteral("locked: %1 (releasing them failed: %2)")
                                            .arg(gQuoteAll(taken), gToQString(gFailureText(output, words)));
    } else {
        released = QStringLiteral("nothing was locked");
    }
    gThrow((failure.isEmpty() ? QStringLiteral("%1 was not locked").arg(gQuoteAll(paths)) : failure) +
           (others.isEmpty() ? QStringLiteral("; not locked: %1").arg(gQuoteAll(unlocked))
                             : QStringLiteral("; held by others: %1%2")
                                   .arg(others.mid(0, cNamedInMessage).join(QStringLiteral(", ")),
                                        others.size() > cNamedInMessage
                                            ? QStringLiteral(" and %1 more").arg(others.size() - cNamedInMessage)
                                            : QString())) +
           QStringLiteral("; ") + released);
}

void TSvnClient::Unlock(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The copy knows its own locks; the server is asked once, after, for
    // the locks of others (an answer the refresh of the columns takes too).
    const std::vector<TSvnStatusEntry> entries = Status(paths, false);
    gRequireVersionedIn(paths, entries);
    QStringList mine;
    for (const TSvnStatusEntry& entry : entries)
        if (!entry.ownLockOwner.isEmpty())
            mine << entry.path;
    if (!mine.isEmpty()) {
        QString failure;
        const QSet<QString> released =
            gFilesAnswered(gRunLocking(gWords({QStringLiteral("unlock")}, mine),
                                       QStringLiteral("cannot unlock %1").arg(gQuoteAll(paths)), failure),
                           QStringLiteral("unlocked"), mine);
        QStringList locked;
        for (const QString& path : mine)
            if (!released.contains(path))
                locked << path;
        if (!failure.isEmpty())
            gThrow(failure +
                   (locked.isEmpty() ? QString() : QStringLiteral("; still locked: %1").arg(gQuoteAll(locked))));
        if (!locked.isEmpty())
            gThrow(QStringLiteral("%1 was not unlocked: %2 still locked").arg(gQuoteAll(paths), gQuoteAll(locked)));
    }
    QStringList others;
    try {
        for (const TSvnStatusEntry& entry : Status(paths, true))
            if (!entry.reposLockOwner.isEmpty() && entry.ownLockOwner.isEmpty())
                others << QStringLiteral("%1 (locked by %2)").arg(gQuote(entry.path), entry.reposLockOwner);
    } catch (const std::exception& failure) {
        if (mine.isEmpty())
            throw;
        AddNote(QStringLiteral("your locks of %1 were released; whether others hold locks there could not be "
                               "read: %2")
                    .arg(gQuoteAll(paths), QString::fromUtf8(failure.what())));
    }
    // Never broken by force: another user's lock is theirs to release.
    if (!others.isEmpty())
        gThrow(QStringLiteral("these are locked by other users and stay locked: %1%2")
                   .arg(others.mid(0, cNamedInMessage).join(QStringLiteral(", ")),
                        others.size() > cNamedInMessage
                            ? QStringLiteral(" and %1 more").arg(others.size() - cNamedInMessage)
                            : QString()));
}

} // namespace qvcs::svn
