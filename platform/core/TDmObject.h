#pragma once
// Design objects: libraries, cells and views (containers) and design files.

#include "platform/core/TBaseObject.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::core {

class TContainerDmObject;
class TDmObject;
class TLibraryCategories;
struct TLibraryData;

namespace detail {
std::shared_ptr<TLibraryCategories> LoadedCategories(const TContainerDmObject& library);
}

/// @brief Names a child of a container without building an object (look-ups
/// in a TDmObjectSet).
struct TDmChildKey {
    const TContainerDmObject* parent = nullptr;
    bool isFile = false;
    std::string_view name;
    /// The parent's ownership, when set: a child of it is recognised without
    /// taking a reference on its parent at every comparison.
    std::weak_ptr<const TBaseObject> parentOwner;
};

/// @brief Orders design objects by their names from the library down
/// (library, cell, view, file); containers before files of the same folder;
/// names compared byte by byte. Objects with the same names compare equal.
struct TDmObjectComparator {
    using is_transparent = void;
    bool operator()(const std::shared_ptr<TDmObject>& a, const std::shared_ptr<TDmObject>& b) const;
    bool operator()(const std::shared_ptr<TDmObject>& a, const TDmChildKey& b) const;
    bool operator()(const TDmChildKey& a, const std::shared_ptr<TDmObject>& b) const;
    bool operator()(const std::shared_ptr<TContainerDmObject>& a, const std::shared_ptr<TContainerDmObject>& b) const;
    bool operator()(const TDmObject& a, const TDmObject& b) const;
};

using TDmObjectSet = std::set<std::shared_ptr<TDmObject>, TDmObjectComparator>;

/// @brief A design object: it has a parent container (none for a library).
class TDmObject : public TBaseObject {
public:
    /// @brief The container holding the object; null for a library and for an
    /// object whose container has gone.
    std::shared_ptr<TContainerDmObject> GetParent() const { return m_parent.lock(); }
    /// @brief Names of the library, cell and view the object is in or is
    /// (empty where they do not apply).
    CStringU GetLibraryName() const;
    CStringU GetCellName() const;
    CStringU GetViewName() const;
    /// @brief The name of the object's folder or file in its parent folder
    /// (a category's file name, with ".Cat").
    const CStringU& GetEntryName() const { return m_name; }
    /// @brief The library the object is in or is; null when detached.
    std::shared_ptr<TContainerDmObject> GetLibrary() const;

protected:
    TDmObject(const std::shared_ptr<TContainerDmObject>& parent, CStringU name);
    TProperties LoadProperties(std::string& problem) const override;

    std::weak_ptr<TContainerDmObject> m_parent;
    CStringU m_name;

    friend class TCore;
    friend class TContainerDmObject;
    friend struct TDmObjectComparator;
    /// @brief Whether the object is a child of the key's parent, known
    /// without a reference on either (false when the key does not know).
    bool IsChildOf(const TDmChildKey& key) const;
};

/// @brief Kind of a container.
enum class TContainerKind : unsigned char { Library = 1, Cell = 2, View = 3 };

/// @brief "library", "cell" or "view", as messages name the kind.
const char* gKindWord(TContainerKind kind);

/// @brief A library, cell or view: a folder holding other objects.
class TContainerDmObject : public TDmObject {
public:
    using TBaseObject::GetName; // keeps GetName(formatter) visible beside the override
    /// @brief Builds an empty container; the model fills it. Use TCore to
    /// add containers to the design.
    TContainerDmObject(TContainerKind kind, const std::shared_ptr<TContainerDmObject>& parent, CStringU name);
    ~TContainerDmObject() override;

    TObjectType GetType() const override { return eContainerObject; }
    CStringU GetName() const override { return m_name; }
    CStringU GetPath() const override;
    void Accept(TObjectVisitor& visitor) const override { visitor.VisitContainer(*this); }
    std::shared_ptr<qvcs::TVcsObject> GetObjectPtr() const override;

