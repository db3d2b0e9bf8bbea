/*
 * Splits a command's words into options, option values and positional words, checks them against
 * the declared argument set, and keeps the outcome in the parser's own members. DoParse resets
 * that state, walks the words once, hands any positional words to the implicit argument as one Tcl
 * list, and only then checks required options and dependencies. Each failure goes through Fail,
 * which appends the message and returns false so a caller can return its result directly.
 * Arguments extracted before a failure keep their values, and m_parsed is not cleared on failure.
 */
#include "platform/cmd/Parse.h"

#include "foundation/Format.h"
#include "foundation/MessageQuote.h"

#include <cstring>
#include <string_view>

namespace qor::cmd {

namespace {

CStringU gWordText(Tcl_Obj* word)
{
    CStringU text;
    gTclObjToString(word, text);
    return text;
}

// Builds the "must be ..." part of messages by prefixing each declared name with "-" and joining
// them with gJoinAlternatives; names a and b give the alternatives "-a" and "-b".
CStringU gOptionList(const TArguments& arguments)
{
    std::vector<CStringU> words;
    for (const auto& argument : arguments)
        words.push_back(CStringU("-") + argument->GetName().GetText());
    return gJoinAlternatives(words);
}

} // namespace

bool TParseImpl::Fail(const CStringU& message)
{
    m_errors.push_back(message);
    return false;
}

bool TParseImpl::DoParse(Tcl_Interp* interp, const std::vector<Tcl_Obj*>& words, TArgumentsIfc& arguments,
                         const CStringU& commandText)
{
    // Resets all three members first so nothing from an earlier parse leaks into the getters.
    m_parsed = TArguments();
    m_errors.clear();
    m_helpMode = false;

    const TArguments declared = arguments.GetArguments();
    const std::shared_ptr<TArgumentIfc> help = arguments.GetHelpArgument();

    std::vector<Tcl_Obj*> positional;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const CStringU text = gWordText(words[i]);
        const std::string_view bytes = text.GetContent();
        // A word is an option only if it starts with "-" and has at least one more byte, so "",
        // "-" and "x" are positional, while "-5" is looked up as an option named "5".
        if (bytes.size() < 2 || bytes[0] != '-') {
            positional.push_back(words[i]);
            continue;
        }
        const std::string word(bytes.substr(1));
        const std::shared_ptr<TArgumentIfc> argument = declared.Find(TArgumentName(word.c_str()));
        if (argument == help) {
            // Only in an option's place: a value "-help" is just a value.
            help->ExtractValue(interp, nullptr);
            m_parsed.Add(help);
            m_helpMode = true;
            // Returns at once: later words are not read, and the required and dependency checks
            // below are skipped.
            return true;
        }
        if (!argument) {
            return Fail(gFormat("unknown option %s for \"%s\": must be %s", gQuoteForMessage(text), commandText,
                                gOptionList(declared)));
        }
        // Duplicates are detected by name in m_parsed, so the second occurrence fails before its
        // value word is looked at.
        if (m_parsed.Contains(argument->GetName()))
            return Fail(gFormat("option %s given more than once in \"%s\"", gQuoteForMessage(text), commandText));
        // Flags take no word; they are set through ExtractValue with a null value and the loop
        // goes on with the next word.
        if (!argument->RequiresValue()) {
            argument->ExtractValue(interp, nullptr);
            m_parsed.Add(argument);
            continue;
        }
        // A value option as the last word fails here; for words {-name}, i + 1 is 1, which is not
        // below the size 1.
        if (i + 1 >= words.size())
            return Fail(gFormat("missing value for option %s of \"%s\"", gQuoteForMessage(text), commandText));
        // Pre-increment consumes the value word, so it is never taken as an option: "-value -x"
        // gives the value "-x".
        Tcl_Obj* value = words[++i];
        // Clearing first means any text in the result after a failed ExtractValue came from this
        // conversion.
        if (interp)
            Tcl_ResetResult(interp);
        if (!argument->ExtractValue(interp, value)) {
            CStringU message =
                gFormat("invalid value %s for option %s of \"%s\": expected %s", gQuoteForMessage(gWordText(value)),
                        gQuoteForMessage(text), commandText, argument->GetValueKindText());
            const char* tclMessage = interp ? Tcl_GetStringResult(interp) : "";
            if (tclMessage && *tclMessage)
                message += gFormat(" (%s)", gShortenForMessage(gFromStandardUtf8(tclMessage)));
            return Fail(message);
        }
        m_parsed.Add(argument);
    }

    // Positional words keep their order but lose their positions among the options; all of them go
    // to the implicit argument as one list.
    if (!positional.empty()) {
        const std::shared_ptr<TArgumentIfc> implicit = arguments.GetImplicitArgument();
        if (!implicit) {
            return Fail(gFormat("unexpected word %s in \"%s\": options start with \"-\" and must be %s",
                                gQuoteForMessage(gWordText(positional.front())), commandText, gOptionList(declared)));
        }
        // The extra reference keeps the new list alive while ExtractValue uses it; the matching
        // decrement frees it afterwards.
        Tcl_Obj* list = Tcl_NewListObj(static_cast<int>(positional.size()), positional.data());
        Tcl_IncrRefCount(list);
        const bool ok = implicit->ExtractValue(interp, list);
        Tcl_DecrRefCount(list);
        if (!ok) {
            return Fail(gFormat("invalid words in \"%s\": expected %s", commandText, implicit->GetValueKindText()));
        }
        m_parsed.Add(implicit);
    }

    // Required options are checked after all words are consumed, so option order never matters.
    for (const auto& argument : declared) {
        if (arguments.IsRequired(argument) && !m_parsed.Contains(argument->GetName()))
            return Fail(
                gFormat("missing required option \"-%s\" for \"%s\"", argument->GetName().GetText(), commandText));
    }
    // Null dependencies are skipped, and the first broken one supplies the message.
    for (const auto& dependency : arguments.GetArgumentDependencies()) {
        CStringU error;
        if (dependency && !dependency->Check(m_parsed, error))
            return Fail(gFormat("%s in \"%s\"", error, commandText));
    }
    // An empty result on success keeps a message left by an earlier conversion from surviving.
    if (interp)
        Tcl_ResetResult(interp);
    return true;
}

} // namespace qor::cmd
