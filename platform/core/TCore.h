#pragma once
// The design model: one instance holding the open library definitions file
// and everything it defines.

#include "platform/core/TCategory.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace qor::core {

class TInstancesAction;
struct TUpdateInstancesInfo;

/// @brief A master placed by a view, named by library, cell and view.
struct TInstanceRef {
    CStringU library;
    CStringU cell;
    CStringU view;
    bool operator==(const TInstanceRef&) const = default;
    bool operator<(const TInstanceRef& o) const
    {
        if (!(library == o.library))
            return library < o.library;
        if (!(cell == o.cell))
            return cell < o.cell;
        return view < o.view;
    }
};

/// @brief Result of opening a library definitions file.
struct TOpenReport {
    bool opened = false;                   ///< false: the file itself could not be read
    std::vector<TLibDefsProblem> problems; ///< every problem of every file read
};

/// @brief A library definitions file read whole before it is opened: the
/// check that it can be read and the open itself read it once.
struct TLibDefsFileRead {
    std::string path; ///< absolute
    std::string text;
    unsigned long long device = 0, inode = 0;
    CStringU problem; ///< why it cannot be read; empty when it was read
};

/// @brief One change of a library's definition line, for the actions that
/// change library folders and definitions as one transaction.
struct TLibraryDefinitionChange {
    std::shared_ptr<TContainerDmObject> library; ///< null: a new line in the open file
    CStringU newName;                            ///< new or added name
    CStringU newPath;                            ///< the path as written
    bool remove = false;                         ///< the definition goes
};

/// @brief Per-object result of reserving or locking.
struct TObjectStatus {
    bool success = true;
    CStringU message;
};
using TObjectStatusMap = std::map<std::shared_ptr<TBaseObject>, TObjectStatus>;

/// @brief Maps of objects to new names, as the copy and rename actions take them.
using TViewNameMap = std::map<std::shared_ptr<TContainerDmObject>, std::pair<CStringU, CStringU>, TDmObjectComparator>;
using TCellNameMap = std::map<std::shared_ptr<TContainerDmObject>, CStringU, TDmObjectComparator>;

class TCore;

/// @brief What TCore::FolderInUseProblem says, for many objects at one look
/// at the folders of the design's libraries and definitions files: each
/// object then costs one look at its own folder.
class TFoldersInUse {
public:
    explicit TFoldersInUse(const TCore& core);
    /// @brief As TCore::FolderInUseProblem, for the folders as they were
    /// when this was made.
    CStringU ProblemOf(const TContainerPtr& object) const;

private:
    struct TUse {
        CStringU file;         ///< a definitions file below the folder, or
        TContainerPtr library; ///< a library whose folder this is or lies below it
        bool same = false;     ///< the library's folder is this folder
    };
    /// By the identity of the folder (device, inode), in the order they are said.
    std::map<std::pair<unsigned long long, unsigned long long>, std::vector<TUse>> m_uses;
};

/// @brief The model. All calls on the user-interface thread. Changing
/// operations validate first and throw TModelError with a clear message,
/// leaving disk and model unchanged; they broadcast the change messages of
/// TChangeMessages.h in the documented order before they return.
class TCore {
public:
    /// @brief The one instance (created on first use).
    static TCore& GetInstance();
    /// @brief Tests: drops the instance and everything it holds, without
    /// messages; the next GetInstance makes a fresh one.
    static void ResetInstance();

    TCore();
    ~TCore();
    TCore(const TCore&) = delete;
    TCore& operator=(const TCore&) = delete;

    // ---- the open file -------------------------------------------------------

    bool IsLibDefsLoaded() const { return static_cast<bool>(m_libDefs); }
    /// @brief The open library definitions file, or null.
    TLibDefsPtr GetLibDefs() const { return m_libDefs; }

