/*
 * Decides path relations on the strings alone, so they hold only for clean absolute paths.
 */
#include "platform/vcs/FolderPaths.h"

#include <QFileInfo>

namespace qvcs::svn {

bool gIsUnder(const QString& path, const QString& folder)
{
    // The boundary check keeps "/a/bc" from counting as under "/a/b"; a folder ending in '/', such
    // as "/", needs none.
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() &&
                              (folder.endsWith(QLatin1Char('/')) || path[folder.size()] == QLatin1Char('/')));
}

QString gParentOf(const QString& path)
{
    const QString parent = QFileInfo(path).path();
    return parent == path ? QString() : parent;
}

QString gCommonFolder(const QStringList& paths)
{
    // Needs at least one path. "/p/a/x" and "/p/b" climb to "/p".
    QString common = paths.front();
    for (const QString& path : paths)
        while (!common.isEmpty() && !gIsUnder(path, common))
            common = gParentOf(common);
    return common;
}

} // namespace qvcs::svn
