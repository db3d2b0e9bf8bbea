#pragma once
/// @file PropertyDialogIds.h
/// @brief Dialog and control ids of the New Property and property-name
/// dialogs.

#include "dialogs/DialogIds.h"

namespace qor::gui {

constexpr unsigned cDlgPropertyNew = 1218;
constexpr int cIdPropertyName = 1148;
constexpr int cIdPropertyType = 1147;
constexpr int cIdPropertyValue = 1149;
constexpr int cIdPropertyOverwrite = 1190; ///< both dialogs

constexpr unsigned cDlgPropertyNewName = 272;
constexpr int cIdPropertyNewNameLabel = 1188;
constexpr int cIdPropertyNewName = 1189;

} // namespace qor::gui
