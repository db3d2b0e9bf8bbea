// Deleting objects under version control: the program removes the folders,
// svn schedules their deletion, and a commit takes it to the repository, so
// that an update of every other working copy removes them as well.
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnClientInternal.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace qvcs::svn {

using namespace detail;

QStringList TSvnClient::PrepareDeletion(const QStringList& folders)
{
    QStringList versioned;
    try {
        versioned = VersionedAmong(folders);
    } catch (const std::exception&) {
        // A client that cannot answer schedules nothing: the delete goes on
        // as it would outside a working copy, as a rename does.
        return {};
    }
    if (versioned.isEmpty())
        return {};
    // Deleting what others changed since the last update would take their
    // change out of the head with it; and svn deletes only a folder of one
    // revision throughout, so everything inside comes to the revision just
    // compared with, which changes no file, as nothing inside changed there.
    QString revision;
    QStringList theirs;
    for (const TSvnStatusEntry& entry : Status(versioned, true)) {
        if (revision.isEmpty())
            revision = entry.reposRevision;
        if (!entry.reposItem.isEmpty() && entry.reposItem != QLatin1String("none"))
            theirs << gQuote(entry.path);
    }
    if (!theirs.isEmpty())
        gThrow(QStringLiteral("others changed %1 in the repository since the last update, and deleting would take "
                              "that out of the repository too; update first; nothing was deleted")
                   .arg(theirs.join(QStringLiteral(", "))));
    if (!revision.isEmpty())
        gRun(gWords({QStringLiteral("update"), QStringLiteral("-r"), revision, QStringLiteral("--ignore-externals")},
                    versioned),
             QStringLiteral("cannot bring %1 to r%2 before deleting it; nothing was deleted")
                 .arg(gQuoteAll(versioned), revision));
    return versioned;
}

void TSvnClient::ScheduleDeletion(const QStringList& folders)
{
    if (folders.isEmpty())
        return;
    gRun(gWords({QStringLiteral("delete"), QStringLiteral("--force")}, folders),
         QStringLiteral("cannot schedule the deletion of %1").arg(gQuoteAll(folders)));
}

QByteArray TSvnClient::CommittedText(const QString& file)
{
    const TSvnOutput output =
        gRun(gWords({QStringLiteral("cat"), QStringLiteral("-r"), QStringLiteral("BASE")}, {file}),
             QStringLiteral("cannot read the committed text of %1").arg(gQuote(file)), TRunOptions::Question());
    return output.Succeeded() ? output.out : QByteArray();
}

QStringList TSvnClient::ScheduledDeletionsAmong(const QStringList& paths)
{
    QStringList existing;
    for (const QString& path : paths)
        if (!QFileInfo::exists(path) && !WorkingCopyRoot(QFileInfo(path).absolutePath()).isEmpty())
            existing << path;
    if (existing.isEmpty())
        return {};
    QStringList deleted;
    for (const TSvnStatusEntry& entry : Status(existing, false))
        if (existing.contains(QDir::cleanPath(entry.path)) &&
            (entry.item == QLatin1String("deleted") || entry.item == QLatin1String("missing")))
            deleted << QDir::cleanPath(entry.path);
    return deleted;
}

} // namespace qvcs::svn
