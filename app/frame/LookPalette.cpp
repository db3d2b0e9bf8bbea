#include "app/frame/LookPalette.h"

#include "app/frame/LookTables.h"
#include "platform/kit/Contrast.h"

#include <QColor>

namespace qor::gui {

namespace {

struct TLookColours {
    const char* window;    // frame, pane and status-bar background
    const char* base;      // text areas and tables
    const char* text;      // text on window and base
    const char* highlight; // selection and accent
    const char* caption;   // docking pane caption background
    const char* captionText;
};

// One row per look, in id order 32905..32916.
constexpr TLookColours cColours[] = {
    {"#cfddee", "#ffffff", "#1e395b", "#3d6eb4", "#bcd1ea", "#1e395b"}, // Office 2010 Blue
    {"#e9edf1", "#ffffff", "#3b3b3b", "#6d8bb0", "#d4dbe4", "#3b3b3b"}, // Office 2010 Silver
    {"#8a8a8a", "#f4f4f4", "#101010", "#4d6f99", "#5a5a5a", "#ffffff"}, // Office 2010 Black
    {"#f3f3f3", "#ffffff", "#262626", "#2b579a", "#2b579a", "#ffffff"}, // Office 2013 Word
    {"#f3f3f3", "#ffffff", "#262626", "#217346", "#217346", "#ffffff"}, // Office 2013 Excel
    {"#f3f3f3", "#ffffff", "#262626", "#a4373a", "#a4373a", "#ffffff"}, // Office 2013 Access
    {"#f3f3f3", "#ffffff", "#262626", "#d24726", "#d24726", "#ffffff"}, // Office 2013 PowerPoint
    {"#f3f3f3", "#ffffff", "#262626", "#80397b", "#80397b", "#ffffff"}, // Office 2013 OneNote
    {"#cfd6e5", "#ffffff", "#1e1e1e", "#3399ff", "#4d6082", "#ffffff"}, // Visual Studio 2015 Blue
    {"#2d2d30", "#1e1e1e", "#f1f1f1", "#007acc", "#3f3f46", "#f1f1f1"}, // Visual Studio 2015 Dark
    {"#eeeef2", "#f5f5f5", "#1e1e1e", "#007acc", "#cccedb", "#1e1e1e"}, // Visual Studio 2015 Light
    {"#d9e4f1", "#ffffff", "#1e1e1e", "#3399ff", "#c4d5ea", "#1e1e1e"}, // Windows 7 Scenic
};

const TLookColours& gColoursOf(unsigned look)
{
    if (!gIsKnownLook(look))
        look = cDefaultLook;
    return cColours[look - cLookFirst];
}

// The accent colour, made lighter on a dark background or darker on a light
// one until it reads as text (links are drawn in it).
QColor gReadableOn(QColor colour, const QColor& background)
{
    const bool dark = background.lightness() < 128;
    for (int step = 0; step < 12 && kit::gContrastRatio(colour, background) < kit::kReadableContrast; ++step)
        colour = dark ? colour.lighter(115) : colour.darker(115);
    return colour;
}

// A background behind fixed text (white on an accent colour), made darker
// under light text or lighter under dark text until the text reads well.
QColor gReadableBehind(QColor background, const QColor& text)
{
    const bool lightText = text.lightness() >= 128;
    for (int step = 0; step < 20 && kit::gContrastRatio(text, background) < kit::kReadableContrast; ++step)
        background = lightText ? background.darker(108) : background.lighter(108);
    return background;
}

} // namespace

QPalette gLookPalette(unsigned look)
{
    const TLookColours& c = gColoursOf(look);
    const QColor window(c.window), base(c.base), text(c.text);
    // Selected rows and the backstage column carry white text.
    const QColor highlight = gReadableBehind(QColor(c.highlight), QColor(Qt::white));
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, base.lightness() < 128 ? base.lighter(120) : base.darker(104));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, window.lightness() < 128 ? text.darker(150) : text.lighter(200));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    const QColor link = gReadableOn(QColor(c.highlight), base);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link);
    // A field that takes no input shows the window behind it, not the white
    // of one that does.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     window.lightness() < 128 ? window.lighter(180) : window.darker(160));
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     window.lightness() < 128 ? window.lighter(180) : window.darker(160));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     window.lightness() < 128 ? window.lighter(180) : window.darker(160));
    return palette;
}

QString gLookStyleSheet(unsigned look)
{
    const TLookColours& c = gColoursOf(look);
    const QColor captionText(c.captionText);
    const QString caption = gReadableBehind(QColor(c.caption), captionText).name();
    return QStringLiteral(
               "QDockWidget::title { background: %1; color: %2; padding: 3px 6px; }\n"
               "QDockWidget { color: %2; }\n"
               "QStatusBar { background: %3; }\n"
               "QToolButton#RibbonFileButton { background: %1; color: %2; border: none; padding: 4px 16px; }\n")
        .arg(caption, captionText.name(), QLatin1String(c.window));
}

} // namespace qor::gui
