/*
 * Implements the command naming, help text, base helpers and the per-call runner of the command
 * set. A TCommandName's first two words become a TCommandDescriptor's noun and verb.
 * DoGetDescription turns TCommandBase's declared arguments into a TCommandDescription, and ToText
 * lays that out as help. gRunCommand drives one call: it makes a fresh instance from the
 * registered prototype, parses the words, then either returns the help or runs Execute. Parse
 * failures, false returns and exceptions each become TCL_ERROR with their own error code. On every
 * exit, the journal and file notices gathered during the call are logged as command warnings.
 */
#include "platform/cmd/Command.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/TclValue.h"
#include "platform/core/FileIo.h"
#include "platform/core/FileNotices.h"
#include "platform/core/MadeShares.h"
#include "platform/core/actions/JournalStore.h"
#include "platform/ctrl/Translate.h"

#include "foundation/Format.h"

#include <exception>
#include <string>

namespace qor::cmd {

// A null verb still adds a word, an empty one, and a descriptor built from that name has an empty
// verb, so its text is the noun alone.
TCommandName TCommandName::SubCommandName(const char* verb) const
{
    TCommandName name = *this;
    name.m_words.emplace_back(verb ? verb : "");
    return name;
}

// Only the first two words are read; an empty name leaves both noun and verb empty.
TCommandDescriptor::TCommandDescriptor(const TCommandName& name)
{
    const auto& words = name.GetWords();
    if (!words.empty())
        m_noun = words[0];
    if (words.size() > 1)
        m_verb = words[1];
}

CStringU TCommandDescriptor::GetText() const { return CStringU(m_verb.empty() ? m_noun : m_noun + " " + m_verb); }

void TCommandDescription::AddArgumentDescription(const TArgumentName& name, const TArgumentDescription& description,
                                                 bool required)
{
    m_entries.push_back({name, description, required});
}

// Each head is padded to the widest head plus two spaces so the descriptions line up: heads of
// length 10 and 7 give width 10, so the first gets 2 spaces and the second 5.
CStringU TCommandDescription::ToText(const TCommandDescriptor& descriptor) const
{
    CStringU text = descriptor.GetText();
    if (!m_summary.GetText().IsEmpty())
        text += CStringU(" - ") + m_summary.GetText();
    std::vector<CStringU> heads;
    int width = 0;
    for (const TEntry& entry : m_entries) {
        CStringU head = gFormat("-%s %s", entry.name.GetWord(), entry.description.GetHintLiteral());
        width = std::max(width, head.GetLength());
        heads.push_back(head);
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        text += "\n    ";
        text += heads[i];
        text += CStringU(std::string(static_cast<std::size_t>(width - heads[i].GetLength() + 2), ' '));
        text += m_entries[i].description.GetText();
        if (m_entries[i].required)
            text += " (required)";
    }
    return text;
}

// An empty verb string counts as no verb, so the descriptor holds the noun alone; the summary is
// translated once, here.
TCommandBase::TCommandBase(const char* noun, const char* verb, const char* summary)
    : m_descriptor(verb && *verb ? TCommandName(noun).SubCommandName(verb) : TCommandName(noun)),
      m_summary(qlang::gTranslateU(summary))
{}

void TCommandBase::SetImplicitArgument(std::shared_ptr<TArgumentIfc> argument)
{
    m_arguments.SetImplicitArgument(std::move(argument));
}

void TCommandBase::InstallMutuallyExclusive(TArguments arguments)
{
    m_arguments.InstallDependency(std::make_shared<TMutuallyExclusive>(std::move(arguments)));
}

// Looks the argument up by name among those seen by this instance's last Parse; a null argument
// gives false.
bool TCommandBase::IsArgumentGiven(const std::shared_ptr<TArgumentIfc>& argument) const
{
    return argument && m_parser.GetParsedArguments().Contains(argument->GetName());
}

void TCommandBase::SetResult(const CStringU& text) const
{
    // The registered prototype is never bound to an interpreter, so on it this does nothing;
    // DoInstantiate binds each fresh instance.
    if (m_interp)
        Tcl_SetObjResult(m_interp, gStringToTclObj(text));
}

void TCommandBase::SayShared(const CStringU& what, const CStringU& path) const
{
    // The share note is looked up for the parent folder of path; an empty note leaves the result
    // as it was.
    const std::string folder = qor::core::detail::DirName(gToStandardUtf8(path));
    if (const CStringU shared = qor::core::detail::MadeShareNote(folder); !shared.IsEmpty())
        SetResult(what + " made" + shared);
}

bool TCommandBase::Fail(const CStringU& message) const
{
    SetResult(message);
    // The error code {CELLARIUM COMMAND} tells a script this failure from parse failures
    // (ARGUMENTS) and exceptions (EXCEPTION).
    if (m_interp)
        Tcl_SetErrorCode(m_interp, "CELLARIUM", "COMMAND", static_cast<char*>(nullptr));
    return false;
}

bool TCommandBase::WriteOutput(const CStringU& text) const
{
    // With an interpreter the channel is looked up by the name "stdout" in that interpreter;
    // without one the process's standard output is used.
    Tcl_Channel channel = m_interp ? Tcl_GetChannel(m_interp, "stdout", nullptr) : Tcl_GetStdChannel(TCL_STDOUT);
    if (!channel)
        return Fail("cannot write the output: standard output is closed");
    // Through the top of the channel, as puts writes: a transformation that a
    // script pushed sees the output, in order with its own writes.
    Tcl_Obj* object = gStringToTclObj(text);
    // The reference is held across the write and released after it, which frees the temporary
    // object.
    Tcl_IncrRefCount(object);
    const int written = Tcl_WriteObj(channel, object);
    Tcl_DecrRefCount(object);
    if (written < 0)
        return Fail(gFormat("error writing \"stdout\": %s", Tcl_ErrnoMsg(Tcl_GetErrno())));
    return true;
}

// Help order: arguments that take a value first, then flags other than -help, then -help last and
// never marked required.
TCommandDescription TCommandBase::DoGetDescription() const
{
    TCommandDescription description(m_summary);
    const TArguments arguments = m_arguments.GetArguments();
    const std::shared_ptr<TArgumentIfc> help = m_arguments.GetHelpArgument();
    for (const auto& argument : arguments) {
        if (argument->RequiresValue())
            description.AddArgumentDescription(argument->GetName(), argument->GetDescription(),
                                               m_arguments.IsRequired(argument));
    }
    for (const auto& argument : arguments) {
        if (!argument->RequiresValue() && argument != help)
            description.AddArgumentDescription(argument->GetName(), argument->GetDescription(),
                                               m_arguments.IsRequired(argument));
    }
    description.AddArgumentDescription(help->GetName(), help->GetDescription());
    return description;
}

namespace {

// What a command met and left alone or could not do as asked though it
// succeeded (another user's pending change, a rewritten file that lost its
// group) is said as warnings of the command.
void LogCommandNotices()
{
    std::vector<CStringU> notices;
    for (const std::string& notice : qor::core::actions::journal::TakeNotices())
        notices.push_back(gFromStandardUtf8(notice));
    for (const std::string& notice : qor::core::gTakeFileNotices())
        notices.push_back(gFromStandardUtf8(notice));
    gLogCommandWarnings("QOR", notices);
}

} // namespace

int gRunCommand(const TCommandIfc& prototype, Tcl_Interp* interp, const std::vector<Tcl_Obj*>& words)
{
    // The notices are logged from a destructor so every return path, including the exception ones,
    // logs them; exceptions there are swallowed because a destructor must not throw.
    struct TNotices {
        ~TNotices()
        {
            try {
                LogCommandNotices();
            } catch (...) {
            }
        }
    } notices;
    try {
        // A fresh instance per call keeps a nested call, made while this command runs Tcl, from
        // overwriting this call's parsed values.
        const std::shared_ptr<TCommandIfc> command = prototype.Instantiate(interp);
        const TCommandDescriptor descriptor = command->GetDescriptor();
        TParseIfc* parser = command->GetParseIfc();
        // Only the first parse error is reported, with the error code {CELLARIUM ARGUMENTS}.
        if (!parser->Parse(interp, words, *command->GetArgumentsIfc(), descriptor.GetText())) {
            const std::vector<CStringU> errors = parser->GetParseErrors();
            const CStringU message = errors.empty() ? CStringU("invalid arguments") : errors.front();
            Tcl_SetObjResult(interp, gStringToTclObj(message));
            Tcl_SetErrorCode(interp, "CELLARIUM", "ARGUMENTS", static_cast<char*>(nullptr));
            return TCL_ERROR;
        }
        // Help mode answers with the help text and TCL_OK without executing.
        if (parser->IsHelpMode()) {
            Tcl_SetObjResult(interp, gStringToTclObj(command->GetDescription().ToText(descriptor)));
            return TCL_OK;
        }
        // The result is cleared first, so a command that sets no result returns empty; on a false
        // return the result and error code left by Fail stay.
        Tcl_ResetResult(interp);
        return command->Execute() ? TCL_OK : TCL_ERROR;
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, gStringToTclObj(gFromStandardUtf8(error.what())));
    } catch (...) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected failure of the command", -1));
    }
    Tcl_SetErrorCode(interp, "CELLARIUM", "EXCEPTION", static_cast<char*>(nullptr));
    return TCL_ERROR;
}

} // namespace qor::cmd
