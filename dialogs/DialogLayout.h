#pragma once
/// @file DialogLayout.h
/// @brief Small pieces every object dialog is built from: the OK and Cancel
/// buttons (ids 1 and 2), labels with ids, and the object-name check.

#include "foundation/CStringU.h"

class QBoxLayout;
class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace qor::gui {

/// @brief Adds OK (1) and Cancel (2) to the layout, wired to accept() and
/// reject(); returns OK.
QPushButton* gAddOkCancel(QDialog& dialog, QBoxLayout& layout);

/// @brief A label with a translatable text and, when id is not 0, its id.
QLabel* gMakeLabel(QWidget* parent, const char* translatable, int id = 0);

/// @brief A check box with a translatable text and its id.
QCheckBox* gMakeCheck(QWidget* parent, const char* translatable, int id);

/// @brief Non-empty and a valid name of the kind (1 library, 2 cell, 3 view).
bool gIsGoodName(const CStringU& name, int kind);

} // namespace qor::gui
