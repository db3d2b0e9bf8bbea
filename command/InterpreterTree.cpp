/*
 * Lists an interpreter and every child interpreter under it by running a small Tcl script inside
 * it, then cancels all of them with one error text. The listing saves and restores the
 * interpreter's state, so the caller's result survives the script.
 */
#include "command/InterpreterTree.h"

namespace qor::gui {

std::vector<Tcl_Interp*> gInterpreterTree(Tcl_Interp* interp)
{
    std::vector<Tcl_Interp*> tree;
    // A null or deleted interpreter gives an empty list, so cancelling it does nothing.
    if (interp == nullptr || Tcl_InterpDeleted(interp))
        return tree;
    tree.push_back(interp);
    // Paths relative to interp, breadth first.
    static const char* const cListing = "::apply {{} {\n"
                                        "    set all {}; set todo [list {}]\n"
                                        "    while {[llength $todo]} {\n"
                                        "        set todo [lassign $todo path]\n"
                                        "        foreach child [::interp slaves $path] {\n"
                                        "            lappend all [linsert $path end $child]\n"
                                        "            lappend todo [linsert $path end $child]\n"
                                        "        }\n"
                                        "    }\n"
                                        "    return $all\n"
                                        "}}";
    // The state is saved with TCL_OK so that the script's result or error is undone afterwards,
    // whatever the script returns.
    const Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    if (Tcl_EvalEx(interp, cListing, -1, TCL_EVAL_GLOBAL) == TCL_OK) {
        Tcl_Obj* paths = Tcl_GetObjResult(interp);
        int count = 0;
        Tcl_Obj** words = nullptr;
        // Each path is relative to interp and is resolved with Tcl_GetSlave. A path that names no
        // child is skipped, and an unreadable result adds no children.
        if (Tcl_ListObjGetElements(nullptr, paths, &count, &words) == TCL_OK)
            for (int i = 0; i < count; ++i)
                if (Tcl_Interp* child = Tcl_GetSlave(interp, Tcl_GetString(words[i])))
                    tree.push_back(child);
    }
    Tcl_RestoreInterpState(interp, state);
    return tree;
}

void gCancelInterpreterTree(Tcl_Interp* interp, const std::string& text)
{
    // Listed before the cancellation, which ends every evaluation after it.
    for (Tcl_Interp* member : gInterpreterTree(interp))
        Tcl_CancelEval(member, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())), nullptr,
                       TCL_CANCEL_UNWIND);
}

} // namespace qor::gui
