#include "foundation/UrlMask.h"

#include <utility>

namespace {

bool gIsSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

bool gIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool gIsLineEnd(char c) { return c == '\n' || c == '\r'; }

/// A URL holds no blank: where one stands, its authority has ended, and
/// ordinary text follows (unless the authority is a cut "user:password").
bool gEndsAuthority(char c) { return gIsLineEnd(c) || c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

/// Where the scheme before "://" at position p starts; npos when there is none.
std::size_t gSchemeStart(std::string_view text, std::size_t p)
{
    std::size_t start = p;
    while (start > 0 && gIsSchemeChar(text[start - 1]))
        --start;
    while (start < p && !gIsLetter(text[start]))
        ++start;
    return start < p ? start : std::string_view::npos;
}

/// A port that is no number: the ":" of "user:password" with the password
/// cut at its "/".
bool gHasBadPort(std::string_view authority)
{
    std::size_t from = 0;
    if (!authority.empty() && authority.front() == '[') {
        from = authority.find(']');
        if (from == std::string_view::npos)
            return false;
    }
    const std::size_t colon = authority.find(':', from);
    if (colon == std::string_view::npos)
        return false;
    for (std::size_t i = colon + 1; i < authority.size(); ++i)
        if (authority[i] < '0' || authority[i] > '9')
            return true;
    return false;
}

/// The character that closes a URL standing in quotes or brackets opened by
/// @p opener; 0 when it stands in none.
char gCloserOf(char opener)
{
    switch (opener) {
    case '\'':
    case '"':
        return opener;
    case '{':
        return '}';
    case '(':
        return ')';
    case '<':
        return '>';
    case '[':
        return ']';
    default:
        return 0;
    }
}

/// Where the query of the URL whose path starts at @p from begins (after its
/// "?", or after "%3F", as svn writes a "?" in its messages) and ends (at its
/// fragment, a blank, or the @p closer that ends the quoted URL); npos when
/// it has none.
std::pair<std::size_t, std::size_t> gQuerySpan(std::string_view text, std::size_t from, char closer)
{
    std::size_t begin = std::string_view::npos;
    std::size_t i = from;
    for (; i < text.size() && !gEndsAuthority(text[i]) && text[i] != '#'; ++i) {
        if (text[i] == '?') {
            begin = i + 1;
            break;
        }
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '3' && (text[i + 2] == 'F' || text[i + 2] == 'f')) {
            begin = i + 3;
            break;
        }
        // Before the query, a closer ends the URL.
        if (closer && text[i] == closer)
            return {std::string_view::npos, std::string_view::npos};
    }
    if (begin == std::string_view::npos)
        return {begin, begin};
    std::size_t end = begin;
    while (end < text.size() && !gEndsAuthority(text[end]) && text[end] != '#')
        ++end;
    // A quoted URL ends at its closer; one that the secret itself holds is
    // hidden with it, so the last closer of the word ends the query.
    if (closer) {
        const std::size_t last = text.substr(begin, end - begin).rfind(closer);
        if (last != std::string_view::npos)
            end = begin + last;
    }
    return {begin, end};
}

/// A byte of a host's name as typed: ASCII letters, digits and "+-._",
/// "%" of a percent-encoded one, and every byte of a character beyond
/// ASCII (an international name, "bücher.example", in UTF-8).
bool gIsHostByte(char c) { return gIsSchemeChar(c) || c == '_' || c == '%' || static_cast<unsigned char>(c) >= 0x80; }

/// Whether the text from @p from reads as the host a client connects to:
/// a name or address (an IPv6 one in brackets), an optional numeric port,
/// then the end of the authority. A peg revision ("@5", "@HEAD", "@{...}")
/// and a name holding no letter ("@1.2") do not; a revision's name with a
/// port or a path after it ("@HEAD/repo") is a host named so.
bool gReadsAsHost(std::string_view text, std::size_t from, std::size_t limit)
{
    std::size_t i = from;
    if (i < limit && text[i] == '[') {
        const std::size_t close = text.substr(0, limit).find(']', i);
        if (close == std::string_view::npos)
            return false;
        i = close + 1;
    } else {
        bool letter = false;
        std::size_t dots = 0;
        while (i < limit && gIsHostByte(text[i])) {
            letter = letter || gIsLetter(text[i]) || static_cast<unsigned char>(text[i]) >= 0x80;
            dots += text[i] == '.';
            ++i;
        }
        const std::string_view name = text.substr(from, i - from);
        const bool revisionName = name == "HEAD" || name == "BASE" || name == "PREV" || name == "COMMITTED";
        if (name.empty() || (!letter && dots != 3) ||
            (revisionName && !(i < limit && (text[i] == '/' || text[i] == ':'))))
            return false;
    }
    if (i < limit && text[i] == ':')
        for (++i; i < limit && text[i] >= '0' && text[i] <= '9';)
            ++i;
    if (i >= limit)
        return true;
    const char c = text[i];
    return c == '/' || c == '?' || c == '#' || gEndsAuthority(c) || c == '\'' || c == '"' || c == '}' || c == ')' ||
           c == '>' || c == ']' || c == ',' || c == ';';
}

/// The last "@" in [from, limit) that a host follows; npos when none does.
std::size_t gLastHostAt(std::string_view text, std::size_t from, std::size_t limit)
{
    for (std::size_t at = limit; at > from;) {
        at = text.substr(0, at).rfind('@');
        if (at == std::string_view::npos || at < from)
            return std::string_view::npos;
        if (at > from && gReadsAsHost(text, at + 1, limit))
            return at;
    }
    return std::string_view::npos;
}

/// The secrets of the URL whose "://" stands at @p p (its scheme checked):
/// where its user information starts and the "@" (or the end of the cut
/// authority) that ends it, npos when it has none; its query, npos when it
/// has none. @p oneUrl: the text is one URL, a blank is part of it.
struct TSpans {
    std::size_t start = 0;
    std::size_t hideEnd = std::string_view::npos;
    std::size_t queryBegin = std::string_view::npos;
    std::size_t queryEnd = std::string_view::npos;
    /// A client reads another user information than the farthest reading
    /// does, and one of them holds a password.
    bool ambiguous = false;
};

TSpans gSpansAt(std::string_view text, std::size_t p, bool oneUrl)
{
    TSpans spans;
    const std::size_t start = p + 3;
    spans.start = start;
    // The authority as a client reads it: up to the first "/", "?" or "#";
    // in running text a blank ends it too.
    std::size_t end = start;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
           !(oneUrl ? gIsLineEnd(text[end]) : gEndsAuthority(text[end])))
        ++end;
    const std::string_view authority = text.substr(start, end - start);
    const std::size_t lastAt = authority.rfind('@');
    const std::size_t clientEnd = lastAt == std::string_view::npos ? std::string_view::npos : start + lastAt;
    // A password may hold "/", "#", "?", "@" or a blank typed as they are:
    // the user information then reaches the last "@" that a host follows,
    // before the line ends or the next URL starts. Only a ":" in what the
    // client reads as user information, or as the authority, makes that
    // reading one with a password.
    // The next URL bounds the search first, so that a long line of URLs
    // is read once, not once per URL.
    std::size_t limit = text.size();
    std::size_t next = text.find("://", start);
    // A "://" that ends the authority as a client reads it ("alice:pa://ss@host")
    // is inside this URL's user information, not the start of another URL.
    if (next != std::string_view::npos && next + 1 == end)
        next = text.find("://", next + 3);
    if (next != std::string_view::npos) {
        const std::size_t scheme = gSchemeStart(text, next);
        limit = scheme == std::string_view::npos || scheme < start ? next : scheme;
    }
    for (std::size_t i = start; i < limit; ++i)
        if (gIsLineEnd(text[i])) {
            limit = i;
            break;
        }
    const std::string_view readable = lastAt == std::string_view::npos ? authority : authority.substr(0, lastAt);
    const std::size_t farthest =
        readable.find(':') == std::string_view::npos ? std::string_view::npos : gLastHostAt(text, start, limit);
    if (farthest != std::string_view::npos && (clientEnd == std::string_view::npos || farthest > clientEnd)) {
        spans.hideEnd = farthest;
        // A client would read a host (and port) of its own here: two readings.
        spans.ambiguous = clientEnd != std::string_view::npos || !gHasBadPort(authority);
    } else if (clientEnd != std::string_view::npos) {
        spans.hideEnd = clientEnd;
    } else if (gHasBadPort(authority)) {
        spans.hideEnd = end;
    }
    if (spans.hideEnd != std::string_view::npos && spans.hideEnd <= start)
        spans.hideEnd = std::string_view::npos;
    // A query may carry a password ("?pw=..."): it is a secret as well.
    const std::size_t scheme = gSchemeStart(text, p);
    const char closer = scheme > 0 ? gCloserOf(text[scheme - 1]) : 0;
    const std::size_t from = spans.hideEnd == std::string_view::npos ? start : spans.hideEnd;
    const auto [queryBegin, queryEnd] = gQuerySpan(text, from, closer);
    if (queryBegin != std::string_view::npos && queryEnd > queryBegin) {
        spans.queryBegin = queryBegin;
        spans.queryEnd = queryEnd;
    }
    return spans;
}

} // namespace

