// Every look keeps its texts readable: plain text and links stand out from
// the background they are drawn on.
#include "app/frame/LookPalette.h"
#include "app/frame/LookTables.h"
#include "platform/kit/Contrast.h"

#include <QColor>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qor::gui {
namespace {

class LookPaletteTest : public testing::TestWithParam<unsigned> {};

TEST_P(LookPaletteTest, TextAndLinksAreReadableOnTheirBackground)
{
    const QPalette palette = gLookPalette(GetParam());
    EXPECT_GE(::kit::gContrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5);
    EXPECT_GE(::kit::gContrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5);
    EXPECT_GE(::kit::gContrastRatio(palette.color(QPalette::Link), palette.color(QPalette::Base)), 4.5);
}

INSTANTIATE_TEST_SUITE_P(AllLooks, LookPaletteTest, testing::Range(cLookFirst, cLookLast + 1));

} // namespace
} // namespace qor::gui
