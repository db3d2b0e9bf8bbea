/*
 * Turns the hand-over bounds into checks and words. gHandOverLimitBroken sizes a path list exactly
 * as the sender frames it and returns the text of the first bound broken, built by the same
 * functions the receiver uses when it refuses a list.
 */
#include "app/startup/HandOverLimits.h"

#include "app/startup/InstanceChannel.h"

#include <QFileInfo>
#include <QLocalSocket>

namespace qor::gui {

QString gHandOverLimitBroken(const QStringList& paths)
{
    qsizetype count = 0;
    // Each path costs a 4-byte length plus its UTF-8 bytes. Two paths of 10 and 20 bytes give 4 +
    // 14 + 24 = 42.
    qint64 listBytes = 4; // the end frame
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const qsizetype bytes = QFileInfo(path).absoluteFilePath().toUtf8().size();
        // One overlong path is reported at once, before the count or total is judged.
        if (bytes > static_cast<qsizetype>(cMaxFrameBytes))
            return gPathTooLongText(bytes);
        ++count;
        listBytes += 4 + bytes;
    }
    if (count > cMaxPaths)
        return gTooManyPathsText(count);
    if (listBytes > cMaxListBytes)
        return gListTooLongText();
    return {};
}

QString gTooManyPathsText(qsizetype count)
{
    // A count of 0 gives the wording without a number, for a side that cannot know the total.
    return count > 0 ? QStringLiteral("%1 files, more than the %2 files one hand-over takes").arg(count).arg(cMaxPaths)
                     : QStringLiteral("more than the %1 files one hand-over takes").arg(cMaxPaths);
}

QString gPathTooLongText(qsizetype bytes)
{
    return bytes > 0 ? QStringLiteral("a path of %1 bytes, longer than the %2 bytes a path may have")
                           .arg(bytes)
                           .arg(cMaxFrameBytes)
                     : QStringLiteral("a path longer than the %1 bytes a path may have").arg(cMaxFrameBytes);
}

QString gListTooLongText()
{
    return QStringLiteral("a list longer than the %1 bytes one hand-over takes").arg(cMaxListBytes);
}

QString gListTooSlowText()
{
    return QStringLiteral("a list not complete within the %1 seconds a hand-over may take").arg(cConnectionMs / 1000);
}

QString gRefusedHandOverText(const QString& why)
{
    return QStringLiteral("refused a hand-over of files from the desktop: %1; nothing of it is opened").arg(why);
}

bool gInstanceAnswers(const QString& socketPath, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool answers = probe.waitForConnected(timeoutMs);
    // Closes at once; the probe only tests whether a connection is accepted.
    probe.abort();
    return answers;
}

} // namespace qor::gui
