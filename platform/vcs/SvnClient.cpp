#include "platform/vcs/SvnClient.h"

#include "platform/vcs/ConflictLeftovers.h"
#include "platform/vcs/FolderPaths.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnStatusScanner.h"
#include "platform/vcs/UrlCredentials.h"
#include "platform/vcs/WorkingCopyRoots.h"
#include "platform/vcs/WorkingFiles.h"

#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <unistd.h>

namespace qvcs::svn {

using qor::core::TModelError;

namespace {

[[noreturn]] void gThrow(const QString& message)
{
    throw TModelError(gFromQString(gUnlinkable(gMaskUrlUserInfo(message))));
}

QString gQuote(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

/// At most this many paths are named in a message; the others are counted.
constexpr qsizetype cNamedInMessage = 10;

/// The paths quoted, the first few named and the others counted, so that a
/// message about thousands of objects stays whole and readable.
QString gQuoteAll(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& path : paths.mid(0, cNamedInMessage))
        quoted << gQuote(path);
    QString text = quoted.join(QStringLiteral(", "));
    if (paths.size() > cNamedInMessage)
        text += QStringLiteral(" and %1 more").arg(paths.size() - cNamedInMessage);
    return text;
}

/// Up to this many targets are named to svn status; beyond, it is asked
/// about the folder holding them all.
constexpr qsizetype cNamedStatusTargets = 64;

/// The paths in groups that each fit on one command line (svn update,
/// status and propget take no --targets file); one group as a rule.
std::vector<QStringList> gCommandLineGroups(const QStringList& paths)
{
    const long systemLimit = ::sysconf(_SC_ARG_MAX);
    // The environment and the other words share the space: a quarter is
    // left to the targets.
    const qsizetype budget = std::max<qsizetype>(64 * 1024, (systemLimit > 0 ? systemLimit : 2 * 1024 * 1024) / 4);
    std::vector<QStringList> groups(1);
    qsizetype used = 0;
    for (const QString& path : paths) {
        const qsizetype size = path.toUtf8().size() + 2 + static_cast<qsizetype>(sizeof(char*));
        if (!groups.back().isEmpty() && used + size > budget) {
            groups.emplace_back();
            used = 0;
        }
        groups.back() << path;
        used += size;
    }
    return groups;
}

QStringList gTargets(const QStringList& paths)
{
    QStringList targets;
    for (const QString& path : paths)
        targets << gTarget(path);
    return targets;
}

/// The steps that changed something since the journal was last cleared.
QStringList& gJournal()
{
    static QStringList journal;
    return journal;
}

QStringList& gNotes()
{
    static QStringList notes;
    return notes;
}

std::vector<TArrivedLink>& gArrivedLinks()
{
    static std::vector<TArrivedLink> links;
    return links;
}

/// Keeps the links among the paths an update or checkout reported.
void gKeepArrivedLinks(const QByteArray& output)
{
    for (TArrivedLink& link : gLinksAmong(gReportedActionPaths(output)))
        gArrivedLinks().push_back(std::move(link));
}

bool gIsReadOnly(const QString& command)
{
    return command == QLatin1String("status") || command == QLatin1String("info") || command == QLatin1String("log");
}

/// Throws when svn did not run to its own end (it could not be started, or
/// was stopped at the time limit or by the user), so that what it left
/// unsaid is never taken for an answer; a cancelled run also says which
/// steps were done before it.
void gRequireEnded(const TSvnOutput& output, const QStringList& arguments, const QString& doing)
{
    // What became of the working copy a stopped client held comes last.
    const QString afterStop = output.afterStop.isEmpty() ? QString() : QStringLiteral("; ") + output.afterStop;
    if (output.cancelled || output.killed || output.silent) {
        const QStringList& done = gJournal();
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)) +
               QStringLiteral("; nothing after it was done") +
               (done.isEmpty() ? QStringLiteral(", nor anything before it")
                               : QStringLiteral("; done before it: ") + done.join(QStringLiteral("; "))) +
               afterStop);
    }
    if (!output.started || output.timedOut)
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)) + afterStop);
}

