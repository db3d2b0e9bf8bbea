#pragma once
/// @file CopyDialogIds.h
/// @brief Dialog and control ids of the Copy Library, Copy Cells and Copy
/// Views dialogs (shared ids: DialogIds.h).

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgCopyLibrary = 262;
constexpr unsigned cDlgCopyCells = 260;
constexpr unsigned cDlgCopyViews = 261;

// Every copy dialog.
constexpr int cIdCopyHierarchy = 1021;
constexpr int cIdCopySkipLabel = 1176;

// Copy Library.
constexpr int cIdCopyNewName = 1172;
constexpr int cIdCopyNewNameLabel = 1173;

// Copy Cells and Copy Views.
constexpr int cIdCopyDestination = 1020;

// Copy Cells.
constexpr int cIdCopyCellSuffixLabel = 1167;
constexpr int cIdCopyCellSuffix = 1168;
constexpr int cIdCopyViewsLabel = 1038;
constexpr int cIdCopyViews = 212;
constexpr int cIdCopyViewTypesLabel = 1145;
constexpr int cIdCopyViewTypes = 213;
constexpr int cIdInCopiedCellsOnly = 1166;

// Copy Views.
constexpr int cIdCopyDestinationCell = 1036;
constexpr int cIdCopyViewSuffixLabel = 1170;
constexpr int cIdCopyViewSuffix = 1169;
constexpr int cIdInCopiedViewsOnly = 1171;

} // namespace qor::gui
