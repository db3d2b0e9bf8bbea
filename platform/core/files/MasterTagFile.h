#pragma once
// The master tag of a view folder ("master.tag"): names the view's master
// file, whose name gives the view type; our own master file ("cellview.cvw")
// names the type in a "viewType" line.

#include "foundation/CStringU.h"

#include <string>

namespace qor::core::files::master_tag {

inline constexpr const char* kName = "master.tag";
inline constexpr const char* kOwnMasterName = "cellview.cvw";

/// @brief The view type of a view folder, from its master tag (empty when
/// there is none). Reads at most the head of each file, never blocking.
CStringU ReadViewType(const std::string& viewFolder);
/// @brief The view type of a master file name (see the table in the user
/// documentation); our own master file is read from the folder.
CStringU ViewTypeOfMaster(const std::string& masterName, const std::string& viewFolder);
/// @brief Texts of the master tag and of our master file for a new view.
std::string Text();
std::string OwnMasterText(const std::string& viewType);

} // namespace qor::core::files::master_tag
