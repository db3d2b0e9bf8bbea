// Every look keeps its texts readable: plain text and links stand out from
// the background they are drawn on.
#include "app/LookPalette.h"
#include "app/LookTables.h"

#include <QColor>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qor::gui {
namespace {

double gLuminance(const QColor& colour) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The luminances are ordered first, so argument order does not matter. White on black gives (1 +
// 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
double gContrast(const QColor& a, const QColor& b) {
  const double la = gLuminance(a), lb = gLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class LookPaletteTest : public testing::TestWithParam<unsigned> {};

TEST_P(LookPaletteTest, TextAndLinksAreReadableOnTheirBackground) {
  const QPalette palette = gLookPalette(GetParam());
  EXPECT_GE(gContrast(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5);
  EXPECT_GE(gContrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5);
  EXPECT_GE(gContrast(palette.color(QPalette::Link), palette.color(QPalette::Base)), 4.5);
}

// testing::Range excludes its end value, so the + 1 makes cLookLast itself one of the cases.
INSTANTIATE_TEST_SUITE_P(AllLooks, LookPaletteTest, testing::Range(cLookFirst, cLookLast + 1));

} // namespace
} // namespace qor::gui
