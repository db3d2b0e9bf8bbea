#pragma once
// Data and file formats shared by the model's source files. Internal.

#include "platform/core/HeldFolders.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"

#include <string>
#include <vector>

namespace qor::core {

/// @brief What only a library holds.
struct TLibraryData {
    CStringU path; ///< absolute folder (a missing library: as far as it could be resolved)
    /// its folder does not exist or its path could not be resolved: the
    /// library is shown, read-only and empty, so that its line can be fixed
    bool missing = false;
    /// the library's categories; null while it has none
    std::shared_ptr<TLibraryCategories> categories;
    /// the folder the path reached when the library was read (see HeldFolders.h)
    detail::TFolderIdentity folder;

    /// @brief The data of @p library; null for a cell or view.
    static const TLibraryData* Of(const TContainerDmObject& library) { return library.m_library.get(); }
};

namespace detail {

inline constexpr const char* kPropertiesFile = ".cellarium-properties";
inline constexpr const char* kInstancesFile = ".cellarium-instances";
inline constexpr const char* kMasterTagFile = "master.tag";
inline constexpr const char* kOwnMasterFile = "cellview.cvw";
inline constexpr const char* kTopCategoriesFile = "categories.TopCat";
inline constexpr const char* kCategorySuffix = ".Cat";
inline constexpr const char* kReservedMark = ".cellarium-reserved";
inline constexpr const char* kLockedMark = ".cellarium-locked";

/// @brief Where a reservation or lock mark of an object lives: in its
/// folder, or beside a file.
std::string MarkPath(const TBaseObject& object, const char* mark);

/// @brief The view type of a view folder, from master.tag.
CStringU ReadViewType(const std::string& viewFolder);
/// @brief The view type of a master file name (see the table in the user
/// documentation); our own master file is read from the folder.
CStringU ViewTypeOfMaster(const std::string& masterName, const std::string& viewFolder);
/// @brief Texts of master.tag and of our master file for a new view.
std::string MasterTagText();
std::string OwnMasterText(const std::string& viewType);

/// @brief Properties file: parse (bad lines go to problems) and format.
/// Comment lines of the old text are kept at the top.
TProperties ParseProperties(const std::string& text, std::vector<std::string>* problems);
std::string FormatProperties(const TProperties& properties, const std::string& oldText);

/// @brief Category file: members in order (bad lines are skipped) and the
/// text for new members (comment lines of the old text kept at the top).
std::vector<TCategoryMemberName> ParseCategory(const std::string& text);
std::string FormatCategory(const std::vector<TCategoryMemberName>& members, const std::string& oldText);

/// @brief Order file of the top-level categories.
std::vector<CStringU> ParseNameList(const std::string& text);
std::string FormatNameList(const std::vector<CStringU>& names);

/// @brief Instances file.
std::vector<TInstanceRef> ParseInstances(const std::string& text);
std::string FormatInstances(const std::vector<TInstanceRef>& instances, const std::string& oldText);

/// @brief The library categories of a library (null when none), making sure
/// every category file of the library has been read and cycles broken.
std::shared_ptr<TLibraryCategories> LoadedCategories(const TContainerDmObject& library);

} // namespace detail
} // namespace qor::core
