/*
 * Splits log text into plain pieces and link pieces of the form open tag, caption, begin mark,
 * target, end mark, closing tag. The first overload finds every complete markup. The second keeps
 * as links only those whose rebuilt markup equals one of the program's own links.
 */
#include "platform/log/LogLink.h"

#include <string>
#include <string_view>

namespace qlog {

namespace {

CStringU gPiece(std::string_view bytes) { return CStringU(bytes); }

} // namespace

std::vector<TLogTextPiece> gSplitLogLinks(const CStringU& text)
{
    // Tags are rebuilt from cszShell each call.
    const std::string open = std::string("<") + cszShell + ">";
    const std::string close = std::string("</") + cszShell + ">";
    const std::string_view begin = csLogBeginTargetMark;
    const std::string_view end = csLogEndTargetMark;

    std::vector<TLogTextPiece> pieces;
    std::string_view rest = text.GetContent();
    std::string plain;
    while (!rest.empty()) {
        const std::size_t at = rest.find(open);
        if (at == std::string_view::npos)
            break;
        const std::size_t closeAt = rest.find(close, at + open.size());
        if (closeAt == std::string_view::npos)
            break;
        const std::string_view inner = rest.substr(at + open.size(), closeAt - at - open.size());
        const std::size_t beginAt = inner.find(begin);
        const std::size_t endAt = beginAt == std::string_view::npos ? beginAt : inner.find(end, beginAt + begin.size());
        // An open tag with a closing tag but without both marks is kept whole as text, and the
        // search resumes after the closing tag.
        if (beginAt == std::string_view::npos || endAt == std::string_view::npos) {
            // Not a complete link: keep it as text and look further on.
            plain.append(rest.substr(0, closeAt + close.size()));
            rest.remove_prefix(closeAt + close.size());
            continue;
        }
        // Example: "a<shell>x[[y]]</shell>b" yields {"a",""}, {"x","y"} and {"b",""}.
        plain.append(rest.substr(0, at));
        if (!plain.empty()) {
            pieces.push_back({gPiece(plain), CStringU()});
            plain.clear();
        }
        pieces.push_back({gPiece(inner.substr(0, beginAt)),
                          gPiece(inner.substr(beginAt + begin.size(), endAt - beginAt - begin.size()))});
        rest.remove_prefix(closeAt + close.size());
    }
    plain.append(rest);
    if (!plain.empty())
        pieces.push_back({gPiece(plain), CStringU()});
    return pieces;
}

std::vector<TLogTextPiece> gSplitLogLinks(const CStringU& text, const std::vector<CStringU>& ownLinks)
{
    // Without own links, the whole text is one plain piece, or no piece at all when the text is
    // empty.
    if (ownLinks.empty())
        return text.IsEmpty() ? std::vector<TLogTextPiece>{} : std::vector<TLogTextPiece>{{text, CStringU()}};
    const std::string open = std::string("<") + cszShell + ">";
    const std::string close = std::string("</") + cszShell + ">";
    std::vector<TLogTextPiece> pieces;
    std::string plain;
    const auto flush = [&] {
        if (!plain.empty())
            pieces.push_back({gPiece(plain), CStringU()});
        plain.clear();
    };
    for (const TLogTextPiece& piece : gSplitLogLinks(text)) {
        if (piece.target.IsEmpty()) {
            plain.append(piece.text.GetContent());
            continue;
        }
        // The markup is rebuilt from caption and target and must match an own link byte for byte.
        const std::string markup = open + std::string(piece.text.GetContent()) + csLogBeginTargetMark +
                                   std::string(piece.target.GetContent()) + csLogEndTargetMark + close;
        bool own = false;
        for (const CStringU& link : ownLinks)
            own = own || link.GetContent() == markup;
        if (!own) {
            // Foreign markup returns to the plain buffer, so it merges with the neighbouring text
            // into one piece.
            plain.append(markup);
            continue;
        }
        flush();
        pieces.push_back(piece);
    }
    flush();
    return pieces;
}

} // namespace qlog