/// A working copy of another format (E155036: older, run svn upgrade;
/// E155021: newer than this client) answers every question with an
/// error: that reason is the answer, not the half-written text beside it.
void gRequireReadableCopy(const TSvnOutput& output, const QStringList& arguments, const QString& doing)
{
    if (output.err.contains("E155036") || output.err.contains("E155021"))
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)));
}

/// Runs svn; a failure throws with what was being done and the client's
/// reason.
TSvnOutput gRun(const QStringList& arguments, const QString& doing, const TSvnOutputSink& sink = {})
{
    TSvnOutput output = gRunSvn(arguments, 0, true, sink);
    gRequireEnded(output, arguments, doing);
    if (!output.Succeeded())
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, arguments)));
    if (!arguments.isEmpty() && !gIsReadOnly(arguments.front())) {
        const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
        const qsizetype targets = separator < 0 ? 0 : arguments.size() - separator - 1;
        gJournal() << QStringLiteral("svn %1 of %2 path(s)").arg(arguments.front()).arg(targets);
    }
    return output;
}

/// "cmd [options] -- targets@".
QStringList gWords(const QStringList& head, const QStringList& paths)
{
    return head + QStringList{QStringLiteral("--")} + gTargets(paths);
}

/// Throws naming the paths that are not under version control (wanted
/// true) or still are (false): before an operation, or after one that
/// should have put them there or taken them out. One svn run for all.
void gRequireVersioned(const QStringList& paths, bool wanted = true,
                       const QString& what = QStringLiteral("%1 is not under version control"))
{
    const QStringList list = TSvnClient::VersionedAmong(paths);
    const QSet<QString> versioned(list.begin(), list.end());
    QStringList wrong;
    for (const QString& path : paths)
        if (versioned.contains(path) != wanted)
            wrong << path;
    if (!wrong.isEmpty())
        gThrow(what.arg(gQuoteAll(wrong)));
}

/// The revision a commit made, from its answer ("Committed revision N.");
/// empty when it made none.
QString gCommittedRevision(const TSvnOutput& output)
{
    static const QRegularExpression committed(QStringLiteral("Committed revision ([0-9]+)\\."));
    const QRegularExpressionMatch match = committed.match(QString::fromUtf8(output.out));
    return match.hasMatch() ? match.captured(1) : QString();
}

/// Runs the steps after a commit: a failure among them says that the
/// revision was made all the same.
template <typename Steps>
void gAfterCommit(const QString& revision, Steps steps)
{
    if (revision.isEmpty()) {
        steps();
        return;
    }
    try {
        steps();
    } catch (const std::exception& failure) {
        gThrow(QStringLiteral("committed r%1, but %2").arg(revision, QString::fromUtf8(failure.what())));
    }
}

/// Whether path (reported unversioned) is a folder that is an object of
/// its own inside one of the committed objects: levels tells, per object,
/// how many folder levels below it hold objects (a library: cells and
/// their views; a cell: its views).
bool gIsObjectFolder(const QString& path, const QStringList& objects, const QHash<QString, int>& levels)
{
    if (!QFileInfo(path).isDir())
        return false;
    const QString clean = QDir::cleanPath(path);
    for (const QString& object : objects) {
        const QString top = QDir::cleanPath(object);
        if (!clean.startsWith(top + QLatin1Char('/')))
            continue;
        const qsizetype depth = clean.mid(top.size() + 1).count(QLatin1Char('/')) + 1;
        if (depth <= levels.value(top, 0))
            return true;
    }
    return false;
}

