#include "app/ExitCommand.h"

#include <string>

namespace qor::gui {

namespace {

int gExitCmd(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?returnCode?");
        return TCL_ERROR;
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
    auto* request = new TExitRequest(std::move(onExit));
    return Tcl_CreateObjCommand(interp, "exit", gExitCmd, request, gDeleteExitRequest) != nullptr;
}

} // namespace qor::gui
