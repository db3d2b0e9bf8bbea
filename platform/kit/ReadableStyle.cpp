/*
 * Wraps a base style and draws over its output. The outlines of line edits, check boxes and radio
 * buttons get a colour that stands out from the window, and pane title-bar and toolbar extension
 * icons are drawn in the palette's text colour. The icons are painted at three sizes each time
 * they are asked for. The toolbar's extension button gets a fresh icon at every paint, so it
 * follows a palette applied after it was created.
 */
#include "platform/kit/ReadableStyle.h"

#include "platform/kit/Contrast.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>
#include <QToolBar>

namespace kit {

namespace {

bool gShowsKeyboardFocus(const QStyleOption& option)
{
    // Both flags are needed: a focus outline is drawn only when the focus arrived by keyboard.
    return (option.state & QStyle::State_HasFocus) != 0 && (option.state & QStyle::State_KeyboardFocusChange) != 0;
}

// The pane buttons in the colour of the pane's caption text: a cross, or two
// stacked windows for "float".
QIcon gPaneButtonIcon(QStyle::StandardPixmap kind, const QColor& ink)
{
    QIcon icon;
    // Three sizes let QIcon pick the pixmap closest to the size it is drawn at.
    for (int size : {10, 16, 20}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(ink, size >= 16 ? 2 : 1);
        painter.setPen(pen);
        // With size 10, m is 2, so the cross runs from (2, 2) to (7, 7); from size 16 up, the pen
        // is 2 pixels wide.
        const int m = size / 5;
        if (kind == QStyle::SP_TitleBarCloseButton) {
            painter.drawLine(m, m, size - 1 - m, size - 1 - m);
            painter.drawLine(m, size - 1 - m, size - 1 - m, m);
        } else {
            // The window behind shows its top and right edges only.
            const int shift = size / 4;
            // With size 16, m is 3, shift is 4 and box is 5: the back window's edges run along y 3
            // and x 12, and the front square starts at (3, 7).
            const int box = size - 1 - 2 * m - shift;
            painter.drawLine(m + shift, m, m + shift + box, m);
            painter.drawLine(m + shift + box, m, m + shift + box, m + box);
            painter.drawRect(m, m + shift, box, box);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The "»" of a toolbar whose buttons do not all fit, in the colour of the
// toolbar's text: two chevrons pointing right, or down for a toolbar that
// stands upright.
QIcon gExtensionIcon(bool horizontal, const QColor& ink)
{
    QIcon icon;
    for (int size : {12, 16, 24}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ink, size >= 16 ? 2 : 1));
        // With size 16, m, half and reach are 4, 8 and 4: the first chevron goes from (4, 4) to a
        // tip at (8, 8) and back to (4, 12), and the second is shifted by 5.
        const int m = size / 4, half = size / 2, reach = size / 4;
        for (int shift : {0, reach + 1}) {
            const int tip = m + shift + reach;
            if (horizontal) {
                painter.drawLine(m + shift, half - reach, tip, half);
                painter.drawLine(tip, half, m + shift, half + reach);
            } else {
                painter.drawLine(half - reach, m + shift, half, tip);
                painter.drawLine(half, tip, half + reach, m + shift);
            }
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QPalette& gPaletteOf(const QStyleOption* option, const QWidget* widget, QPalette& fallback)
{
    if (widget != nullptr)
        return widget->palette();
    if (option != nullptr)
        return option->palette;
    // The application palette is copied into the caller's fallback, so the returned reference
    // stays valid as long as that variable does.
    fallback = QApplication::palette();
    return fallback;
}

} // namespace

TReadableStyle::TReadableStyle(QStyle* base) : QProxyStyle(base) {}

QColor TReadableStyle::EdgeColour(const QPalette& palette)
{
    // The window text blended towards the window colour as far as it still reads well.
    return gMutedText(palette.color(QPalette::WindowText), palette.color(QPalette::Window));
}

void TReadableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    // The base style draws first; the outline below is painted over it.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (option == nullptr || painter == nullptr)
        return;
    // The same outlines as the base style's, in a colour that stands out;
    // the focus outline stays the base style's.
    const bool focus =
        element == PE_FrameLineEdit ? (option->state & State_HasFocus) != 0 : gShowsKeyboardFocus(*option);
    if (focus)
        return;
    const QRect rect = option->rect;
    switch (element) {
    case PE_FrameLineEdit:
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The half-pixel shift puts 1-pixel lines on pixel centres, so antialiasing keeps them
        // sharp.
        painter->translate(0.5, 0.5);
        painter->setPen(EdgeColour(option->palette));
        painter->setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the right and bottom edges inside the rect.
        painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 2, 2);
        painter->restore();
        break;
    case PE_IndicatorCheckBox:
        // Only button options get the outline; other callers get the base drawing alone.
        if (qstyleoption_cast<const QStyleOptionButton*>(option) == nullptr)
            break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(EdgeColour(option->palette));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
        break;
    case PE_IndicatorRadioButton: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath circle;
        const QPointF centre = rect.center() + QPoint(1, 1);
        // An even width is rounded up to odd: widths 12 and 13 both give a radius of 5.5.
        const qreal radius = (rect.width() + (rect.width() + 1) % 2) / 2.0 - 1;
        circle.addEllipse(centre, radius, radius);
        painter->setPen(EdgeColour(option->palette));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(circle);
        painter->restore();
        break;
    }
    default:
        break;
    }
}

void TReadableStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    // The toolbar's "»" button took its icon when it was made: it is drawn
    // in the colours of the look shown now.
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control == CC_ToolButton && button != nullptr && widget != nullptr &&
        widget->objectName() == QLatin1String("qt_toolbar_ext_button")) {
        const auto* bar = qobject_cast<const QToolBar*>(widget->parentWidget());
        QStyleOptionToolButton own = *button;
        // Points down for an upright toolbar; without a toolbar parent, it points right.
        own.icon = gExtensionIcon(bar == nullptr || bar->orientation() == Qt::Horizontal,
                                  option->palette.color(QPalette::WindowText));
        // A copy of the option carries the new icon, so the caller's option is left unchanged.
        QProxyStyle::drawComplexControl(control, &own, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QIcon TReadableStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // Lives through the switch so that the palette reference from gPaletteOf stays valid.
    QPalette fallback;
    switch (icon) {
    case SP_TitleBarCloseButton:
    case SP_TitleBarNormalButton:
        // The close cross and the float windows use the window text colour of the widget, the
        // option or the application, in that order.
        return gPaneButtonIcon(icon, gPaletteOf(option, widget, fallback).color(QPalette::WindowText));
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
        return gExtensionIcon(icon == SP_ToolBarHorizontalExtensionButton,
                              gPaletteOf(option, widget, fallback).color(QPalette::WindowText));
    default:
        // Every other icon comes from the base style.
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

} // namespace kit