    /// @brief Opens a library definitions file, replacing the open one
    /// (TPreDestroyMessage<TLibDefs> of that one first). Loads libraries,
    /// cells and views; a TPreLoadObjectMessage/TPostLoadObjectMessage pair
    /// per library and cell. Problems of single lines are reported and the
    /// rest loads; when the file cannot be read, nothing is open afterwards
    /// and report.opened is false.
    TOpenReport OpenLibDefs(const CStringU& path);
    /// @brief OpenLibDefs of a file read by ReadLibDefsForOpen (read again
    /// only when a change left half-way in its folder had to be finished).
    TOpenReport OpenLibDefs(TLibDefsFileRead file);
    /// @brief Reads a library definitions file for OpenLibDefs; its problem
    /// says why it cannot be opened (as LibDefsFileProblem).
    static TLibDefsFileRead ReadLibDefsForOpen(const CStringU& path);
    /// @brief Why a file cannot be opened as a library definitions file (it
    /// is missing, a folder, not a regular file, unreadable), checked without
    /// ever blocking; empty when it can be read.
    static CStringU LibDefsFileProblem(const CStringU& path);
    /// @brief The library definitions files of the design (the open one and
    /// those it includes) whose text on disk is no longer what was read or
    /// last written, a file that is gone included; empty when none is open.
    std::vector<CStringU> GetLibDefsChangedOnDisk() const;
    /// @brief Closes the open file (TPreDestroyMessage<TLibDefs>); nothing when none.
    void CloseLibDefs();
    /// @brief Writes a new library definitions file "folder/fileName" and
    /// broadcasts TPostCreateMessage<TLibDefs> with it (it is not opened).
    TLibDefsPtr CreateLibDefs(const CStringU& fileName, const CStringU& folder);

    // ---- look-ups --------------------------------------------------------------

    /// @brief All libraries of the design in file order (withIncluded false:
    /// only those of the open file itself).
    std::vector<TContainerPtr> GetLibraries(bool withIncluded = true) const;
    TContainerPtr FindLibrary(const CStringU& library) const;
    /// @brief The library definitions file (the open one or an included one)
    /// whose line defines a library, or null when none does.
    TLibDefsPtr FindDefiningLibDefs(const CStringU& library) const;
    TContainerPtr FindCell(const CStringU& library, const CStringU& cell) const;
    TContainerPtr FindView(const CStringU& library, const CStringU& cell, const CStringU& view) const;
    /// @brief The views of a cell whose view type is one of the words, in
    /// the cell's order; an empty list of words takes every view.
    std::vector<TContainerPtr> FindViews(const CStringU& library, const CStringU& cell,
                                         const std::vector<CStringU>& viewTypes) const;
    TCategoryPtr FindCategory(const CStringU& library, const CStringU& category) const;
    /// @brief Why the folder of a library, cell or view may not be removed or
    /// moved: it holds a library definitions file of the design, is also
    /// another library's folder or holds one (or, for a library, does not
    /// exist). Empty when it may.
    /// For many objects, TFoldersInUse looks at the design's folders once.
    CStringU FolderInUseProblem(const TContainerPtr& object) const;
    /// @brief The library whose folder is this folder (after resolving
    /// links), or null.
    TContainerPtr FindLibraryOfFolder(const CStringU& path) const;
    /// @brief The object of an absolute path (library, cell, view, design
    /// file, category, the open file or an included one), or null.
    std::shared_ptr<TBaseObject> FindObjectByPath(const CStringU& path) const;

    /// @brief The object and every view it places, directly or through
    /// others, each once, depth first: for a view the view first; for a cell
    /// the hierarchies of its views; for a library those of its cells.
    /// Masters missing from the design are left out.
    std::vector<TContainerPtr> GetHierarchy(const std::shared_ptr<TBaseObject>& object) const;

    // ---- categories --------------------------------------------------------------

    /// @brief The category registry; null when no file is open.
    std::shared_ptr<TCategories> GetCategories() const;
    /// @brief A library's categories: false the top-level ones, true all.
    std::vector<TCategoryPtr> GetLibraryCategories(const std::shared_ptr<TBaseObject>& library, bool allLevels) const;

    // ---- instances ---------------------------------------------------------------

    /// @brief The masters a view places, in file order (read on each call).
    std::vector<TInstanceRef> GetInstances(const TContainerDmObject& view) const;
    /// @brief Rewrites a view's instances file, then
    /// TPostModifyMessage<TDmObject, eObjectContentsChanged> of the view.
    void SetInstances(const TContainerPtr& view, const std::vector<TInstanceRef>& instances);

    // ---- reservations and disk locks --------------------------------------------

