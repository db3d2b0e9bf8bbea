/*
 * Resolves the name conflicts left behind by a stored copy or rename action. The conflict dialog
 * gathers the user's decisions, and these become dry-run rename and copy actions, which are
 * checked in order. The stored action then runs, followed by the dialog's command texts,
 * destinations before sources. The conflict storage is a shared singleton. After the dialog closes
 * it is cleared on every path except the early return taken when the dry-run check fails.
 */
#include "dialogs/ConflictRunner.h"

#include "dialogs/ConflictResolutionDlg.h"
#include "dialogs/DialogHelpers.h"
#include "platform/cmd/CommandPrompting.h"
#include "platform/cmd/NameConflictStorage.h"
#include "platform/core/TCore.h"
#include "platform/core/actions/TInstancesAction.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QApplication>
#include <QDialog>

namespace qor::gui {

namespace {

// Collects the keys of a name map in the map's own iteration order, so the copy action gets the
// objects in the same order the map holds them.
template <class TMap>
std::vector<std::shared_ptr<qor::core::TContainerDmObject>> gKeys(const TMap& map)
{
    std::vector<std::shared_ptr<qor::core::TContainerDmObject>> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

// Appends in place, keeping order, so later actions are preprocessed after earlier ones.
void gAppend(std::vector<std::shared_ptr<qor::core::TInstancesAction>>& to,
             const std::vector<std::shared_ptr<qor::core::TInstancesAction>>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void gLogError(const CStringU& text)
{
    // With no application log nothing is written and the error is only returned to the caller.
    if (qlog::TLog* log = qlog::TLog::GetApplicationLog())
        log->Add(qlog::TLogMessage("QOR", text, 1, qlog::eLogError, CStringU(), 0, false));
}

// True when every clash of the action is with an object the decisions rename
// out of the way before the action's command runs.
bool gOnlyClashesWithRenamed(const qor::core::TInstancesAction& action,
                             const std::vector<std::shared_ptr<qor::core::TContainerDmObject>>& renamed)
{
    // An action with no recorded conflicts has failed for some other reason, so it can never be
    // excused here.
    if (!action.HasNameConflicts())
        return false;
    const qor::core::TDmObjectComparator less;
    // Every conflict must match a renamed object; a single unmatched destination returns false.
    // For example, clashes with A and B against renamed {A} fail on B.
    for (const auto& [destination, sources] : action.GetNameConflicts()) {
        bool found = false;
        for (const auto& object : renamed)
            if (!less(object, destination.GetDestinationObject()) && !less(destination.GetDestinationObject(), object))
                found = true;
        if (!found)
            return false;
    }
    return true;
}

} // namespace

std::vector<std::shared_ptr<qor::core::TInstancesAction>>
gInitiateRenameActions(qor::core::TCore& core, const qor::core::TActionInfo& info, const qor::core::TViewNameMap& views,
                       const qor::core::TCellNameMap& cells, bool overwrite)
{
    // The non-empty library set is passed both as a flag and as the set itself, so an empty set
    // turns the library limit off.
    const std::set<CStringU> libraries = info.GetLibraryNames();
    std::vector<std::shared_ptr<qor::core::TInstancesAction>> actions;
    if (!views.empty())
        actions.push_back(core.InitiateRenameAction(views, !libraries.empty(), libraries, overwrite));
    if (!cells.empty())
        actions.push_back(core.InitiateRenameAction(cells, !libraries.empty(), libraries, overwrite));
    return actions;
}

std::vector<std::shared_ptr<qor::core::TInstancesAction>>
gInitiateCopyActions(qor::core::TCore& core, const qor::core::TActionInfo& info, const qor::core::TViewNameMap& views,
                     const qor::core::TCellNameMap& cells, bool overwrite)
{
    std::vector<std::shared_ptr<qor::core::TInstancesAction>> actions;
    if (!views.empty()) {
        // Views go into the destination cell when the info names one, otherwise into the plain
        // destination; cells always go into the plain destination.
        const auto& destination = info.GetDestinationCell() ? info.GetDestinationCell() : info.GetDestination();
        actions.push_back(core.InitiateCopyAction(gKeys(views), destination, views, false, {}, false, overwrite,
                                                  info.GetUpdateInstancesInfo(), info.GetManage(), {}, {}));
    }
    if (!cells.empty())
        actions.push_back(core.InitiateCopyAction(gKeys(cells), info.GetDestination(), cells, false, {}, false,
                                                  overwrite, info.GetUpdateInstancesInfo(), info.GetManage(), {}, {}));
    return actions;
}

qvcs::TVcsOperationStatus
gPreprocessResolutionActions(const std::shared_ptr<qor::core::TInstancesAction>& conflicted,
                             const std::vector<std::shared_ptr<qor::core::TInstancesAction>>& actions,
                             const std::vector<std::shared_ptr<qor::core::TContainerDmObject>>& renamedDestinations)
{
    qor::core::TDmObjectSet unreservable;
    // The stored action's unreservable objects are always collected, whether or not any resolution
    // action reports update failures.
    if (conflicted)
        unreservable = conflicted->GetUnreservableObjects();
    for (const auto& action : actions) {
        // Null entries are skipped rather than treated as errors.
        if (!action)
            continue;
        if (!action->GetErrorMessage().IsEmpty()) {
            // A source that takes the name of a destination renamed first
            // clashes only in this dry run, where nothing is renamed yet; its
            // own command is checked again when it runs.
            if (gOnlyClashesWithRenamed(*action, renamedDestinations))
                continue;
            return qvcs::TVcsOperationStatus(false, action->GetErrorMessage());
        }
        // Runs only for actions without an error message; an excused action is neither
        // preprocessed nor asked about.
        action->Preprocess();
        if (action->HasInstanceUpdateFailures())
            unreservable.insert(action->GetUnreservableObjects().begin(), action->GetUnreservableObjects().end());
    }
    // The question is asked once for the union of all collected objects, and only when at least
    // one exists.
    if (!unreservable.empty()) {
        const std::vector<std::shared_ptr<qor::core::TDmObject>> objects(unreservable.begin(), unreservable.end());
        // Any answer but Yes fails with an empty message, which the caller treats like a cancel
        // and does not log.
        if (qor::cmd::gPromptUpdateInstanceFailures(objects) != qctrl::IDYES)
            return qvcs::TVcsOperationStatus(false, CStringU());
    }
    return qvcs::TVcsOperationStatus(true, CStringU());
}

qvcs::TVcsOperationStatus gResolveNameConflicts(const TGuiContext& context)
{
    qor::cmd::TNameConflictStorage& storage = qor::cmd::TNameConflictStorage::GetInstance();
    const std::shared_ptr<qor::core::TInstancesAction> conflicted = storage.GetConflictedAction();
    TConflictResolutionDlg dialog(storage.GetNameConflicts(), conflicted,
                                  gMakeModelNameFreeCheck(context.Model(), conflicted), QApplication::activeWindow());
    // Cancel runs nothing, clears the stored conflicts and reports failure without a message.
    if (dialog.DoModal() != QDialog::Accepted) {
        storage.ClearConflicts();
        return qvcs::TVcsOperationStatus(false, CStringU());
    }
    const TConflictDecisions& d = dialog.GetDecisions();
    const qor::core::TActionInfo info = qor::core::TGetInstanceActionInfo::GetInfo(conflicted);
    qor::core::TCore& model = context.Model();

    std::vector<std::shared_ptr<qor::core::TInstancesAction>> actions;
    // Destination renames are added first, so they come first in the dry run, and the renamed list
    // built below can excuse later clashes with them.
    gAppend(actions, gInitiateRenameActions(model, info, d.destinationViewRenames, d.destinationCellRenames, false));
    // For action type 0 the source decisions become copy actions; for any other type they become
    // renames. In both cases overwriting entries pass true.
    if (qor::core::TGetInstanceActionType::GetActionType(conflicted) == 0) {
        gAppend(actions, gInitiateCopyActions(model, info, d.sourceViewCopies, d.sourceCellCopies, false));
        gAppend(actions, gInitiateCopyActions(model, info, d.overwritingViewCopies, d.overwritingCellCopies, true));
    } else {
        gAppend(actions, gInitiateRenameActions(model, info, d.sourceViewRenames, d.sourceCellRenames, false));
        gAppend(actions, gInitiateRenameActions(model, info, d.overwritingViewRenames, d.overwritingCellRenames, true));
    }
    // Only destination renames go into this list, views before cells, matching the order in which
    // they are checked.
    std::vector<std::shared_ptr<qor::core::TContainerDmObject>> renamed;
    for (const auto& entry : d.destinationViewRenames)
        renamed.push_back(entry.first);
    for (const auto& entry : d.destinationCellRenames)
        renamed.push_back(entry.first);

    // A failed check returns before anything runs, leaving the stored conflicts in place.
    const qvcs::TVcsOperationStatus checked = gPreprocessResolutionActions(conflicted, actions, renamed);
    if (!checked) {
        if (!checked.GetMessage().IsEmpty())
            gLogError(checked.GetMessage());
        return checked;
    }

    CStringU error;
    // A failure of the stored action is remembered but does not stop the dialog's command texts
    // from running.
    if (conflicted && !conflicted->Run())
        error = conflicted->GetErrorMessage();
    {
        // Prompting stays off only while this guard lives, so the commands run without questions
        // and prompting returns before the storage is cleared.
        const qor::cmd::TDisableCommandPrompting noQuestions;
        context.RunAll(dialog.GetDestinationCommands());
        context.RunAll(dialog.GetSourceCommands());
    }
    // Cleared after the commands run, whether or not the stored action failed.
    storage.ClearConflicts();
    if (!error.IsEmpty()) {
        gLogError(error);
        return qvcs::TVcsOperationStatus(false, error);
    }
    return qvcs::TVcsOperationStatus(true, CStringU());
}

} // namespace qor::gui
