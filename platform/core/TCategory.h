#pragma once
// Categories: named groups of cells and other categories of one library.

#include "platform/core/TDmObject.h"

#include <utility>
#include <vector>

namespace qor::core {

class TCategory;
using TCategoryPtr = std::shared_ptr<TCategory>;

/// @brief One member line of a category file.
struct TCategoryMemberName {
    bool isCategory = false;
    CStringU name;
    bool operator==(const TCategoryMemberName&) const = default;
};

/// @brief A category: the file "<name>.Cat" in its library's folder.
class TCategory : public TDmFile {
public:
    using TBaseObject::GetName; // keeps GetName(formatter) visible beside the override
    TCategory(const std::shared_ptr<TContainerDmObject>& library, CStringU categoryName);

    TDmFileType GetFileType() const override { return eCategoryFile; }
    /// @brief The category's name (the file name without ".Cat").
    CStringU GetName() const override { return m_categoryName; }
    CStringU GetLibraryName() const { return TDmObject::GetLibraryName(); }
    /// @brief The members that exist in the library, in file order: cells
    /// (TContainerDmObject) and categories (TCategory). Read on first use.
    std::vector<std::shared_ptr<TBaseObject>> GetMembers() const;
    /// @brief The member lines as written, missing objects included.
    const std::vector<TCategoryMemberName>& GetMemberNames() const;

private:
    friend class TCore;
    friend class TLibraryCategories;
    friend std::shared_ptr<TLibraryCategories> detail::LoadedCategories(const TContainerDmObject&);
    CStringU m_categoryName;
    mutable bool m_loaded = false;
    mutable std::vector<TCategoryMemberName> m_members;
    /// per member line: true when it would close a cycle and is ignored
    mutable std::vector<bool> m_cycleMembers;
    /// why the file could not be read (a link, a FIFO, far too large); empty when it was
    mutable std::string m_readProblem;
};

/// @brief True when the object is a category.
bool gIsCategory(const std::shared_ptr<TBaseObject>& object);
bool gIsCategory(const TBaseObject& object);

/// @brief The categories of one library, shown as the file
/// "categories.TopCat" that keeps the order of the top-level categories.
/// It exists while the library has a category or that file.
class TLibraryCategories : public TDmFile {
public:
    /// @brief Member lines that closed a cycle of categories written by hand
    /// (the line is kept in its file and ignored), and category files that
    /// could not be read, as (category file, reason), found when the
    /// categories were read.
    const std::vector<std::pair<CStringU, CStringU>>& GetCycleProblems() const { return m_cycleProblems; }
    explicit TLibraryCategories(const std::shared_ptr<TContainerDmObject>& library);

    TDmFileType GetFileType() const override { return eLibraryCategoriesFile; }
    CStringU GetLibraryName() const { return TDmObject::GetLibraryName(); }
    /// @brief false: the top-level categories in their shown order; true: every
    /// category of the library, parents before their members, each once.
    std::vector<TCategoryPtr> GetCategories(bool allLevels) const;
    /// @brief The category of a name, or null.
    TCategoryPtr FindCategory(const CStringU& name) const;
    /// @brief The categories that hold the object (a cell or a category) as
    /// a member, in name order.
    std::vector<TCategoryPtr> GetParentCategories(const std::shared_ptr<TBaseObject>& member) const;

private:
    friend class TCore;
    friend class TModelLoader;
    friend std::shared_ptr<TLibraryCategories> detail::LoadedCategories(const TContainerDmObject&);
    /// the categories in name order, and the names read from the order file
    std::vector<TCategoryPtr> m_categories;
    mutable bool m_orderLoaded = false;
    mutable std::vector<CStringU> m_order;
    mutable std::vector<std::pair<CStringU, CStringU>> m_cycleProblems; ///< category file, reason
};

/// @brief The category registry of the open design.
class TCategories {
public:
    /// @brief The categories of the object's library that hold the object
    /// (a cell or category) as a member; empty when none or no such library.
    std::vector<TCategoryPtr> GetParentCategories(const std::shared_ptr<TBaseObject>& member) const;
    /// @brief The category list of a library, or null when it has none.
    std::shared_ptr<TLibraryCategories> FindLibraryCategories(const std::shared_ptr<TBaseObject>& library) const;
};

} // namespace qor::core
