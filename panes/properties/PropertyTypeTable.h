#pragma once
// The names of the property type codes, the default value and the value
// pattern offered for each type a new property can take. No widgets here.

#include "foundation/CStringU.h"

#include <optional>
#include <vector>

class QString;

namespace qor::gui {

/// @brief The name of a type code ("integer range" for 167); nothing for a
/// code outside the table.
std::optional<CStringU> gGetPropertyTypeName(int code);
/// @brief The code of a type name, compared byte for byte ("Integer" is
/// not "integer"); nothing for an unknown name.
std::optional<int> gGetPropertyTypeByName(const CStringU& name);
/// @brief The name of a code, or the code as a decimal number when the
/// table does not know it (the Properties pane shows it so).
CStringU gPropertyTypeNameOrNumber(int code);
/// @brief Every code of the table, ascending.
std::vector<int> gPropertyTypeCodes();

/// @brief The types a new property can take, in the order the New Property
/// dialog lists them: boolean, float, integer, string.
std::vector<int> gNewPropertyTypeCodes();
/// @brief The default value offered for a new property of the type (empty
/// for a type without one).
CStringU gPropertyDefaultValue(int code);
/// @brief The value pattern of the type (a regular expression; empty: any
/// text). A translated pattern that does not compile gives way to the
/// original one.
QString gPropertyValuePattern(int code);
/// @brief Whether the whole text matches the pattern; an empty pattern
/// accepts every text, a pattern that does not compile accepts nothing.
bool gMatchesWholeText(const QString& pattern, const QString& text);
/// @brief The pattern of a new property's name: at least one character and
/// no blank.
QString gPropertyNamePattern();

/// @brief The pattern to use: the translated one when it compiles, else the
/// original (a broken translation never blocks the dialog).
QString gUsablePattern(const QString& original, const QString& translated);

} // namespace qor::gui
