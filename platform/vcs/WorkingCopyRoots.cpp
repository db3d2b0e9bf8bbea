/*
 * Finds the working copy root of a path given as a Qt string by passing its encoded name to the
 * model's finder. Then groups paths by the root that holds each, keeping the order in which roots
 * first appear.
 */
#include "platform/vcs/WorkingCopyRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvcs::svn {

QString TWorkingCopyRoots::RootOf(const QString& path)
{
    return QFile::decodeName(QByteArray::fromStdString(m_finder.RootOf(QFile::encodeName(path).toStdString())));
}

std::vector<std::pair<QString, QStringList>> gByWorkingCopy(const QStringList& paths)
{
    TWorkingCopyRoots finder;
    std::vector<std::pair<QString, QStringList>> groups;
    QHash<QString, std::size_t> groupOf;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QFileInfo info(clean);
        // A file is looked up by its folder and a folder by itself, so /w/a/x.txt and /w/a both
        // ask about /w/a and land in one group.
        const QString root = finder.RootOf(info.isDir() ? clean : info.absolutePath());
        const auto known = groupOf.constFind(root);
        if (known != groupOf.constEnd()) {
            // The group keeps the path as the caller gave it, not the cleaned absolute form used
            // for the lookup.
            groups[*known].second << path;
            continue;
        }
        groupOf.insert(root, groups.size());
        groups.emplace_back(root, QStringList{path});
    }
    return groups;
}

} // namespace qvcs::svn
