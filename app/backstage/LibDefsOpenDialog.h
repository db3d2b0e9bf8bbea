#pragma once
/// @file LibDefsOpenDialog.h
/// @brief The open dialog of library definition files, and its filters.

#include "app/backstage/BackstagePage.h"

#include <QStringList>

namespace qor::gui {

/// @brief The dialog's filters: files named lib.defs, any *.defs file, all files.
const QStringList& gLibDefsFileFilters();

/// @brief Asks for a library definitions file (a name that does not exist
/// is accepted; the command says what is wrong with it). On OK runs
/// "libdefs open -path" with the chosen path quoted, with the result shown
/// (eResultShown), then announces the path to the recent lists (TRecentLibDefsAddedMsg),
/// whatever the command's result.
/// @param initialFolder where the dialog starts; empty: the system's default
/// @return false when the dialog was cancelled (nothing run or announced).
bool gBrowseLibDefsFile(const QString& initialFolder, QWidget* parent, const TRunCommand& run);

} // namespace qor::gui
