#pragma once
/// @file ConflictRules.h
/// @brief The rows of the conflict resolution dialog and the rules that
/// decide, after every choice and every typed name, which rows still clash
/// and whether OK may be pressed. No widgets here: the dialog shows these
/// rows and hands every edit to them.
///
/// A destination row stands for an existing object that sources would take
/// the name of; its children are those sources. A source row shows the names
/// it would get (at first the destination's). Every editable destination
/// starts at "Delete" (overwritten), a read-only one at "Preserve"; every
/// source starts at "Proceed". A row is unresolved while it clashes with
/// another row (equal new names) or while its new name is not free.

#include "foundation/CStringU.h"
#include "platform/core/TCore.h"
#include "platform/core/actions/TNameConflictDestination.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace qor::gui {

/// @brief Resolution words; plain texts, never translated (they are values).
const std::vector<CStringU>& gDestinationResolutions();  ///< "Delete", "Preserve", "Rename to"
const std::vector<CStringU>& gCopySourceResolutions();   ///< "Proceed", "Skip", "Copy as"
const std::vector<CStringU>& gRenameSourceResolutions(); ///< "Proceed", "Skip", "Rename to"

struct TConflictRow {
    int id = 0;
    int parent = -1; ///< -1 on destination rows
    std::vector<int> children;
    std::shared_ptr<qor::core::TContainerDmObject> object;
    bool destination = false;
    bool readOnly = false;
    bool viewRow = false;
    CStringU displayName; ///< the object's "/" name (column 0)
    CStringU library;     ///< the destination's library (column 3)
    CStringU recordCell;  ///< the destination's names, which a row restores
    CStringU recordView;
    CStringU cell; ///< the new names as shown and edited (columns 4, 5)
    CStringU view;
    bool cellBold = false;
    bool viewBold = false;
    CStringU resolution;
    bool editable = true;
    bool resolved = true;
    std::set<int> clashes;
};

/// @brief Whether a new name is free in the destination: no such object and
/// not claimed by the conflicted action. An empty name is never free.
using TNameFreeCheck = std::function<bool(const CStringU& library, const CStringU& cell, const CStringU& view)>;

/// @brief The check against the model and the conflicted action; the model
/// must outlive the check.
TNameFreeCheck gMakeModelNameFreeCheck(const qor::core::TCore& model,
                                       const std::shared_ptr<qor::core::TInstancesAction>& action);

/// @brief The user's decisions after OK: the ten maps the runner and the
/// command texts are built from.
struct TConflictDecisions {
    qor::core::TViewNameMap destinationViewRenames, sourceViewRenames, overwritingViewRenames, sourceViewCopies,
        overwritingViewCopies;
    qor::core::TCellNameMap destinationCellRenames, sourceCellRenames, overwritingCellRenames, sourceCellCopies,
        overwritingCellCopies;
};

class TConflictRules {
public:
    /// @param actionType 0 copy, anything else a rename
    TConflictRules(int actionType, TNameFreeCheck nameFree);

    /// @brief Builds all rows from the conflicts (map order, sources in order)
    /// and runs the starting resolutions.
    void AddRecords(const qor::core::TNameConflicts& conflicts);
    /// @brief Removes every row and empties the unresolved set.
    void Clear();

    int GetActionType() const { return m_actionType; }
    const std::vector<TConflictRow>& Rows() const { return m_rows; }
    const TConflictRow& Row(int id) const { return m_rows.at(static_cast<std::size_t>(id)); }
    /// @brief Destination rows in order.
    std::vector<int> TopRows() const;
    /// @brief The words a row may choose from; empty for a read-only destination.
    const std::vector<CStringU>& ResolutionWords(int id) const;
    /// @brief The rename word of a row: "Rename to" for a destination and in
    /// a rename, "Copy as" for a source of a copy.
    CStringU RenameResolution(int id) const;

    /// @brief A resolution chosen (also by a program): the word's handler runs;
    /// a word without handler only sets the text.
    void SetResolution(int id, const CStringU& word);
    /// @brief A new name typed: the edited names show bold and the row's
    /// rename word is chosen, which checks the names.
    void EditNames(int id, const CStringU& cell, const CStringU& view);

    bool IsUnresolved(int id) const { return m_unresolved.count(id) != 0; }
    std::size_t UnresolvedCount() const { return m_unresolved.size(); }
    /// @brief OK may be pressed: no row is unresolved.
    bool IsOkAllowed() const { return m_unresolved.empty(); }
    /// @brief Looks: column 0 red, columns 4 and 5 red.
    bool IsNameRed(int id) const;
    bool AreNewNamesRed(int id) const { return !Row(id).clashes.empty(); }

    /// @brief Number of rows in conflict: every destination and source.
    int ConflictCount() const { return static_cast<int>(m_rows.size()); }

    /// @brief The decisions: destinations renamed, sources by action type and
    /// by whether their destination is deleted; skipped sources left out.
    TConflictDecisions Collect() const;

private:
    TConflictRow& R(int id) { return m_rows.at(static_cast<std::size_t>(id)); }
    void AddClash(int a, int b);
    void RemoveClash(int a, int b);
    void Compare(int a, int b);
    void Settle(int id);
    void ClearNewNames(int id);
    void RestoreNames(int id);
    bool IsNewNameFree(int id) const;
    void UpdateDestinationRow(int source);
    void CompareWithFamily(int source);

    void ApplyDelete(int id);
    void ApplyPreserve(int id);
    void ApplyProceed(int id);
    void ApplySkip(int id);
    void ApplyDestinationRename(int id);
    void ApplyCopyAs(int id);

    int m_actionType;
    TNameFreeCheck m_nameFree;
    std::vector<TConflictRow> m_rows;
    std::set<int> m_unresolved;
};

} // namespace qor::gui
