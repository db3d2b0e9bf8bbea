/*
 * Implements the help command: it reads at most two words and answers from the registry. With no
 * words it lists every command, with a noun it lists that noun's verbs (or gives the full help of
 * a verb-less noun's command), and with a noun and verb it gives that command's full help. An
 * unknown noun or verb fails with a message that lists the accepted alternatives.
 */
#include "platform/cmd/HelpCmd.h"

#include "platform/cmd/CommandRegistry.h"

#include "foundation/Format.h"
#include "foundation/MessageQuote.h"

#include <algorithm>
#include <string>

namespace qor::cmd {

namespace {

// One line per command: its words padded to a column, then its summary.
CStringU gListCommands(const std::vector<std::shared_ptr<TCommandIfc>>& commands)
{
    // Summaries start two spaces past the longest command text. With texts of 8 and 12 characters,
    // the padding is 6 and 2. Because width is the maximum, the subtraction never underflows.
    std::size_t width = 0;
    for (const auto& command : commands)
        width = std::max(width, command->GetDescriptor().GetText().GetContent().size());
    CStringU text;
    for (const auto& command : commands) {
        const CStringU words = command->GetDescriptor().GetText();
        // The newline goes only between lines, so the text has no trailing newline.
        if (!text.IsEmpty())
            text += "\n";
        text += words;
        const CStringU summary = command->GetDescription().GetSummary().GetText();
        // A command without a summary gets no padding after its words.
        if (!summary.IsEmpty()) {
            text += CStringU(std::string(width - words.GetContent().size() + 2, ' '));
            text += summary;
        }
    }
    return text;
}

} // namespace

THelpCmd::THelpCmd() : TCommandImpl("help", nullptr, "__$$Translatable$$_Show the commands and their options.")
{
    m_words =
        std::make_shared<TStringListArgument>(TArgumentName("words"), TArgumentDescription("NOUN ?VERB?", "<words>"));
    SetImplicitArgument(m_words);
}

bool THelpCmd::DoExecute()
{
    const TCommandRegistry* registry = TCommandRegistry::GetInstance();
    // This happens before Create or after Destroy.
    if (!registry)
        return Fail("no commands are registered");
    std::vector<std::string> words;
    for (const CStringU& word : m_words->GetValue())
        words.emplace_back(word.GetContent());
    // More than two words fail before any look-up.
    if (words.size() > 2)
        return Fail("wrong # args: should be \"help ?noun? ?verb?\"");

    if (words.empty()) {
        // Nouns come sorted and each noun's commands come sorted by verb, so the list is
        // alphabetical by noun and then by verb.
        std::vector<std::shared_ptr<TCommandIfc>> all;
        for (const std::string& noun : registry->GetNouns()) {
            const auto commands = registry->GetCommands(noun);
            all.insert(all.end(), commands.begin(), commands.end());
        }
        SetResult(gListCommands(all));
        return true;
    }

    const std::vector<std::string> nouns = registry->GetNouns();
    // An unknown noun fails with the full list of nouns.
    if (std::find(nouns.begin(), nouns.end(), words[0]) == nouns.end()) {
        std::vector<CStringU> known;
        for (const std::string& noun : nouns)
            known.push_back(CStringU(noun));
        return Fail(gFormat("unknown command %s: must be %s", gQuoteForMessage(gFromStandardUtf8(words[0])),
                            gJoinAlternatives(known)));
    }
    const auto commands = registry->GetCommands(words[0]);
    if (words.size() == 1) {
        // When a noun's only command has no verb, its full help is shown, as for "help NOUN VERB".
        // Otherwise the noun's verbs are listed.
        if (commands.size() == 1 && commands.front()->GetDescriptor().GetVerb().empty()) {
            const auto& command = commands.front();
            SetResult(command->GetDescription().ToText(command->GetDescriptor()));
        } else {
            SetResult(gListCommands(commands));
        }
        return true;
    }
    const std::shared_ptr<TCommandIfc> command = registry->FindCommand(words[0], words[1]);
    // This separates a verb given to a verb-less noun from a verb that is unknown for a noun that
    // has verbs.
    if (!command && registry->FindCommand(words[0], std::string()))
        return Fail(gFormat("command \"%s\" has no subcommands", gFromStandardUtf8(words[0])));
    if (!command) {
        std::vector<CStringU> verbs;
        for (const auto& each : commands)
            verbs.push_back(CStringU(each->GetDescriptor().GetVerb()));
        return Fail(gFormat("unknown subcommand %s for \"%s\": must be %s",
                            gQuoteForMessage(gFromStandardUtf8(words[1])), gFromStandardUtf8(words[0]),
                            gJoinAlternatives(verbs)));
    }
    SetResult(command->GetDescription().ToText(command->GetDescriptor()));
    return true;
}

} // namespace qor::cmd
