#pragma once
/// @file BackstagePageOptions.h
/// @brief The Options page: the language of the user interface. The list
/// holds the system entry, then "test" inside the maker's domain, then every
/// installed language (English always among them). Nothing is stored: each
/// start begins with the system language.

#include "app/backstage/BackstagePage.h"

#include <QStringList>

class QPushButton;

namespace qor::gui {

/// @brief The entries of the language list, first the system entry
/// "System (currently LANGUAGE)" with " - not supported" when no installed
/// language has that name.
/// @param installed names of the installed languages; English is added when missing
QStringList gBuildLanguageEntries(const QStringList& installed, const QString& systemLanguage, bool inMakerDomain);

/// @brief Whether this computer belongs to the maker's own network domain
/// (the build setting CELLARIUM_MAKER_DOMAIN; never when it is empty).
bool gIsInMakerDomain();

class TBackstagePageOptions : public TBackstagePageWithCaption {
public:
    static constexpr unsigned cId = 1120;
    static constexpr unsigned cCaptionId = 1116;
    static constexpr unsigned cSeparatorId = 1117;
    static constexpr unsigned cLanguageLabelId = 1278;
    static constexpr unsigned cLanguageButtonId = 1277;

    /// @param languageFolder where the translations are; empty: the program's "lang" folder
    TBackstagePageOptions(const TBackstageContext& context, const QString& languageFolder = QString(),
                          QWidget* parent = nullptr);

    const QStringList& GetEntries() const { return m_entries; }
    const QString& GetCurrentEntry() const { return m_current; }
    /// @brief Chooses the entry at index, as picking it from the list does.
    /// Another entry than the current one switches the language, shows it on
    /// the button and re-applies the look; the current one or a bad index
    /// changes nothing.
    void ChooseEntry(int index);

private:
    /// @brief The list below the button; a dismissal changes nothing.
    void OnLanguageButton();

    const TBackstageContext& m_context;
    QPushButton* m_button = nullptr;
    QStringList m_entries;
    QString m_current;
};

} // namespace qor::gui
