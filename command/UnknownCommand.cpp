/*
 * Handles Tcl's "unknown" for a command whose name was not found. A command word that starts with
 * a UTF-8 byte-order mark has the mark stripped and the words run again, or is treated as a
 * comment. Any other word goes to the program's handler on the main thread, or else to Tcl's
 * renamed handler. Every path that evaluates goes through gEvalWords, which holds a reference to
 * each word for the length of the call.
 */
#include "command/UnknownCommand.h"

#include "command/CommandEngine.h"

#include <cstring>
#include <vector>

namespace qor::gui {

namespace {

// Objects new from Tcl_NewStringObj start with no reference; the increment keeps them alive during
// evaluation and the decrement frees them after it. Words taken from objv go up and back down by
// one, so they are left as they were.
int gEvalWords(Tcl_Interp* interp, std::vector<Tcl_Obj*> words)
{
    for (Tcl_Obj* word : words)
        Tcl_IncrRefCount(word);
    const int code = Tcl_EvalObjv(interp, static_cast<int>(words.size()), words.data(), 0);
    for (Tcl_Obj* word : words)
        Tcl_DecrRefCount(word);
    return code;
}

std::vector<Tcl_Obj*> gWithHead(const char* head, int objc, Tcl_Obj* const objv[])
{
    // The head word replaces objv[1]'s slot position; objv[0] ("unknown") is dropped and objv[1]
    // stays as the first argument.
    std::vector<Tcl_Obj*> words{Tcl_NewStringObj(head, -1)};
    words.insert(words.end(), objv + 1, objv + objc);
    return words;
}

} // namespace

int gTclUnknownCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc < 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "command ?arg ...?");
        return TCL_ERROR;
    }
    int length = 0;
    const char* word = Tcl_GetStringFromObj(objv[1], &length);
    // For example, a word of 7 bytes, the mark followed by "puts", runs as "puts" with the
    // remaining words. A mark alone with no other words gives TCL_OK and an empty result.
    if (length >= 3 && std::memcmp(word, "\xEF\xBB\xBF", 3) == 0) {
        if (length > 3 && word[3] == '#') {
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        std::vector<Tcl_Obj*> words;
        if (length > 3)
            words.push_back(Tcl_NewStringObj(word + 3, length - 3));
        words.insert(words.end(), objv + 2, objv + objc);
        if (words.empty()) {
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        return gEvalWords(interp, words);
    }

    const auto* engine = static_cast<const TCommandEngine*>(data);
    if (engine && engine->IsMainThread() && Tcl_FindCommand(interp, "vrd_unknown_command", nullptr, TCL_GLOBAL_ONLY)) {
        return gEvalWords(interp, gWithHead("vrd_unknown_command", objc, objv));
    }
    // Without Tcl's own handler (Tcl_Init failed) evaluating it would come
    // back here without end; say plainly what is missing instead.
    if (!Tcl_FindCommand(interp, "oldunknown", nullptr, TCL_GLOBAL_ONLY)) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("invalid command name \"%s\"", word));
        // The same error code Tcl itself sets for an unknown command, so scripts that test
        // errorCode see no difference.
        Tcl_SetErrorCode(interp, "TCL", "LOOKUP", "COMMAND", word, static_cast<char*>(nullptr));
        return TCL_ERROR;
    }
    return gEvalWords(interp, gWithHead("oldunknown", objc, objv));
}

} // namespace qor::gui
