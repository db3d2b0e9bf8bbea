/*
 * Lists, mirrors and compares file trees by relative path, skipping svn's folder and whatever
 * gIsOwnFile matches. gListTree gives folders before files, each folder ending with '/'.
 * gMirrorFiles lists both sides, removes what source lacks, then creates folders in list order and
 * writes each file through WriteFileAtomic. gFilesNotMatching walks the same listing and reports
 * each path whose target is missing or differs byte for byte.
 */
#include "platform/vcs/WorkingFiles.h"

#include "platform/vcs/SvnProcess.h"

#include "platform/core/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace qvcs::svn {

namespace {

// These names are skipped at every depth, so they are never listed and therefore never copied,
// compared or removed.
bool gIsKept(const QString& name) { return name == QLatin1String(".svn") || gIsOwnFile(name); }

void gListInto(const QString& root, const QString& prefix, QStringList& folders, QStringList& files)
{
    const QDir folder(root + QLatin1Char('/') + prefix);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (gIsKept(entry.fileName()))
            continue;
        const QString relative = prefix + entry.fileName();
        // A link to a folder is listed as a file and not descended into.
        if (entry.isDir() && !entry.isSymLink()) {
            folders << relative + QLatin1Char('/');
            gListInto(root, relative + QLatin1Char('/'), folders, files);
        } else {
            files << relative;
        }
    }
}

QString gJoin(const QString& root, const QString& relative)
{
    // An empty relative path stands for root itself, which is how a single-file source, listed as
    // "", maps to the target file.
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

bool gReadAll(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    // A failed read can leave the file open and still return data, so the error state is checked
    // after readAll.
    return file.error() == QFile::NoError;
}

} // namespace

QStringList gListTree(const QString& root)
{
    const QFileInfo info(root);
    if (!info.exists())
        return {};
    // A plain file lists as one empty path, so callers treat source and target as the file paths
    // themselves.
    if (!info.isDir())
        return {QString()};
    QStringList folders, files;
    gListInto(root, QString(), folders, files);
    // Recursion adds each folder before those inside it, and all folders come before all files, so
    // creating in list order always has the parent ready.
    return folders + files;
}

bool gMirrorFiles(const QString& source, const QString& target, bool removeOthers, QString& error)
{
    // Only a folder source gets its target made up front; for a file source the target is the
    // file's own path.
    if (QFileInfo(source).isDir() && !QDir().mkpath(target)) {
        error = QStringLiteral("cannot make the folder '%1'").arg(target);
        return false;
    }
    const QStringList wanted = gListTree(source);
    const std::set<QString> wantedSet(wanted.begin(), wanted.end());
    if (removeOthers) {
        // Deepest first, so a folder is empty when its turn comes.
        QStringList present = gListTree(target);
        // Descending string order puts "a/b/" and "a/x" before "a/", since a longer string with
        // the same prefix compares greater.
        std::sort(present.begin(), present.end(), [](const QString& a, const QString& b) { return a > b; });
        for (const QString& relative : present) {
            // Entries source also has are kept, and "" (the target file itself) is never removed
            // here.
            if (wantedSet.count(relative) || relative.isEmpty())
                continue;
            const QString path = gJoin(target, relative);
            const bool removed = relative.endsWith(QLatin1Char('/')) ? QDir().rmdir(path) : QFile::remove(path);
            // A failed removal is an error only if the path still exists; a folder still holding
            // skipped names such as .svn fails rmdir and stops the run here.
            if (!removed && QFileInfo::exists(path)) {
                error = QStringLiteral("cannot remove '%1'").arg(path);
                return false;
            }
        }
    }
    for (const QString& relative : wanted) {
        const QString path = gJoin(target, relative);
        if (relative.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path)) {
                error = QStringLiteral("cannot make the folder '%1'").arg(path);
                return false;
            }
            continue;
        }
        QByteArray content;
        if (!gReadAll(gJoin(source, relative), content)) {
            error = QStringLiteral("cannot read '%1'").arg(gJoin(source, relative));
            return false;
        }
        std::string failure;
        // The writer's own failure text is passed on unchanged as the error.
        if (!qor::core::detail::WriteFileAtomic(path.toStdString(), content.toStdString(), failure)) {
            error = QString::fromStdString(failure);
            return false;
        }
    }
    return true;
}

QStringList gFilesNotMatching(const QString& source, const QString& target)
{
    QStringList different;
    for (const QString& relative : gListTree(source)) {
        if (relative.endsWith(QLatin1Char('/'))) {
            // A folder is different only when the target lacks it as a folder; its contents are
            // judged by their own entries.
            if (!QFileInfo(gJoin(target, relative)).isDir())
                different << relative;
            continue;
        }
        QByteArray left, right;
        // A file unreadable on either side counts as different, as does any byte difference.
        if (!gReadAll(gJoin(source, relative), left) || !gReadAll(gJoin(target, relative), right) || left != right)
            different << relative;
    }
    return different;
}

} // namespace qvcs::svn
