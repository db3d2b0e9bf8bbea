/*
 * Implements the choice argument, which accepts a value word only when it equals one of its words,
 * and the helper that joins words for messages.
 */
#include "platform/cmd/Argument.h"

#include <algorithm>

namespace qor::cmd {

TChoiceArgument::TChoiceArgument(const TArgumentName& name, const TArgumentDescription& description,
                                 std::vector<CStringU> words, CStringU defaultValue)
    : TNamedArgument(name, description), m_words(std::move(words)), m_value(defaultValue),
      m_default(std::move(defaultValue))
{}

bool TChoiceArgument::DoExtractValue(Tcl_Interp*, Tcl_Obj* object)
{
    CStringU word;
    if (!gTclObjToString(object, word))
        return false;
    // A word that is not in the list returns false and leaves the previous value in place.
    if (std::find(m_words.begin(), m_words.end(), word) == m_words.end())
        return false;
    m_value = word;
    return true;
}

CStringU TChoiceArgument::DoGetValueKindText() const { return CStringU("one of ") + gJoinAlternatives(m_words); }

// For example, {a, b, c} gives "a, b or c", {a} gives "a", and an empty list gives an empty text.
CStringU gJoinAlternatives(const std::vector<CStringU>& words)
{
    CStringU text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += (i + 1 == words.size()) ? " or " : ", ";
        text += words[i];
    }
    return text;
}

} // namespace qor::cmd
