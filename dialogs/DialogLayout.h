#pragma once
/// @file DialogLayout.h
/// @brief Small pieces every object dialog is built from: the OK and Cancel
/// buttons (ids 1 and 2), labels with ids, and the object-name check.

#include "foundation/CStringU.h"
#include "platform/vcsobj/TVcsObject.h"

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

/// @brief Non-empty and a valid name of an object of the kind.
bool gIsGoodName(const CStringU& name, qvcs::TVcsObjectType kind);

} // namespace qor::gui
