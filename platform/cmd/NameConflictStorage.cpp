/*
 * Keeps at most one conflicted copy or rename action for the process, accepts one only while a
 * TNameConflictScope is open, and formats a set of conflicts as message text.
 */
#include "platform/cmd/NameConflictStorage.h"

#include "platform/cmd/DesignLookup.h"

#include "foundation/Format.h"

namespace qor::cmd {

TNameConflictStorage& TNameConflictStorage::GetInstance()
{
    static TNameConflictStorage storage;
    return storage;
}

void TNameConflictStorage::ClearConflicts()
{
    m_conflicts.clear();
    m_action.reset();
}

bool TNameConflictStorage::StoreConflicts(qor::core::TNameConflicts conflicts,
                                          std::shared_ptr<qor::core::TInstancesAction> action)
{
    // The first stored set wins: a later call returns false and drops its conflicts and action,
    // which leaves the caller to fail.
    if (!IsScopeOpen() || HasConflicts() || conflicts.empty())
        return false;
    m_conflicts = std::move(conflicts);
    m_action = std::move(action);
    return true;
}

// Scopes only count up and down, so storing stays allowed until the outermost scope ends.
TNameConflictScope::TNameConflictScope() { ++TNameConflictStorage::GetInstance().m_scopeDepth; }

TNameConflictScope::~TNameConflictScope() { --TNameConflictStorage::GetInstance().m_scopeDepth; }

CStringU gFormatNameConflicts(const qor::core::TNameConflicts& conflicts)
{
    CStringU text;
    for (const auto& [destination, sources] : conflicts) {
        if (!text.IsEmpty())
            text += "\n";
        text += gFormat("    %s exists%s; wanted by", gQuotedName(*destination.GetDestinationObject()),
                        destination.IsReadOnly() ? " (read-only)" : "");
        bool first = true;
        for (const auto& source : sources) {
            text += first ? " " : ", ";
            // A null source prints as "?", so no entry is silently left out of the list.
            text += gFormat("%s", source ? gQuotedName(*source) : CStringU("?"));
            first = false;
        }
    }
    return text;
}

} // namespace qor::cmd
