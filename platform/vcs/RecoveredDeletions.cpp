/*
 * Turns the model's recovery of an interrupted removal into svn deletions.
 * gInstallRecoveredDeletionsHook registers gScheduleRecoveredDeletions. That function filters the
 * removed paths on disk, asks svn which are missing but not yet scheduled, schedules those, and
 * returns a single message for the user, or none.
 */
#include "platform/vcs/RecoveredDeletions.h"

#include "platform/core/actions/RecoveredRemovals.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace qvcs::svn {

namespace {

QString gQuotedAll(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& path : paths)
        quoted << QLatin1Char('\'') + path + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

} // namespace

std::vector<std::string> gScheduleRecoveredDeletions(const std::vector<std::string>& removed)
{
    // Found on disk first: a design outside any working copy runs no svn.
    TWorkingCopyRoots roots;
    QStringList gone;
    for (const std::string& path : removed) {
        const QString clean = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(path)));
        const QFileInfo info(clean);
        // A path is kept only when nothing, not even a dangling link, stands there, and its parent
        // lies in a working copy.
        if (!info.exists() && !info.isSymLink() && !roots.RootOf(info.absolutePath()).isEmpty())
            gone << clean;
    }
    if (gone.isEmpty())
        return {};
    QStringList missing;
    try {
        // missing receives the paths that svn holds but has not scheduled yet; when it stays
        // empty, each path was either already scheduled or never versioned.
        TSvnClient::ScheduledDeletionsAmong(gone, &missing);
        if (missing.isEmpty())
            return {};
        TSvnClient::ScheduleDeletion(missing);
    } catch (const std::exception& failure) {
        // If the failure came before missing was filled, all the gone paths are named, since it is
        // unknown which of them svn holds.
        const QStringList named = missing.isEmpty() ? gone : missing;
        return {QStringLiteral("the completed change removed %1, which svn may still hold, and svn could not "
                               "schedule its deletion (%2): the next commit of the library definitions file "
                               "(libdefs commit), or of the folder above it, schedules it and takes it out of the "
                               "repository")
                    .arg(gQuotedAll(named), QString::fromUtf8(failure.what()))
                    .toStdString()};
    }
    return {QStringLiteral("svn schedules the deletion of %1, which the completed change removed: the next commit "
                           "of the library definitions file (libdefs commit), or of the folder above it, takes it out "
                           "of the repository")
                .arg(gQuotedAll(missing))
                .toStdString()};
}

void gInstallRecoveredDeletionsHook() { qor::core::actions::recovered::SetRemovalHook(&gScheduleRecoveredDeletions); }

} // namespace qvcs::svn