    TObjectStatusMap Reserve(const std::vector<std::shared_ptr<TBaseObject>>& objects, bool forUser);
    TObjectStatusMap Unreserve(const std::vector<std::shared_ptr<TBaseObject>>& objects, bool forUser);
    TObjectStatusMap DiskLock(const std::vector<std::shared_ptr<TBaseObject>>& objects);
    TObjectStatusMap DiskUnlock(const std::vector<std::shared_ptr<TBaseObject>>& objects);
    bool IsCheckedOut(const std::shared_ptr<TBaseObject>& object, bool forUser) const;
    bool IsDiskLocked(const std::shared_ptr<TBaseObject>& object) const;

    /// @brief Judges the way to @p library again, as an open would, where
    /// the open refused it (its folder was then not under version control,
    /// say): it takes changes from now on when the way passes now. A folder
    /// other than the one held keeps the verdict until the next open.
    void JudgeLibraryWayAgain(TContainerDmObject& library);

    // ---- library definitions edits (the open file) ------------------------------

    /// @brief Appends "DEFINE name path" (path as given; relative to the
    /// file's folder when relative) and loads the library:
    /// TPostCreateMessage<TDmObject>, then TPostModifyMessage<TLibDefs, eLibDefsLibraryAdded>.
    TContainerPtr AddLibraryDefinition(const CStringU& name, const CStringU& path);
    /// @brief Removes the member line of a library: TPreDestroyMessage<TDmObject>,
    /// TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>, write, TPostModifyMessage<TLibDefs,
    /// eLibDefsLibraryRemoved>. The folder stays on disk.
    void RemoveLibraryDefinition(const CStringU& name);
    /// @brief Appends "INCLUDE path" and loads it: TPostModifyMessage<TLibDefs, eLibDefsIncludeAdded>.
    /// The problems of the files it read: TakeIncludeProblems.
    TLibDefsPtr IncludeLibDefs(const CStringU& path);
    /// @brief The library folders that @p text, read as the definitions file
    /// @p path, defines: the absolute, clean folders of its DEFINE and
    /// SOFTDEFINE lines (INCLUDE lines are not followed, nothing is looked
    /// at on disk).
    static std::vector<CStringU> LibraryFoldersDefinedIn(const CStringU& path, const std::string& text);
    /// @brief The problems (file, line, reason) of the files the last
    /// IncludeLibDefs read; emptied by the call.
    std::vector<TLibDefsProblem> TakeIncludeProblems();
    /// @brief Removes the line of an included file, named by its absolute path
    /// or as written: TPreModifyMessage<TLibDefs, eLibDefsIncludeRemoved>, write, TPostModifyMessage<TLibDefs,
    /// eLibDefsIncludeRemoved>.
    void RemoveInclude(const CStringU& path);
    /// @brief Exchanges two member lines, each named by a library name or an
    /// included file's path: write, TPostModifyMessage<TLibDefs, eLibDefsListChanged>.
    void SwapMembers(const CStringU& first, const CStringU& second);

    /// @brief For the actions: the library definitions files that the changes
    /// rewrite, each with its new text (absolute path, text), without changing
    /// anything. Throws TModelError when a file is read-only or was changed on
    /// disk since it was read.
    std::vector<std::pair<CStringU, std::string>>
    PlanLibraryDefinitions(const std::vector<TLibraryDefinitionChange>& changes) const;
    /// @brief For the actions: the planned texts are on disk now; the model's
    /// following writes of the same changes only record them.
    void NoteStagedLibraryDefinitions(const std::vector<TLibraryDefinitionChange>& changes);
    /// @brief For the actions: whether @p text is what the model read from
    /// (or last wrote to) the library definitions file @p path.
    bool IsLibraryDefinitionsAsRead(const CStringU& path, const std::string& text) const;
    void ClearStagedLibraryDefinitions();

    // ---- creating and deleting objects ------------------------------------------

