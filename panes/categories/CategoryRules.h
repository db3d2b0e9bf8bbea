#pragma once
// The rules of the Categories pane that need no window: what a drop does,
// what a delete asks and runs, the member difference of an edit, and the
// containment test that keeps a category from becoming its own ancestor.

#include "foundation/CStringU.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace qor::core {
class TCategory;
}

namespace qor::gui {

/// @brief Kinds of the tree's items.
enum TCategoryItemKind : int {
    eItemLibrary = 0,  ///< a library root
    eItemCategory = 1, ///< a category, at any depth
    eItemCell = 2,     ///< a cell below a category or a root
};

/// @brief What the tree knows about a drag and its target.
struct TDropSituation {
    bool hasDragged = false;
    bool hasTarget = false;
    int draggedKind = eItemCell;
    int targetKind = eItemCategory;
    int draggedParentKind = -1; ///< -1: the dragged item is a root
    bool targetIsDragged = false;
    bool targetIsDraggedParent = false;
    bool targetBelowDragged = false; ///< the target lies in the dragged item's sub-tree
    bool sameRoot = false;
    int selectedCount = 0;
    bool copy = false; ///< Ctrl held
};

enum class TDropPlan {
    Nothing,       ///< the drop runs nothing
    AddOnly,       ///< add the dragged object to the target category
    RemoveThenAdd, ///< remove it from its parent category first, then add
};

/// @brief The plan of a drop by the tree's rules. A category dropped into
/// its own sub-tree is refused. Whether a cell already belongs to the target,
/// or the target already lies inside a dragged category in the model, is the
/// caller's further check.
TDropPlan gDecideDrop(const TDropSituation& situation);

/// @brief True when outer is inner or holds it, directly or through other
/// categories. Safe against a cycle read from disk.
bool gCategoryContains(const std::shared_ptr<qor::core::TCategory>& outer,
                       const std::shared_ptr<qor::core::TCategory>& inner);

/// @brief Names added and removed by an edit of members, each in the
/// program's string order.
struct TMemberDifference {
    std::vector<CStringU> added;
    std::vector<CStringU> removed;
};
TMemberDifference gDiffMembers(const std::set<CStringU>& before, const std::set<CStringU>& now);

/// @brief A category named by its library and its name.
using TCategoryName = std::pair<CStringU, CStringU>;

/// @brief What a Delete asks and names.
struct TCategoryDeletePlan {
    CStringU title;
    CStringU question;
    std::vector<TCategoryName> categories; ///< those not deleted through their library
    std::vector<CStringU> libraries;
    std::size_t count = 0; ///< categories that go, all levels of the libraries included
};

/// @brief The plan for the selected roots and categories; a category whose
/// library is selected too goes through its library only.
/// @param countOfLibrary number of categories of a library at every level
TCategoryDeletePlan gPlanCategoryDelete(const std::set<CStringU>& libraries, const std::set<TCategoryName>& categories,
                                        const std::function<std::size_t(const CStringU&)>& countOfLibrary);

} // namespace qor::gui