    TContainerKind GetKind() const { return m_kind; }
    /// @brief A library defined by a line whose folder does not exist (or
    /// whose path names an unset variable): shown, read-only and empty.
    bool IsMissing() const;
    /// @brief The objects the container holds: a library its cells, design
    /// files and category files; a cell its views and files; a view its
    /// files (read from disk on first use). Ordered by TDmObjectComparator.
    const TDmObjectSet& GetObjects() const;
    /// @brief Whether GetObjects answers without reading the disk (a view
    /// reads its files on first use).
    bool HasReadFiles() const { return m_filesLoaded; }
    /// @brief Reads, on worker threads, the files of the views below the
    /// containers (and of the containers themselves) that have not read them
    /// yet; a table that shows every file of many libraries calls it first.
    static void LoadFilesBelow(const std::vector<std::shared_ptr<TContainerDmObject>>& containers);
    /// @brief The child container (cell of a library, view of a cell) of a
    /// name, or null.
    std::shared_ptr<TContainerDmObject> FindContainer(const CStringU& name) const;
    /// @brief The design file of a name held directly by this container, or null.
    std::shared_ptr<TDmFile> FindFile(const CStringU& fileName) const;
    /// @brief A view's type word ("schematic", "verilogText", ...), read from
    /// master.tag on first use; empty for libraries, cells and views without
    /// master.tag.
    const CStringU& GetViewType() const;
    /// @brief Whether the folder could not be listed when the design was
    /// read (another user's folder, mode 700): what it holds is not known,
    /// so a change that must update every placement cannot reach those in it.
    bool IsUnlisted() const { return m_unlisted; }
    /// @brief Whether the folder of inode @p inode, standing now at the name
    /// of the child container @p name, was listed at another child's name
    /// when the design was read, and not at this one (links never count).
    bool ListedAtAnotherName(const CStringU& name, unsigned long long inode) const;

private:
    friend class TCore;
    friend class TModelLoader;
    friend struct TLibraryData;
    friend std::shared_ptr<TLibraryCategories> detail::LoadedCategories(const TContainerDmObject&);

    /// The names of a folder's visible files, sorted.
    static std::vector<std::string> ListFiles(const CStringU& path);
    void AddFiles(const std::vector<std::string>& files) const;

    TContainerKind m_kind;
    mutable bool m_filesLoaded = false;
    mutable bool m_viewTypeRead = false;
    mutable CStringU m_viewType;
    mutable TDmObjectSet m_objects;
    bool m_unlisted = false;
    unsigned long long m_listedInode = 0;    ///< the folder's, as its parent's listing gave it at the read
    std::unique_ptr<TLibraryData> m_library; ///< libraries only
};

/// @brief Kind of a design file; the numbers are fixed.
enum TDmFileType : int {
    eOrdinaryFile = 0,
    eCategoryFile = 1,          ///< TCategory (*.Cat)
    eLibraryCategoriesFile = 2, ///< TLibraryCategories (categories.TopCat)
};

/// @brief A file inside a library, cell or view folder.
class TDmFile : public TDmObject {
public:
    using TBaseObject::GetName; // keeps GetName(formatter) visible beside the override
    TDmFile(const std::shared_ptr<TContainerDmObject>& parent, CStringU fileName);

    TObjectType GetType() const override { return eDmFileObject; }
    /// @brief The file name.
    CStringU GetName() const override { return m_name; }
    CStringU GetPath() const override;
    void Accept(TObjectVisitor& visitor) const override { visitor.VisitDmFile(*this); }
    std::shared_ptr<qvcs::TVcsObject> GetObjectPtr() const override;
    virtual TDmFileType GetFileType() const { return eOrdinaryFile; }
    const CStringU& GetFileName() const { return m_name; }

protected:
    TProperties LoadProperties(std::string&) const override { return {}; }
};

using TDmObjectPtr = std::shared_ptr<TDmObject>;
using TContainerPtr = std::shared_ptr<TContainerDmObject>;

} // namespace qor::core
