#include "platform/vcs/VersionedSteps.h"

#include "platform/vcs/SvnClientInternal.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnXml.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <map>
#include <mutex>
#include <set>

namespace qvcs::svn {

using detail::gQuote;
using detail::gRun;
using detail::gWords;
using detail::TRunOptions;

namespace {

// Whether every complaint of a failed "svn info" is only that some targets
// are not versioned (W155010), lie in no working copy (W155007), and the
// closing E200009.
bool OnlyUnversionedTargets(const QByteArray& err)
{
    static const QRegularExpression code(QStringLiteral("\\b([EW]\\d{6}):"));
    bool any = false;
    for (auto match = code.globalMatch(QString::fromUtf8(err)); match.hasNext();) {
        const QString found = match.next().captured(1);
        if (found != QLatin1String("W155010") && found != QLatin1String("W155007") && found != QLatin1String("E200009"))
            return false;
        any = true;
    }
    return any;
}

std::string Clean(const QString& path) { return QFile::encodeName(QDir::cleanPath(path)).toStdString(); }

std::mutex gRootUrlsMutex;
QHash<QString, QString>& RootUrls()
{
    static QHash<QString, QString> urls;
    return urls;
}

// Of the working copy roots @p roots (clean), those that svn:externals
// brought into the working copy around them: one status run of the folder
// holding each nested one (a root in no other working copy is the user's
// own checkout, without asking).
std::set<QString> ExternalRoots(const std::set<QString>& roots)
{
    TWorkingCopyRoots finder;
    std::map<QString, std::set<QString>> byParent;
    for (const QString& root : roots) {
        const QString parent = QFileInfo(root).path();
        if (parent != root && !finder.RootOf(parent).isEmpty())
            byParent[parent].insert(root);
    }
    std::set<QString> externals;
    for (const auto& [parent, nested] : byParent) {
        const TSvnOutput output =
            gRun(gWords({QStringLiteral("status"), QStringLiteral("--xml"), QStringLiteral("--depth"),
                         QStringLiteral("immediates"), QStringLiteral("--ignore-externals")},
                        {parent}),
                 QStringLiteral("cannot tell which working copies svn:externals brought"), TRunOptions::Question());
        std::vector<TSvnStatusEntry> entries;
        QString error;
        // Unanswered: each counts as brought, which keeps it out of reach.
        if (!output.Succeeded() || !gParseStatus(output.out, entries, error)) {
            externals.insert(nested.begin(), nested.end());
            continue;
        }
        for (const TSvnStatusEntry& entry : entries)
            if (entry.item == QLatin1String("external"))
                if (const QString path = QDir::cleanPath(gReportedPath(entry.path)); nested.count(path))
                    externals.insert(path);
    }
    return externals;
}

} // namespace

bool gLookUpVersionedSteps(const std::vector<std::string>& paths,
                           std::map<std::string, qor::core::detail::TVersionedPath>& known)
{
    if (paths.empty())
        return true;
    QStringList targets;
    // svn names a path cleaned: each answer goes back to the path asked.
    std::map<std::string, std::vector<std::string>> asked;
    for (const std::string& path : paths) {
        const QString target = QFile::decodeName(QByteArray::fromStdString(path));
        targets << target;
        asked[Clean(target)].push_back(path);
    }
    try {
        TRunOptions options = TRunOptions::Question();
        const TSvnOutput output =
            gRun(gWords({QStringLiteral("info"), QStringLiteral("--xml")}, targets),
                 QStringLiteral("cannot tell which definitions files, links and folders are versioned"), options);
        if (output.exitCode != 0 && !OnlyUnversionedTargets(output.err))
            return false;
        std::vector<TSvnInfoEntry> entries;
        QString error;
        if (!gParseInfo(output.out, entries, error))
            return false;
        std::set<QString> roots;
        for (const TSvnInfoEntry& entry : entries) {
            const QString reported = QDir::cleanPath(gReportedPath(entry.path));
            if (!entry.wcRoot.isEmpty() && reported == QDir::cleanPath(entry.wcRoot)) {
                const std::lock_guard<std::mutex> lock(gRootUrlsMutex);
                RootUrls().insert(reported, entry.relativeUrl);
            }
            const auto found = asked.find(Clean(gReportedPath(entry.path)));
            if (found == asked.end() || entry.root.isEmpty() || entry.wcRoot.isEmpty())
                continue;
            for (const std::string& path : found->second)
                known[path] = {Clean(entry.wcRoot), entry.root.toStdString()};
            roots.insert(QDir::cleanPath(entry.wcRoot));
        }
        const std::set<QString> externals = ExternalRoots(roots);
        for (auto& [path, at] : known)
            at.external = externals.count(QFile::decodeName(QByteArray::fromStdString(at.workingCopy))) != 0;
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<QString> gKnownRootUrl(const QString& root)
{
    const std::lock_guard<std::mutex> lock(gRootUrlsMutex);
    const auto found = RootUrls().constFind(QDir::cleanPath(root));
    if (found == RootUrls().constEnd())
        return std::nullopt;
    return *found;
}

void gForgetKnownRootUrls()
{
    const std::lock_guard<std::mutex> lock(gRootUrlsMutex);
    RootUrls().clear();
}

std::optional<std::string> gCommittedTextOf(const std::string& path)
{
    try {
        const TSvnOutput output = gRun(gWords({QStringLiteral("cat"), QStringLiteral("-r"), QStringLiteral("BASE")},
                                              {QFile::decodeName(QByteArray::fromStdString(path))}),
                                       QStringLiteral("cannot read the committed text of %1")
                                           .arg(gQuote(QFile::decodeName(QByteArray::fromStdString(path)))),
                                       TRunOptions::Question());
        if (!output.Succeeded())
            return std::nullopt;
        return output.out.toStdString();
    } catch (...) {
        return std::nullopt;
    }
}

void gInstallVersionedStepsLookup()
{
    qor::core::detail::gSetRepositoryLookups(&gLookUpVersionedSteps, &gCommittedTextOf);
}

} // namespace qvcs::svn