    /// @brief Makes the folder (it must not exist, its parent must) and adds
    /// the library's definition as AddLibraryDefinition does.
    TContainerPtr CreateLibrary(const CStringU& name, const CStringU& path);
    /// @brief Makes a cell folder: TPostCreateMessage<TDmObject>.
    TContainerPtr CreateCell(const TContainerPtr& library, const CStringU& name);
    /// @brief Makes a view folder with master.tag and our master file of the
    /// type word: TPostCreateMessage<TDmObject>.
    TContainerPtr CreateView(const TContainerPtr& cell, const CStringU& name, const CStringU& viewType);
    /// @brief Deletes a library (folder and definition), cell or view, or a
    /// design file: TPreDestroyMessage<TDmObject> (for a library followed by
    /// the definition's removal messages), then the disk. Categories keep
    /// their member lines. On a disk failure the object stays in the model
    /// when its folder still exists, and the error says what remains.
    void DeleteObject(const std::shared_ptr<TDmObject>& object);

    // ---- hooks for the copy, rename and delete actions --------------------------

    /// @brief Adds a cell or view folder that now exists on disk under its
    /// parent: reads it with its children, TPostCreateMessage<TDmObject>.
    /// An object of that name already in the model is replaced (pre-destroy
    /// of the old one first).
    TContainerPtr AttachContainer(const TContainerPtr& parent, const CStringU& name);
    /// @brief Adds a design file that now exists on disk: TPostCreateMessage<TDmObject>.
    std::shared_ptr<TDmFile> AttachFile(const TContainerPtr& parent, const CStringU& fileName);
    /// @brief Takes an object out of the model before its folder or file is
    /// removed: TPreDestroyMessage<TDmObject>, then the object leaves; for a
    /// library with removeDefinition also the definition's removal messages
    /// (without it the library leaves the model and its line stays as written).
    void DetachObject(const std::shared_ptr<TDmObject>& object, bool removeDefinition = true);
    /// @brief A library whose folder was renamed on disk: its definition line
    /// is rewritten in place with the new name and path; messages
    /// TPreDestroyMessage<TDmObject> (old), TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>,
    /// write, TPostModifyMessage<TLibDefs, eLibDefsLibraryRemoved>, TPostCreateMessage<TDmObject>
    /// (new, read from disk), TPostModifyMessage<TLibDefs, eLibDefsLibraryAdded>.
    TContainerPtr RenameLibraryDefinition(const TContainerPtr& library, const CStringU& newName,
                                          const CStringU& newPath);
    /// @brief Re-reads a container from disk: TPreDestroyMessage of the old
    /// object, TPostCreateMessage of the new one (libraries keep their
    /// definition line and send no library definitions messages; one whose
    /// folder is gone becomes a missing library).
    TContainerPtr ReloadContainer(const TContainerPtr& container);

    // ---- categories --------------------------------------------------------------

    /// @brief Writes "name.Cat" with the members (cells and categories of the
    /// same library): TPostCreateMessage<TLibraryCategories> when the library
    /// had no category list, TPostCreateMessage<TCategory>; a member category
    /// stops being top-level. Refuses an existing name unless overwrite, and
    /// members that would make a cycle.
    TCategoryPtr CreateCategory(const TContainerPtr& library, const CStringU& name,
                                const std::vector<std::shared_ptr<TBaseObject>>& members, bool overwrite = false);
    /// @brief Adds members (skipping ones already held): write, then one
    /// TPostModifyMessage<TCategory, eCategoryMemberAdded> per added member.
    void AddCategoryMembers(const TCategoryPtr& category, const std::vector<std::shared_ptr<TBaseObject>>& members);
    /// @brief Removes members: write, then one TPostModifyMessage<TCategory, eCategoryMemberRemoved>
    /// per removed member.
    void RemoveCategoryMembers(const TCategoryPtr& category, const std::vector<std::shared_ptr<TBaseObject>>& members);
    /// @brief Renames the category file and the member lines that name it:
    /// TPreModifyMessage<TCategory, eCategoryRenamed>, disk, TPostModifyMessage<TCategory, eCategoryRenamed>.
    /// With overwrite, a category of the new name is replaced in the same
    /// change (with the messages of DeleteCategory for it).
    void RenameCategory(const TCategoryPtr& category, const CStringU& newName, bool overwrite = false);
    /// @brief Deletes the category file and the member lines naming it in
    /// other categories: TPreDestroyMessage<TCategory>; when it was the
    /// library's last category and no order file remains,
    /// TPreDestroyMessage<TLibraryCategories> too.
    void DeleteCategory(const TCategoryPtr& category);
    /// @brief Deletes several categories, of one library or several, as one
    /// change on disk (all or nothing), with the messages of DeleteCategory
    /// for each.
    void DeleteCategories(const std::vector<TCategoryPtr>& categories);
    /// @brief Member lines naming a cell of a library are renamed (newName
    /// non-empty) or removed (empty) in every category of that library, with
    /// the member messages; used when a cell is renamed or deleted.
    void UpdateCellInCategories(const CStringU& library, const CStringU& cell, const CStringU& newName);

