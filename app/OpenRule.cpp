/*
 * Object tests behind the Open command: an object's kind, whether a file is one no viewer opens,
 * and the rule that combines them with the current tab.
 */
#include "app/OpenRule.h"

#include "foundation/Paths.h"
#include "platform/core/TBaseObject.h"

namespace qor::gui {

int gObjectKind(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    // The kind is the underlying object's type cast to int; a null object gives -1.
    return object ? static_cast<int>(object->GetObjectPtr()->GetType()) : -1;
}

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
    // An empty list returns false, so an empty selection never counts as all non-openable.
    if (objects.empty())
        return false;
    for (const auto& object : objects)
        if (!object || !gIsNonOpenableFile(*object))
            return false;
    return true;
}

bool gCanOpenSelection(int currentTab, const TObjectList& selection)
{
    if (selection.empty() || currentTab < 1 || currentTab > 2)
        return false;
    if (currentTab == 1) {
        bool allCells = true;
        for (const auto& object : selection)
            allCells = allCells && gObjectKind(object) == 2;
        if (allCells)
            return false;
    }
    return !gAreAllNonOpenableFiles(selection);
}

} // namespace qor::gui
