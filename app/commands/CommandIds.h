#pragma once
/// @file CommandIds.h
/// @brief Every command id of the window: ribbon tabs, groups and controls,
/// their popup items, the looks and the backstage tabs. An id is also the key
/// of the command's row in the command table (text, icon) and, in decimal,
/// the object name of every control bound to it, so tests and scripts find it.

namespace qor::gui::cmd {

// Ribbon tabs and groups (captions only; no handler).
constexpr unsigned cTabHome = 250;
constexpr unsigned cTabVersionControl = 252;
constexpr unsigned cTabView = 251;
constexpr unsigned cGroupDesign = 226;
constexpr unsigned cGroupDesignOperations = 217;
constexpr unsigned cGroupReferences = 227;
constexpr unsigned cGroupManaging = 219;
constexpr unsigned cGroupLocking = 218;
constexpr unsigned cGroupChanges = 221;
constexpr unsigned cGroupVersion = 222;
constexpr unsigned cGroupWorkingCopy = 1151;
constexpr unsigned cGroupWindows = 223;
constexpr unsigned cGroupFiltering = 224;
constexpr unsigned cGroupStyling = 220;
constexpr unsigned cGroupOrdering = 1183;

// Home tab.
constexpr unsigned cOpen = 229;
constexpr unsigned cNew = 231; ///< popup: cNewLibrary, cNewCell, cNewView
constexpr unsigned cNewLibrary = 1047;
constexpr unsigned cNewCell = 1044;
constexpr unsigned cNewView = 1046;
constexpr unsigned cCopy = 228;
constexpr unsigned cRename = 248;
constexpr unsigned cDelete = 247;
constexpr unsigned cReplaceInstances = 249;

// Version Control tab.
constexpr unsigned cManage = 237;
constexpr unsigned cUnmanage = 238;
constexpr unsigned cRepoLock = 235;
constexpr unsigned cRepoUnlock = 236;
constexpr unsigned cCommit = 239;
constexpr unsigned cDiscard = 240;
constexpr unsigned cVcsUpdate = 1050;
constexpr unsigned cVcsRefresh = 1181;
constexpr unsigned cHistory = 241;
constexpr unsigned cRevert = 243;
constexpr unsigned cExport = 242;
constexpr unsigned cNewWorkingCopy = 1152;
constexpr unsigned cVcsUpdateAll = 1054;
constexpr unsigned cVcsRefreshAll = 1182;

// View tab.
constexpr unsigned cToggleCategories = 244;
constexpr unsigned cToggleProperties = 245;
constexpr unsigned cToggleCommandLine = 246;
constexpr unsigned cShowFiles = 1049;
constexpr unsigned cShowOnlySelected = 255;
constexpr unsigned cClearColumnFilters = 254;
constexpr unsigned cClearAllFilters = 253;
constexpr unsigned cStyleCombo = 233;
constexpr unsigned cSubstyleCombo = 234;
constexpr unsigned cOrderLibraries = 1184; ///< popup: cOrderByFile, cOrderAscending, cOrderDescending
constexpr unsigned cOrderByFile = 1187;
constexpr unsigned cOrderAscending = 1185;
constexpr unsigned cOrderDescending = 1186;

// Looks: 32905..32915 through the look commands, 32916 directly.
constexpr unsigned cLookFirstCommand = 32905;
constexpr unsigned cLookLastCommand = 32916;

// File button and backstage tabs.
constexpr unsigned cFileButton = 1;
constexpr unsigned cBackstageNew = 1086;
constexpr unsigned cBackstageOpen = 1088;
constexpr unsigned cBackstageEdit = 1087;
constexpr unsigned cBackstageOptions = 1122;
constexpr unsigned cBackstageHelp = 1123;
constexpr unsigned cAppExit = 57665;

} // namespace qor::gui::cmd
