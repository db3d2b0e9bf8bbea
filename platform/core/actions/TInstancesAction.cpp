/*
 * Holds a copy, rename, delete or replace-instances request and turns it into a plan. The
 * constructor derives m_info and runs Check, whose first problem or any exception lands in
 * m_error. Preprocess builds a TActionPlan only while m_error is empty and keeps it only when
 * every planning stage succeeds, so IsObjectPreprocessed answers false until then.
 */
#include "platform/core/actions/TInstancesAction.h"

#include "platform/core/actions/ActionChecks.h"
#include "platform/core/actions/ActionPlan.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace qor::core {

using namespace actions;
using namespace actions::checks;

TInstancesAction::TInstancesAction(std::unique_ptr<TActionRequest> request) : m_request(std::move(request))
{
    const TActionRequest& r = *m_request;
    if (r.type == eCopyAction) {
        TUpdateInstancesInfo update = r.copy.update;
        // For a copy, whether instances are updated comes from replaceInstances, overriding the
        // flag in copy.update; delete and replace-instances requests leave m_info
        // default-constructed.
        update.update = r.copy.replaceInstances;
        std::shared_ptr<qvcs::TVcsObject> destination, destinationCell;
        if (!r.destinationLibrary.IsEmpty())
            destination = std::make_shared<qvcs::TVcsLib>(r.destinationLibrary);
        if (!r.destinationCell.IsEmpty())
            destinationCell = std::make_shared<qvcs::TVcsCell>(r.destinationLibrary, r.destinationCell);
        m_info = TActionInfo(update, r.copy.manage, destination, destinationCell);
    } else if (r.type == eRenameAction) {
        m_info = TActionInfo(r.update, false, nullptr, nullptr);
    }
    try {
        Check();
    } catch (const std::exception& e) {
        m_error = CStringU(e.what());
    }
}

TInstancesAction::~TInstancesAction() = default;

int TInstancesAction::GetActionType() const { return m_request->type; }

void TInstancesAction::Check()
{
    const TActionRequest& r = *m_request;
    TCore& core = TCore::GetInstance();
    if (!core.IsLibDefsLoaded()) {
        m_error = "no library definitions file is open";
        return;
    }
    // Keeps only the first message, so later checks never overwrite the earliest failure.
    auto fail = [this](const CStringU& message) {
        if (m_error.IsEmpty())
            m_error = message;
    };
    if (r.type == eCopyAction || r.type == eRenameAction)
        CheckCopyOrRename(fail);
    else if (r.type == eDeleteAction || r.type == eReplaceInstancesAction)
        CheckObjects(fail);
}

void TInstancesAction::Preprocess()
{
    // Does nothing when called again after success or after a failed check.
    if (m_plan || !m_error.IsEmpty())
        return;
    // Built locally and moved into m_plan only at the end, so a stage that fails or throws leaves
    // m_plan empty.
    auto plan = std::make_unique<TActionPlan>();
    try {
        const TActionRequest& r = *m_request;
        TRewriteReach reach;
        bool planned = true;
        if (r.type == eCopyAction || r.type == eRenameAction)
            planned = PlanCopyOrRename(*plan, reach);
        else if (r.type == eDeleteAction)
            planned = PlanDelete(*plan, reach);
        else if (r.type == eReplaceInstancesAction)
            PlanReplacePairs(*plan);
        // Instance rewrites are planned for every type after its own stage, with the reach that
        // stage may have filled.
        if (!planned || !PlanInstanceRewrites(*plan, reach))
            return;
    } catch (const std::exception& e) {
        m_error = CStringU("cannot prepare the action: ") + CStringU(e.what());
        return;
    }
    m_plan = std::move(plan);
}

bool TInstancesAction::IsObjectPreprocessed(const qvcs::TVcsObject& object) const
{
    return m_plan && m_plan->claimed.count(NameOfVcsObject(object));
}

std::shared_ptr<TInstancesAction> TInstancesAction::WithoutSources(const std::vector<TContainerPtr>& sources) const
{
    // Null sources are skipped; items without a source and null objects are kept, since the
    // predicates test them first.
    std::set<TObjectName> drop;
    for (const TContainerPtr& source : sources)
        if (source)
            drop.insert(gNameOf(*source));
    auto request = std::make_unique<TActionRequest>(*m_request);
    std::erase_if(request->items,
                  [&](const TActionItem& item) { return item.source && drop.count(gNameOf(*item.source)); });
    std::erase_if(request->objects,
                  [&](const TContainerPtr& object) { return object && drop.count(gNameOf(*object)); });
    // The new action goes through the constructor, so the narrowed request is checked again.
    request->remainder = true;
    return std::make_shared<TInstancesAction>(std::move(request));
}

} // namespace qor::core
