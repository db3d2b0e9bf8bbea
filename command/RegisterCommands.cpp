/*
 * Fills the process-wide command registry: help first, then the library command families with
 * their version-control verbs, then the window commands and the test command generator. Each
 * command object is made with make_shared and handed over as a shared pointer. The four window
 * commands all share the one windows source passed in.
 */
#include "command/RegisterCommands.h"

#include "command/TestCommandGeneratorCmd.h"
#include "command/WindowCommands.h"

#include "platform/cmd/CategoryCommands.h"
#include "platform/cmd/CellCommands.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/HelpCmd.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/LibraryCommands.h"
#include "platform/cmd/OpenCommands.h"
#include "platform/cmd/PropertyCommands.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/cmd/ViewCommands.h"

#include <memory>

namespace qor::gui {

void gRegisterCommands(const TWindowsSource& windows)
{
    // The pointer is used without a check, so the registry must already exist.
    qor::cmd::TCommandRegistry* registry = qor::cmd::TCommandRegistry::GetInstance();
    registry->RegisterCommand(std::make_shared<qor::cmd::THelpCmd>());
    // The library command set, family by family in the order of the command
    // list, each with its version-control verbs.
    qor::cmd::gRegisterLibDefsCommands(*registry);
    qor::cmd::gRegisterLibDefsVcsCommands(*registry);
    qor::cmd::gRegisterLibraryCommands(*registry);
    qor::cmd::gRegisterLibraryVcsCommands(*registry);
    qor::cmd::gRegisterCellCommands(*registry);
    qor::cmd::gRegisterCellVcsCommands(*registry);
    qor::cmd::gRegisterViewCommands(*registry);
    qor::cmd::gRegisterViewVcsCommands(*registry);
    // The view open command is registered on its own, after the view family and before the
    // property commands.
    qor::cmd::gRegisterViewOpenCommand(*registry);
    qor::cmd::gRegisterPropertyCommands(*registry);
    qor::cmd::gRegisterWorkingCopyCommands(*registry);
    qor::cmd::gRegisterCategoryCommands(*registry);
    qor::cmd::gRegisterDmFileCommands(*registry);
    qor::cmd::gRegisterDmFileVcsCommands(*registry);
    // The program's own commands, last.
    registry->RegisterCommand(std::make_shared<TWindowActivateCmd>(windows));
    registry->RegisterCommand(std::make_shared<TWindowDumpCmd>(windows));
    registry->RegisterCommand(std::make_shared<TWindowSelectCmd>(windows));
    registry->RegisterCommand(std::make_shared<TWindowSetFlagCmd>(windows));
    // The test command generator takes no windows source.
    registry->RegisterCommand(std::make_shared<TTestCommandGeneratorCmd>());
}

} // namespace qor::gui
