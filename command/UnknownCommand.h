#pragma once
// The "unknown" command of the program, in front of Tcl's own (renamed to
// "oldunknown" at set-up).

#include <tcl.h>

namespace qor::gui {

/// @brief Called by Tcl with "unknown" and the words of a command that was
/// not found (client data: the TCommandEngine). In this order:
///  1. a command word starting with a UTF-8 byte-order mark: the mark is
///     dropped; a rest that starts with "#" is a comment (TCL_OK, nothing
///     runs); otherwise the words run as they are, the first without its mark;
///  2. on the main thread, when "vrd_unknown_command" exists: it gets every
///     word, the command word first;
///  3. otherwise "oldunknown" gets them (Tcl's auto-loading and error).
/// Words are passed as objects, never re-parsed as script.
/// @return the code of what ran; its result stays in the interpreter.
int gTclUnknownCmd(ClientData engine, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

} // namespace qor::gui
