/*
 * Decides whether object commands are enabled by filtering the selection by object kind, using the
 * kind that gKindOfTable ties to the current table tab. The copy, rename and delete rules count
 * only objects of that kind and stop at a small limit. The replace rule reads each view's type
 * attribute on the Views tab.
 */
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
        // Files are collected on any tab, every other kind only when it is the current tab's kind.
        // For example, with kinds {eVcsCell, eVcsLibrary} on a tab whose kind is eVcsCell, only
        // cells are returned.
        if (kind != qvcs::eVcsFile && gKindOfTable(currentTab) != kind)
            continue;
        const TObjectList ofKind = gSelectByKind(selection, kind);
        // The result is grouped in the order the kinds are listed, not in the selection's order.
        objects.insert(objects.end(), ofKind.begin(), ofKind.end());
    }
    return objects;
}

TObjectList gObjectsOfCurrentTab(TTableTab currentTab, const TObjectList& selection)
{
    const std::optional<qvcs::TVcsObjectType> kind = gKindOfTable(currentTab);
    return kind ? gSelectByKind(selection, *kind) : TObjectList();
}

namespace {

// How many objects of the current tab's own kind are selected, counted up to
// limit: the rules ask "none", "one" or "some", and a large selection need
// not be walked (nor copied) to tell.
std::size_t gCountOfCurrentTab(TTableTab currentTab, const TObjectList& selection, std::size_t limit)
{
    const std::optional<qvcs::TVcsObjectType> kind = gKindOfTable(currentTab);
    std::size_t count = 0;
    if (kind)
        for (auto it = selection.begin(); it != selection.end() && count < limit; ++it)
            count += gObjectKind(*it) == *kind ? 1 : 0;
    return count;
}

} // namespace

bool gCanCopyOrRename(bool loaded, TTableTab currentTab, const TObjectList& selection)
{
    if (!loaded)
        return false;
    const std::size_t count = gCountOfCurrentTab(currentTab, selection, 2);
    // A cap of 2 is enough to tell one from several: the Libraries tab needs exactly one object of
    // its kind, other tabs at least one.
    return currentTab == eLibrariesTab ? count == 1 : count >= 1;
}

bool gCanDelete(bool loaded, TTableTab currentTab, const TObjectList& selection)
{
    // A limit of 1 stops the count at the first object of the tab's kind.
    return loaded && gCountOfCurrentTab(currentTab, selection, 1) > 0;
}

bool gCanReplaceInstances(TTableTab currentTab, const TObjectList& selection)
{
    if (currentTab == eViewsTab && !selection.empty()) {
        for (const auto& object : selection) {
            if (!object)
                continue;
            // Null entries are skipped, and a single view typed schematic or layout anywhere in
            // the selection is enough to enable the command.
            const CStringU type = object->GetAttributes().Get(CStringU(qor::core::attr::kViewType))->GetValue();
            if (type == CStringU("schematic") || type == CStringU("layout"))
                return true;
        }
        return false;
    }
    // Off the Views tab, the command needs a selected object of the current tab's kind, and only
    // when that kind is cell, cell view or library.
    return !gGetSelectedObjectsOfTypes(currentTab, selection, {qvcs::eVcsCell, qvcs::eVcsCellView, qvcs::eVcsLibrary})
                .empty();
}

} // namespace qor::gui
