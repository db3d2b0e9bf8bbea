#pragma once
/// @file VcsToolHooks.h
/// @brief What the version-control package asks of the program (logging,
/// the command road, reservations, refreshed columns). Installed once at
/// start-up.

#include "platform/vcs/ToolHooks.h"

#include <memory>

namespace qvcs_ctrl {
class TVcsPackage;
}

namespace qor::gui {

class TSpecifics : public qvc_tcl_link::TToolSpecifics, public qvc_tcl_link::TToolSpecificVcsOperations {
public:
    const qvc_tcl_link::TUnixNameSpace& GetNameSpace() const override { return m_nameSpace; }

    void LogMessage(const CStringU& text, bool vcsSource, int level, int severity) override;
    int RunCommand(const CStringU& text) override;
    qvcs::TVcsOperationResult ReserveOrDiskLock(const qvcs::TToolSpecificVcsObjects& objects, bool reserve) override;
    void UnreserveOrDiskUnlock(const qvcs::TToolSpecificVcsObjects& objects, bool reserve) override;
    bool IsReservedOrDiskLocked(const std::shared_ptr<qvcs::TToolSpecificVcsObject>& object, bool reserve) override;
    CStringU FormatCellViewsArgument(const qvcs::TToolSpecificVcsObjects& objects) override;
    /// @brief Sets the columns, logs a "VCSINF" line per record and
    /// broadcasts TVcsInfoModifiedMsg (also for an empty list); nothing
    /// while no library definitions file is open.
    void UpdateVcsInfo(const qvcs::TVcsInfoRecords& records) override;

private:
    qvc_tcl_link::TUnixNameSpace m_nameSpace;
};

/// @brief Makes the one TSpecifics and gives it to the provider and the
/// package (call after TVcsPackage::Create, before SetTclInterpreter).
void gInstallToolHooks(qvcs_ctrl::TVcsPackage& package);

} // namespace qor::gui
