/*
 * Answers the version-control package's requests through the program. Log lines go to the
 * application log, commands go to the running application, and reservations and disk locks go to
 * the model and return as per-object statuses. Refreshed VCS info is applied to the model and then
 * broadcast as a message. gInstallToolHooks shares one TSpecifics between the Tcl-link provider
 * and the package.
 */
#include "app/startup/VcsToolHooks.h"

#include "app/commands/ModelAccess.h"
#include "app/startup/CellariumApp.h"
#include "command/ResultDisplay.h"
#include "panes/GuiMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TMessageBroadcaster.h"
#include "platform/log/Log.h"
#include "platform/vcs/TVcsPackage.h"
#include "platform/vcs/VcsHelpers.h"

#include "foundation/Format.h"

#include <tcl.h>

namespace qor::gui {

namespace {

void gLog(const CStringU& source, const CStringU& text, int level, int type)
{
    if (qlog::TLog* log = qlog::TLog::GetApplicationLog())
        log->Add(qlog::TLogMessage(source, text, static_cast<std::uint64_t>(level), type, CStringU(), 0, false));
}

} // namespace

void TSpecifics::LogMessage(const CStringU& text, bool vcsSource, int level, int severity)
{
    // Severity 1 becomes type 2 and severity 2 becomes type 3; any other severity, 0 for example,
    // becomes type 1.
    const int type = severity == 1 ? 2 : severity == 2 ? 3 : 1;
    gLog(vcsSource ? CStringU("VCS") : CStringU("QOR"), text, level, type);
}

int TSpecifics::RunCommand(const CStringU& text)
{
    TCellariumApp* app = TCellariumApp::GetInstance();
    // Without an application instance, the command fails with a Tcl error instead of running.
    return app ? app->ExecuteCommand(text, eResultLogged) : TCL_ERROR;
}

qvcs::TVcsOperationResult TSpecifics::ReserveOrDiskLock(const qvcs::TToolSpecificVcsObjects& objects, bool reserve)
{
    auto& core = gModel();
    const auto base = gToBaseObjects(objects);
    // reserve chooses reservation (Reserve with true) or disk locking; the same flag picks the
    // matching pair in UnreserveOrDiskUnlock and IsReservedOrDiskLocked.
    const qor::core::TObjectStatusMap statuses = reserve ? core.Reserve(base, true) : core.DiskLock(base);
    qvcs::TVcsOperationResult result;
    for (const auto& [object, status] : statuses)
        result.objects[object] = qvcs::TVcsOperationStatus(status.success, status.message);
    // An object the model reported nothing for was not reserved either.
    for (const auto& object : base)
        if (!statuses.count(object))
            result.statuses.emplace_back(
                false, gFormat("'%s' was not %s", object->GetName(), reserve ? "reserved" : "locked"));
    return result;
}

void TSpecifics::UnreserveOrDiskUnlock(const qvcs::TToolSpecificVcsObjects& objects, bool reserve)
{
    auto& core = gModel();
    const auto base = gToBaseObjects(objects);
    const qor::core::TObjectStatusMap statuses = reserve ? core.Unreserve(base, true) : core.DiskUnlock(base);
    // Failures are only logged, as VCS messages at level 1 with severity 1 (type 2 in LogMessage);
    // the caller learns nothing else.
    for (const auto& [object, status] : statuses)
        if (!status.success)
            LogMessage(status.message, true, 1, 1);
}

bool TSpecifics::IsReservedOrDiskLocked(const std::shared_ptr<qvcs::TToolSpecificVcsObject>& object, bool reserve)
{
    const auto base = std::dynamic_pointer_cast<qor::core::TBaseObject>(object);
    auto& core = gModel();
    // An object that is not a model base object counts as neither reserved nor locked.
    return base && (reserve ? core.IsCheckedOut(base, true) : core.IsDiskLocked(base));
}

CStringU TSpecifics::FormatCellViewsArgument(const qvcs::TToolSpecificVcsObjects& objects)
{
    const qvcs::TVcsTclSanitizedFormatter formatter(" ");
    CStringU names;
    for (const auto& object : objects) {
        const auto vcsObject = object->GetObjectPtr();
        // Only cell views are named, each quoted, for example -lcvs { "a" "b" }; with none, the
        // braces are empty.
        if (vcsObject->GetType() != qvcs::eVcsCellView)
            continue;
        if (!names.IsEmpty())
            names += " ";
        names += "\"" + formatter.FormatObject(*vcsObject) + "\"";
    }
    return gFormat("-lcvs { %s }", names);
}

void TSpecifics::UpdateVcsInfo(const qvcs::TVcsInfoRecords& records)
{
    if (!gModel().IsLibDefsLoaded())
        return;
    // The callback adds each source's lines as one batch of info messages at level 10, and does
    // nothing without an application log.
    const auto matched = gApplyVcsInfo(records, [](const CStringU& source, const std::vector<CStringU>& lines) {
        qlog::TLog* log = qlog::TLog::GetApplicationLog();
        if (log == nullptr)
            return;
        std::vector<qlog::TLogMessage> messages;
        messages.reserve(lines.size());
        for (const CStringU& text : lines)
            messages.emplace_back(source, text, 10, qlog::eLogInfo, CStringU(), 0, false);
        log->AddBatch(messages);
    });
    std::vector<TAppliedVcsInfo> copies;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const qvcs::TVcsInfoRecord& record = records[i];
        // matched is indexed like records; a record past its end gets a null object.
        copies.push_back({i < matched.size() ? matched[i] : nullptr, record.status, record.version1, record.version2,
                          record.lockedBy, record.branch});
    }
    qor::core::TMessageBroadcaster<TVcsInfoModifiedMsg>::BroadcastMessage(TVcsInfoModifiedMsg(std::move(copies)));
}

void gInstallToolHooks(qvcs_ctrl::TVcsPackage& package)
{
    auto specifics = std::make_shared<TSpecifics>();
    qvc_tcl_link::TToolSpecificsProvider::GetInstance().SetToolSpecifics(specifics);
    package.SetToolOperations(specifics);
}

} // namespace qor::gui
