#pragma once
/// @file Contrast.h
/// @brief How well text reads on its background: the contrast ratio of two
/// colours (1 to 21, from their relative luminance; 4.5 and above reads
/// well), and a text colour toned down towards its background as far as it
/// still reads well.

#include <QColor>

namespace kit {

inline constexpr double kReadableContrast = 4.5;

double gContrastRatio(const QColor& a, const QColor& b);

/// @brief text moved towards background (for secondary text such as
/// read-only values) while the contrast stays readable; text itself when it
/// has no room to spare.
QColor gMutedText(const QColor& text, const QColor& background);

/// @brief A signal colour (such as a warning red) made darker on a light
/// background or lighter on a dark one until it reads as text there.
QColor gReadableOn(QColor colour, const QColor& background);

} // namespace kit
