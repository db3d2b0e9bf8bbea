#pragma once
/// @file CategoryDialogIds.h
/// @brief Dialog and control ids of the category dialogs (shared ids:
/// DialogIds.h).

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgCategoryNew = 1204;
constexpr unsigned cDlgCategoryEdit = 1205;
constexpr int cIdCategoryName = 1235; ///< New only
constexpr int cIdCategoryAvailable = 1244;
constexpr int cIdCategoryChosen = 1245;
constexpr int cIdAvailableCells = 1236;
constexpr int cIdAvailableCategories = 1237;
constexpr int cIdChosenCells = 1238;
constexpr int cIdChosenCategories = 1239;
constexpr int cIdChooseCells = 1240;        ///< ">": the selected available cells to the chosen
constexpr int cIdUnchooseCells = 1241;      ///< "<": back
constexpr int cIdChooseCategories = 1242;   ///< ">" for categories
constexpr int cIdUnchooseCategories = 1243; ///< "<" for categories

constexpr unsigned cDlgCategoryCopy = 1206;
constexpr int cIdCategoryCopyLibrary = 1247;
constexpr int cIdCategoryCopyName = 1248;

constexpr unsigned cDlgCategoryRename = 1207;
constexpr int cIdCategoryRenameName = 1249;

} // namespace qor::gui
