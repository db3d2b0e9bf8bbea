// The instances every kind of action rewrites: which views they are in and
// their new texts.

#include "platform/core/actions/TInstancesAction.h"

#include "platform/core/Utils.h"
#include "platform/core/actions/ActionChecks.h"
#include "platform/core/actions/ActionPlan.h"
#include "platform/core/files/InstancesFile.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace qor::core {

using namespace actions;
using namespace actions::checks;

void TInstancesAction::PlanReplacePairs(TActionPlan& planned)
{
    const TActionRequest& r = *m_request;
    TActionPlan* plan = &planned;
    for (const auto& [from, to] : r.pairs)
        plan->mapping.Add(gNameOf(*from), gNameOf(*to));
}

bool TInstancesAction::PlanInstanceRewrites(TActionPlan& planned, const TRewriteReach& reach)
{
    const TActionRequest& r = *m_request;
    TActionPlan* plan = &planned;
    const auto& scopeLibraries = reach.libraries;
    const bool scopeAll = reach.all, scopeNone = reach.none;
    std::vector<TContainerPtr> scope;
    if (r.type == eReplaceInstancesAction) {
        for (const TContainerPtr& object : r.objects)
            CollectViews(object, scope);
    } else if (!scopeNone) {
        scope = ViewsOfLibraries(scopeAll ? std::set<CStringU>{} : scopeLibraries);
    }
    if (!plan->mapping.IsEmpty()) {
        // A library or cell folder that could not be listed may hold views
        // placing what changes: they cannot be updated, and the user is told.
        std::vector<TContainerPtr> unlisted;
        if (r.type == eReplaceInstancesAction) {
            for (const TContainerPtr& object : r.objects)
                CollectUnlisted(object, unlisted);
        } else if (!scopeNone) {
            for (const TContainerPtr& library : TCore::GetInstance().GetLibraries(true))
                if (scopeAll || scopeLibraries.count(library->GetName()))
                    CollectUnlisted(library, unlisted);
        }
        // What the action removes or replaces, looked up by name: each view
        // costs a few look-ups whatever the number of objects.
        std::set<TObjectName> removedNames;
        for (const TContainerPtr& removed : plan->removals)
            removedNames.insert(gNameOf(*removed));
        std::set<TObjectName> gone = removedNames;
        for (const auto& [target, existing] : plan->replaced)
            gone.insert(target);
        for (const TContainerPtr& container : unlisted)
            if (!IsWithinAny(gNameOf(*container), removedNames))
                m_unreservable.insert(container);
        std::set<TObjectName> seen;
        for (const TContainerPtr& view : scope) {
            TObjectName name = gNameOf(*view);
            if (!seen.insert(name).second)
                continue;
            if (IsWithinAny(name, gone))
                continue;
            fs::path folder = PathOf(*view);
            fs::path file = files::instances::PathIn(folder.string());
            bool missing = false;
            std::string before, problem;
            if (!files::ReadText(files::instances::kKind, file.string(), before, problem, &missing)) {
                if (missing)
                    continue;
                throw std::runtime_error(file.string() + " " + problem);
            }
            auto text =
                files::instances::Rewrite(before, [&](const TInstanceRef& m) { return plan->mapping.Apply(m); });
            if (!text)
                continue;
            // Rewritten from both sides of a conflict, the file would
            // send the markers to every colleague.
            if (const long long line = files::ConflictLine(before)) {
                m_error = gFromStandardUtf8(files::ConflictRefusal(file.string(), line));
                return false;
            }
            if (!IsWritableByUser(folder) || !IsWritableByUser(file) || IsReservedByOther(folder))
                m_unreservable.insert(view);
            else
                plan->rewrites.push_back({view, std::move(*text), std::move(before)});
        }
    }
    return true;
}

} // namespace qor::core
