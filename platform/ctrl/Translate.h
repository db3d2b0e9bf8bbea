#pragma once
// Translation of user-visible texts. Literals that may be translated carry
// the marker prefix "__$$Translatable$$_"; the marker never reaches the user.
// Command words are never translated.

#include "foundation/CStringU.h"

#include <QString>

namespace qlang {

/// @brief The marker that prefixes translatable literals.
inline constexpr const char* csTranslatableMarker = "__$$Translatable$$_";

/// @brief The user's text for a literal: the literal without its marker
/// prefix (no catalogue is loaded yet, so the text is the literal's own).
/// Text without the marker comes back unchanged.
QString gTranslate(const QString& literal);
/// @brief Same for a UTF-8 literal (null gives an empty text).
QString gTranslate(const char* literal);
/// @brief gTranslate, as CStringU.
CStringU gTranslateU(const char* literal);

/// @brief Prepares translation at start-up.
/// @return true (there is nothing that can fail yet).
bool gInitializeTranslator();
/// @brief Chooses the language of the user interface; empty: the default.
void gSetLanguage(const CStringU& language);
/// @brief The language last chosen with gSetLanguage (empty: the default).
CStringU gGetLanguage();

} // namespace qlang