/// Says which externals the targets (paths, or URLs with their peg
/// revision) define: they were not fetched. Paths of one working copy are
/// asked as the folder holding them, the answer kept to theirs.
void gNoteExternals(const QStringList& targets)
{
    QStringList asked;
    QStringList wanted;
    for (const QString& target : targets) {
        if (target.contains(QLatin1String("://"))) {
            asked << target;
            continue;
        }
        wanted << QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    }
    if (wanted.size() > cNamedStatusTargets)
        asked << gTarget(gCommonFolder(wanted));
    else
        for (const QString& path : wanted)
            asked << gTarget(path);
    QStringList lines;
    for (const QStringList& group : gCommandLineGroups(asked)) {
        const TSvnOutput output =
            gRunSvn(QStringList{QStringLiteral("propget"), QStringLiteral("svn:externals"), QStringLiteral("-R"),
                                QStringLiteral("--xml"), QStringLiteral("--")} +
                    group);
        std::vector<TSvnPropertyEntry> entries;
        QString error;
        if (!output.Succeeded() || !gParseProperties(output.out, entries, error))
            continue;
        for (const TSvnPropertyEntry& entry : entries) {
            const QString path = entry.path.contains(QLatin1String("://")) ? entry.path : gReportedPath(entry.path);
            const bool inside = entry.path.contains(QLatin1String("://")) ||
                                std::any_of(wanted.begin(), wanted.end(),
                                            [&](const QString& folder) { return gIsUnder(path, folder); });
            if (!inside)
                continue;
            QStringList definitions;
            for (const QString& line : entry.value.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.trimmed().isEmpty())
                    definitions << line.trimmed();
            lines << QStringLiteral("%1: %2").arg(gQuote(path), definitions.join(QStringLiteral(", ")));
        }
    }
    if (lines.isEmpty())
        return;
    const qsizetype shown = cNamedInMessage;
    TSvnClient::AddNote(
        QStringLiteral("externals were not fetched (fetch them with svn if you trust them): %1%2")
            .arg(lines.mid(0, shown).join(QStringLiteral("; ")),
                 lines.size() > shown ? QStringLiteral(" and %1 more").arg(lines.size() - shown) : QString()));
}

/// Throws naming the paths that the status entries do not show versioned.
void gRequireVersionedIn(const QStringList& paths, const std::vector<TSvnStatusEntry>& entries)
{
    QSet<QString> versioned;
    for (const TSvnStatusEntry& entry : entries)
        if (entry.IsVersioned() && entry.item != QLatin1String("missing"))
            versioned.insert(entry.path);
    QStringList wrong;
    for (const QString& path : paths)
        if (!versioned.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath())))
            wrong << path;
    if (!wrong.isEmpty())
        gThrow(QStringLiteral("%1 is not under version control").arg(gQuoteAll(wrong)));
}

/// Throws when the paths that an svn add would take hold what an unresolved
/// conflict left: those files would reach every colleague as a design.
/// @p after names what was not done ("nothing was committed").
void gRequireNoConflictLeftovers(const QStringList& paths, const std::function<bool(const QString&)>& mustReadCleanly,
                                 const QString& after)
{
    const TConflictLeftovers found = gFindConflictLeftovers(paths, mustReadCleanly);
    QStringList parts;
    if (!found.markers.isEmpty())
        parts << QStringLiteral("these files hold the conflict markers of an unresolved update: %1; resolve the "
                                "conflict in them first")
                     .arg(found.markers.mid(0, cNamedInMessage).join(QStringLiteral(", ")) +
                          (found.markers.size() > cNamedInMessage
                               ? QStringLiteral(" and %1 more").arg(found.markers.size() - cNamedInMessage)
                               : QString()));
    if (!found.conflictFiles.isEmpty())
        parts << QStringLiteral("these are svn's files of an unresolved conflict, not design files: %1; resolve "
                                "the conflict in the file beside each, then delete them")
                     .arg(gQuoteAll(found.conflictFiles));
    if (!parts.isEmpty())
        gThrow(parts.join(QStringLiteral("; ")) + QStringLiteral("; ") + after);
}

} // namespace

