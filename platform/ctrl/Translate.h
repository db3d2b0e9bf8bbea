#pragma once
// Translation of user-visible texts. Literals that may be translated carry
// the marker prefix "__$$Translatable$$_"; the marker never reaches the user.
// Command words are never translated.
//
// Translations are Qt .qm files in the "lang" folder beside the program,
// one per language, named "cellarium_<locale>.qm" ("cellarium_de.qm"); the
// language's name is the locale's language in English ("German"). Every
// text is looked up in the context "Cellarium".

#include "foundation/CStringU.h"

#include <QString>

#include <map>

namespace qlang {

/// @brief The marker that prefixes translatable literals.
inline constexpr const char* csTranslatableMarker = "__$$Translatable$$_";

/// @brief The user's text for a literal: the literal without its marker
/// prefix, translated by the chosen language's catalogue when it has the
/// text. Text without the marker comes back unchanged.
QString gTranslate(const QString& literal);
/// @brief Same for a UTF-8 literal (null gives an empty text).
QString gTranslate(const char* literal);
/// @brief gTranslate, as CStringU.
CStringU gTranslateU(const char* literal);

/// @brief Prepares translation at start-up: the translation folder is the
/// "lang" folder beside the program.
/// @return true (there is nothing that can fail).
bool gInitializeTranslator();
/// @brief The folder the languages come from.
QString gGetLanguageFolder();
/// @brief Takes the languages from another folder (tests, portable runs).
void gSetLanguageFolder(const QString& folder);

/// @brief Language name -> translation file, for the languages installed in
/// folder; names compare without regard to case. A missing folder gives none.
using TLanguageMap = std::map<QString, QString, bool (*)(const QString&, const QString&)>;
TLanguageMap gEnumerateLanguages(const QString& folder);

/// @brief Name of the system's display language in English ("German");
/// "English" for the C and POSIX locales.
QString gGetSystemLanguage();

/// @brief Chooses the language of the user interface by its name as the
/// Options page shows it. Empty, or the system entry ("System (currently
/// ...)"), takes the system language; a language without a translation file
/// (English among them) shows the texts as written.
void gSetLanguage(const CStringU& language);
/// @brief The language last chosen with gSetLanguage (empty: the default).
CStringU gGetLanguage();
/// @brief True when the user interface is Japanese: the chosen language, or
/// the system's when none or the system entry is chosen, names Japanese.
bool gIsJapaneseLanguage();

} // namespace qlang