TUrlSecrets gFindUrlSecrets(std::string_view url)
{
    TUrlSecrets secrets;
    for (std::size_t p = url.find("://"); p != std::string_view::npos; p = url.find("://", p + 3)) {
        if (gSchemeStart(url, p) == std::string_view::npos)
            continue;
        const TSpans spans = gSpansAt(url, p, true);
        if (spans.hideEnd != std::string_view::npos && spans.hideEnd < url.size() && url[spans.hideEnd] == '@') {
            secrets.userInfoBegin = spans.start;
            secrets.userInfoEnd = spans.hideEnd;
        }
        secrets.ambiguous = spans.ambiguous;
        secrets.queryBegin = spans.queryBegin;
        secrets.queryEnd = spans.queryEnd;
        break;
    }
    return secrets;
}

std::string gMaskUrlUserInfo(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t p = text.find("://");
    while (p != std::string_view::npos) {
        const std::size_t start = p + 3;
        if (gSchemeStart(text, p) == std::string_view::npos) {
            p = text.find("://", start);
            continue;
        }
        const TSpans spans = gSpansAt(text, p, false);
        if (spans.hideEnd != std::string_view::npos) {
            out.append(text.substr(copied, start - copied));
            out.append("***");
            copied = spans.hideEnd;
        }
        std::size_t next = spans.hideEnd == std::string_view::npos ? start : spans.hideEnd;
        if (spans.queryBegin != std::string_view::npos) {
            out.append(text.substr(copied, spans.queryBegin - copied));
            out.append("***");
            copied = spans.queryEnd;
            next = spans.queryEnd;
        }
        p = text.find("://", next);
    }
    out.append(text.substr(copied));
    return out;
}

CStringU gMaskUrlUserInfo(const CStringU& text)
{
    const std::string bytes = gToStandardUtf8(text);
    if (bytes.find("://") == std::string::npos)
        return text;
    return gFromStandardUtf8(gMaskUrlUserInfo(std::string_view(bytes)));
}
