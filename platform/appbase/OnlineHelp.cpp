/*
 * Holds one process-wide documentation folder and an optional opener that replaces the desktop
 * handler. Help calls resolve a name inside that folder, check that the file exists, and open it
 * through that opener.
 */
#include "platform/appbase/OnlineHelp.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace olh {

namespace {
QString gDocPath;
TUrlOpener gOpener;
} // namespace

void OlhSetDocPath(const QString& folder) { gDocPath = folder; }

QString OlhGetDocPath() { return gDocPath; }

bool OlhOpenUrl(const QUrl& url)
{
    if (gOpener)
        return gOpener(url);
    return QDesktopServices::openUrl(url);
}

// Returns 1 when no folder is set or the name is empty, 2 when no regular file exists at that
// path, 3 when opening fails, and 0 otherwise.
int OlhHelpCall(const QString& documentName)
{
    if (gDocPath.isEmpty() || documentName.isEmpty())
        return 1;
    const QString file = QDir(gDocPath).filePath(documentName);
    if (!QFileInfo(file).isFile())
        return 2;
    return OlhOpenUrl(QUrl::fromLocalFile(file)) ? 0 : 3;
}

int OlhOpenHub(const QString& hubId) { return OlhHelpCall(hubId + QStringLiteral(".html")); }

// The old opener is moved out before the new one goes in, so nested overrides restore in reverse
// order of construction.
TUrlOpenerOverride::TUrlOpenerOverride(TUrlOpener opener) : m_previous(std::move(gOpener))
{
    gOpener = std::move(opener);
}

TUrlOpenerOverride::~TUrlOpenerOverride() { gOpener = std::move(m_previous); }

} // namespace olh
