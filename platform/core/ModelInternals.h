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
    /// @brief As above, for changing what the library holds.
    static TLibraryData* Of(TContainerDmObject& library) { return library.m_library.get(); }
};

namespace detail {

/// @brief The library categories of a library (null when none), making sure
/// every category file of the library has been read and cycles broken.
std::shared_ptr<TLibraryCategories> LoadedCategories(const TContainerDmObject& library);

} // namespace detail
} // namespace qor::core
