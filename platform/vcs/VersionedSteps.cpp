#include "platform/vcs/VersionedSteps.h"

#include "platform/core/SteeredWays.h"
#include "platform/vcs/SvnClientInternal.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qvcs::svn {

using detail::gRun;
using detail::gWords;
using detail::TRunOptions;

namespace {

// Whether every complaint of a failed "svn info" is only that some targets
// are not versioned (W155010, and the closing E200009).
bool OnlyUnversionedTargets(const QByteArray& err)
{
    static const QRegularExpression code(QStringLiteral("\\b([EW]\\d{6}):"));
    bool any = false;
    for (auto match = code.globalMatch(QString::fromUtf8(err)); match.hasNext();) {
        const QString found = match.next().captured(1);
        if (found != QLatin1String("W155010") && found != QLatin1String("E200009"))
            return false;
        any = true;
    }
    return any;
}

} // namespace

bool gLookUpVersionedSteps(const std::vector<std::string>& paths, std::map<std::string, std::string>& known)
{
    if (paths.empty())
        return true;
    QStringList targets;
    for (const std::string& path : paths)
        targets << QFile::decodeName(QByteArray::fromStdString(path));
    try {
        TRunOptions options = TRunOptions::Question();
        const TSvnOutput output =
            gRun(gWords({QStringLiteral("info"), QStringLiteral("--xml")}, targets),
                 QStringLiteral("cannot tell which definitions files and links are versioned"), options);
        if (output.exitCode != 0 && !OnlyUnversionedTargets(output.err))
            return false;
        std::vector<TSvnInfoEntry> entries;
        QString error;
        if (!gParseInfo(output.out, entries, error))
            return false;
        for (const TSvnInfoEntry& entry : entries)
            known[QFile::encodeName(QDir::cleanPath(gReportedPath(entry.path))).toStdString()] =
                entry.root.toStdString();
        return true;
    } catch (...) {
        return false;
    }
}

void gInstallVersionedStepsLookup() { qor::core::detail::gSetVersionedLookup(&gLookUpVersionedSteps); }

} // namespace qvcs::svn
