#include "platform/vcs/ConflictLeftovers.h"

#include "platform/core/Utils.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <string_view>

namespace qvcs::svn {

namespace {

/// A file's markers as "'path' (line N)"; empty when it holds none.
QString gMarkersOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = file.readAll();
    const long long line = qor::core::utils::gConflictMarkerLine(std::string_view(content.constData(), content.size()));
    return line == 0 ? QString() : QStringLiteral("'%1' (line %2)").arg(path).arg(line);
}

void gLookAt(const QString& path, const std::function<bool(const QString& path)>& mustReadCleanly,
             TConflictLeftovers& found)
{
    if (gIsConflictFile(path)) {
        found.conflictFiles << path;
        return;
    }
    if (!mustReadCleanly || !mustReadCleanly(path))
        return;
    if (const QString markers = gMarkersOf(path); !markers.isEmpty())
        found.markers << markers;
}

/// Whether the file holds svn's markers of a conflict in its text: a line
/// that opens one ("<<<<<<< .mine") and a later one that closes it
/// (">>>>>>> .r3"). A lone "=======" underlines a heading just as well.
bool gHoldsSvnMarkers(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read in bounded pieces: a design file may be large and hold no line
    // end at all.
    bool opened = false;
    bool lineStart = true;
    while (!file.atEnd()) {
        const QByteArray piece = file.readLine(64 * 1024);
        if (piece.isEmpty())
            break;
        if (lineStart && !opened && piece.startsWith("<<<<<<< "))
            opened = true;
        else if (lineStart && opened && piece.startsWith(">>>>>>> "))
            return true;
        lineStart = piece.endsWith('\n');
    }
    return false;
}

} // namespace

bool gIsConflictFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    static const QRegularExpression suffix(
        QStringLiteral("^(.+?)(\\.[0-9]+)?\\.(mine|working|r[0-9]+|merge-left\\.r[0-9]+|merge-right\\.r[0-9]+|prej)$"));
    const QRegularExpressionMatch match = suffix.match(info.fileName());
    if (!match.hasMatch())
        return false;
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString base = match.captured(1);
    // "a.2.mine" belongs to "a", or to "a.2" when that is the file there.
    return gHoldsSvnMarkers(folder + base) ||
           (!match.captured(2).isEmpty() && gHoldsSvnMarkers(folder + base + match.captured(2)));
}

TConflictLeftovers gFindConflictLeftovers(const QStringList& paths,
                                          const std::function<bool(const QString& path)>& mustReadCleanly)
{
    TConflictLeftovers found;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir() || info.isSymLink()) {
            gLookAt(path, mustReadCleanly, found);
            continue;
        }
        QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!file.contains(QLatin1String("/.svn/")))
                gLookAt(file, mustReadCleanly, found);
        }
    }
    return found;
}

} // namespace qvcs::svn
