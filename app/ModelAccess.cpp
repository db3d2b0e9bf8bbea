/*
 * Answers the application's model questions through the core singleton: the loaded library
 * definitions' path (empty when none) and a file's precise modification time.
 */
#include "app/ModelAccess.h"

#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/Utils.h"

namespace qor::gui {

CStringU gLoadedLibDefsPath()
{
    const auto libDefs = qor::core::TCore::GetInstance().GetLibDefs();
    return libDefs ? libDefs->GetPath() : CStringU();
}

CStringU gFileTimeText(const CStringU& path)
{
    return qor::core::utils::gGetTime(path, qor::core::utils::eTimeModifiedPrecise);
}

} // namespace qor::gui
