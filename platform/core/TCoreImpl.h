#pragma once
// The inside of TCore, shared by its source files. Internal.

#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TMessageBroadcaster.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qor::core {

struct TCore::TImpl {
    TCore& core;
    std::vector<TContainerPtr> libraries; ///< all libraries, file order
    std::unordered_map<std::string, TContainerPtr> byName;
    std::shared_ptr<TCategories> categories;

    explicit TImpl(TCore& owner) : core(owner) {}

    // ---- loading (TCoreLoad.cpp) ----
    /// Reads a library definitions file and everything it names; `defined`
    /// holds the names defined so far, `stack` the files being read.
    TLibDefsPtr ReadLibDefs(const std::string& path, std::unordered_map<std::string, TContainerPtr>& defined,
                            std::vector<std::string>& stack, bool announce, std::vector<TLibDefsProblem>& problems);
    /// Resolves one line (after parsing) into its member.
    void ResolveLine(TLibDefs& file, TLibDefsLine& line, int number,
                     std::unordered_map<std::string, TContainerPtr>& defined, std::vector<std::string>& stack,
                     bool announce, std::vector<TLibDefsProblem>& problems);
    /// Builds a library with its cells and views from disk.
    TContainerPtr ScanLibrary(const CStringU& name, const std::string& path, bool announce);
    /// Builds a cell or view with its children from disk, not yet inserted.
    TContainerPtr ScanContainer(const TContainerPtr& parent, TContainerKind kind, const CStringU& name, bool announce);
    /// Fills a library or cell from its folder.
    void FillContainer(const TContainerPtr& container, bool announce);
    /// Recomputes the library list from the lines.
    void Relink();

    // ---- helpers ----
    /// Writes a library definitions file from its lines.
    void WriteLibDefs(const TLibDefs& file) const;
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
    /// Rewrites categories.TopCat with the current top-level categories.
    static void WriteTopCategories(const TContainerDmObject& library);
};

/// @brief Broadcast shorthand.
template <class T>
inline void Broadcast(const T& message)
{
    TMessageBroadcaster<T>::BroadcastMessage(message);
}

inline CStringU Quote(const CStringU& text) { return CStringU("'") + text + "'"; }

/// @brief "lib", "lib/cell" or "lib/cell/view" of an object.
CStringU SlashName(const TBaseObject& object);

} // namespace qor::core
