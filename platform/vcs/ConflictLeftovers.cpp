#include "platform/vcs/ConflictLeftovers.h"

#include "platform/vcs/ConflictMarkers.h"

#include "platform/core/Utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <string_view>
#include <utility>
#include <vector>

namespace qvcs::svn {

namespace {

/// A file's markers by the strict reading of the files the model reads
/// (any marker line), as "'path' (line N)"; empty when it holds none.
QString gMarkersOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = file.readAll();
    const long long line = qor::core::utils::gConflictMarkerLine(std::string_view(content.constData(), content.size()));
    return line == 0 ? QString() : QStringLiteral("'%1' (line %2)").arg(path).arg(line);
}

/// What a file's name says when svn named it for a conflict of another.
struct TSvnName {
    QStringList bases;     ///< the files it may belong to: "a", and "a.2" for "a.2.mine"
    bool revision = false; ///< "a.r3", "a.merge-left.r2", "a.merge-right.r4"
    bool rejects = false;  ///< "a.prej"
};

bool gReadSvnName(const QString& fileName, TSvnName& name)
{
    static const QRegularExpression suffix(
        QStringLiteral("^(.+?)(\\.[0-9]+)?\\.(mine|working|r[0-9]+|merge-left\\.r[0-9]+|merge-right\\.r[0-9]+|prej)$"));
    const QRegularExpressionMatch match = suffix.match(fileName);
    if (!match.hasMatch())
        return false;
    name.bases = {match.captured(1)};
    if (!match.captured(2).isEmpty())
        name.bases << match.captured(1) + match.captured(2);
    const QString kind = match.captured(3);
    name.rejects = kind == QLatin1String("prej");
    name.revision = !name.rejects && kind != QLatin1String("mine") && kind != QLatin1String("working");
    return true;
}

/// Of the regular files of one folder (names), those svn made for a
/// conflict, as paths.
QStringList gConflictFilesIn(const QString& folder, const QStringList& names)
{
    const QSet<QString> present(names.begin(), names.end());
    std::vector<std::pair<QString, TSvnName>> named;
    QSet<QString> withRevision; // bases with a file of a revision beside them
    QSet<QString> withOwnSide;  // bases with a ".mine", ".working" or ".prej" beside them
    for (const QString& file : names) {
        TSvnName name;
        if (!gReadSvnName(file, name))
            continue;
        for (const QString& base : name.bases)
            (name.revision ? withRevision : withOwnSide).insert(base);
        named.emplace_back(file, name);
    }
    QStringList found;
    QHash<QString, bool> marked; // base -> whether it holds markers, read once
    for (const auto& [file, name] : named) {
        bool svns = name.rejects;
        for (const QString& base : name.bases) {
            if (svns)
                break;
            if (name.revision) {
                // svn leaves a file of a revision only beside the file in
                // conflict, or with the other side of the conflict.
                svns = present.contains(base) || withOwnSide.contains(base);
                continue;
            }
            if (withRevision.contains(base)) {
                svns = true;
                break;
            }
            auto known = marked.constFind(base);
            if (known == marked.constEnd())
                known = marked.insert(base, present.contains(base) && gSvnConflictLineOf(folder + base) != 0);
            svns = *known;
        }
        if (svns)
            found << folder + file;
    }
    return found;
}

/// The regular files of a folder (links left out), as names.
QStringList gFileNamesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
}

void gLookAt(const QString& path, const std::function<bool(const QString& path)>& mustReadCleanly,
             const QSet<QString>& svns, TConflictLeftovers& found)
{
    if (svns.contains(path)) {
        found.conflictFiles << path;
        return;
    }
    if (mustReadCleanly && mustReadCleanly(path)) {
        if (const QString markers = gMarkersOf(path); !markers.isEmpty())
            found.markers << markers;
        return;
    }
    // Any other file, text or binary, by svn's full set of markers.
    if (const long long line = gSvnConflictLineOf(path))
        found.markers << QStringLiteral("'%1' (line %2)").arg(path).arg(line);
}

} // namespace

TConflictLeftovers gFindConflictLeftovers(const QStringList& paths,
                                          const std::function<bool(const QString& path)>& mustReadCleanly)
{
    TConflictLeftovers found;
    // Whether a file is svn's depends on the files beside it: each folder
    // is listed once.
    QHash<QString, QSet<QString>> svnsOf; // folder (with "/") -> svn's files there
    const auto svnsIn = [&](const QString& folder, const QStringList& names) -> const QSet<QString>& {
        auto known = svnsOf.constFind(folder);
        if (known == svnsOf.constEnd()) {
            const QStringList files = gConflictFilesIn(folder, names);
            known = svnsOf.insert(folder, QSet<QString>(files.begin(), files.end()));
        }
        return *known;
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isSymLink() || !info.exists())
            continue;
        if (!info.isDir()) {
            const QString folder = info.absolutePath() + QLatin1Char('/');
            const QSet<QString>& svns = svnsIn(folder, gFileNamesIn(folder));
            if (info.isFile())
                gLookAt(folder + info.fileName(), mustReadCleanly, svns, found);
            continue;
        }
        QStringList folders{QDir::cleanPath(info.absoluteFilePath())};
        QDirIterator below(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (below.hasNext()) {
            const QString folder = QDir::cleanPath(QFileInfo(below.next()).absoluteFilePath());
            if (folder.endsWith(QLatin1String("/.svn")) || folder.contains(QLatin1String("/.svn/")))
                continue;
            folders << folder;
        }
        for (const QString& folder : folders) {
            const QString prefix = folder + QLatin1Char('/');
            const QStringList names = gFileNamesIn(folder);
            const QSet<QString>& svns = svnsIn(prefix, names);
            for (const QString& name : names)
                gLookAt(prefix + name, mustReadCleanly, svns, found);
        }
    }
    return found;
}

} // namespace qvcs::svn
