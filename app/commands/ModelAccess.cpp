/*
 * Thin free functions that reach the TCore singleton, read the path of its loaded library
 * definitions, and fetch a file's precise modification-time text.
 */
#include "app/commands/ModelAccess.h"

#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/Utils.h"

namespace qor::gui {

qor::core::TCore& gModel() { return qor::core::TCore::GetInstance(); }

CStringU gLoadedLibDefsPath()
{
    const auto libDefs = gModel().GetLibDefs();
    // A null libDefs yields an empty string, so callers test for emptiness instead of a pointer.
    return libDefs ? libDefs->GetPath() : CStringU();
}

CStringU gFileTimeText(const CStringU& path)
{
    return qor::core::utils::gGetTime(path, qor::core::utils::eTimeModifiedPrecise);
}

} // namespace qor::gui
