#pragma once
/// @file ConflictDialogIds.h
/// @brief Dialog and control ids of the conflict resolution dialog.

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgConflictResolution = 1254;
constexpr int cIdConflictReport = 1256;
constexpr int cIdConflictCount = 1257;
constexpr int cIdConflictResetAll = 1255;

} // namespace qor::gui
