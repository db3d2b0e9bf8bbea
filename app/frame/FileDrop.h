#pragma once
/// @file FileDrop.h
/// @brief Files dropped on the main window: only local files, only by copy
/// (the files stay where they are; the program opens them).

#include <QStringList>
#include <Qt>

class QMimeData;

namespace qor::gui {

/// @brief The action to take for a drop that offers possible: copy when it is
/// offered, else none (a move or link request is reduced to copy).
Qt::DropAction gFileDropAction(Qt::DropActions possible);

/// @brief The local files the data carries, in order; empty when it carries none.
QStringList gDroppedLocalFiles(const QMimeData* data);

} // namespace qor::gui
