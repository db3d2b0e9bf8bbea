// The questions to svn: status, information, history, and exports of an old version.
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include "platform/vcs/FolderPaths.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnStatusScanner.h"
#include "platform/vcs/WorkingCopyRoots.h"
#include "platform/vcs/WorkingFiles.h"

#include "platform/core/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <utility>

namespace qvcs::svn {

using namespace detail;

namespace {

/// The last answer read with the server, and the last read without it,
/// while a TSvnStatusReuse lives.
struct TKeptStatus {
    bool held = false;
    QStringList targets;
    unsigned long long changes = 0; ///< gSvnChangeCount when it was read
    std::vector<TSvnStatusEntry> entries;
};
int gReuseScopes = 0;

TKeptStatus& gKeptStatus(bool remote)
{
    static TKeptStatus kept[2];
    return kept[remote ? 1 : 0];
}

/// One svn status run about the targets, all named.
std::vector<TSvnStatusEntry> gStatusRun(const QStringList& paths, bool remote)
{
    const bool reuse = gReuseScopes > 0;
    if (reuse) {
        TKeptStatus& kept = gKeptStatus(remote);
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
         TRunOptions::Reading([&scanner](QByteArrayView piece) { scanner.Append(piece); }));
    std::vector<TSvnStatusEntry> entries;
    QString error;
    if (!scanner.Finish(entries, error))
        gThrow(error);
    for (TSvnStatusEntry& entry : entries)
        entry.path = gReportedPath(entry.path);
    if (reuse)
        gKeptStatus(remote) = {true, paths, changes, entries};
    return entries;
}

} // namespace

namespace detail {

void gAmendKeptStatus(bool remote, unsigned long long readAt, const std::function<void(TSvnStatusEntry&)>& amend)
{
    TKeptStatus& kept = gKeptStatus(remote);
    if (gReuseScopes == 0 || !kept.held || kept.changes != readAt)
        return;
    for (TSvnStatusEntry& entry : kept.entries)
        amend(entry);
    kept.changes = gSvnChangeCount();
}

} // namespace detail

TSvnStatusReuse::TSvnStatusReuse() { ++gReuseScopes; }

TSvnStatusReuse::~TSvnStatusReuse()
{
    if (--gReuseScopes == 0) {
        gKeptStatus(true) = {};
        gKeptStatus(false) = {};
    }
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
    const TSvnOutput output =
        gRun(words, QStringLiteral("cannot tell whether %1 is under version control").arg(gQuote(path)),
             TRunOptions::Question());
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
    const TSvnOutput output =
        gRun(words, QStringLiteral("cannot tell which of %1 are under version control").arg(gQuoteAll(existing)),
             TRunOptions::Question());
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
    // Without svn's own folder at or above the path there is no working copy
    // to ask svn about (an open of a design that is not versioned runs none).
    if (TWorkingCopyRoots().RootOf(QDir::cleanPath(probe)).isEmpty())
        return QString();
    while (!probe.isEmpty()) {
        if (QFileInfo(probe).isDir()) {
            const QStringList words =
                gWords({QStringLiteral("info"), QStringLiteral("--show-item"), QStringLiteral("wc-root")}, {probe});
            const TSvnOutput output = gRun(
                words, QStringLiteral("cannot find the working copy of %1").arg(gQuote(path)), TRunOptions::Question());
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
    // Named as History reads it, at the newest revision, with the version as
    // the operative one: svn follows the object back through its renames.
    // Both words end with a peg, so an "@" in a name is never read as one.
    const QString source = gTarget(info.front().url);
    gRun(head + QStringList{QStringLiteral("--"), source, gTarget(target)},
         QStringLiteral("cannot export version %1 of %2").arg(rev, gQuote(path)));
    if (!QFileInfo::exists(target))
        gThrow(QStringLiteral("version %1 of %2 was not written to %3").arg(rev, gQuote(path), gQuote(target)));
    gNoteExternals({source});
}

} // namespace qvcs::svn
