/*
 * Writes the per-user desktop registration for library definition files: a shared-mime-info
 * package for *.defs, the program's SVG icon and a desktop entry, all under the data folder given
 * at construction. Register checks the data folder and the entry text first, then passes each file
 * through gWriteIfDifferent, which leaves matching files untouched. It collects the paths it
 * actually wrote and runs the desktop's database tools only for the groups that changed. Each path
 * is built from m_dataHome and cDesktopAppId, and the text builders write nothing, so they can be
 * checked on their own.
 */
#include "app/startup/ShellRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace qor::gui {

namespace {

// Writes text to path through a temporary file, only when the file holds
// something else. @return false with error set when it cannot be written.
bool gWriteIfDifferent(const QString& path, const QByteArray& content, bool& written, QString& error)
{
    // Reset first, so a failure or an unchanged file never reports a write.
    written = false;
    QFile current(path);
    // A missing or unreadable file fails open and falls through to a write; equal content returns
    // at once and keeps the file's time stamp.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return true;
    current.close();
    // The target's folder may not exist yet on a fresh account, so the whole chain is made before
    // the save file is opened.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    // A short write or a failed commit leaves the previous file in place, because QSaveFile
    // replaces the target only on a successful commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    written = true;
    return true;
}

// Refreshes a desktop database when its tool is installed; a missing tool is
// not an error (the desktop then reads the files on its own).
void gRunIfPresent(const QString& tool, const QString& folder)
{
    // findExecutable searches PATH; an empty result means the tool is not installed.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {folder});
    // At most 5 s to start and 30 s to finish: a tool that hangs is killed so the start is not
    // held up, and one that never starts is left alone.
    if (process.waitForStarted(5000) && !process.waitForFinished(30000))
        process.kill();
}

} // namespace

TShellRegistration::TShellRegistration(QString dataHome, QString executable)
    : m_dataHome(std::move(dataHome)), m_executable(std::move(executable))
{}

QString TShellRegistration::gDefaultDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString TShellRegistration::DesktopEntryPath() const
{
    // For a data home of /home/u/.local/share this gives
    // /home/u/.local/share/applications/<id>.desktop.
    return m_dataHome + QStringLiteral("/applications/") + QLatin1String(cDesktopAppId) + QStringLiteral(".desktop");
}

QString TShellRegistration::MimePackagePath() const
{
    return m_dataHome + QStringLiteral("/mime/packages/") + QLatin1String(cDesktopAppId) + QStringLiteral("-defs.xml");
}

QString TShellRegistration::IconPath() const
{
    return m_dataHome + QStringLiteral("/icons/hicolor/scalable/apps/") + QLatin1String(cDesktopAppId) +
           QStringLiteral(".svg");
}

QString TShellRegistration::gQuoteExecArgument(const QString& argument)
{
    // Inside double quotes the Exec format reserves ", `, $ and \; a % is a
    // field code. The file format itself then escapes every backslash again.
    QString quoted;
    // Example: /opt/a"b%c becomes /opt/a\"b%%c here, is wrapped in quotes, and the last step
    // doubles each backslash, giving "/opt/a\\"b%%c".
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // Every backslash is doubled, including those added by the loop above.
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

QString TShellRegistration::DesktopEntryText() const
{
    // A control character or DEL yields empty text, which Register reports as an unusable path.
    for (const QChar c : m_executable)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    // The multi-argument arg fills %1 to %4 in one pass, so a %% or %2 inside the quoted path is
    // not replaced again, and %F is left for the desktop to fill in.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Cellarium\n"
                          "GenericName=Design Library Manager\n"
                          "Comment=Browse and manage the design libraries of a library definition file\n"
                          "Exec=%1 %2 %F\n"
                          "Icon=%3\n"
                          "MimeType=%4;\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "StartupWMClass=cellarium\n")
        .arg(gQuoteExecArgument(m_executable), QLatin1String(cShellOpenSwitch), QLatin1String(cDesktopAppId),
             QLatin1String(cLibDefsMimeType));
}

QString TShellRegistration::MimePackageText() const
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>OpenAccess Library Definition</comment>\n"
                          "    <glob pattern=\"*.defs\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QLatin1String(cLibDefsMimeType));
}

TShellRegistrationResult TShellRegistration::Register() const
{
    TShellRegistrationResult result;
    // A relative or empty data folder is refused before any file is touched.
    if (m_dataHome.isEmpty() || !QDir::isAbsolutePath(m_dataHome)) {
        result.ok = false;
        result.error = QStringLiteral("the user's data folder is unknown (HOME and XDG_DATA_HOME are unset)");
        return result;
    }
    const QString entry = DesktopEntryText();
    if (m_executable.isEmpty() || entry.isEmpty()) {
        result.ok = false;
        result.error = QStringLiteral("the program's path %1 cannot stand in a desktop entry").arg(m_executable);
        return result;
    }
    const std::pair<QString, QByteArray> files[] = {
        {MimePackagePath(), MimePackageText().toUtf8()},
        {IconPath(), QByteArray(gProgramIconSvg())},
        {DesktopEntryPath(), entry.toUtf8()},
    };
    bool mimeChanged = false;
    bool entryChanged = false;
    for (const auto& [path, content] : files) {
        bool written = false;
        // A failure overwrites result.error, so only the last failure's message remains.
        if (!gWriteIfDifferent(path, content, written, result.error)) {
            result.ok = false;
            continue; // the others are still made
        }
        // Only the mime package sets mimeChanged; a new icon or a new entry both set entryChanged.
        if (written) {
            result.written.push_back(path);
            (path == MimePackagePath() ? mimeChanged : entryChanged) = true;
        }
    }
    // Each database is refreshed once, after all writes, even when one of the other files failed.
    if (mimeChanged)
        gRunIfPresent(QStringLiteral("update-mime-database"), m_dataHome + QStringLiteral("/mime"));
    if (entryChanged)
        gRunIfPresent(QStringLiteral("update-desktop-database"), m_dataHome + QStringLiteral("/applications"));
    return result;
}

const char* gProgramIconSvg()
{
    // Three stacked library shelves with a cell on top: the program's mark.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="4" y="4" width="56" height="56" rx="8" fill="#1f4e79"/>
  <rect x="12" y="40" width="40" height="8" rx="2" fill="#9cc3e6"/>
  <rect x="12" y="28" width="40" height="8" rx="2" fill="#bdd7ee"/>
  <rect x="12" y="16" width="18" height="8" rx="2" fill="#ffd966"/>
  <rect x="34" y="16" width="18" height="8" rx="2" fill="#deebf7"/>
</svg>
)";
}

} // namespace qor::gui
