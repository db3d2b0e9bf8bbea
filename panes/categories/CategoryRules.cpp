/*
 * Implements the Categories pane's rules that need no window. gDecideDrop turns a drag's situation
 * into a plan, and gCategoryContains walks category members to test nesting. gDiffMembers splits
 * an edit into added and removed names, and gPlanCategoryDelete builds the delete prompt's names,
 * count and texts. The functions share no state and may be called in any order.
 */
#include "panes/categories/CategoryRules.h"

#include "foundation/Format.h"
#include "platform/core/TCategory.h"
#include "platform/ctrl/Translate.h"

#include <algorithm>

namespace qor::gui {

TDropPlan gDecideDrop(const TDropSituation& s)
{
    // Each check returns Nothing early, so later checks may assume a distinct dragged item and
    // target.
    if (!s.hasDragged || !s.hasTarget || s.targetIsDragged || s.targetIsDraggedParent)
        return TDropPlan::Nothing;
    if (s.draggedKind == eItemLibrary || s.targetKind != eItemCategory)
        return TDropPlan::Nothing;
    // Only a single selected item dropped within its own library root is accepted.
    if (s.selectedCount != 1 || !s.sameRoot)
        return TDropPlan::Nothing;
    if (s.draggedKind == eItemCategory && s.targetBelowDragged)
        return TDropPlan::Nothing; // a category never goes into itself
    // A move without Ctrl out of a category removes it there first; an item whose parent is a root
    // or absent is only added.
    if (!s.copy && s.draggedParentKind == eItemCategory)
        return TDropPlan::RemoveThenAdd;
    return TDropPlan::AddOnly;
}

bool gCategoryContains(const std::shared_ptr<qor::core::TCategory>& outer,
                       const std::shared_ptr<qor::core::TCategory>& inner)
{
    if (!outer || !inner)
        return false;
    std::vector<std::shared_ptr<qor::core::TCategory>> stack{outer};
    std::set<const qor::core::TCategory*> visited;
    while (!stack.empty()) {
        auto category = stack.back();
        stack.pop_back();
        // Matching by library and name as well as by pointer catches a separate object for the
        // same category.
        if (category == inner ||
            (category->GetName() == inner->GetName() && category->GetLibraryName() == inner->GetLibraryName()))
            return true;
        // The visited set ends the walk on a cycle; the match test runs first, so a revisited
        // match still returns true.
        if (!visited.insert(category.get()).second)
            continue;
        for (const auto& member : category->GetMembers())
            if (qor::core::gIsCategory(member))
                stack.push_back(std::static_pointer_cast<qor::core::TCategory>(member));
    }
    return false;
}

TMemberDifference gDiffMembers(const std::set<CStringU>& before, const std::set<CStringU>& now)
{
    TMemberDifference difference;
    // Both sets are sorted, so before {a,b} and now {b,c} give added {c} and removed {a}, each in
    // order.
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(difference.added));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(difference.removed));
    return difference;
}

TCategoryDeletePlan gPlanCategoryDelete(const std::set<CStringU>& libraries, const std::set<TCategoryName>& categories,
                                        const std::function<std::size_t(const CStringU&)>& countOfLibrary)
{
    TCategoryDeletePlan plan;
    // A category whose library is also selected is left out, because deleting the library covers
    // it.
    for (const TCategoryName& category : categories)
        if (libraries.count(category.first) == 0)
            plan.categories.push_back(category);
    plan.libraries.assign(libraries.begin(), libraries.end());
    plan.count = plan.categories.size();
    for (const CStringU& library : plan.libraries)
        plan.count += countOfLibrary ? countOfLibrary(library) : 0;
    // The singular wording applies only to exactly one category with no library.
    if (plan.categories.size() == 1 && plan.libraries.empty()) {
        plan.title = gFormat(qlang::gTranslateU("__$$Translatable$$_Delete Category \"%s/%s\""),
                             plan.categories.front().first, plan.categories.front().second);
        plan.question = qlang::gTranslateU("__$$Translatable$$_Do you want to delete selected category?");
    } else {
        plan.title =
            gFormat(qlang::gTranslateU("__$$Translatable$$_Delete %s Categories"), gFormat(CStringU("%u"), plan.count));
        plan.question = qlang::gTranslateU("__$$Translatable$$_Do you want to delete selected categories?");
    }
    return plan;
}

} // namespace qor::gui
