#pragma once
/// @file DialogIds.h
/// @brief Control ids that several dialog families share. A control's id is
/// its object name (TDialog::WithId), by which scripts and tests find it.
/// Ids of one dialog family only live in that family's own ids header.

namespace qor::gui {

constexpr int cIdOk = 1;
constexpr int cIdCancel = 2;

constexpr int cIdManage = 1003;           ///< check box: manage the new objects (new, copy, new category)
constexpr int cIdPath = 1007;             ///< folder of a new library (new, copy library)
constexpr int cIdLibraryName = 1030;      ///< name of a new library (new, rename library)
constexpr int cIdOverwrite = 1143;        ///< check box: overwrite existing objects (copy, rename, category)
constexpr int cIdSkipLibraries = 211;     ///< libraries a hierarchy walk skips (copy, delete)
constexpr int cIdUpdateInstances = 1026;  ///< check box: update instances (copy, rename)
constexpr int cIdInLibraries = 1174;      ///< libraries whose instances change (copy, delete, rename)
constexpr int cIdInLibrariesLabel = 1175; ///< its label (copy, rename)

// The multi-choice control (an edit and a browse button) and its chooser.
constexpr int cIdChoiceEdit = 1223;
constexpr int cIdChoiceBrowse = 1224;
constexpr unsigned cDlgMultiChoice = 271;
constexpr int cIdChoiceSearch = 1225;
constexpr int cIdChoiceList = 1226;

} // namespace qor::gui
