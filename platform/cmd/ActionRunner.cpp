#include "platform/cmd/ActionRunner.h"

#include "platform/cmd/CommandPrompting.h"
#include "platform/cmd/OptionWords.h"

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
    if (!action->GetErrorMessage().IsEmpty()) {
        error = action->GetErrorMessage();
        return false;
    }
    if (action->HasInstanceUpdateFailures()) {
        const auto& unreservable = action->GetUnreservableObjects();
        const std::vector<std::shared_ptr<qor::core::TDmObject>> objects(unreservable.begin(), unreservable.end());
        if (gPromptUpdateInstanceFailures(objects) != qctrl::IDYES) {
            error = CStringU("cancelled: the instances in some views cannot be updated; nothing was changed");
            return false;
        }
    }
    if (!action->Run()) {
        error = action->GetErrorMessage();
        return false;
    }
    return true;
}

CStringU gManageUnavailableMessage()
{
    return gFormat("-%s: version control is not available, so new objects cannot be put under it; nothing was changed",
                   arg::TManage::mfcName.GetWord());
}

} // namespace qor::cmd
