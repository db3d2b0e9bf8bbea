#pragma once
/// @file ShellRegistration.h
/// @brief Per-user desktop registration of library definition files: a desktop
/// entry, a shared-mime-info type for *.defs and the program's icon, under the
/// user's XDG data folder.
///
/// Files are written atomically and only when their content differs, so a
/// start that changes nothing touches nothing; the desktop and mime databases
/// are refreshed (when their tools are installed) only after a change. The
/// desktop entry only adds the program as a handler of the type: the user's
/// chosen default application is never replaced.

#include <QString>
#include <QStringList>

namespace qor::gui {

/// @brief The application id: the desktop entry's and the icon's name.
inline constexpr char cDesktopAppId[] = "ZantrelEDA.Cellarium";
/// @brief The mime type of library definition files.
inline constexpr char cLibDefsMimeType[] = "application/x-vazizadevuverazaz-defs";
/// @brief The switch of a start from the desktop entry (before its files).
inline constexpr char cShellOpenSwitch[] = "-shellopen";

struct TShellRegistrationResult {
    bool ok = true;      ///< every file is as it should be
    QStringList written; ///< files written by this run
    QString error;       ///< why a file could not be written
};

class TShellRegistration {
public:
    /// @param dataHome the XDG data folder ($XDG_DATA_HOME or ~/.local/share)
    /// @param executable absolute path of the program the entry starts
    TShellRegistration(QString dataHome, QString executable);

    /// @brief The user's XDG data folder.
    static QString gDefaultDataHome();

    /// @brief Writes what differs and refreshes the databases after a change.
    TShellRegistrationResult Register() const;

    /// @brief Text of the desktop entry; empty when the executable's path cannot
    /// stand in an Exec line (a control character).
    QString DesktopEntryText() const;
    QString MimePackageText() const;

    QString DesktopEntryPath() const;
    QString MimePackagePath() const;
    QString IconPath() const;

    /// @brief One argument of an Exec line: always double-quoted, with the
    /// characters the desktop entry format reserves escaped.
    static QString gQuoteExecArgument(const QString& argument);

private:
    QString m_dataHome;
    QString m_executable;
};

/// @brief The program's icon as SVG text.
const char* gProgramIconSvg();

} // namespace qor::gui
