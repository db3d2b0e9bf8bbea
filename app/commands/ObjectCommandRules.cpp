#include "app/commands/ObjectCommandRules.h"

#include "app/commands/OpenRule.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TBaseObject.h"

namespace qor::gui {

TObjectList gSelectByKind(const TObjectList& objects, qvcs::TVcsObjectType kind)
{
    TObjectList selected;
    for (const auto& object : objects)
        if (gObjectKind(object) == kind)
            selected.push_back(object);
    return selected;
}

TObjectList gGetSelectedObjectsOfTypes(TTableTab currentTab, const TObjectList& selection,
                                       std::initializer_list<qvcs::TVcsObjectType> kinds)
{
    TObjectList objects;
    for (qvcs::TVcsObjectType kind : kinds) {
        if (kind != qvcs::eVcsFile && gKindOfTable(currentTab) != kind)
            continue;
        const TObjectList ofKind = gSelectByKind(selection, kind);
        objects.insert(objects.end(), ofKind.begin(), ofKind.end());
    }
    return objects;
}

TObjectList gObjectsOfCurrentTab(TTableTab currentTab, const TObjectList& selection)
{
    const std::optional<qvcs::TVcsObjectType> kind = gKindOfTable(currentTab);
    return kind ? gSelectByKind(selection, *kind) : TObjectList();
}

bool gCanCopyOrRename(bool loaded, TTableTab currentTab, const TObjectList& selection)
{
    if (!loaded)
        return false;
    const std::size_t count = gObjectsOfCurrentTab(currentTab, selection).size();
    return currentTab == eLibrariesTab ? count == 1 : count >= 1;
}

bool gCanDelete(bool loaded, TTableTab currentTab, const TObjectList& selection)
{
    return loaded && !gObjectsOfCurrentTab(currentTab, selection).empty();
}

bool gCanReplaceInstances(TTableTab currentTab, const TObjectList& selection)
{
    if (currentTab == eViewsTab && !selection.empty()) {
        for (const auto& object : selection) {
            if (!object)
                continue;
            const CStringU type = object->GetAttributes().Get(CStringU(qor::core::attr::kViewType))->GetValue();
            if (type == CStringU("schematic") || type == CStringU("layout"))
                return true;
        }
        return false;
    }
    return !gGetSelectedObjectsOfTypes(currentTab, selection, {qvcs::eVcsCell, qvcs::eVcsCellView, qvcs::eVcsLibrary})
                .empty();
}

} // namespace qor::gui
