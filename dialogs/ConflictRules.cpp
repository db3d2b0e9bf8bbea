/*
 * Keeps the conflict rows in one flat vector, where an id is the row's position and each
 * destination comes before its sources, plus a set of unresolved ids. Every resolution word has a
 * handler that sets the row's names, adds or removes clashes with related rows, and settles the
 * row. Handlers for sources then update whether their destination stays unlocked. A clash is
 * always stored on both rows. A row leaves the unresolved set only when it is resolved and has no
 * clashes. Collect turns the final rows into the maps of the decisions.
 */
#include "dialogs/ConflictRules.h"

#include "platform/core/actions/TInstancesAction.h"
#include "platform/vcsobj/TVcsObjectKinds.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <utility>

namespace qor::gui {

namespace {

// SetResolution picks a handler by comparing the stored text with these words, so any other text
// only sets the resolution.
const CStringU cDelete("Delete");
const CStringU cPreserve("Preserve");
const CStringU cRenameTo("Rename to");
const CStringU cProceed("Proceed");
const CStringU cSkip("Skip");
const CStringU cCopyAs("Copy as");

} // namespace

// Each list is built once on first call and returned by reference in this order.
const std::vector<CStringU>& gDestinationResolutions()
{
    static const std::vector<CStringU> words{cDelete, cPreserve, cRenameTo};
    return words;
}

const std::vector<CStringU>& gCopySourceResolutions()
{
    static const std::vector<CStringU> words{cProceed, cSkip, cCopyAs};
    return words;
}

const std::vector<CStringU>& gRenameSourceResolutions()
{
    static const std::vector<CStringU> words{cProceed, cSkip, cRenameTo};
    return words;
}

TNameFreeCheck gMakeModelNameFreeCheck(const qor::core::TCore& model,
                                       const std::shared_ptr<qor::core::TInstancesAction>& action)
{
    // The model is captured by reference and the action's shared pointer by value, so the model
    // must outlive the check. A name is taken if the model finds it or the action has already
    // preprocessed that object; with no action only the model is asked.
    return [&core = model, action](const CStringU& library, const CStringU& cell, const CStringU& view) {
        if (cell.IsEmpty())
            return false;
        // An empty view checks the cell alone; otherwise only the view under that cell is checked.
        if (view.IsEmpty()) {
            if (core.FindCell(library, cell))
                return false;
            return !(action && action->IsObjectPreprocessed(qvcs::TVcsCell(library, cell)));
        }
        if (core.FindView(library, cell, view))
            return false;
        return !(action && action->IsObjectPreprocessed(qvcs::TVcsCellView(library, cell, view)));
    };
}

TConflictRules::TConflictRules(int actionType, TNameFreeCheck nameFree)
    : m_actionType(actionType), m_nameFree(std::move(nameFree))
{}

void TConflictRules::Clear()
{
    m_rows.clear();
    m_unresolved.clear();
}

void TConflictRules::AddRecords(const qor::core::TNameConflicts& conflicts)
{
    const qvcs::TVcsObjectNameFormatter slashName("/");
    for (const auto& [destination, sources] : conflicts) {
        const auto& object = destination.GetDestinationObject();
        TConflictRow row;
        // Ids are positions in m_rows; Row and R index by them.
        row.id = static_cast<int>(m_rows.size());
        row.object = object;
        row.destination = true;
        row.readOnly = destination.IsReadOnly();
        row.viewRow = object->GetKind() == qor::core::TContainerKind::View;
        row.displayName = object->GetName(slashName);
        row.library = object->GetLibraryName();
        row.recordCell = object->GetCellName();
        // Cell rows keep an empty view, so comparing two cell rows tests the cell only.
        row.recordView = row.viewRow ? object->GetViewName() : CStringU();
        row.cell = row.recordCell;
        row.view = row.recordView;
        row.editable = !row.readOnly;
        const int parent = row.id;
        m_rows.push_back(std::move(row));
        // This runs before the sources exist. Delete empties the names, so proceeding sources
        // don't clash with it. Preserve keeps them, so each source of a read-only destination
        // starts clashing with it.
        SetResolution(parent, m_rows[parent].readOnly ? cPreserve : cDelete);
        for (const auto& source : sources) {
            TConflictRow child;
            child.id = static_cast<int>(m_rows.size());
            child.parent = parent;
            child.object = source;
            // Sources take the destination's record names and view flag, so Proceed gives a source
            // exactly the destination's name.
            child.viewRow = m_rows[parent].viewRow;
            child.displayName = source->GetName(slashName);
            child.library = m_rows[parent].library;
            child.recordCell = m_rows[parent].recordCell;
            child.recordView = m_rows[parent].recordView;
            child.cell = child.recordCell;
            child.view = child.recordView;
            const int id = child.id;
            m_rows.push_back(std::move(child));
            m_rows[parent].children.push_back(id);
            // Each source is compared with those added before it. Example: an editable destination
            // D has sources S1 and S2. D is deleted with empty names, S1 proceeds with no clash,
            // then S2 clashes with S1, and both become unresolved.
            SetResolution(id, cProceed);
        }
    }
}

std::vector<int> TConflictRules::TopRows() const
{
    std::vector<int> top;
    for (const TConflictRow& row : m_rows)
        if (row.destination)
            top.push_back(row.id);
    return top;
}

const std::vector<CStringU>& TConflictRules::ResolutionWords(int id) const
{
    static const std::vector<CStringU> none;
    const TConflictRow& row = Row(id);
    if (row.destination)
        return row.readOnly ? none : gDestinationResolutions();
    return m_actionType == 0 ? gCopySourceResolutions() : gRenameSourceResolutions();
}

CStringU TConflictRules::RenameResolution(int id) const
{
    // "Copy as" only for a source when the action type is 0; everything else uses "Rename to".
    return Row(id).destination || m_actionType != 0 ? cRenameTo : cCopyAs;
}

void TConflictRules::SetResolution(int id, const CStringU& word)
{
    TConflictRow& row = R(id);
    // The word is stored before its handler runs. A handler may call SetResolution again, e.g. a
    // rename back to the record names becomes Preserve or Proceed, and that later word stays.
    row.resolution = word;
    if (word == cDelete)
        ApplyDelete(id);
    else if (word == cPreserve)
        ApplyPreserve(id);
    else if (word == cProceed)
        ApplyProceed(id);
    else if (word == cSkip)
        ApplySkip(id);
    else if (word == cRenameTo)
        row.destination ? ApplyDestinationRename(id) : ApplyCopyAs(id);
    else if (word == cCopyAs)
        ApplyCopyAs(id);
}

void TConflictRules::EditNames(int id, const CStringU& cell, const CStringU& view)
{
    TConflictRow& row = R(id);
    // A locked or read-only destination ignores typed names entirely, leaving its names and
    // resolution as they were.
    if (row.destination && !row.editable)
        return;
    // Bold marks a real change only. RestoreNames is the one place that clears it.
    if (!(cell == row.cell)) {
        row.cell = cell;
        row.cellBold = true;
    }
    if (row.viewRow && !(view == row.view)) {
        row.view = view;
        row.viewBold = true;
    }
    // Always switches to the rename word. If the names now equal the record, its handler falls
    // back to Preserve or Proceed, which restores names and bold.
    SetResolution(id, RenameResolution(id));
}

bool TConflictRules::IsNameRed(int id) const
{
    const TConflictRow& row = Row(id);
    return !row.clashes.empty() || !row.resolved;
}

void TConflictRules::AddClash(int a, int b)
{
    R(a).clashes.insert(b);
    R(b).clashes.insert(a);
    // Both rows enter the unresolved set at once.
    m_unresolved.insert(a);
    m_unresolved.insert(b);
}

void TConflictRules::RemoveClash(int a, int b)
{
    R(a).clashes.erase(b);
    R(b).clashes.erase(a);
    // A row leaves the set only if no clash remains and it is resolved; a row resolved as not free
    // stays.
    for (int id : {a, b})
        if (Row(id).clashes.empty() && Row(id).resolved)
            m_unresolved.erase(id);
}

void TConflictRules::Compare(int a, int b)
{
    const TConflictRow& x = Row(a);
    const TConflictRow& y = Row(b);
    if (x.cell == y.cell && x.view == y.view)
        AddClash(a, b);
    else
        RemoveClash(a, b);
}

// A resolved row that still clashes stays in the set, since AddClash put it there.
void TConflictRules::Settle(int id)
{
    const TConflictRow& row = Row(id);
    if (!row.resolved)
        m_unresolved.insert(id);
    else if (row.clashes.empty())
        m_unresolved.erase(id);
}

void TConflictRules::ClearNewNames(int id)
{
    TConflictRow& row = R(id);
    row.cell.Empty();
    if (row.viewRow)
        row.view.Empty();
}

void TConflictRules::RestoreNames(int id)
{
    TConflictRow& row = R(id);
    row.cell = row.recordCell;
    row.cellBold = false;
    if (row.viewRow) {
        row.view = row.recordView;
        row.viewBold = false;
    }
}

bool TConflictRules::IsNewNameFree(int id) const
{
    const TConflictRow& row = Row(id);
    // A row with an emptied name is not free without asking the check; with no check, any
    // non-empty name counts as free.
    if (row.cell.IsEmpty() || (row.viewRow && row.view.IsEmpty()))
        return false;
    return m_nameFree ? m_nameFree(row.library, row.cell, row.viewRow ? row.view : CStringU()) : true;
}

void TConflictRules::CompareWithFamily(int source)
{
    // Only for sources: a destination's parent is -1, and Row(-1) throws.
    const int parent = Row(source).parent;
    Compare(source, parent);
    for (int sibling : Row(parent).children)
        if (sibling != source)
            Compare(source, sibling);
}

void TConflictRules::UpdateDestinationRow(int source)
{
    const int parent = Row(source).parent;
    for (int child : Row(parent).children) {
        // Only an exact Proceed counts; a source given a new name, or skipped, doesn't take the
        // destination's name.
        if (Row(child).resolution == cProceed) {
            R(parent).editable = !Row(parent).readOnly;
            return;
        }
    }
    // With no source taking its name the destination has nothing to give way
    // to: it is kept as it is.
    SetResolution(parent, cPreserve);
    R(parent).editable = false;
}

void TConflictRules::ApplyDelete(int id)
{
    ClearNewNames(id);
    // A copy is iterated because RemoveClash erases from this set while the loop runs.
    const std::set<int> clashes = Row(id).clashes;
    for (int other : clashes)
        RemoveClash(id, other);
    R(id).resolved = true;
    Settle(id);
}

void TConflictRules::ApplyPreserve(int id)
{
    RestoreNames(id);
    // Restored names equal those of every proceeding source, so each of these now clashes with the
    // destination; sources with other names drop their clash.
    for (int child : Row(id).children)
        Compare(id, child);
    R(id).resolved = true;
    Settle(id);
}

void TConflictRules::ApplyProceed(int id)
{
    RestoreNames(id);
    CompareWithFamily(id);
    R(id).resolved = true;
    Settle(id);
    UpdateDestinationRow(id);
}

void TConflictRules::ApplySkip(int id)
{
    ClearNewNames(id);
    // A skipped source takes no name, so its names are emptied and every clash it had is dropped,
    // starting with its destination.
    RemoveClash(Row(id).parent, id);
    const std::set<int> clashes = Row(id).clashes;
    for (int other : clashes)
        RemoveClash(id, other);
    R(id).resolved = true;
    Settle(id);
    UpdateDestinationRow(id);
}

void TConflictRules::ApplyDestinationRename(int id)
{
    const TConflictRow& row = Row(id);
    // Typing back the record names turns the rename into Preserve.
    if (row.cell == row.recordCell && row.view == row.recordView) {
        SetResolution(id, cPreserve);
        return;
    }
    for (int child : row.children)
        Compare(id, child);
    // Clashes with its own sources come from Compare; the free check asks only the model and the
    // action.
    R(id).resolved = IsNewNameFree(id);
    Settle(id);
}

void TConflictRules::ApplyCopyAs(int id)
{
    const TConflictRow& row = Row(id);
    // Record names mean the source takes the destination's name, so the row becomes Proceed.
    if (row.cell == row.recordCell && row.view == row.recordView) {
        SetResolution(id, cProceed);
        return;
    }
    CompareWithFamily(id);
    // The new name must be free as well as unclashed; a source and a sibling given the same new
    // name clash through CompareWithFamily.
    R(id).resolved = IsNewNameFree(id);
    Settle(id);
    UpdateDestinationRow(id);
}

TConflictDecisions TConflictRules::Collect() const
{
    TConflictDecisions d;
    for (int top : TopRows()) {
        const TConflictRow& dest = Row(top);
        if (dest.resolution == cRenameTo) {
            if (dest.viewRow)
                d.destinationViewRenames[dest.object] = {dest.cell, dest.view};
            else
                d.destinationCellRenames[dest.object] = dest.cell;
        }
        // A deleted destination sends its non-skipped sources to the overwriting maps, any other
        // destination to the source maps. Example: in a copy, destination Delete with a proceeding
        // cell source gives overwritingCellCopies[source] = cell.
        const bool deleted = dest.resolution == cDelete;
        for (int id : dest.children) {
            const TConflictRow& source = Row(id);
            if (source.resolution == cSkip)
                continue;
            const bool copy = m_actionType == 0;
            if (source.viewRow) {
                auto& map = copy ? (deleted ? d.overwritingViewCopies : d.sourceViewCopies)
                                 : (deleted ? d.overwritingViewRenames : d.sourceViewRenames);
                map[source.object] = {source.cell, source.view};
            } else {
                auto& map = copy ? (deleted ? d.overwritingCellCopies : d.sourceCellCopies)
                                 : (deleted ? d.overwritingCellRenames : d.sourceCellRenames);
                map[source.object] = source.cell;
            }
        }
    }
    return d;
}

} // namespace qor::gui