void TSvnClient::StartJournal()
{
    gJournal().clear();
    gNotes().clear();
    gArrivedLinks().clear();
    gForgetCancel();
}

QStringList TSvnClient::TakeNotes() { return std::exchange(gNotes(), QStringList()); }

std::vector<TArrivedLink> TSvnClient::TakeArrivedLinks() { return std::exchange(gArrivedLinks(), {}); }

void TSvnClient::AddNote(const QString& note)
{
    const QString text = gUnlinkable(gMaskUrlUserInfo(note));
    if (!gNotes().contains(text))
        gNotes() << text;
}

namespace {

/// The last answer read with the server while a TSvnStatusReuse lives.
struct TKeptStatus {
    bool held = false;
    QStringList targets;
    unsigned long long changes = 0; ///< gSvnChangeCount when it was read
    std::vector<TSvnStatusEntry> entries;
};
int gReuseScopes = 0;

TKeptStatus& gKeptStatus()
{
    static TKeptStatus kept;
    return kept;
}

/// One svn status run about the targets, all named.
std::vector<TSvnStatusEntry> gStatusRun(const QStringList& paths, bool remote)
{
    const bool reuse = remote && gReuseScopes > 0;
    if (reuse) {
        TKeptStatus& kept = gKeptStatus();
        if (kept.held && kept.targets == paths && kept.changes == gSvnChangeCount()) {
            kept.held = false;
            return std::exchange(kept.entries, {});
        }
    }
    const unsigned long long changes = gSvnChangeCount();
    QStringList head{QStringLiteral("status"), QStringLiteral("--xml"), QStringLiteral("-v")};
    if (remote)
        head << QStringLiteral("-u");
    // Read while svn writes: the answer for a large working copy is long.
    TSvnStatusScanner scanner;
    gRun(gWords(head, paths), QStringLiteral("cannot read the status of %1").arg(gQuoteAll(paths)),
         [&scanner](QByteArrayView piece) { scanner.Append(piece); });
    std::vector<TSvnStatusEntry> entries;
    QString error;
    if (!scanner.Finish(entries, error))
        gThrow(error);
    for (TSvnStatusEntry& entry : entries)
        entry.path = gReportedPath(entry.path);
    if (reuse)
        gKeptStatus() = {true, paths, changes, entries};
    return entries;
}

} // namespace

TSvnStatusReuse::TSvnStatusReuse() { ++gReuseScopes; }

TSvnStatusReuse::~TSvnStatusReuse()
{
    if (--gReuseScopes == 0)
        gKeptStatus() = {};
}

std::vector<TSvnStatusEntry> TSvnClient::Status(const QStringList& paths, bool remote)
{
    if (paths.isEmpty())
        return {};
    // svn walks each named target on its own (with -u over a connection of
    // its own), and takes them on the command line only: many targets are
    // asked as the folder holding them, once per working copy, and the
    // answer is kept to what lies inside them. A target outside any working
    // copy is unversioned: svn would say nothing of it but a warning.
    TWorkingCopyRoots finder;
    std::map<QString, QStringList> byRoot;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QFileInfo info(clean);
        const QString root = finder.RootOf(info.isDir() ? clean : info.absolutePath());
        if (!root.isEmpty())
            byRoot[root] << clean;
    }
    std::vector<TSvnStatusEntry> all;
    for (const auto& [root, targets] : byRoot) {
        if (targets.size() <= cNamedStatusTargets) {
            std::vector<TSvnStatusEntry> part = gStatusRun(targets, remote);
            all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            continue;
        }
        const QString common = gCommonFolder(targets);
        const QSet<QString> wanted(targets.begin(), targets.end());
        for (TSvnStatusEntry& entry : gStatusRun({common}, remote)) {
            for (QString probe = entry.path; probe.size() >= common.size(); probe = gParentOf(probe)) {
                if (wanted.contains(probe)) {
                    all.push_back(std::move(entry));
                    break;
                }
                if (probe == common)
                    break;
            }
        }
    }
    return all;
}

