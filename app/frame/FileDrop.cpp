/*
 * Reduces a drop to a copy action and extracts, in order, the local file paths its URLs carry.
 */
#include "app/frame/FileDrop.h"

#include <QMimeData>
#include <QUrl>

namespace qor::gui {

Qt::DropAction gFileDropAction(Qt::DropActions possible)
{
    return possible.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}

QStringList gDroppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Remote URLs yield an empty path, so the check below skips them.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty())
            files.push_back(path);
    }
    return files;
}

} // namespace qor::gui
