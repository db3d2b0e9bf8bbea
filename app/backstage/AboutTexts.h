#pragma once
/// @file AboutTexts.h
/// @brief The texts of the About page and the names of the help documents,
/// free of widgets.

#include <QString>

namespace qor::gui {

/// @brief The product version as shown: "4.5.0" -> "4.5", "4.5.2" ->
/// "4.5 Update 2", "4.5.05" -> "4.5"; text with fewer than two dots unchanged.
QString gFormatProductVersion(const QString& version);
/// @brief The build date: builtOn, or "<compile date> (qor)" when it is empty.
QString gBuiltOnText(const QString& builtOn, const QString& compileDate);
/// @brief The file name of a help document in the user interface's language:
/// "name.html", or "name_Japanese.html" for a Japanese user interface.
QString gHelpDocumentName(const QString& baseName, bool japanese);

} // namespace qor::gui
