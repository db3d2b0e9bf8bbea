/*
 * Fills the Options page with a single language button. Its drop-down menu lists the entries
 * gBuildLanguageEntries makes from the installed translations, the system language and
 * gIsInMakerDomain. The constructor makes the first entry, the system one, current. Picking
 * another entry through the menu or ChooseEntry sets the language, relabels the button and asks
 * the context to reapply the look. The entries are fixed once built.
 */
#include "app/backstage/BackstagePageOptions.h"

#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "platform/ctrl/Translate.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>

#include <QPushButton>
#include <QSysInfo>
#include <algorithm>

#ifndef CELLARIUM_MAKER_DOMAIN
// With no build setting the domain is empty, and gIsInMakerDomain then answers false.
#define CELLARIUM_MAKER_DOMAIN ""
#endif

namespace qor::gui {

// Example: installed {"German", "english"} keeps "english", because the English check ignores
// case, and sorts to "english", "German". A system language "French" is not among them, so the
// entries become "System (currently French - not supported)", "test" when in the domain,
// "english", "German".
QStringList gBuildLanguageEntries(const QStringList& installed, const QString& systemLanguage, bool inMakerDomain)
{
    QStringList languages = installed;
    if (!languages.contains(QStringLiteral("English"), Qt::CaseInsensitive))
        languages.append(QStringLiteral("English"));
    std::sort(languages.begin(), languages.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString suffix = languages.contains(systemLanguage, Qt::CaseInsensitive)
                               ? QString()
                               : qlang::gTranslate("__$$Translatable$$_ - not supported");
    QStringList entries{gToQString(gFormat(qlang::gTranslateU("__$$Translatable$$_System (currently %s%s)"),
                                           gFromQString(systemLanguage), gFromQString(suffix)))};
    if (inMakerDomain)
        entries.append(QStringLiteral("test"));
    entries.append(languages);
    return entries;
}

// The host name must end with a dot plus the domain, so for domain "corp.lan" the host
// "pc7.corp.lan" matches but a host named just "corp.lan" does not.
bool gIsInMakerDomain()
{
    const QString domain = QString::fromUtf8(CELLARIUM_MAKER_DOMAIN);
    if (domain.isEmpty())
        return false;
    const QString host = QSysInfo::machineHostName();
    return host.endsWith(u'.' + domain, Qt::CaseInsensitive);
}

TBackstagePageOptions::TBackstagePageOptions(const TBackstageContext& context, const QString& languageFolder,
                                             QWidget* parent)
    : TBackstagePageWithCaption(cId, cCaptionId, cSeparatorId, "__$$Translatable$$_Options", parent), m_context(context)
{
    auto* label = gTranslatable(new QLabel(GetBody()), "__$$Translatable$$_Application language:");
    gNamed(label, cLanguageLabelId);
    m_button = new QPushButton(GetBody());
    gNamed(m_button, cLanguageButtonId);
    m_button->setMinimumWidth(260);
    m_button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; }"));
    auto* grid = new QGridLayout(GetBody());
    grid->setContentsMargins(0, 8, 0, 0);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_button, 0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);

    // An empty languageFolder falls back to gGetLanguageFolder; only the map's names are used, not
    // its files.
    const qlang::TLanguageMap languages =
        qlang::gEnumerateLanguages(languageFolder.isEmpty() ? qlang::gGetLanguageFolder() : languageFolder);
    QStringList installed;
    for (const auto& [name, file] : languages)
        installed.append(name);
    m_entries = gBuildLanguageEntries(installed, qlang::gGetSystemLanguage(), gIsInMakerDomain());
    // The system entry is always first, so every start shows it as current.
    m_current = m_entries.constFirst();
    m_button->setText(m_current + QString::fromUtf8("  \u25BE"));
    connect(m_button, &QPushButton::clicked, this, [this] { OnLanguageButton(); });
}

void TBackstagePageOptions::ChooseEntry(int index)
{
    // The comparison is by text, so picking the already current entry, or an index outside the
    // list, returns before any language change.
    if (index < 0 || index >= m_entries.size() || m_entries[index] == m_current)
        return;
    m_current = m_entries[index];
    qlang::gSetLanguage(gFromQString(m_current));
    m_button->setText(m_current + QString::fromUtf8("  \u25BE"));
    // reapplyLook is optional in the context and is only called when set.
    if (m_context.reapplyLook)
        m_context.reapplyLook();
}

void TBackstagePageOptions::OnLanguageButton()
{
    QMenu menu(this);
    menu.setMinimumWidth(m_button->width());
    // Each action carries its index as data, and only the current entry is checked.
    for (int i = 0; i < m_entries.size(); ++i) {
        QAction* action = menu.addAction(m_entries[i]);
        action->setCheckable(true);
        action->setChecked(m_entries[i] == m_current);
        action->setData(i);
    }
    // A dismissed list returns no action and changes nothing.
    if (const QAction* chosen = menu.exec(m_button->mapToGlobal(QPoint(0, m_button->height()))))
        ChooseEntry(chosen->data().toInt());
}

} // namespace qor::gui
