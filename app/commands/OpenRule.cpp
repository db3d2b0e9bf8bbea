/*
 * Decides whether Open applies to a table's selection. Only the Cells and Views tabs qualify, a
 * Cells selection made only of cells is refused, and a selection made only of non-openable files,
 * recognised by exact file name or extension, is refused.
 */
#include "app/commands/OpenRule.h"

#include "foundation/Paths.h"
#include "platform/core/TBaseObject.h"

namespace qor::gui {

bool gIsNonOpenableFile(const qor::core::TBaseObject& object)
{
    const CStringU path = object.GetPath();
    const CStringU name = gGetFileName(path);
    if (name == CStringU("data.dm") || name == CStringU("tech.db"))
        return true;
    const CStringU extension = gGetExtension(path);
    return extension == CStringU("Cat") || extension == CStringU("TopCat");
}

bool gAreAllNonOpenableFiles(const TObjectList& objects)
{
    if (objects.empty())
        return false;
    for (const auto& object : objects)
        if (!object || !gIsNonOpenableFile(*object))
            return false;
    return true;
}

bool gCanOpenSelection(TTableTab currentTab, const TObjectList& selection)
{
    if (selection.empty() || (currentTab != eCellsTab && currentTab != eViewsTab))
        return false;
    if (currentTab == eCellsTab) {
        bool allCells = true;
        // Example: a cell and a file on the Cells tab are not all cells, so the decision falls to
        // the file test below.
        for (const auto& object : selection)
            allCells = allCells && gObjectKind(object) == qvcs::eVcsCell;
        if (allCells)
            return false;
    }
    return !gAreAllNonOpenableFiles(selection);
}

} // namespace qor::gui
