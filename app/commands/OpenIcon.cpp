#include "app/commands/OpenIcon.h"

#include "foundation/CStringUQt.h"
#include "platform/cmd/AppLauncher.h"
#include "platform/core/TBaseObject.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <map>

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

namespace {

// The icon of a tool, or of a kind of file, found once per icon theme: a
// theme's look-up of a name it lacks asks every folder of the theme and of
// its fallbacks, and the Open button asks at every change of the selection.
class TOpenIconCache {
public:
    template <class TFind>
    QIcon Get(const QString& key, TFind&& find)
    {
        const QString theme = QIcon::themeName() + u'\n' + QIcon::fallbackThemeName();
        if (theme != m_theme) {
            m_icons.clear();
            m_theme = theme;
        }
        const auto it = m_icons.find(key);
        if (it != m_icons.end())
            return it->second;
        return m_icons.emplace(key, find()).first->second;
    }

private:
    QString m_theme;
    std::map<QString, QIcon> m_icons;
};

TOpenIconCache& gCache()
{
    static TOpenIconCache cache;
    return cache;
}

QIcon gToolIcon(const QString& tool)
{
    const QString iconName = gDesktopEntryIcon(tool);
    if (!iconName.isEmpty()) {
        const QIcon icon = QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
        if (!icon.isNull())
            return icon;
    }
    return QIcon::fromTheme(tool);
}

} // namespace

QIcon gFindOpenIcon(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    if (!object)
        return QIcon();
    const qor::cmd::TAppLauncher launcher;
    const QString tool = gToQString(qor::cmd::TAppLauncher::GetToolName(launcher.GetProbeTarget(object)));
    if (!tool.isEmpty()) {
        const QIcon icon = gCache().Get(QStringLiteral("tool:") + tool, [&] { return gToolIcon(tool); });
        if (!icon.isNull())
            return icon;
    }
    const QFileInfo file(gToQString(object->GetPath()));
    if (!file.exists())
        return QIcon();
    // Folders share one icon; files one per suffix.
    const QString kind = file.isDir() ? QStringLiteral("folder") : QStringLiteral("file:") + file.suffix();
    return gCache().Get(kind, [&] { return QFileIconProvider().icon(file); });
}

} // namespace qor::gui
