/*
 * Keeps the application's settings in an INI file through one owned QSettings, either the per-user
 * file named by the organisation and application constants or a file given by path. Each section
 * and entry pair becomes the key "section/entry", so a section is a QSettings group that
 * RemoveSection drops whole. Write calls store into QSettings and report its status at once; Flush
 * forces the sync to disk.
 */
#include "foundation/Profile.h"

#include <QSettings>

TProfile::TProfile()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QString::fromUtf8(cProfileOrganisation),
                                             QString::fromUtf8(cProfileApplication)))
{}

TProfile::TProfile(const QString& iniFile) : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

TProfile::~TProfile() = default;

namespace {
// Section "View" and entry "Width" give "View/Width"; a '/' inside either adds a group level.
QString gKey(const QString& section, const QString& entry) { return section + u'/' + entry; }
} // namespace

int TProfile::GetSectionInt(const QString& section, const QString& entry, int defaultValue) const
{
    const QVariant value = m_settings->value(gKey(section, entry));
    // An absent entry gives the default, and so does one that is not a number, such as "abc",
    // through ok.
    if (!value.isValid())
        return defaultValue;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : defaultValue;
}

bool TProfile::WriteSectionInt(const QString& section, const QString& entry, int value)
{
    m_settings->setValue(gKey(section, entry), value);
    // setValue only stores in memory; status is the first error QSettings has met so far, and the
    // value reaches the disk at a later sync.
    return m_settings->status() == QSettings::NoError;
}

QByteArray TProfile::GetSectionBinary(const QString& section, const QString& entry) const
{
    return m_settings->value(gKey(section, entry)).toByteArray();
}

bool TProfile::WriteSectionBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    m_settings->setValue(gKey(section, entry), value);
    return m_settings->status() == QSettings::NoError;
}

QString TProfile::GetSectionString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    const QVariant value = m_settings->value(gKey(section, entry));
    // Only an absent entry gives the default: a stored empty string comes back empty.
    return value.isValid() ? value.toString() : defaultValue;
}

bool TProfile::WriteSectionString(const QString& section, const QString& entry, const QString& value)
{
    m_settings->setValue(gKey(section, entry), value);
    return m_settings->status() == QSettings::NoError;
}

void TProfile::RemoveSection(const QString& section) { m_settings->remove(section); }

bool TProfile::Flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
