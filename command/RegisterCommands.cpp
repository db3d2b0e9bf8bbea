#include "command/RegisterCommands.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/HelpCmd.h"

#include <memory>

namespace qor::gui {

void gRegisterCommands()
{
    qor::cmd::TCommandRegistry* registry = qor::cmd::TCommandRegistry::GetInstance();
    registry->RegisterCommand(std::make_shared<qor::cmd::THelpCmd>());
}

} // namespace qor::gui
