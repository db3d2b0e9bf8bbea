// Bringing a working copy to a version: update, discard, revert to an old version, checkout.
#include "platform/vcs/ArrivedLinks.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/UrlCredentials.h"
#include "platform/vcs/WorkingCopyRoots.h"
#include "platform/vcs/WorkingFiles.h"

#include "platform/core/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <future>

namespace qvcs::svn {

using namespace detail;

namespace {

/// The working revision of each versioned entry, by path.
QHash<QString, QString> gRevisionsOf(const std::vector<TSvnStatusEntry>& entries)
{
    QHash<QString, QString> revisions;
    for (const TSvnStatusEntry& entry : entries)
        if (entry.IsVersioned() && entry.item != QLatin1String("added"))
            revisions.insert(entry.path, entry.revision);
    return revisions;
}

/// "revisions 3 to 5" or "r4" for the revisions the entries hold; empty
/// when they hold none.
QString gRevisionSpan(const QHash<QString, QString>& revisions)
{
    qlonglong low = -1, high = -1;
    for (const QString& text : revisions) {
        bool number = false;
        const qlonglong revision = text.toLongLong(&number);
        if (!number || revision < 0)
            continue;
        low = low < 0 ? revision : std::min(low, revision);
        high = std::max(high, revision);
    }
    if (low < 0)
        return QString();
    return low == high ? QStringLiteral("r%1").arg(low) : QStringLiteral("revisions %1 to %2").arg(low).arg(high);
}

} // namespace

void TSvnClient::Update(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // What the copy holds before the update, read without the server: the
    // objects must be versioned, and after a failure it tells what the
    // update changed.
    const std::vector<TSvnStatusEntry> before = Status(paths, false);
    gRequireVersionedIn(paths, before);
    const QHash<QString, QString> revisionsBefore = gRevisionsOf(before);
    const bool lockedBefore =
        std::any_of(before.begin(), before.end(), [](const TSvnStatusEntry& entry) { return entry.wcLocked; });
    // One run as a rule (svn update takes its targets on the command line
    // only). Externals are never fetched: their definitions come from any
    // committer and may name what only this user can read.
    qlonglong reached = -1;
    QString failure;
    qsizetype done = 0;
    for (const QStringList& part : gCommandLineGroups(paths)) {
        // What it reported is kept as it comes: a run that fails half-way
        // has put links on disk too.
        QByteArray reported;
        // (A second back: birth times come from a coarser clock.)
        struct timespec since {};
        ::clock_gettime(CLOCK_REALTIME, &since);
        since.tv_sec -= 1;
        try {
            gRun(gWords({QStringLiteral("update"), QStringLiteral("--accept"), QStringLiteral("postpone"),
                         QStringLiteral("--ignore-externals")},
                        part),
                 QStringLiteral("cannot update %1").arg(gQuoteAll(part)),
                 TRunOptions::Reading([&](QByteArrayView piece) { reported.append(piece); }));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
            if (done > 0)
                failure += QStringLiteral("; %1 of the %2 objects were updated before it").arg(done).arg(paths.size());
        }
        gKeepArrivedLinks(reported);
        gNoteAddedFolders(reported, since);
        if (!failure.isEmpty())
            break;
        static const QRegularExpression revision(QStringLiteral("(?:At|Updated to) revision ([0-9]+)\\."));
        for (auto match = revision.globalMatch(QString::fromUtf8(reported)); match.hasNext();)
            reached = std::max(reached, match.next().captured(1).toLongLong());
        done += part.size();
    }
    // What is in the working copy now and, after a success, what the
    // repository holds beyond it (the update brought all), in one run; after
    // a failure, or without the server, read locally: it says how far the
    // update came.
    std::vector<TSvnStatusEntry> local;
    QString unchecked;
    // Which externals the objects define (they were not fetched) is asked
    // alongside the check, not after it.
    std::future<QStringList> externals;
    if (failure.isEmpty())
        externals = std::async(std::launch::async, [paths] { return gExternalsDefined(paths); });
    if (failure.isEmpty()) {
        try {
            local = Status(paths, true);
        } catch (const std::exception& error) {
            unchecked = QString::fromUtf8(error.what());
        }
    }
    if (!failure.isEmpty() || !unchecked.isEmpty()) {
        try {
            local = Status(paths, false);
        } catch (const std::exception& error) {
            gThrow((failure.isEmpty() ? QStringLiteral("updated, but") : failure + QStringLiteral(";")) +
                   QStringLiteral(" the state it left cannot be read: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    QStringList conflicts, incomplete, locked;
    for (const TSvnStatusEntry& entry : local) {
        if (entry.IsConflicted())
            conflicts << entry.path;
        if (entry.item == QLatin1String("incomplete"))
            incomplete << entry.path;
        if (entry.wcLocked)
            locked << entry.path;
    }
    const QHash<QString, QString> revisionsAfter = gRevisionsOf(local);
    QStringList left;
    if (!conflicts.isEmpty())
        left << QStringLiteral("conflicts in %1; resolve them, then commit").arg(gQuoteAll(conflicts));
    if (!incomplete.isEmpty())
        left << QStringLiteral("%1 incomplete; update again").arg(gQuoteAll(incomplete));
    // E155037: an update stopped half-way before (the first try of this
    // one, say) left work that only a cleanup finishes; a copy not locked
    // before is this update's own, stopped for the reason it gave.
    const bool unfinishedBefore = failure.contains(QLatin1String("E155037"));
    if (unfinishedBefore || (!locked.isEmpty() && !failure.isEmpty() && !lockedBefore))
        left << QStringLiteral("the working copy locked at %1, as %2 stopped half-way with work it did not finish; "
                               "once %3 is mended, run svn cleanup %4 to finish that work, then update again")
                    .arg(locked.isEmpty() ? gQuoteAll(paths) : gQuoteAll(locked),
                         unfinishedBefore ? QStringLiteral("an earlier update") : QStringLiteral("the update"),
                         unfinishedBefore ? QStringLiteral("what stopped it")
                                          : QStringLiteral("the reason given first"),
                         gQuote(TWorkingCopyRoots().RootOf(QDir::cleanPath(
                             QFileInfo(locked.isEmpty() ? paths.front() : locked.front()).absoluteFilePath()))));
    else if (!locked.isEmpty())
        left << QStringLiteral("the working copy locked at %1 by another Subversion client; when none works in it, "
                               "run svn cleanup %2, then update again")
                    .arg(gQuoteAll(locked), gQuote(TWorkingCopyRoots().RootOf(locked.front())));
    if (!failure.isEmpty()) {
        // Compared with the revisions before: a copy of mixed revisions
        // that the update never reached is no part of an update.
        const QString span = gRevisionSpan(revisionsAfter);
        QString state;
        if (revisionsAfter == revisionsBefore)
            state = QStringLiteral("nothing of the update was applied") +
                    (span.isEmpty() ? QString() : QStringLiteral(": the objects hold %1 as before").arg(span));
        else
            state = QStringLiteral("part of the update was applied") +
                    (span.isEmpty() ? QString() : QStringLiteral(": the objects now hold %1").arg(span));
        if (!left.isEmpty())
            state += QStringLiteral("; it left ") + left.join(QStringLiteral("; "));
        gThrow(failure + QStringLiteral("; ") + state);
    }
    const QString updated = reached < 0 ? QStringLiteral("updated") : QStringLiteral("updated to r%1").arg(reached);
    if (!left.isEmpty())
        gThrow(QStringLiteral("%1, but the update left %2").arg(updated, left.join(QStringLiteral("; "))));
    if (!unchecked.isEmpty())
        gThrow(QStringLiteral("%1; could not check that nothing newer is left: %2").arg(updated, unchecked));
    QStringList behind;
    for (const TSvnStatusEntry& entry : local)
        if (!entry.reposItem.isEmpty() && entry.reposItem != QLatin1String("none"))
            behind << entry.path;
    if (!behind.isEmpty())
        gThrow(QStringLiteral("the update of %1 did not bring the newest versions of %2")
                   .arg(gQuoteAll(paths), gQuoteAll(behind)));
    AddNote(updated);
    gNoteExternalsDefined(gAwaitWorker(externals, QStringLiteral("svn propget")));
    // The update is done; only the question of externals was stopped.
    if (gWasCancelled())
        AddNote(QStringLiteral("which externals the objects define was not asked: the question was cancelled"));
}

void TSvnClient::Discard(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    gRequireVersioned(paths);
    gRun(gWords({QStringLiteral("revert"), QStringLiteral("--depth"), QStringLiteral("infinity")}, paths),
         QStringLiteral("cannot discard the changes of %1").arg(gQuoteAll(paths)));
    QStringList left, locked;
    for (const TSvnStatusEntry& entry : Status(paths, false)) {
        if (entry.IsChanged() && entry.IsVersioned())
            left << entry.path;
        if (!entry.ownLockOwner.isEmpty())
            locked << entry.path;
    }
    if (!left.isEmpty())
        gThrow(QStringLiteral("the changes of %1 were not discarded: %2 still changed")
                   .arg(gQuoteAll(paths), gQuoteAll(left)));
    if (!locked.isEmpty())
        AddNote(QStringLiteral("discarding keeps your repository locks of %1; repounlock releases them")
                    .arg(gQuoteAll(locked)));
}

namespace {

/// What a forced revert keeps aside of an object's local work, to put it
/// back when the revert cannot be completed.
struct TLocalWork {
    QString folder; ///< copy of the object's files; empty: nothing was changed
    QStringList added, deleted;

    void PutBack(const QString& path) const
    {
        if (folder.isEmpty())
            return;
        gRunSvn(gWords({QStringLiteral("revert"), QStringLiteral("--depth"), QStringLiteral("infinity")}, {path}));
        QString error;
        gMirrorFiles(folder, path, true, error);
        if (!added.isEmpty())
            gRunSvn(gWords({QStringLiteral("add"), QStringLiteral("--parents"), QStringLiteral("--depth"),
                            QStringLiteral("empty")},
                           added));
        if (!deleted.isEmpty())
            gRunSvn(
                gWords({QStringLiteral("delete"), QStringLiteral("--force"), QStringLiteral("--keep-local")}, deleted));
    }
};

/// The path of an entry below an object, as gListTree names it.
QString gRelativeEntry(const QString& object, const QString& entry, bool isFolder)
{
    const QString relative = QDir(object).relativeFilePath(entry);
    if (relative == QLatin1String("."))
        return QString();
    return isFolder ? relative + QLatin1Char('/') : relative;
}

/// Writes the content of file from over file to, whole or not at all.
bool gCopyFileContent(const QString& from, const QString& to, QString& error)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(gQuote(to), target.errorString());
        return false;
    }
    target.write(source.readAll());
    if (!target.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(gQuote(to), target.errorString());
        return false;
    }
    return true;
}

/// Makes the object's contents those of revision rev through svn itself:
/// a reverse merge from the revision it was just updated to, so that
/// changed files keep their history and files deleted since come back as
/// copies of their old selves, history and all.
void gMergeBack(const QString& path, const QString& url, const QString& rev)
{
    const std::vector<TSvnInfoEntry> info = TSvnClient::Info({path});
    const QString base = info.empty() ? QString() : info.front().revision;
    if (base.isEmpty())
        gThrow(QStringLiteral("cannot read the revision of %1").arg(gQuote(path)));
    if (rev == QLatin1String("HEAD") || rev.toLongLong() >= base.toLongLong())
        return; // the update brought it already
    // The target is the folder svn runs in: svn merge reads a name holding
    // "@" as one with a peg revision, however it is written.
    const QStringList words{QStringLiteral("merge"),      QStringLiteral("--accept"),    QStringLiteral("postpone"),
                            QStringLiteral("-r"),         base + QLatin1Char(':') + rev, QStringLiteral("--"),
                            url + QLatin1Char('@') + base};
    const QString doing = QStringLiteral("cannot bring version %1 of %2 back").arg(rev, gQuote(path));
    TRunOptions options;
    options.folder = path;
    options.journal = QStringLiteral("svn merge of %1").arg(gQuote(path));
    gRun(words, doing, options);
}

} // namespace

void TSvnClient::RevertTo(const QString& path, const QString& revision, bool force)
{
    const QString rev = NormalizeRevision(revision);
    if (rev.isEmpty())
        gThrow(QStringLiteral("%1 is not a version: give a revision number or HEAD").arg(gQuote(revision)));
    gRequireVersioned({path});
    TLocalWork local;
    QStringList changed;
    for (const TSvnStatusEntry& entry : Status({path}, false)) {
        if (!entry.IsChanged() || entry.item == QLatin1String("unversioned"))
            continue;
        changed << entry.path;
        if (entry.item == QLatin1String("added"))
            local.added << entry.path;
        else if (entry.item == QLatin1String("deleted"))
            local.deleted << entry.path;
    }
    if (!changed.isEmpty() && !force)
        gThrow(
            QStringLiteral("%1 has local changes (%2); use -force to lose them").arg(gQuote(path), gQuoteAll(changed)));
    const std::vector<TSvnInfoEntry> info = Info({path});
    if (info.empty() || info.front().url.isEmpty())
        gThrow(QStringLiteral("cannot find the repository address of %1").arg(gQuote(path)));

    // The wanted version first, into a folder of the program's own: until it
    // is in hand nothing of the working copy changes. The URL is named at the
    // newest revision, as History reads it, so svn follows it back through
    // renames to the version.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        gThrow(QStringLiteral("cannot make a temporary folder: %1; nothing was changed").arg(scratch.errorString()));
    const QString wanted = scratch.filePath(QStringLiteral("wanted"));
    gRun({QStringLiteral("export"), QStringLiteral("--ignore-externals"), QStringLiteral("-r"), rev,
          QStringLiteral("--"), gTarget(info.front().url), gTarget(wanted)},
         QStringLiteral("cannot fetch version %1 of %2; nothing was changed").arg(rev, gQuote(path)));
    if (!QFileInfo::exists(wanted))
        gThrow(QStringLiteral("version %1 of %2 did not arrive (the client wrote nothing); nothing was changed")
                   .arg(rev, gQuote(path)));
    const QStringList wantedList = gListTree(wanted);
    const QSet<QString> wantedSet(wantedList.begin(), wantedList.end());
    // The local work is kept aside until the new content is in place.
    if (!changed.isEmpty()) {
        local.folder = scratch.filePath(QStringLiteral("local"));
        QString error;
        if (!gMirrorFiles(path, local.folder, false, error))
            gThrow(QStringLiteral("cannot keep the local files of %1 aside: %2; nothing was changed")
                       .arg(gQuote(path), error));
    }
    try {
        // The newest version underneath, so that the result is a change to commit.
        Discard({path});
        Update({path});
        if (QFileInfo(path).isDir()) {
            gMergeBack(path, info.front().url, rev);
        } else {
            // A file keeps its history when its content changes; svn merge
            // takes no file name holding "@" as its target.
            QString error;
            if (!gCopyFileContent(wanted, path, error))
                gThrow(error);
        }
    } catch (const std::exception& failure) {
        local.PutBack(path);
        gThrow(QString::fromUtf8(failure.what()) +
               (local.folder.isEmpty() ? QString()
                                       : QStringLiteral("; the local files of %1 were put back").arg(gQuote(path))));
    }
    // The files are those of the wanted version now, each under version control.
    QStringList wrong = gFilesNotMatching(wanted, path);
    for (const TSvnStatusEntry& entry : Status({path}, false))
        if (entry.item == QLatin1String("unversioned") &&
            wantedSet.contains(gRelativeEntry(path, entry.path, QFileInfo(entry.path).isDir())))
            wrong << entry.path;
    if (!wrong.isEmpty())
        gThrow(QStringLiteral("version %1 of %2 was not applied: %3 differ").arg(rev, gQuote(path), wrong.join(", ")));
}

void TSvnClient::Checkout(const QString& url, const QString& path, const QString& userName)
{
    if (url.trimmed().isEmpty())
        gThrow(QStringLiteral("no repository URL given"));
    if (path.trimmed().isEmpty())
        gThrow(QStringLiteral("no working copy folder given"));
    // A working copy inside another one: the outer copy would see the inner
    // one's files as new, and a commit of it would take them.
    {
        TWorkingCopyRoots roots;
        const QString parent = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).absolutePath();
        const QString outer = roots.RootOf(parent);
        if (!outer.isEmpty())
            gThrow(QStringLiteral("%1 lies inside the working copy %2: make the new one outside it; nothing was "
                                  "checked out")
                       .arg(gQuote(path), gQuote(outer)));
    }
    const QFileInfo folder(path);
    if (folder.exists()) {
        if (!folder.isDir())
            gThrow(QStringLiteral("%1 exists and is not a folder").arg(gQuote(path)));
        if (!QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            gThrow(QStringLiteral("%1 is not empty; give a new or empty folder").arg(gQuote(path)));
    }
    // A password of the URL goes to svn on its standard input, never into
    // the command line or the working copy.
    const TUrlCredentials split = gSplitUrlCredentials(url);
    const QString user = userName.isEmpty() ? split.userName : userName;
    QStringList words{QStringLiteral("checkout"), QStringLiteral("--ignore-externals")};
    if (!user.isEmpty())
        words << QStringLiteral("--username") << user;
    if (split.hasPassword)
        words << QStringLiteral("--password-from-stdin");
    words << QStringLiteral("--") << gTarget(split.url) << path;
    const QString doing = QStringLiteral("cannot check out %1 into %2").arg(gQuote(split.url), gQuote(path));
    TRunOptions options;
    if (split.hasPassword)
        options.input = split.password.toUtf8() + '\n';
    // What it reported is kept even when it failed half-way.
    options.onOutput = [](const TSvnOutput& output) { gKeepArrivedLinks(output.out); };
    options.journal = QStringLiteral("svn checkout of %1").arg(gQuote(split.url));
    gRun(words, doing, options);
    if (split.hasPassword)
        AddNote(QStringLiteral("the password of the URL was given to svn but not written into the working copy; "
                               "store it in Subversion's credential store (run 'svn info URL' once in a terminal "
                               "and let it save the password) so that later runs find it"));
    if (QDir::cleanPath(WorkingCopyRoot(path)) != QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        gThrow(QStringLiteral("checking out %1 into %2 did not happen: %2 is no working copy")
                   .arg(gQuote(split.url), gQuote(path)));
    gNoteExternals({path});
}

} // namespace qvcs::svn
