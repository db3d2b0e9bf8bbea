/*
 * Implements the version-control target by forwarding each call to the version-control package
 * singleton or its helpers. gVersionControlService returns one function-local static instance,
 * built on first use.
 */
#include "app/commands/VersionControlService.h"

#include "platform/vcs/TVcsPackage.h"
#include "platform/vcs/VcsHelpers.h"

namespace qor::gui {

CStringU TVersionControlService::GetVcsName(const CStringU& path) const { return qvcs::gGetVCSName(path); }

void TVersionControlService::SetPrimaryVersionControl(const CStringU& name)
{
    qvcs_ctrl::TVcsPackage::GetInstance().SetPrimaryVersionControl(name);
}

void TVersionControlService::SetWorkAreaRoot(const CStringU& directory)
{
    qvcs_ctrl::TVcsPackage::GetInstance().GetVcsIfc().SetWorkAreaRoot(directory);
}

qvcs::TToolSpecificVcsObjects TVersionControlService::ToVcsObjects(const TObjectList& objects) const
{
    return gToToolSpecificVcsObjects(objects);
}

TVersionControlService& gVersionControlService()
{
    static TVersionControlService service;
    return service;
}

} // namespace qor::gui
