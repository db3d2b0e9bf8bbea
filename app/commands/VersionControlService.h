#pragma once
/// @file VersionControlService.h
/// @brief The window's version-control target: names, the primary version
/// control, the work area, and the version-control handles of objects.

#include "app/commands/ServiceTargets.h"

namespace qor::gui {

class TVersionControlService : public TVersionControlTarget {
public:
    CStringU GetVcsName(const CStringU& path) const override;
    void SetPrimaryVersionControl(const CStringU& name) override;
    void SetWorkAreaRoot(const CStringU& directory) override;
    qvcs::TToolSpecificVcsObjects ToVcsObjects(const TObjectList& objects) const override;
};

/// @brief The program's one version-control target.
TVersionControlService& gVersionControlService();

} // namespace qor::gui
