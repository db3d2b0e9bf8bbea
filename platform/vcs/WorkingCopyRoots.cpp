#include "platform/vcs/WorkingCopyRoots.h"

#include <QDir>
#include <QFileInfo>

namespace qvcs::svn {

QString TWorkingCopyRoots::RootOf(const QString& path)
{
    QStringList visited;
    QString folder = path;
    QString root;
    while (!folder.isEmpty()) {
        const auto known = m_roots.constFind(folder);
        if (known != m_roots.constEnd()) {
            root = *known;
            break;
        }
        visited << folder;
        if (QFileInfo(folder + QStringLiteral("/.svn")).isDir()) {
            root = folder;
            break;
        }
        const QString parent = QFileInfo(folder).path();
        folder = parent == folder ? QString() : parent;
    }
    for (const QString& seen : visited)
        m_roots.insert(seen, root);
    return root;
}

std::vector<std::pair<QString, QStringList>> gByWorkingCopy(const QStringList& paths)
{
    TWorkingCopyRoots finder;
    std::vector<std::pair<QString, QStringList>> groups;
    QHash<QString, std::size_t> groupOf;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QFileInfo info(clean);
        const QString root = finder.RootOf(info.isDir() ? clean : info.absolutePath());
        const auto known = groupOf.constFind(root);
        if (known != groupOf.constEnd()) {
            groups[*known].second << path;
            continue;
        }
        groupOf.insert(root, groups.size());
        groups.emplace_back(root, QStringList{path});
    }
    return groups;
}

} // namespace qvcs::svn
