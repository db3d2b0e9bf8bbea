/*
 * Measures the contrast ratio of two colours from their relative luminance and uses it to choose
 * text colours. gMutedText blends text towards its background, and gReadableOn steps a colour away
 * from its background; each stops once the ratio clears kReadableContrast plus a margin.
 */
#include "platform/kit/Contrast.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

double gLuminance(const QColor& colour)
{
    const auto channel = [](double value) {
        // Linearises one sRGB channel in the range 0 to 1; the result is then weighted per
        // channel.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

QColor gMix(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

} // namespace

double gContrastRatio(const QColor& a, const QColor& b)
{
    const double la = gLuminance(a), lb = gLuminance(b);
    // The lighter luminance goes over the darker, each offset by 0.05. White on black gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor gMutedText(const QColor& text, const QColor& background)
{
    // A margin over the threshold keeps anti-aliased glyphs readable too.
    for (double share : {0.35, 0.25, 0.15})
        if (const QColor muted = gMix(text, background, share);
            gContrastRatio(muted, background) >= kReadableContrast + 1)
            return muted;
    return text;
}

QColor gReadableOn(QColor colour, const QColor& background)
{
    const bool dark = background.lightness() < 128;
    // Stops after at most 16 steps of 15%, so the result can still fall short of 5.0.
    for (int step = 0; step < 16 && gContrastRatio(colour, background) < kReadableContrast + 0.5; ++step)
        colour = dark ? colour.lighter(115) : colour.darker(115);
    return colour;
}

} // namespace kit
