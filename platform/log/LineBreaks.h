#pragma once
/// @file LineBreaks.h
/// @brief Places where the log pane may break a line inside a long run
/// without blanks. The pane's layout looks for the next place to break past
/// the pane's edge: in a run of tens of thousands of characters without one
/// it walks the whole rest of the run for every line it makes. A zero-width
/// space every few characters gives it a place near the edge; the pane drops
/// them again from what is copied out of it.

#include <QString>

namespace qlog {

/// @brief The zero-width space the pane adds.
inline constexpr char16_t cAddedBreak = u'\u200B';

/// @brief The text with a zero-width space after every @p every characters
/// of each run without white space longer than @p longRun (never inside a
/// character's surrogate pair nor before a combining mark). Shorter runs,
/// words, keep breaking between words only; text without a long run comes
/// back as it is.
QString gWithBreakPlaces(const QString& text, int longRun, int every);

/// @brief The text without the zero-width spaces gWithBreakPlaces adds.
QString gWithoutBreakPlaces(QString text);

} // namespace qlog
