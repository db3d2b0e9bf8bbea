#pragma once
// The inside of TCore, shared by its source files. Internal.

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/SlashName.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TMessageBroadcaster.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor::core {

namespace detail {
struct TFolderReadAhead;
}
namespace actions {
class TDiskTransaction;
}

struct TCore::TImpl {
    TCore& core;
    std::vector<TContainerPtr> libraries; ///< all libraries, file order
    std::unordered_map<std::string, TContainerPtr> byName;
    /// Each library's defining file and line, as at the last Relink.
    std::unordered_map<const TBaseObject*, std::pair<TLibDefsPtr, std::size_t>> definitions;
    std::shared_ptr<TCategories> categories;

    explicit TImpl(TCore& owner) : core(owner) {}

    // ---- loading (TCoreLoad.cpp) ----
    /// Reads a library definitions file and everything it names; `defined`
    /// holds the names defined so far, `stack` the files being read.
    /// Null with the reason in `error` when the file cannot be read.
    /// `preread`: the file's text as read already (it is not read again).
    TLibDefsPtr ReadLibDefs(const std::string& path, std::unordered_map<std::string, TContainerPtr>& defined,
                            std::vector<detail::TFileId>& stack, bool announce, std::vector<TLibDefsProblem>& problems,
                            std::string& error, const TLibDefsFileRead* preread = nullptr);
    /// Resolves one line (after parsing) into its member; false when it has
    /// a problem (reported through `report`).
    void ResolveLine(TLibDefs& file, TLibDefsLine& line, std::unordered_map<std::string, TContainerPtr>& defined,
                     std::vector<detail::TFileId>& stack, bool announce, std::vector<TLibDefsProblem>& problems,
                     const std::function<void(const CStringU&)>& report, const std::string* resolved = nullptr);
    /// Why a library folder is not there, after its path: " does not exist",
    /// or that its links lead round in a loop.
    static CStringU WhyNoFolder(const std::string& path);
    /// A library whose folder is missing: read-only, empty, path as far as known.
    TContainerPtr MissingLibrary(const CStringU& name, const CStringU& path);
    /// Builds a library with its cells and views from disk.
    /// @p newDefinition: the definition this command writes (the user's).
    TContainerPtr ScanLibrary(const CStringU& name, const std::string& path, bool announce, bool newDefinition = false);
    /// Libraries defined by the file being read, with their folders: filled
    /// when the outermost file has been read.
    std::vector<std::pair<TContainerPtr, std::string>> pendingLibraries;
    int readDepth = 0; ///< library definitions files being read (nested)
    /// The library definitions files read by the outermost read so far
    /// (a file included twice counted twice) and their bytes; how often a
    /// bound was met (only the first is reported).
    std::size_t filesRead = 0;
    long long bytesRead = 0;
    int readBoundReported = 0;
    /// What is said of library and cell folders that could not be read (or
    /// read to their end) while filling: reported once, by the outermost read.
    std::vector<CStringU> unreadableFolders;
    /// Folders below a library or cell that are not shown, as their names
    /// cannot be names of cells or views.
    struct TLeftOutFolders {
        std::string folder; ///< the library or cell folder holding them
        bool inLibrary = false;
        std::vector<std::string> notUtf8, invalid;
    };
    /// Those found while filling: named once, by the outermost read.
    std::vector<TLeftOutFolders> leftOutFolders;
    /// What the open says of them: a sentence per folder and reason, a
    /// bounded number of names in each.
    static std::vector<CStringU> LeftOutNotes(const std::vector<TLeftOutFolders>& leftOut);
    /// Property files past their bound, found while filling: reported once,
    /// by the outermost read.
    std::vector<std::string> oversizeFiles;
    /// The steerers of the definitions files being read, outermost first.
    std::vector<std::vector<detail::TSteerer>> definitionSteerers;
    /// The steerers of the definitions that name each library read (with
    /// their INCLUDE chain): cell and view links are steered by them too.
    /// Kept for the open only, shared by the libraries of one INCLUDE chain.
    std::map<CStringU, std::shared_ptr<const std::vector<detail::TSteerer>>> librarySteerers;
    /// Of each library the open defined: the definitions file and the path as written.
    std::map<CStringU, std::pair<std::string, std::string>> definedPaths;
    /// The steerers of the INCLUDE chain being read, all files together.
    std::shared_ptr<const std::vector<detail::TSteerer>> chainSteerers;
    /// A way refused while reading: judged again once svn was asked (it may
    /// not have made a step), then named once per library by the outermost read.
    struct TSteeredWay {
        CStringU library;
        CStringU what;
        TContainerPtr held; ///< the library whose own way it is; null for a link below one
        std::string path;
        std::vector<detail::TSteerer> steerers; ///< besides those of the path's steps
        detail::TWayVerdict way;
    };
    std::vector<TSteeredWay> steeredWays;
    std::set<CStringU> steeredLibraries;
    /// Keeps the refusing way @p way of @p what in library @p library.
    void NoteSteered(TSteeredWay way);
    /// Asks svn once about the steps only the repository refused, judges
    /// those ways again, and names each still refused, once per library.
    void NameSteeredWays(std::vector<TLibDefsProblem>& problems, const CStringU& file);
    /// The steerers of the definitions naming @p library.
    std::vector<detail::TSteerer> SteerersOfLibrary(const CStringU& library);
    /// Reads the folders of the pending libraries in parallel, then fills
    /// the libraries one by one in definition order.
    void FillPendingLibraries(bool announce);
    /// Fills a library from its folder (as read ahead), announced.
    void FillLibrary(const TContainerPtr& library, bool announce, const detail::TFolderReadAhead* ahead);
    /// Builds a cell or view with its children from disk (or from the
    /// folder as read ahead), not yet inserted.
    TContainerPtr ScanContainer(const TContainerPtr& parent, TContainerKind kind, const CStringU& name, bool announce,
                                const detail::TFolderReadAhead* ahead = nullptr);
    /// Fills a library or cell from its folder (or from the folder as read ahead).
    void FillContainer(const TContainerPtr& container, bool announce, const detail::TFolderReadAhead* ahead = nullptr);
    static void RemoveEndedLeftover(const std::string& folder, const std::string& name);
    /// Problems for libraries that share a folder with an earlier one.
    void WarnSharedFolders(std::vector<TLibDefsProblem>& problems) const;
    /// Recomputes the library list from the lines.
    void Relink();

    // ---- helpers ----
    /// Writes a library definitions file from its lines (after checking that
    /// it is writable and still what was read); a file staged by an action
    /// with the same text is only recorded as written.
    void WriteLibDefs(TLibDefs& file);
    /// The text of a library definitions file with these lines (its own line
    /// end and byte-order mark kept).
    static std::string FormatLibDefs(const TLibDefs& file, const std::vector<TLibDefsLine>& lines);
    /// Throws when the file is read-only or was changed on disk since it was read.
    static void RequireLibDefsWritable(const TLibDefs& file);
    /// The same for the file's current text (null: it cannot be read).
    static void RequireLibDefsAsRead(const TLibDefs& file, const std::string* current);
    /// Whether @p text is what was read from (or last written to) the file.
    static bool IsAsRead(const TLibDefs& file, const std::string& text);
    /// Texts that an action has put in place already (native path to the
    /// texts of the model's writes to come, in order; the last is on disk).
    std::map<std::string, std::deque<std::string>> stagedLibDefs;
    /// Problems of the files read by the last IncludeLibDefs.
    std::vector<TLibDefsProblem> lastIncludeProblems;
    /// Throws when the path's permission bits do not allow writing.
    static void RequireWritable(const std::string& path, const CStringU& what);
    /// Throws when no file is open.
    void RequireOpen() const;
    /// The open file and every file it includes, depth first.
    std::vector<TLibDefsPtr> AllLibDefs() const;
    /// The file and line index that defines a library, or false.
    bool FindDefinition(const CStringU& name, TLibDefsPtr& file, std::size_t& index) const;
    /// The category files changed on disk: forget what was read.
    static void ForgetCategories(const TContainerDmObject& library);
    /// The order file's names after a change: those on disk kept in place
    /// (less categories no longer top-level and @p gone), new top-level ones
    /// after them. @p coming: categories whose files the change makes.
    static std::vector<CStringU> MergedTopOrder(const TLibraryCategories& list, const std::vector<CStringU>& onDisk,
                                                const std::vector<CStringU>& gone,
                                                const std::vector<CStringU>& coming = {});
    /// What the model forgets of a category deleted on disk: its parents
    /// lose it, it goes, its members' cached categories are dropped.
    static void ForgetDeletedCategory(const TContainerPtr& library, const std::shared_ptr<TLibraryCategories>& list,
                                      const TCategoryPtr& category, const std::vector<TCategoryPtr>& parents,
                                      const std::vector<std::shared_ptr<TBaseObject>>& members);
    /// A library's category list goes with its last category.
    static void ForgetListIfEmpty(const TContainerPtr& library, const std::shared_ptr<TLibraryCategories>& list);
    /// What a staged category file is to the change.
    enum class ECategoryFile {
        Existing,  ///< its member lines change
        New,       ///< it must not exist yet
        Replacing, ///< a new category takes the place of the file there
    };
    /// Stages the category file with @p change made to its member lines as
    /// the file holds them now (none for a new or replacing file). The model
    /// holds the new member lines meanwhile (ForgetCategories drops them).
    static void StageCategoryMembers(actions::TDiskTransaction& disk, TCategory& category,
                                     const std::function<void(std::vector<TCategoryMemberName>&)>& change,
                                     ECategoryFile file = ECategoryFile::Existing);
    /// Stages categories.TopCat as the top-level categories of the model
    /// stand, keeping the names another program added (@p coming: category
    /// files the same change makes; @p last: a replaced category, listed
    /// after the others as a new one is).
    static void StageTopCategories(actions::TDiskTransaction& disk, const TLibraryCategories& list,
                                   const std::vector<CStringU>& coming = {}, const CStringU& last = {});
};

/// @brief Broadcast shorthand.
template <class T>
inline void Broadcast(const T& message)
{
    TMessageBroadcaster<T>::BroadcastMessage(message);
}

/// @brief 'text' as a message shows it; of a long text only the start.
inline CStringU Quote(const CStringU& text) { return gQuoteForMessage(text, cMessageQuoteLimit, "'"); }

} // namespace qor::core
