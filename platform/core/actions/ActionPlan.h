#pragma once
// Inside of the instances actions: what an action was asked for and what it
// worked out to do. Not for use outside platform/core/actions.

#include "platform/core/TCore.h"
#include "platform/core/actions/TInstancesAction.h"
#include "platform/core/files/InstancesFile.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qor::core::actions {

/// @brief A library, cell or view named by its names (unused names empty).
struct TObjectName {
    TContainerKind kind = TContainerKind::Library;
    CStringU library;
    CStringU cell;
    CStringU view;
    friend bool operator<(const TObjectName& a, const TObjectName& b)
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return std::tie(a.library, a.cell, a.view) < std::tie(b.library, b.cell, b.view);
    }
    friend bool operator==(const TObjectName& a, const TObjectName& b)
    {
        return a.kind == b.kind && a.library == b.library && a.cell == b.cell && a.view == b.view;
    }
    /// @brief "lib", "lib/cell" or "lib/cell/view".
    CStringU Format() const;
};

/// @brief The names of a model container.
TObjectName gNameOf(const TContainerDmObject& object);

/// @brief The model's container of these names, or null.
TContainerPtr gFindByName(const TObjectName& name);
/// @brief Whether the object is (still) the model's object of its names.
bool gIsInModel(const TContainerPtr& object);

/// @brief One source and where it goes.
struct TActionItem {
    TContainerPtr source;
    TObjectName target;
    CStringU targetPath; ///< libraries: the new folder
    bool fromHierarchy = false;
};

/// @brief What an action was asked for.
struct TActionRequest {
    TInstanceActionType type = eCopyAction;
    TContainerKind kind = TContainerKind::Cell;                 ///< kind of the sources
    std::vector<TActionItem> items;                             ///< copy, rename
    std::vector<TContainerPtr> objects;                         ///< delete, replace instances
    std::vector<std::pair<TContainerPtr, TContainerPtr>> pairs; ///< replace instances
    TCopyOptions copy;
    TDeleteOptions remove;
    TUpdateInstancesInfo update; ///< rename (copy: copy.update)
    bool overwrite = false;      ///< rename (copy: copy.overwrite)
    CStringU destinationLibrary; ///< copies of cells and views
    CStringU destinationCell;    ///< copies of views into one cell
    bool remainder = false;      ///< what is left after taking sources out; may be empty
};

/// @brief Old master names to new ones (or to nothing when removing).
struct TMasterMapping {
    std::map<CStringU, CStringU> libraries;
    std::map<std::tuple<CStringU, CStringU>, std::tuple<CStringU, CStringU>> cells;
    std::map<std::tuple<CStringU, CStringU, CStringU>, std::tuple<CStringU, CStringU, CStringU>> views;
    bool remove = false; ///< matching instances are removed (targets ignored)

    void Add(const TObjectName& from, const TObjectName& to);
    bool IsEmpty() const { return libraries.empty() && cells.empty() && views.empty(); }
    /// @brief Whether the master falls under the mapping.
    bool Matches(const TInstanceRef& master) const;
    files::instances::TEdit Apply(const TInstanceRef& master) const;
};

/// @brief What an action worked out to do.
struct TActionPlan {
    std::vector<TActionItem> items;                ///< copies and renames, hierarchy included
    std::map<TObjectName, TContainerPtr> replaced; ///< existing targets that are overwritten
    std::vector<TObjectName> newCells;             ///< cells made for views copied or moved into them
    std::vector<TContainerPtr> removals;           ///< deletes
    std::set<TObjectName> claimed;                 ///< every name the action creates
    TMasterMapping mapping;
    bool rewriteCopies = false; ///< copies get their instances rewritten too
    struct TRewrite {
        TContainerPtr view;
        std::string text;
        std::string before; ///< the text the new one was made from
    };
    std::vector<TRewrite> rewrites; ///< views of the design whose instances change
};

} // namespace qor::core::actions
