#include "app/commands/OpenIcon.h"

#include "foundation/CStringUQt.h"
#include "platform/cmd/AppLauncher.h"
#include "platform/core/TBaseObject.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qor::gui {

QString gDesktopEntryIcon(const QString& tool)
{
    if (tool.isEmpty())
        return QString();
    const QString file =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, tool + QStringLiteral(".desktop"));
    if (file.isEmpty())
        return QString();
    QSettings entry(file, QSettings::IniFormat);
    return entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
}

QIcon gFindOpenIcon(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    if (!object)
        return QIcon();
    const qor::cmd::TAppLauncher launcher;
    const QString tool = gToQString(qor::cmd::TAppLauncher::GetToolName(launcher.GetProbeTarget(object)));
    if (!tool.isEmpty()) {
        const QString iconName = gDesktopEntryIcon(tool);
        if (!iconName.isEmpty()) {
            const QIcon icon = QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
            if (!icon.isNull())
                return icon;
        }
        const QIcon themed = QIcon::fromTheme(tool);
        if (!themed.isNull())
            return themed;
    }
    const QFileInfo file(gToQString(object->GetPath()));
    if (!file.exists())
        return QIcon();
    return QFileIconProvider().icon(file);
}

} // namespace qor::gui
