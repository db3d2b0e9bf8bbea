#pragma once
/// @file ReplaceInstancesDialogIds.h
/// @brief Dialog and control ids of the Replace Instances dialog.

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgReplaceInstances = 268;
// The combo boxes of what is replaced (From) and what comes instead (To).
constexpr int cIdReplaceLibraryFrom = 1067;
constexpr int cIdReplaceLibraryTo = 1068;
constexpr int cIdReplaceCellFrom = 1069;
constexpr int cIdReplaceCellTo = 1070;
constexpr int cIdReplaceViewFrom = 1065;
constexpr int cIdReplaceViewTo = 1066;
constexpr int cIdReplaceGrid = 1063;
constexpr int cIdReplaceAdd = 1071;
constexpr int cIdReplaceRemove = 1064;
constexpr int cIdReplaceLoad = 1061;
constexpr int cIdReplaceSave = 1062;

} // namespace qor::gui
