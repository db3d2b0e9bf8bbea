#pragma once
/// @file DeleteRenameDialogIds.h
/// @brief Dialog and control ids of the Delete and Rename dialogs (shared
/// ids: DialogIds.h).

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgDelete = 263;
constexpr int cIdDeleteHierarchy = 1053;
constexpr int cIdDeleteWithInstances = 1057;
constexpr int cIdPreserveIfInstantiated = 1060;
constexpr int cIdDeleteInLibrariesLabel = 1058;
constexpr int cIdDeleteSkipLabel = 1022;

constexpr unsigned cDlgRenameLibrary = 264;
constexpr unsigned cDlgRenameSingle = 1220; ///< one cell or one view
constexpr int cIdRenameNewName = 1253;
constexpr unsigned cDlgRenameMulti = 266; ///< several cells or views
constexpr int cIdRenameSuffix = 1056;
constexpr int cIdRenameGrid = 1011;
constexpr int cIdRenameApply = 1055;

} // namespace qor::gui
