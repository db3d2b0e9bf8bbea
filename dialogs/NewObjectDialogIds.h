#pragma once
/// @file NewObjectDialogIds.h
/// @brief Dialog and control ids of the New Library, New Cell and New View
/// dialogs (shared ids: DialogIds.h).

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgNewLibrary = 259;
constexpr int cIdTechnologyGroup = 1031;
constexpr int cIdTechnologyFirst = 1014; ///< the technology choices are 1014, 1015, 1016 in order
constexpr int cIdTechLibraryLabel = 1034;
constexpr int cIdTechLibrary = 1023;

constexpr unsigned cDlgNewCell = 256;
constexpr int cIdNewInLibrary = 1035; ///< library of the new cell or view
constexpr int cIdNewCellName = 1005;

constexpr unsigned cDlgNewView = 258;
constexpr int cIdNewViewCell = 1006;
constexpr int cIdNewViewType = 1010;
constexpr int cIdNewViewName = 1009;

} // namespace qor::gui