    // ---- properties --------------------------------------------------------------

    /// @brief Adds or changes a property of a library, cell or view. An
    /// existing name needs overwrite; the value must suit the type (integer,
    /// float, boolean are checked). Write, then TPostModifyMessage<TProperty, ePropertiesChanged>.
    void SetProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, TPropertyType type,
                     const CStringU& value, bool overwrite);
    /// @brief Changes only the value of an existing property.
    void SetPropertyValue(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& value);
    void DeleteProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name);
    void RenameProperty(const std::shared_ptr<TBaseObject>& object, const CStringU& name, const CStringU& newName,
                        bool overwrite);

    /// @brief The same changes of several objects at once, as one change of
    /// their property files: every object gets it or none does (also when
    /// one object refuses it, or the program is killed half-way). Messages
    /// follow per object, in the order given.
    using TObjects = std::vector<std::shared_ptr<TBaseObject>>;
    void SetProperty(const TObjects& objects, const CStringU& name, TPropertyType type, const CStringU& value,
                     bool overwrite);
    void SetPropertyValue(const TObjects& objects, const CStringU& name, const CStringU& value);
    /// @brief Every object must hold every one of @p names.
    void DeleteProperties(const TObjects& objects, const std::vector<CStringU>& names);
    void RenameProperty(const TObjects& objects, const CStringU& name, const CStringU& newName, bool overwrite);

    // ---- dry-run actions (implemented with the actions) --------------------------

    std::shared_ptr<TInstancesAction> InitiateRenameAction(const TViewNameMap& views, bool updateInstances,
                                                           const std::set<CStringU>& inLibraries, bool overwrite);
    std::shared_ptr<TInstancesAction> InitiateRenameAction(const TCellNameMap& cells, bool updateInstances,
                                                           const std::set<CStringU>& inLibraries, bool overwrite);
    std::shared_ptr<TInstancesAction>
    InitiateCopyAction(const std::vector<std::shared_ptr<TContainerDmObject>>& sources,
                       const std::shared_ptr<qvcs::TVcsObject>& destination, const TViewNameMap& newNames,
                       bool hierarchy, const std::set<CStringU>& skipLibraries, bool replaceInstances, bool overwrite,
                       const TUpdateInstancesInfo& updateInfo, bool manage, const std::set<CStringU>& viewsToCopy,
                       const std::set<CStringU>& viewTypesToCopy);
    std::shared_ptr<TInstancesAction>
    InitiateCopyAction(const std::vector<std::shared_ptr<TContainerDmObject>>& sources,
                       const std::shared_ptr<qvcs::TVcsObject>& destination, const TCellNameMap& newNames,
                       bool hierarchy, const std::set<CStringU>& skipLibraries, bool replaceInstances, bool overwrite,
                       const TUpdateInstancesInfo& updateInfo, bool manage, const std::set<CStringU>& viewsToCopy,
                       const std::set<CStringU>& viewTypesToCopy);

    /// @brief Refuses (TModelError, naming the way out) to make @p what, the
    /// folder @p path of the library @p library (a new library's when
    /// empty) with the mode @p mode before the umask, where one who steers its
    /// way and may write the folder holding it could not write it.
    void RequireMadeWritable(const CStringU& library, const std::string& path, unsigned mode, const CStringU& what);

private:
    /// Appends a line to the top-level library definitions file and writes it;
    /// on a write failure the line is taken back and the error rethrown.
    void AppendLibDefsLine(const TLibDefsLine& line);

    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
    TLibDefsPtr m_libDefs;
    friend class TModelLoader;
    friend class TFoldersInUse;
};

} // namespace qor::core
