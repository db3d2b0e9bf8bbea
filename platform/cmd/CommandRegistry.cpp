/*
 * Maps each Tcl command word (noun) either to one verbless command or to a map of verbs, and
 * installs one Tcl command per noun whose handler resolves the verb and runs the registered
 * prototype through gRunCommand. A single registry lives in gRegistry: Create replaces it and
 * Destroy clears it. Deferred work runs before and after each dispatched command. CheckCommandText
 * resolves and parses a command's text in the same way without executing it, restoring the
 * interpreter state afterward. gLogCommandWarnings sends texts to the current registry's log, if
 * there is one.
 */
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/DeferredWork.h"

#include "platform/cmd/Argument.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include "foundation/Format.h"
#include "foundation/MessageQuote.h"

#include <stdexcept>

namespace qor::cmd {

// own and verbs never both hold commands, as RegisterCommand enforces; token becomes null once Tcl
// deletes the command, and the TNoun's address is the Tcl client data.
struct TCommandRegistry::TNoun {
    std::string word;
    Tcl_Command token = nullptr;
    std::shared_ptr<TCommandIfc> own; // the noun's command when it has no verbs
    std::map<std::string, std::shared_ptr<TCommandIfc>> verbs;
};

namespace {

std::unique_ptr<TCommandRegistry> gRegistry;

// The verbs come from a std::map, so they are listed in sorted order.
CStringU gVerbList(const TCommandRegistry::TNoun& noun)
{
    std::vector<CStringU> verbs;
    for (const auto& entry : noun.verbs)
        verbs.push_back(CStringU(entry.first));
    return gJoinAlternatives(verbs);
}

int gSetError(Tcl_Interp* interp, const CStringU& message)
{
    Tcl_SetObjResult(interp, gStringToTclObj(message));
    Tcl_SetErrorCode(interp, "CELLARIUM", "ARGUMENTS", static_cast<char*>(nullptr));
    return TCL_ERROR;
}

// Finds the command that the words call; on failure the message says why.
// first receives the index of the first word after the noun (and verb).
std::shared_ptr<TCommandIfc> gResolve(const TCommandRegistry::TNoun& noun, int objc, Tcl_Obj* const objv[], int& first,
                                      CStringU& error)
{
    // A verbless noun takes every word after it as arguments.
    if (noun.own) {
        first = 1;
        return noun.own;
    }
    // "cell" alone gives objc 1 and fails with the list of cell's verbs.
    if (objc < 2) {
        error = gFormat("missing subcommand for \"%s\": must be %s", noun.word, gVerbList(noun));
        return nullptr;
    }
    const char* verb = Tcl_GetString(objv[1]);
    const auto found = noun.verbs.find(verb);
    if (found == noun.verbs.end()) {
        error = gFormat("unknown subcommand %s for \"%s\": must be %s", gQuoteForMessage(gFromStandardUtf8(verb)),
                        noun.word, gVerbList(noun));
        return nullptr;
    }
    first = 2;
    return found->second;
}

int gDispatchNoun(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    try {
        const auto& noun = *static_cast<TCommandRegistry::TNoun*>(data);
        int first = 0;
        CStringU error;
        const std::shared_ptr<TCommandIfc> command = gResolve(noun, objc, objv, first, error);
        if (!command)
            return gSetError(interp, error);
        // For "cell new -name A", first is 2, so words are {-name A}.
        const std::vector<Tcl_Obj*> words(objv + first, objv + objc);
        gRunDeferredWork(); // a command that reads the window sees every change made before it
        const int code = gRunCommand(*command, interp, words);
        // Views refresh once per command, not once per object it changed.
        gRunDeferredWork();
        return code;
    } catch (const std::exception& failure) {
        Tcl_SetObjResult(interp, gStringToTclObj(gFromStandardUtf8(failure.what())));
    } catch (...) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected failure of the command", -1));
    }
    return TCL_ERROR;
}

// Tcl calls this when the command is deleted; clearing the token keeps the registry's destructor
// from deleting it a second time.
void gNounDeleted(ClientData data) { static_cast<TCommandRegistry::TNoun*>(data)->token = nullptr; }

// Appends the decoded text of one word token; false when the word holds a
// substitution (variable, command, expansion), which a check cannot decide.
bool gLiteralWord(const Tcl_Token* word, std::string& out)
{
    // An expanded word ({*}) has no single value that can be known without evaluation.
    if (word->type == TCL_TOKEN_EXPAND_WORD)
        return false;
    // A word's components follow its token in the array, numComponents of them.
    for (int i = 1; i <= word->numComponents; ++i) {
        const Tcl_Token& part = word[i];
        if (part.type == TCL_TOKEN_TEXT) {
            out.append(part.start, static_cast<std::size_t>(part.size));
        } else if (part.type == TCL_TOKEN_BS) {
            // Room for one character of TCL_UTF_MAX bytes and a terminator.
            char buffer[TCL_UTF_MAX + 1] = {};
            const int length = Tcl_UtfBackslash(part.start, nullptr, buffer);
            out.append(buffer, static_cast<std::size_t>(length));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

TCommandRegistry* TCommandRegistry::Create(Tcl_Interp* interp, qlog::TLog* log)
{
    // The old registry is destroyed first, deleting its Tcl commands before the new one exists.
    gRegistry.reset();
    gRegistry.reset(new TCommandRegistry(interp, log));
    return gRegistry.get();
}

TCommandRegistry* TCommandRegistry::GetInstance() { return gRegistry.get(); }

void TCommandRegistry::Destroy() { gRegistry.reset(); }

TCommandRegistry::TCommandRegistry(Tcl_Interp* interp, qlog::TLog* log) : m_interp(interp), m_log(log) {}

TCommandRegistry::~TCommandRegistry()
{
    for (auto& entry : m_nouns) {
        TNoun& noun = *entry.second;
        // Deletes only commands Tcl still holds and only while the interpreter is alive.
        if (noun.token && m_interp && !Tcl_InterpDeleted(m_interp))
            Tcl_DeleteCommandFromToken(m_interp, noun.token);
        noun.token = nullptr;
    }
}

void TCommandRegistry::RegisterCommand(std::shared_ptr<TCommandIfc> command)
{
    if (!command)
        throw std::logic_error("registering no command");
    const TCommandDescriptor descriptor = command->GetDescriptor();
    const std::string& word = descriptor.GetNoun();
    const std::string& verb = descriptor.GetVerb();
    if (word.empty())
        throw std::logic_error("registering a command without a name");

    // The slot is created empty on first use of the word; the unique_ptr keeps the TNoun's address
    // fixed while the map grows.
    std::unique_ptr<TNoun>& slot = m_nouns[word];
    if (!slot) {
        slot = std::make_unique<TNoun>();
        slot->word = word;
    }
    TNoun& noun = *slot;
    // A noun holds one verbless command or any number of distinct verbs, never both; a duplicate
    // or a mix throws logic_error.
    if (verb.empty()) {
        if (noun.own || !noun.verbs.empty())
            throw std::logic_error("command \"" + word + "\" registered twice or mixed with subcommands");
        noun.own = std::move(command);
    } else {
        if (noun.own || noun.verbs.count(verb))
            throw std::logic_error("command \"" + word + " " + verb + "\" registered twice");
        noun.verbs.emplace(verb, std::move(command));
    }
    // The Tcl command is created once per noun, on its first registration; later verbs only join
    // the map, and without an interpreter none is created.
    if (!noun.token && m_interp)
        noun.token = Tcl_CreateObjCommand(m_interp, word.c_str(), gDispatchNoun, &noun, gNounDeleted);
}

std::vector<std::string> TCommandRegistry::GetNouns() const
{
    std::vector<std::string> nouns;
    for (const auto& entry : m_nouns)
        nouns.push_back(entry.first);
    return nouns;
}

std::vector<std::shared_ptr<TCommandIfc>> TCommandRegistry::GetCommands(const std::string& noun) const
{
    std::vector<std::shared_ptr<TCommandIfc>> commands;
    const auto found = m_nouns.find(noun);
    if (found == m_nouns.end())
        return commands;
    // The verbless command comes first, then the verbs in sorted order.
    if (found->second->own)
        commands.push_back(found->second->own);
    for (const auto& entry : found->second->verbs)
        commands.push_back(entry.second);
    return commands;
}

std::shared_ptr<TCommandIfc> TCommandRegistry::FindCommand(const std::string& noun, const std::string& verb) const
{
    const auto found = m_nouns.find(noun);
    if (found == m_nouns.end())
        return nullptr;
    // An empty verb gives the verbless command, or null for a noun that has only verbs.
    if (verb.empty())
        return found->second->own;
    const auto command = found->second->verbs.find(verb);
    return command == found->second->verbs.end() ? nullptr : command->second;
}

bool TCommandRegistry::CheckCommandText(const CStringU& text, CStringU& error) const
{
    if (!m_interp) {
        error = "no interpreter to check the command with";
        return false;
    }
    const std::string script = gToStandardUtf8(text);
    // The state is saved so that parse messages and results set while checking do not leak; it is
    // restored on both return paths.
    Tcl_InterpState saved = Tcl_SaveInterpState(m_interp, TCL_OK);
    Tcl_Parse parse;
    std::vector<std::string> words;
    bool ok = true;
    if (Tcl_ParseCommand(m_interp, script.data(), static_cast<int>(script.size()), 0, &parse) != TCL_OK) {
        error = gFormat("cannot parse the command: %s", gFromStandardUtf8(Tcl_GetStringResult(m_interp)));
        Tcl_RestoreInterpState(m_interp, saved);
        return false;
    }
    const Tcl_Token* token = parse.tokenPtr;
    // The loop stops at the first word that is not literal.
    for (int i = 0; i < parse.numWords && ok; ++i) {
        std::string word;
        if (!gLiteralWord(token, word)) {
            error = gFormat("word %d of the command is not a literal value: %s", i + 1,
                            gFromStandardUtf8(std::string(token->start, static_cast<std::size_t>(token->size))));
            ok = false;
        }
        words.push_back(std::move(word));
        // Skips the word token and its components to reach the next word.
        token += token->numComponents + 1;
    }
    const char* rest = parse.commandStart + parse.commandSize;
    const std::string_view after(rest, static_cast<std::size_t>(script.data() + script.size() - rest));
    Tcl_FreeParse(&parse);
    // Only one command may be given, though trailing blanks or semicolons are allowed: "cell new
    // -name A; cell new -name B" fails.
    if (ok && after.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        error = "the text holds more than one command";
        ok = false;
    }
    if (ok && words.empty()) {
        error = "the text holds no command";
        ok = false;
    }

    if (ok) {
        const auto found = m_nouns.find(words.front());
        if (found == m_nouns.end()) {
            error = gFormat("unknown command %s", gQuoteForMessage(gFromStandardUtf8(words.front())));
            ok = false;
        } else {
            // The literal words become Tcl objects so the parser sees the same input as a real
            // call; each reference is held until the end of the check.
            std::vector<Tcl_Obj*> objects;
            for (const std::string& word : words) {
                Tcl_Obj* object = Tcl_NewStringObj(word.data(), static_cast<int>(word.size()));
                Tcl_IncrRefCount(object);
                objects.push_back(object);
            }
            int first = 0;
            const std::shared_ptr<TCommandIfc> prototype =
                gResolve(*found->second, static_cast<int>(objects.size()), objects.data(), first, error);
            if (!prototype) {
                ok = false;
            } else {
                try {
                    // Only Instantiate and Parse run, never Execute, so the check changes no
                    // design data.
                    const std::shared_ptr<TCommandIfc> command = prototype->Instantiate(m_interp);
                    TParseIfc* parser = command->GetParseIfc();
                    const std::vector<Tcl_Obj*> rest(objects.begin() + first, objects.end());
                    if (!parser->Parse(m_interp, rest, *command->GetArgumentsIfc(),
                                       command->GetDescriptor().GetText())) {
                        const std::vector<CStringU> errors = parser->GetParseErrors();
                        error = errors.empty() ? CStringU("invalid arguments") : errors.front();
                        ok = false;
                    }
                } catch (const std::exception& failure) {
                    error = gFromStandardUtf8(failure.what());
                    ok = false;
                }
            }
            for (Tcl_Obj* object : objects)
                Tcl_DecrRefCount(object);
        }
    }
    Tcl_RestoreInterpState(m_interp, saved);
    return ok;
}

void gLogCommandWarnings(const char* source, const std::vector<CStringU>& texts)
{
    TCommandRegistry* registry = TCommandRegistry::GetInstance();
    qlog::TLog* log = registry ? registry->GetLog() : nullptr;
    // Without a registry or a log the texts are dropped; each logged text is a warning from the
    // given source.
    if (!log)
        return;
    for (const CStringU& text : texts)
        log->Add(qlog::TLogMessage(source, text, 1, qlog::eLogWarning, CStringU(), 0, false));
}

} // namespace qor::cmd
