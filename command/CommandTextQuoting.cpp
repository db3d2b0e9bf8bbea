/*
 * Quotes texts as Tcl list elements and joins them with single blanks, so gQuotedList can turn a
 * vector into one nested, quoted list.
 */
#include "command/CommandTextQuoting.h"

#include "command/TclQuoting.h"

namespace qor::gui::cmdtext {

CStringU Q(const CStringU& text) { return gTclSanitizeInputU(text); }

CStringU gJoin(const std::vector<CStringU>& texts)
{
    CStringU joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0)
            joined += " ";
        joined += texts[i];
    }
    return joined;
}

CStringU gQuotedList(const std::vector<CStringU>& texts)
{
    std::vector<CStringU> quoted;
    quoted.reserve(texts.size());
    for (const CStringU& text : texts)
        quoted.push_back(Q(text));
    // Quoting the joined text again makes the whole list a single command word, while each member
    // keeps its own inner quoting.
    return Q(gJoin(quoted));
}

} // namespace qor::gui::cmdtext
