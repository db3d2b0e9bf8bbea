#pragma once
/// @file Profile.h
/// @brief The per-user settings profile of the application: an INI file
/// (organisation "Zantrel EDA", application "Cellarium") in the user's
/// configuration folder, or a given file. Sections are groups, entries keep
/// their names. Writes reach the disk whole (QSettings saves through a
/// temporary file).

#include <QByteArray>
#include <QString>

#include <memory>

class QSettings;

/// @brief Read and write access to the profile. Not copyable.
class TProfile {
public:
    /// @brief The user's profile of the application.
    TProfile();
    /// @brief A profile kept in the given INI file (tests, portable runs).
    explicit TProfile(const QString& iniFile);
    ~TProfile();
    TProfile(const TProfile&) = delete;
    TProfile& operator=(const TProfile&) = delete;

    /// @brief The entry's integer; defaultValue when it is absent or not a number.
    int GetSectionInt(const QString& section, const QString& entry, int defaultValue) const;
    /// @return false when the value could not be stored.
    bool WriteSectionInt(const QString& section, const QString& entry, int value);
    /// @brief The entry's bytes; empty when absent.
    QByteArray GetSectionBinary(const QString& section, const QString& entry) const;
    bool WriteSectionBinary(const QString& section, const QString& entry, const QByteArray& value);
    /// @brief The entry's text; defaultValue when it is absent.
    QString GetSectionString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    bool WriteSectionString(const QString& section, const QString& entry, const QString& value);
    /// @brief Removes a whole section with all its entries.
    void RemoveSection(const QString& section);
    /// @brief Writes pending changes to the disk.
    /// @return false when the file could not be written.
    bool Flush();

private:
    std::unique_ptr<QSettings> m_settings;
};

/// @brief Organisation and application names of the profile.
inline constexpr const char* cProfileOrganisation = "Zantrel EDA";
inline constexpr const char* cProfileApplication = "Cellarium";