std::vector<TSvnInfoEntry> TSvnClient::Info(const QStringList& paths)
{
    const TSvnOutput output =
        gRun(gWords({QStringLiteral("info"), QStringLiteral("--xml")}, paths),
             QStringLiteral("cannot read the version-control information of %1").arg(gQuoteAll(paths)));
    std::vector<TSvnInfoEntry> entries;
    QString error;
    if (!gParseInfo(output.out, entries, error))
        gThrow(error);
    for (TSvnInfoEntry& entry : entries)
        entry.path = gReportedPath(entry.path);
    return entries;
}

bool TSvnClient::IsVersioned(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    const QStringList words =
        gWords({QStringLiteral("info"), QStringLiteral("--show-item"), QStringLiteral("kind")}, {path});
    const TSvnOutput output = gRunSvn(words);
    const QString doing = QStringLiteral("cannot tell whether %1 is under version control").arg(gQuote(path));
    gRequireEnded(output, words, doing);
    gRequireReadableCopy(output, words, doing);
    return output.exitCode == 0;
}

QStringList TSvnClient::VersionedAmong(const QStringList& paths)
{
    // A target outside any working copy is not versioned, and svn would end
    // its answer at it, half written: only the others are asked about.
    TWorkingCopyRoots roots;
    QStringList existing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists() && !roots.RootOf(QDir::cleanPath(info.absoluteFilePath())).isEmpty())
            existing << path;
    }
    if (existing.isEmpty())
        return {};
    // An unversioned target inside a working copy is a warning and a failing
    // exit status at the end; the entries of the versioned ones are still
    // all there.
    const QStringList words = gWords({QStringLiteral("info"), QStringLiteral("--xml")}, existing);
    const TSvnOutput output = gRunSvn(words);
    const QString doing = QStringLiteral("cannot tell which of %1 are under version control").arg(gQuoteAll(existing));
    gRequireEnded(output, words, doing);
    gRequireReadableCopy(output, words, doing);
    std::vector<TSvnInfoEntry> entries;
    QString error;
    if (!gParseInfo(output.out, entries, error))
        gThrow(error);
    QSet<QString> reported;
    for (const TSvnInfoEntry& entry : entries)
        reported.insert(gReportedPath(entry.path));
    QStringList versioned;
    QSet<QString> taken;
    for (const QString& candidate : existing) {
        const QString path = QDir::cleanPath(candidate);
        if (reported.contains(path) && !taken.contains(path)) {
            taken.insert(path);
            versioned << candidate;
        }
    }
    return versioned;
}

QString TSvnClient::WorkingCopyRoot(const QString& path)
{
    // The nearest existing folder decides; one that is not versioned yet (a
    // new cell, say) lies in the working copy of the nearest versioned
    // folder above it.
    QString probe = QFileInfo(path).absoluteFilePath();
    while (!probe.isEmpty()) {
        if (QFileInfo(probe).isDir()) {
            const QStringList words =
                gWords({QStringLiteral("info"), QStringLiteral("--show-item"), QStringLiteral("wc-root")}, {probe});
            const TSvnOutput output = gRunSvn(words);
            const QString doing = QStringLiteral("cannot find the working copy of %1").arg(gQuote(path));
            gRequireEnded(output, words, doing);
            gRequireReadableCopy(output, words, doing);
            if (output.exitCode == 0)
                return QString::fromUtf8(output.out).trimmed();
            // W155010: inside a working copy, but not versioned; anything
            // else (E155007 "not a working copy" first of all) ends the search.
            if (!output.err.contains("W155010"))
                return QString();
        }
        const QString parent = QFileInfo(probe).path();
        probe = parent == probe ? QString() : parent;
    }
    return QString();
}

