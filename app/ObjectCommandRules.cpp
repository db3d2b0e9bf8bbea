/*
 * Decides, from the current tab and the selection, whether object commands apply and which objects
 * they act on. Objects are matched by kind through gObjectKind, and each kind maps to a tab
 * through gObjectKindToTab. The gCan tests build on gObjectsOfCurrentTab and
 * gGetSelectedObjectsOfTypes.
 */
#include "app/ObjectCommandRules.h"

#include "app/OpenRule.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TBaseObject.h"

namespace qor::gui {

int gObjectKindToTab(int kind)
{
    switch (kind) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return -1;
    }
}

TObjectList gSelectByKind(const TObjectList& objects, int kind)
{
    TObjectList selected;
    for (const auto& object : objects)
        if (gObjectKind(object) == kind)
            selected.push_back(object);
    return selected;
}

TObjectList gGetSelectedObjectsOfTypes(int currentTab, const TObjectList& selection, std::initializer_list<int> kinds)
{
    TObjectList objects;
    for (int kind : kinds) {
        // Kind 0 (files) is always taken; other kinds only when their tab is current. For example,
        // on tab 1 with kinds {2, 3, 1}, only cells are collected.
        if (kind != 0 && gObjectKindToTab(kind) != currentTab)
            continue;
        const TObjectList ofKind = gSelectByKind(selection, kind);
        objects.insert(objects.end(), ofKind.begin(), ofKind.end());
    }
    return objects;
}

TObjectList gObjectsOfCurrentTab(int currentTab, const TObjectList& selection)
{
    // Tab n holds kind n+1, so tab 1 selects cells (kind 2); any other tab gives nothing.
    if (currentTab < 0 || currentTab > 2)
        return {};
    return gSelectByKind(selection, currentTab + 1);
}

bool gCanCopyOrRename(bool loaded, int currentTab, const TObjectList& selection)
{
    if (!loaded)
        return false;
    const std::size_t count = gObjectsOfCurrentTab(currentTab, selection).size();
    // On Libraries exactly one library must be selected; on Cells or Views one or more.
    return currentTab == 0 ? count == 1 : count >= 1;
}

bool gCanDelete(bool loaded, int currentTab, const TObjectList& selection)
{
    return loaded && !gObjectsOfCurrentTab(currentTab, selection).empty();
}

bool gCanReplaceInstances(int currentTab, const TObjectList& selection)
{
    // On Views, null entries are skipped. The first view whose view-type attribute is schematic or
    // layout enables the command.
    if (currentTab == 2 && !selection.empty()) {
        for (const auto& object : selection) {
            if (!object)
                continue;
            const CStringU type = object->GetAttributes().Get(CStringU(qor::core::attr::kViewType))->GetValue();
            if (type == CStringU("schematic") || type == CStringU("layout"))
                return true;
        }
        return false;
    }
    return !gGetSelectedObjectsOfTypes(currentTab, selection, {2, 3, 1}).empty();
}

} // namespace qor::gui
