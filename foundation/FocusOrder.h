#pragma once
/// @file FocusOrder.h
/// @brief Keyboard order of a window: Tab visits its controls as a reader
/// meets them (top to bottom, left to right), with OK and Cancel last, and a
/// window that opens without a chosen focus starts in its first text field.

#include <vector>

class QWidget;

namespace qor::gui {

/// @brief The controls Tab stops at inside root, in reading order: rows from
/// top to bottom (controls whose middles lie within one row's height share
/// it), each row from left to right. The parts of compound controls (combo
/// boxes, spin boxes, item views) are left to their owners; a control with a
/// focus proxy is represented by the proxy. Needs laid-out geometry.
std::vector<QWidget*> gReadingOrderTabStops(QWidget& root);

/// @brief Chains Tab through root's controls in reading order, then through
/// the given last controls in their order (OK and Cancel).
void gArrangeTabOrder(QWidget& root, const std::vector<QWidget*>& last = {});

/// @brief Whether a control takes typed text: a line edit or text edit that is
/// not read-only, an editable combo box, a spin box.
bool gIsTextField(const QWidget& widget);

/// @brief Where the keyboard goes into root: the first enabled text field,
/// else the first enabled control in reading order; null when there is none.
QWidget* gFirstFocusTarget(QWidget& root);

/// @brief Gives the focus to gFirstFocusTarget when no control of root holds
/// (or is to get) the focus yet. @return the control focused, or null.
QWidget* gFocusFirstTextFieldIfNone(QWidget& root);

} // namespace qor::gui
