#pragma once
// Name conflicts left by a cell or view copy or rename for the GUI to
// resolve.
//
// A copy or rename that meets existing names changes nothing. Inside a
// conflict scope (TNameConflictScope, opened by the main window's copy,
// rename and delete handlers around their dialog) it stores here the clashes
// and the same action without the clashing sources, and the command succeeds
// with an empty result; the handler then runs the conflict resolution, which
// runs the stored action itself together with the commands of the chosen
// resolutions (and nothing on Cancel). Outside a scope (a typed command, a
// script) the command fails with a message listing the clashes instead.
//
// The storage holds one conflicted action: a second command that meets
// conflicts while the storage still holds some fails like a command outside
// a scope. UI thread only.

#include "platform/core/actions/TNameConflictDestination.h"

#include "foundation/CStringU.h"

#include <memory>

namespace qor::core {
class TInstancesAction;
}

namespace qor::cmd {

class TNameConflictStorage {
public:
    /// @brief The process-wide storage.
    static TNameConflictStorage& GetInstance();

    /// @brief Every clashing destination with the sources that would take its
    /// name; empty when nothing is stored.
    const qor::core::TNameConflicts& GetNameConflicts() const { return m_conflicts; }
    /// @brief The action that met the conflicts, without the clashing
    /// sources (it may have no source left, then its Run changes nothing),
    /// already preprocessed; null when nothing is stored.
    std::shared_ptr<qor::core::TInstancesAction> GetConflictedAction() const { return m_action; }
    bool HasConflicts() const { return !m_conflicts.empty(); }
    /// @brief Forgets the conflicts and the action.
    void ClearConflicts();

    /// @brief Whether a conflict scope is open, so a command may store its
    /// conflicts here instead of failing.
    bool IsScopeOpen() const { return m_scopeDepth > 0; }
    /// @brief Stores the conflicts and the action without the clashing
    /// sources. Only while a scope is open and nothing is stored.
    /// @return false (nothing stored) when no scope is open, conflicts are
    ///         already stored, or conflicts is empty.
    bool StoreConflicts(qor::core::TNameConflicts conflicts, std::shared_ptr<qor::core::TInstancesAction> action);

private:
    friend class TNameConflictScope;
    TNameConflictStorage() = default;

    qor::core::TNameConflicts m_conflicts;
    std::shared_ptr<qor::core::TInstancesAction> m_action;
    int m_scopeDepth = 0;
};

/// @brief While an object of this class lives, cell and view copies and
/// renames store their name conflicts in TNameConflictStorage instead of
/// failing. Scopes nest. Open it around the dialog that issues the commands,
/// not around the conflict resolution that follows.
class TNameConflictScope {
public:
    TNameConflictScope();
    ~TNameConflictScope();
    TNameConflictScope(const TNameConflictScope&) = delete;
    TNameConflictScope& operator=(const TNameConflictScope&) = delete;
};

/// @brief The clashes as text for an error message: one line per
/// destination, "lib/cell/view" followed by the sources that would take its
/// name; destinations in storage order.
CStringU gFormatNameConflicts(const qor::core::TNameConflicts& conflicts);

} // namespace qor::cmd
