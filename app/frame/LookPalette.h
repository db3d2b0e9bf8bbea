#pragma once
/// @file LookPalette.h
/// @brief What each application look looks like: a palette on the Fusion
/// style plus a small style sheet for the docking pane captions.

#include <QColor>
#include <QPalette>
#include <QString>

namespace qor::gui {

/// @brief Colours of a look. Ids without a row in the look tables give the
/// palette of the default look (callers check the id first).
QPalette gLookPalette(unsigned look);

/// @brief Style sheet of a look (pane captions and the status bar).
QString gLookStyleSheet(unsigned look);

} // namespace qor::gui
