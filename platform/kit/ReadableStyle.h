#pragma once
/// @file ReadableStyle.h
/// @brief The style of every look: the base style (Fusion) with the edges of
/// edit fields, check boxes and option buttons, the float and close buttons
/// of docking panes, and the "»" of a toolbar too narrow for its buttons,
/// drawn in a shade of the text colour that stands out on the look's
/// background. The base style takes its edges from the
/// window colour, which leaves them all but invisible in a dark look.

#include <QProxyStyle>

namespace kit {

class TReadableStyle : public QProxyStyle {
public:
    /// @param base the style drawn on; the new style owns it
    explicit TReadableStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    /// @brief The colour of an edge on the background of a palette.
    static QColor EdgeColour(const QPalette& palette);
};

} // namespace kit
