#include "platform/vcs/WorkingCopyRoots.h"

#include <QFileInfo>
#include <QStringList>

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

} // namespace qvcs::svn
