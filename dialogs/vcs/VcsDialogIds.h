#pragma once
/// @file VcsDialogIds.h
/// @brief Control ids of the version-control dialogs (their dialog ids are
/// each class's cTemplateId).

#include "dialogs/DialogIds.h"

namespace qvcs_ctrl {

using qor::gui::cIdCancel;
using qor::gui::cIdOk;

// Commit.
constexpr int cIdCommitFiles = 1401;
constexpr int cIdCommitMessage = 1402;
constexpr int cIdCommitKeepLock = 1403;

// History.
constexpr int cIdHistoryVersions = 1411;
constexpr int cIdHistoryForce = 1412;
constexpr int cIdHistoryNewName = 1413;
constexpr int cIdHistoryOverwrite = 1414;
constexpr int cIdHistoryError = 1415;

} // namespace qvcs_ctrl

namespace qor::gui {

// New working copy: a page list and one page per version-control system.
constexpr int cIdWorkingCopyPages = 1421;
constexpr int cIdSvnPage = 1153;
constexpr int cIdSvnUrl = 1155;
constexpr int cIdSvnUserName = 1159;
constexpr int cIdWorkingCopyPath = 1156; ///< on each page
constexpr int cIdSosPage = 1154;
constexpr int cIdSosServer = 1161;
constexpr int cIdSosProject = 1162;

} // namespace qor::gui
