#include "platform/vcs/ArrivedLinks.h"

#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/WorkingCopyRoots.h"

#include "platform/core/steering/OwnFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvcs::svn {

namespace {

namespace fs = std::filesystem;

bool gIsColumn(char c, const char* allowed) { return c != '\0' && std::strchr(allowed, c) != nullptr; }

/// The path of one notification line: four status columns (text, property,
/// lock, tree conflict), a space, the path. Other lines ("Updating 'x':",
/// "Updated to revision 3.", the conflict summary) have a word there.
QString gActionPath(const QByteArray& line)
{
    if (line.size() < 6 || line[4] != ' ' || line.left(4) == "    ")
        return QString();
    if (!gIsColumn(line[0], "ADUCGER ") || !gIsColumn(line[1], " UCG") || !gIsColumn(line[2], " B") ||
        !gIsColumn(line[3], " C"))
        return QString();
    return QString::fromUtf8(line.mid(5));
}

/// Whether the link at @p path leads out of the folder @p root, all links on
/// the way followed as far as they reach. A link that cannot be followed (a
/// loop) counts as leading out: nothing says where it goes.
bool gLeadsOutOf(const QString& path, const QString& root)
{
    std::error_code error;
    const fs::path reached = fs::weakly_canonical(fs::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        return true;
    const fs::path inside = fs::canonical(fs::path(QFile::encodeName(root).toStdString()), error);
    if (error)
        return true;
    const auto [end, at] = std::mismatch(inside.begin(), inside.end(), reached.begin(), reached.end());
    return end != inside.end();
}

} // namespace

QStringList gReportedActionPaths(const QByteArray& output)
{
    QStringList paths;
    QSet<QString> seen;
    for (const QByteArray& line : output.split('\n')) {
        const QString path = gActionPath(line.endsWith('\r') ? line.chopped(1) : line);
        if (path.isEmpty())
            continue;
        const QString absolute = gReportedPath(path);
        if (!seen.contains(absolute)) {
            seen.insert(absolute);
            paths << absolute;
        }
    }
    return paths;
}

void gNoteAddedFolders(const QByteArray& output, const struct timespec& since)
{
    std::vector<std::pair<std::string, unsigned long long>> added;
    for (const QByteArray& raw : output.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const QString path = gActionPath(line);
        if (path.isEmpty() || (line[0] != 'A' && line[0] != 'R'))
            continue;
        const QByteArray native = QFile::encodeName(gReportedPath(path));
        struct statx sx {};
        // Born since the run began: a folder a member exchanged in is older.
        if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) ==
                0 &&
            S_ISDIR(sx.stx_mode) && (sx.stx_mask & STATX_BTIME) != 0 &&
            (sx.stx_btime.tv_sec > since.tv_sec ||
             (sx.stx_btime.tv_sec == since.tv_sec && sx.stx_btime.tv_nsec >= since.tv_nsec)))
            added.emplace_back(native.toStdString(), sx.stx_ino);
    }
    qor::core::detail::NoteOwnFolders(added); // one write of the record for the whole run
}

std::vector<TArrivedLink> gLinksAmong(const QStringList& paths)
{
    std::vector<TArrivedLink> links;
    TWorkingCopyRoots roots;
    for (const QString& path : paths) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        char target[4096];
        const ssize_t size = ::readlink(native.constData(), target, sizeof target);
        TArrivedLink link;
        link.path = path;
        link.target = size < 0 ? QString() : QFile::decodeName(QByteArray(target, static_cast<qsizetype>(size)));
        // The copy holding the link is found from its folder: a link to
        // another working copy's root would be a root itself.
        const QString root = roots.RootOf(QFileInfo(path).path());
        link.outside = root.isEmpty() || gLeadsOutOf(path, root);
        links.push_back(std::move(link));
    }
    return links;
}

} // namespace qvcs::svn
