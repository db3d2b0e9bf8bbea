/*
 * Carries one instances action through to the end of a command. An action already in error is
 * rejected, then the action is preprocessed. Instances that cannot be updated are handled by
 * failing, by asking the user, or by logging the default answer. The action is then run, and
 * objects kept because views still place them are logged. Every failure returns false with the
 * reason in error.
 */
#include "platform/cmd/ActionRunner.h"

#include "platform/cmd/CommandPrompting.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/OptionWords.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include "platform/core/actions/TInstancesAction.h"
#include "platform/ctrl/MessageBox.h"

#include "foundation/Format.h"

namespace qor::cmd {

bool gRunInstancesAction(const std::shared_ptr<qor::core::TInstancesAction>& action, CStringU& error)
{
    if (!action) {
        error = CStringU("nothing to do");
        return false;
    }
    if (!action->GetErrorMessage().IsEmpty()) {
        error = action->GetErrorMessage();
        return false;
    }
    action->Preprocess();
    // Preprocess reports failure only through the error message, so the message is read again
    // here.
    if (!action->GetErrorMessage().IsEmpty()) {
        error = action->GetErrorMessage();
        return false;
    }
    if (action->HasInstanceUpdateFailures()) {
        const auto& unreservable = action->GetUnreservableObjects();
        // The unreservable set is copied into a vector, which is the form the prompt takes and
        // which the name lists below walk.
        const std::vector<std::shared_ptr<qor::core::TDmObject>> objects(unreservable.begin(), unreservable.end());
        // Without someone to ask, views whose instances would be left placing
        // what no longer exists make the command fail before anything changes.
        if (!gIsCommandPromptingEnabled()) {
            CStringU names;
            for (const auto& object : objects) {
                if (!names.IsEmpty())
                    names += ", ";
                // Object names are formatted with "/" as the separator.
                names += object->GetName(qvcs::TVcsObjectNameFormatter(CStringU("/")));
            }
            error = CStringU("the instances in these views cannot be updated (read-only, reserved by another "
                             "user, or in a folder that cannot be read): ") +
                    names + "; nothing was changed";
            return false;
        }
        // Any answer other than yes returns before Run, so nothing is changed.
        if (gPromptUpdateInstanceFailures(objects) != qctrl::IDYES) {
            error = CStringU("cancelled: the instances in some views cannot be updated; nothing was changed");
            return false;
        }
        // Nobody saw the question: say which answer was taken, and what it leaves.
        if (!qctrl::gMessageBoxReachesUser()) {
            CStringU names;
            for (const auto& object : objects)
                names += (names.IsEmpty() ? CStringU() : CStringU(", ")) +
                         object->GetName(qvcs::TVcsObjectNameFormatter(CStringU("/")));
            // The warning is written only when a registry with a log exists; otherwise the default
            // answer goes unrecorded.
            TCommandRegistry* registry = TCommandRegistry::GetInstance();
            if (qlog::TLog* log = registry ? registry->GetLog() : nullptr)
                log->Add(qlog::TLogMessage("QOR",
                                           CStringU("with no one to ask, the default answer (yes) was taken: the "
                                                    "instances in these objects were not updated: ") +
                                               names,
                                           1, qlog::eLogWarning, CStringU(), 0, false));
        }
    }
    if (!action->Run()) {
        error = action->GetErrorMessage();
        return false;
    }
    // Run can succeed while keeping objects that views still place. Those objects are reported as
    // a warning, not as a failure, so the result stays true.
    if (!action->GetKeptPlacedObjects().empty()) {
        CStringU names;
        for (const CStringU& name : action->GetKeptPlacedObjects()) {
            if (!names.IsEmpty())
                names += ", ";
            names += name;
        }
        TCommandRegistry* registry = TCommandRegistry::GetInstance();
        if (qlog::TLog* log = registry ? registry->GetLog() : nullptr)
            log->Add(qlog::TLogMessage("QOR", CStringU("not deleted because views still place them: ") + names, 1,
                                       qlog::eLogWarning, CStringU(), 0, false));
    }
    return true;
}

} // namespace qor::cmd
