#include "app/startup/ExitCommand.h"

#include "platform/cmd/Argument.h"
#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"

#include <cstring>
#include <memory>
#include <string>

namespace qor::gui {

namespace {

// The declaration of exit in the command set, so that help lists and
// describes it like every other command. The words themselves are read by
// gExitCmd: a negative code ("exit -1") is not an option.
class TExitCmd final : public qor::cmd::TCommandImpl<TExitCmd> {
public:
    TExitCmd()
        : TCommandImpl("exit", nullptr,
                       "__$$Translatable$$_Close the program in order and end it with the exit code given: exit "
                       "?returnCode? (0 when not given). Nothing after it runs.")
    {
        SetImplicitArgument(std::make_shared<qor::cmd::TStringListArgument>(
            qor::cmd::TArgumentName("returnCode"), qor::cmd::TArgumentDescription("?returnCode?", "<returnCode>")));
    }

private:
    bool DoExecute() override { return Fail("exit is run by the program's own command"); }
};

// "exit -help" describes the command, as "-help" does for every other one.
bool gIsHelpRequest(int objc, Tcl_Obj* const objv[])
{
    return objc == 2 && std::strcmp(Tcl_GetString(objv[1]), "-help") == 0;
}

int gExitCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?returnCode?");
        return TCL_ERROR;
    }
    if (gIsHelpRequest(objc, objv)) {
        const qor::cmd::TCommandRegistry* registry = qor::cmd::TCommandRegistry::GetInstance();
        const auto declared = registry ? registry->FindCommand("exit", std::string()) : nullptr;
        if (declared) {
            Tcl_Obj* const words[] = {objv[1]};
            return qor::cmd::gRunCommand(*declared, interp, std::vector<Tcl_Obj*>(words, words + 1));
        }
    }
    int code = 0;
    if (objc == 2 && Tcl_GetIntFromObj(interp, objv[1], &code) != TCL_OK)
        return TCL_ERROR;

    (*static_cast<TExitRequest*>(clientData))(code);

    // Stop the whole evaluation here, as Tcl's own exit would; catch cannot
    // hold it. The message tells the transcript why the script ended.
    const std::string message = "exit " + std::to_string(code);
    Tcl_CancelEval(interp, Tcl_NewStringObj(message.c_str(), -1), nullptr, TCL_CANCEL_UNWIND);
    return Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG);
}

void gDeleteExitRequest(ClientData clientData) { delete static_cast<TExitRequest*>(clientData); }

} // namespace

bool gRegisterExitCommand(Tcl_Interp* interp, TExitRequest onExit)
{
    if (interp == nullptr || !onExit)
        return false;
    // Declared first: declaring makes the command set's own Tcl command, which
    // the program's exit then replaces.
    qor::cmd::TCommandRegistry* registry = qor::cmd::TCommandRegistry::GetInstance();
    if (registry && registry->GetInterpreter() == interp && !registry->FindCommand("exit", std::string()))
        registry->RegisterCommand(std::make_shared<TExitCmd>());
    auto* request = new TExitRequest(std::move(onExit));
    return Tcl_CreateObjCommand(interp, "exit", gExitCmd, request, gDeleteExitRequest) != nullptr;
}

} // namespace qor::gui
