#include "bench/ModelOpen.h"

#include "platform/core/TCore.h"

namespace cellarium::designgen {

using namespace qor::core;

std::int64_t gOpenDesignThroughModel(const std::string& libDefs) {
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
                        views += view->GetKind() == TContainerKind::View;
    return views;
}

void gCloseDesignOfModel() { TCore::ResetInstance(); }

} // namespace cellarium::designgen
