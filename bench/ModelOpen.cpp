/*
 * Opens a library-definitions file in a freshly reset model and counts the view containers under
 * each library's cells; closing resets the model again.
 */
#include "bench/ModelOpen.h"

#include "platform/core/TCore.h"

namespace cellarium::designgen {

using namespace qor::core;

std::int64_t gOpenDesignThroughModel(const std::string& libDefs, bool readViewTypes)
{
    // Resetting first makes the count cover only this file, not a design left from an earlier
    // call.
    TCore::ResetInstance();
    TCore& core = TCore::GetInstance();
    if (!core.OpenLibDefs(gFromStandardUtf8(libDefs)).opened)
        return -1;
    std::int64_t views = 0;
    for (const TContainerPtr& library : core.GetLibraries(true))
        for (const TDmObjectPtr& child : library->GetObjects())
            if (auto cell = std::dynamic_pointer_cast<TContainerDmObject>(child))
                for (const TDmObjectPtr& grandChild : cell->GetObjects())
                    if (auto view = std::dynamic_pointer_cast<TContainerDmObject>(grandChild))
                        if (view->GetKind() == TContainerKind::View) {
                            ++views;
                            // With readViewTypes, each view is counted and then uncounted when its
                            // type comes back empty, so such views add nothing.
                            if (readViewTypes && view->GetViewType().IsEmpty())
                                --views; // a view whose type could not be read does not count
                        }
    return views;
}

void gCloseDesignOfModel() { TCore::ResetInstance(); }

} // namespace cellarium::designgen