void TSvnClient::Manage(const QStringList& paths, const QString& message, bool keepLock,
                        const std::function<bool(const QString& path)>& mustReadCleanly)
{
    if (paths.isEmpty())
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
    // svn commit takes only what is scheduled: new design files must be
    // added and removed ones deleted first, or they are silently left out.
    // A folder that is itself an object (a cell or view inside the committed
    // library or cell) comes under version control only by Manage: one that
    // is new, or was taken out, stays out.
    QStringList added, removed, deleted, replaced, leftOut;
    const std::vector<TSvnStatusEntry> before = Status(paths, false);
    gRequireVersionedIn(paths, before);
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
    // A definitions, category or property file that still holds the
    // markers of a conflict would hand them to every colleague.
    QStringList unclean;
    if (mustReadCleanly)
        for (const TSvnStatusEntry& entry : before) {
            if (!entry.IsChanged() || entry.item == QLatin1String("deleted") ||
                entry.item == QLatin1String("missing") || !mustReadCleanly(entry.path))
                continue;
            QFile file(entry.path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            if (const long long line =
                    qor::core::utils::gConflictMarkerLine(std::string_view(content.constData(), content.size())))
                unclean << QStringLiteral("%1 (line %2)").arg(gQuote(entry.path)).arg(line);
        }
    if (!unclean.isEmpty())
        gThrow(QStringLiteral("these files still hold the conflict markers of an update: %1; resolve the conflict "
                              "in the file, then commit; nothing was committed")
                   .arg(unclean.join(QStringLiteral(", "))));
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
    if (!removed.isEmpty())
        gRun(gWords({QStringLiteral("delete")}, removed),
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
        try {
            gRun(gWords({QStringLiteral("update"), QStringLiteral("--accept"), QStringLiteral("postpone"),
                         QStringLiteral("--ignore-externals")},
                        part),
                 QStringLiteral("cannot update %1").arg(gQuoteAll(part)),
                 [&](QByteArrayView piece) { reported.append(piece); });
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
            if (done > 0)
                failure += QStringLiteral("; %1 of the %2 objects were updated before it").arg(done).arg(paths.size());
        }
        gKeepArrivedLinks(reported);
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
    if (!locked.isEmpty() && !failure.isEmpty() && !lockedBefore)
        // Not locked before: this update's own client stopped in the middle
        // of its work, for the reason it gave.
        left << QStringLiteral("the working copy locked at %1, as the update stopped half-way with work it did not "
                               "finish; once the reason given first is mended, run svn cleanup %2 to finish that "
                               "work, then update again")
                    .arg(gQuoteAll(locked), gQuote(TWorkingCopyRoots().RootOf(locked.front())));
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
    gNoteExternals(paths);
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

QStringList TSvnClient::ChangedInRepository(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    QStringList changed;
    for (const TSvnStatusEntry& entry : Status(paths, true))
        if (!entry.reposItem.isEmpty() && entry.reposItem != QLatin1String("none"))
            changed << (entry.reposRevision.isEmpty()
                            ? gQuote(entry.path)
                            : QStringLiteral("%1 (now r%2)").arg(gQuote(entry.path), entry.reposRevision));
    return changed;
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
        // The destination takes no peg revision: svn would keep an "@" as
        // part of its name.
        gRun(gWords(words, {from}) << to,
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
    // The copy as a whole: svn forgets it, the files stay. svn's revert
    // would remove a copy's files, so they step aside meanwhile.
    if (objects.contains(to)) {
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
        return {to};
    }
    gRun(gWords({QStringLiteral("delete"), QStringLiteral("--keep-local"), QStringLiteral("--force")}, objects),
         QStringLiteral("cannot leave %1 out of version control").arg(gQuoteAll(objects)));
    return objects;
}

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
    const TSvnOutput output = gRunSvn(words);
    gRequireEnded(output, words, doing);
    const qsizetype separator = words.indexOf(QStringLiteral("--"));
    gJournal() << QStringLiteral("svn %1 of %2 path(s)").arg(words.front()).arg(words.size() - separator - 1);
    if (!output.Succeeded())
        failure = doing + QStringLiteral(": ") + gToQString(gFailureText(output, words));
    return output;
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

std::vector<TSvnLogEntry> TSvnClient::History(const QString& path)
{
    gRequireVersioned({path});
    // The URL, not the working copy path: a folder of an older revision
    // would miss the later ones.
    const std::vector<TSvnInfoEntry> info = Info({path});
    if (info.empty() || info.front().url.isEmpty())
        gThrow(QStringLiteral("cannot find the repository address of %1").arg(gQuote(path)));
    const TSvnOutput output = gRun(gWords({QStringLiteral("log"), QStringLiteral("--xml")}, {info.front().url}),
                                   QStringLiteral("cannot read the history of %1").arg(gQuote(path)));
    std::vector<TSvnLogEntry> entries;
    QString error;
    if (!gParseLog(output.out, entries, error))
        gThrow(error);
    return entries;
}

QString TSvnClient::NormalizeRevision(const QString& revision)
{
    const QString text = revision.trimmed();
    if (text.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("HEAD");
    static const QRegularExpression number(QStringLiteral("^[rR]?([0-9]{1,10})$"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

void TSvnClient::Export(const QString& path, const QString& revision, const QString& target, bool overwrite)
{
    const QString rev = NormalizeRevision(revision);
    if (rev.isEmpty())
        gThrow(QStringLiteral("%1 is not a version: give a revision number or HEAD").arg(gQuote(revision)));
    gRequireVersioned({path});
    if (QFileInfo::exists(target) && !overwrite)
        gThrow(QStringLiteral("%1 already exists; use -overwrite to replace it").arg(gQuote(target)));
    const std::vector<TSvnInfoEntry> info = Info({path});
    if (info.empty() || info.front().url.isEmpty())
        gThrow(QStringLiteral("cannot find the repository address of %1").arg(gQuote(path)));
    // Externals are never fetched, as by checkout and update.
    QStringList head{QStringLiteral("export"), QStringLiteral("--ignore-externals"), QStringLiteral("-r"), rev};
    if (overwrite)
        head << QStringLiteral("--force");
    // Both words end with their peg revision, so an "@" in a name is never read as one.
    const QString source = info.front().url + QLatin1Char('@') + rev;
    gRun(head + QStringList{QStringLiteral("--"), source, gTarget(target)},
         QStringLiteral("cannot export version %1 of %2").arg(rev, gQuote(path)));
    if (!QFileInfo::exists(target))
        gThrow(QStringLiteral("version %1 of %2 was not written to %3").arg(rev, gQuote(path), gQuote(target)));
    gNoteExternals({source});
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
    const TSvnOutput output = gRunSvn(words, 0, true, {}, {}, path);
    gRequireEnded(output, words, doing);
    if (!output.Succeeded())
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, words)));
    gJournal() << QStringLiteral("svn merge of %1").arg(gQuote(path));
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
    // is in hand nothing of the working copy changes.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        gThrow(QStringLiteral("cannot make a temporary folder: %1; nothing was changed").arg(scratch.errorString()));
    const QString wanted = scratch.filePath(QStringLiteral("wanted"));
    gRun({QStringLiteral("export"), QStringLiteral("--ignore-externals"), QStringLiteral("-r"), rev,
          QStringLiteral("--"), info.front().url + QLatin1Char('@') + rev, gTarget(wanted)},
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
    const TSvnOutput output =
        gRunSvn(words, 0, true, {}, split.hasPassword ? split.password.toUtf8() + '\n' : QByteArray());
    gKeepArrivedLinks(output.out);
    gRequireEnded(output, words, doing);
    if (!output.Succeeded())
        gThrow(doing + QStringLiteral(": ") + gToQString(gFailureText(output, words)));
    gJournal() << QStringLiteral("svn checkout of %1").arg(gQuote(split.url));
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
