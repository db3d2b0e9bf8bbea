/*
 * Parses the XML that svn status writes, fed piece by piece as it arrives, into a list of status
 * entries. Append adds a piece to m_buffer and calls Step until a tag or a run of text cannot be
 * finished without more bytes. ReadTag and ReadText consume whole tags and text runs, advance
 * m_position and pass each element to StartElement and EndElement. Those two fill m_entry under
 * the m_inEntry, m_inWc, m_inRepos and m_inLock flags, and each "against" element stamps its
 * revision on the entries read since the one before it. The first failure is kept in m_error, and
 * Append does nothing after it; Finish checks that the answer ended cleanly, then hands the
 * entries to the caller.
 */
#include "platform/vcs/SvnStatusScanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace qvcs::svn {

namespace {

// Only the four XML whitespace characters count as blanks.
bool gIsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool gIsAllBlank(std::string_view text)
{
    // True for empty text too, so Finish accepts an answer whose rest is empty.
    return std::all_of(text.begin(), text.end(), [](char c) { return gIsBlank(c); });
}

/// Where a name (of an element or attribute) ends: at a blank or one of
/// the stop characters; null when the text ends first.
const char* gNameEnd(const char* from, const char* end, std::string_view stops)
{
    // Returns null rather than end, so a name that runs up to the end of the buffer makes the
    // caller wait for the next piece.
    for (const char* p = from; p != end; ++p)
        if (gIsBlank(*p) || stops.find(*p) != std::string_view::npos)
            return p;
    return nullptr;
}

const char* gSkipBlanks(const char* from, const char* end)
{
    // Returns end when all the rest is blank; callers test for end to ask for more bytes.
    while (from != end && gIsBlank(*from))
        ++from;
    return from;
}

bool gIsNameStart(char c)
{
    // Digits, '-' and '.' cannot start a name; every byte from 0x80 up passes, so names in UTF-8
    // get no closer check.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

/// The characters XML allows in a document.
bool gIsXmlChar(char32_t code)
{
    // Leaves out the surrogates D800 to DFFF, FFFE, FFFF and most control characters.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void gAppendUtf8(char32_t code, std::string& out)
{
    // Callers pass only allowed characters up to 0x10FFFF, so at most four bytes are needed.
    // Example: 0xE9 takes the second branch and gives 0xC3, 0xA9.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// "#38" or "#x26" (without "&" and ";"): the character, or 0 when it is
/// no reference to an allowed character.
char32_t gCharacterReference(std::string_view reference)
{
    // The reference starts with '#'; only a lowercase 'x' marks hex, so "#X26" is read as decimal
    // and fails on 'X'.
    const bool hex = reference.size() > 1 && reference[1] == 'x';
    const std::string_view digits = reference.substr(hex ? 2 : 1);
    // At most 8 digits keeps the value inside char32_t: 8 hex digits fit 32 bits, and 8 decimal
    // digits stay below 10^8.
    if (digits.empty() || digits.size() > 8)
        return 0;
    char32_t code = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        // Example: "#x26" has digits "26": 2, then 2*16+6 = 38.
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // 0 is itself no allowed character, so "#0" also fails, and 0 can mark failure.
    return gIsXmlChar(code) ? code : 0;
}

/// The status words svn writes, shared rather than made anew for each of
/// tens of thousands of entries.
bool gKnownWord(std::string_view raw, QString& out)
{
    // Built once on first call; the copy handed out shares the stored QString's data.
    static const std::array<std::pair<std::string_view, QString>, 15> words{{
        {"normal", QStringLiteral("normal")},
        {"none", QStringLiteral("none")},
        {"modified", QStringLiteral("modified")},
        {"added", QStringLiteral("added")},
        {"deleted", QStringLiteral("deleted")},
        {"replaced", QStringLiteral("replaced")},
        {"unversioned", QStringLiteral("unversioned")},
        {"missing", QStringLiteral("missing")},
        {"conflicted", QStringLiteral("conflicted")},
        {"obstructed", QStringLiteral("obstructed")},
        {"ignored", QStringLiteral("ignored")},
        {"external", QStringLiteral("external")},
        {"incomplete", QStringLiteral("incomplete")},
        {"merged", QStringLiteral("merged")},
        {"true", QStringLiteral("true")},
    }};
    // Linear search over the 15 words; a value not listed falls back to full decoding.
    for (const auto& [word, text] : words)
        if (word == raw) {
            out = text;
            return true;
        }
    return false;
}

/// Text of an XML attribute value or character data with the entity and
/// character references replaced (and, in an attribute, literal tabs and
/// line ends read as blanks, as XML says); false with error set for an
/// unknown entity or a reference to no allowed character.
bool gDecodeXmlText(std::string_view raw, bool attribute, QString& out, QString& error)
{
    // Fast path: with no reference and no character to rewrite, the bytes convert directly.
    const bool plain = raw.find('&') == std::string_view::npos &&
                       raw.find_first_of(attribute ? "\t\n\r" : "\r") == std::string_view::npos;
    if (plain) {
        // The raw bytes are read as UTF-8.
        out = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        return true;
    }
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        char c = raw[i];
        if (c == '&') {
            // The reference runs to the next ';', wherever it is.
            const std::size_t semicolon = raw.find(';', i + 1);
            if (semicolon == std::string_view::npos) {
                error = QStringLiteral("a reference without its ';'");
                return false;
            }
            const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
            if (name == "amp")
                text += '&';
            else if (name == "lt")
                text += '<';
            else if (name == "gt")
                text += '>';
            else if (name == "quot")
                text += '"';
            else if (name == "apos")
                text += '\'';
            else if (!name.empty() && name[0] == '#' && gCharacterReference(name) != 0)
                gAppendUtf8(gCharacterReference(name), text);
            else {
                error = QStringLiteral("unknown reference '&%1;'")
                            .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
                return false;
            }
            // Resume after the ';'.
            i = semicolon + 1;
            continue;
        }
        // A line end ("\r\n" or a lone "\r") is read as "\n"; in an
        // attribute, written tabs and line ends are blanks (a reference
        // such as "&#10;" stays what it names).
        if (c == '\r') {
            // "\r\n" becomes a single "\n" by skipping its '\n'.
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            c = '\n';
        }
        // Example: an attribute value "a<tab>b" becomes "a b", while "a&#9;b" keeps its tab,
        // because references are appended before this step.
        if (attribute && (c == '\t' || c == '\n'))
            c = ' ';
        text += c;
        ++i;
    }
    out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return true;
}

} // namespace

void TSvnStatusScanner::Append(QByteArrayView piece)
{
    // After a failure, later pieces are ignored; Finish reports the error.
    if (!m_error.isEmpty())
        return;
    // What was read is dropped: the buffer holds at most one piece and an
    // unfinished tag.
    if (m_position > 0) {
        // Example: with 100 bytes buffered and m_position 80, the first 80 go, m_dropped grows by
        // 80, and Fail's offset m_dropped + m_position still counts from the start of the answer.
        m_buffer.remove(0, m_position);
        m_dropped += m_position;
        m_position = 0;
    }
    m_buffer.append(piece);
    // Runs until Step returns NeedMore or Failed.
    TStep step = TStep::Read;
    while (step == TStep::Read)
        step = Step();
}

bool TSvnStatusScanner::Finish(std::vector<TSvnStatusEntry>& entries, QString& error)
{
    if (m_error.isEmpty()) {
        const std::string_view rest(m_buffer.constData() + m_position,
                                    static_cast<std::size_t>(m_buffer.size() - m_position));
        // A non-blank rest is a tag that was cut off, or text that no '<' followed.
        if (!gIsAllBlank(rest))
            Fail(rest.front() == '<' ? QStringLiteral("the answer ends inside a tag")
                                     : QStringLiteral("text after the answer's element"));
        else if (!m_open.empty())
            Fail(QStringLiteral("the answer ends before </%1>").arg(QString::fromStdString(m_open.back())));
        else if (!m_rootSeen)
            Fail(QStringLiteral("the answer is empty"));
    }
    if (!m_error.isEmpty()) {
        error = QStringLiteral("unreadable answer of the Subversion client: %1").arg(m_error);
        return false;
    }
    // When the caller's vector is empty it takes the scanner's storage whole; otherwise the
    // entries are moved to its end, so one vector can gather the answers of several runs.
    if (entries.empty())
        entries.swap(m_entries);
    else
        entries.insert(entries.end(), std::make_move_iterator(m_entries.begin()),
                       std::make_move_iterator(m_entries.end()));
    m_entries.clear();
    // Reset so the next "against" starts from index 0 of the new list.
    m_targetStart = 0;
    return true;
}

// Only the first error is kept. The false result lets it end an && chain, as Value does.
bool TSvnStatusScanner::Fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 (at byte %2)").arg(why).arg(m_dropped + m_position);
    return false;
}

TSvnStatusScanner::TStep TSvnStatusScanner::Stop(const QString& why)
{
    Fail(why);
    return TStep::Failed;
}

TSvnStatusScanner::TStep TSvnStatusScanner::Step()
{
    // m_position always sits at the first unread byte, which is either '<' or text.
    const char* const from = m_buffer.constData() + m_position;
    const char* const end = m_buffer.constData() + m_buffer.size();
    if (from == end)
        return TStep::NeedMore;
    return *from == '<' ? ReadTag(from, end) : ReadText(from, end);
}

TSvnStatusScanner::TStep TSvnStatusScanner::ReadText(const char* from, const char* end)
{
    // Text ends at the next '<'. Without one, m_position stays put, and the whole run is read
    // again once more bytes come.
    const auto* const open = static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
    if (!open)
        return TStep::NeedMore; // the text may go on in the next piece
    const std::string_view raw(from, static_cast<std::size_t>(open - from));
    // Outside the root element, before or after it, only blanks may appear.
    if (m_open.empty()) {
        if (!gIsAllBlank(raw))
            return Stop(QStringLiteral("text outside the answer's element"));
    } else if (m_inOwner || m_inToken || raw.find('&') != std::string_view::npos) {
        // Text is kept only for a lock's owner and token; elsewhere its
        // references are still checked.
        QString text, why;
        // Decoded even when it is not kept, so an unknown reference anywhere fails the answer.
        if (!gDecodeXmlText(raw, false, text, why))
            return Stop(why);
        // Owner and token share m_owner. Pieces split by comments or CDATA are joined in order.
        if (m_inOwner || m_inToken)
            m_owner += text;
    }
    // Stops at the '<', so the next Step reads the tag.
    m_position = open - m_buffer.constData();
    return TStep::Read;
}

TSvnStatusScanner::TStep TSvnStatusScanner::ReadTag(const char* from, const char* end)
{
    const std::string_view view(from, static_cast<std::size_t>(end - from));
    // 1: the text starts with the literal; 0: it may, once more comes.
    auto startsWith = [&](std::string_view literal) {
        // Example: "<!-" against "<!--" gives 0 (it may still match), while "<!x" gives -1.
        if (view.size() < literal.size())
            return literal.substr(0, view.size()) == view ? 0 : -1;
        return view.substr(0, literal.size()) == literal ? 1 : -1;
    };
    auto skipTo = [&](std::size_t after, std::string_view close, const char** stop) {
        const std::size_t at = view.find(close, after);
        if (at == std::string_view::npos)
            return false;
        *stop = from + at + close.size();
        return true;
    };
    const char* stop = nullptr;
    // A lone "<" cannot yet say which kind of markup follows.
    if (view.size() < 2)
        return TStep::NeedMore;
    // The content up to "?>" is skipped unchecked.
    if (view[1] == '?') { // the XML declaration or a processing instruction
        if (!skipTo(2, "?>", &stop))
            return TStep::NeedMore;
        m_position = stop - m_buffer.constData();
        return TStep::Read;
    }
    if (view[1] == '!') {
        // Both are tested because a short "<!" or "<![" may still become either one; 0 from either
        // means wait.
        const int comment = startsWith("<!--");
        const int cdata = startsWith("<![CDATA[");
        if (comment == 1) {
            if (!skipTo(4, "-->", &stop))
                return TStep::NeedMore;
        } else if (cdata == 1) {
            if (!skipTo(9, "]]>", &stop))
                return TStep::NeedMore;
            if (m_open.empty())
                return Stop(QStringLiteral("text outside the answer's element"));
            // The content lies between the 9 bytes of "<![CDATA[" and the 3 of "]]>". Example:
            // "<![CDATA[ab]]>" is 14 bytes long, giving 14-12 = 2 bytes, "ab", taken with no
            // decoding.
            if (m_inOwner || m_inToken)
                m_owner += QString::fromUtf8(from + 9, static_cast<qsizetype>(stop - from - 12));
        } else if (comment == 0 || cdata == 0) {
            return TStep::NeedMore;
        } else {
            // A DOCTYPE or any other "<!" declaration is refused.
            return Stop(QStringLiteral("unexpected markup"));
        }
        m_position = stop - m_buffer.constData();
        return TStep::Read;
    }

    if (view[1] == '/') { // </name>
        const char* const nameEnd = gNameEnd(from + 2, end, ">");
        if (!nameEnd)
            return TStep::NeedMore;
        const std::string_view name(from + 2, static_cast<std::size_t>(nameEnd - from - 2));
        const char* const close = gSkipBlanks(nameEnd, end);
        if (close == end)
            return TStep::NeedMore;
        if (*close != '>' || name.empty())
            return Stop(QStringLiteral("a malformed closing tag"));
        // A closing tag must match the innermost open element.
        if (m_open.empty() || m_open.back() != name)
            return Stop(QStringLiteral("</%1> closes no open element")
                            .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
        // EndElement runs while the element is still on m_open.
        if (!EndElement(name))
            return TStep::Failed;
        m_open.pop_back();
        m_position = close + 1 - m_buffer.constData();
        return TStep::Read;
    }

    // <name attribute="value" ...> or <name .../>
    const char* const nameEnd = gNameEnd(from + 1, end, "/>");
    if (!nameEnd)
        return TStep::NeedMore;
    const std::string_view name(from + 1, static_cast<std::size_t>(nameEnd - from - 1));
    if (name.empty() || !gIsNameStart(name.front()))
        return Stop(QStringLiteral("a malformed tag"));
    // The attribute names and values are views into m_buffer, used only within this call before
    // the buffer can change.
    m_attributes.clear();
    bool empty = false;
    const char* p = nameEnd;
    for (;;) {
        const char* const next = gSkipBlanks(p, end);
        // Records whether a blank came before this point, so that a="1"b="2" is refused.
        const bool blank = next != p;
        p = next;
        // Each NeedMore in a tag leaves m_position at its '<', so the whole tag is parsed again
        // when more bytes arrive.
        if (p == end)
            return TStep::NeedMore;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return TStep::NeedMore;
            if (p[1] != '>')
                return Stop(QStringLiteral("a malformed tag"));
            p += 2;
            empty = true;
            break;
        }
        if (!blank)
            return Stop(QStringLiteral("attributes without a blank between them"));
        const char* const attributeEnd = gNameEnd(p, end, "=/>");
        if (!attributeEnd)
            return TStep::NeedMore;
        const std::string_view attribute(p, static_cast<std::size_t>(attributeEnd - p));
        p = gSkipBlanks(attributeEnd, end);
        if (p == end)
            return TStep::NeedMore;
        if (attribute.empty() || *p != '=')
            return Stop(QStringLiteral("a malformed attribute"));
        p = gSkipBlanks(p + 1, end);
        if (p == end)
            return TStep::NeedMore;
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return Stop(QStringLiteral("an attribute value without quotes"));
        // The value ends at the next matching quote, so the other kind of quote may appear inside
        // it.
        const auto* const valueEnd =
            static_cast<const char*>(std::memchr(p + 1, quote, static_cast<std::size_t>(end - p - 1)));
        if (!valueEnd)
            return TStep::NeedMore;
        const std::string_view value(p + 1, static_cast<std::size_t>(valueEnd - p - 1));
        if (value.find('<') != std::string_view::npos)
            return Stop(QStringLiteral("'<' in an attribute value"));
        m_attributes.push_back({attribute, value});
        p = valueEnd + 1;
    }
    // Only one root element is allowed.
    if (m_open.empty() && m_rootSeen)
        return Stop(QStringLiteral("a second element after the answer's element"));
    m_rootSeen = true;
    if (!StartElement(name, m_attributes))
        return TStep::Failed;
    // An empty element <x/> gets both its start and its end, and is never pushed on m_open.
    if (empty) {
        if (!EndElement(name))
            return TStep::Failed;
    } else {
        m_open.emplace_back(name);
    }
    m_position = p - m_buffer.constData();
    return TStep::Read;
}

// A missing attribute leaves out null and still succeeds; known words skip decoding.
bool TSvnStatusScanner::Value(const std::vector<TAttribute>& attributes, std::string_view name, QString& out)
{
    out = QString();
    for (const TAttribute& attribute : attributes)
        if (attribute.name == name) {
            if (gKnownWord(attribute.value, out))
                return true;
            QString why;
            // A decoding failure records its reason through Fail, which returns false.
            return gDecodeXmlText(attribute.value, true, out, why) || Fail(why);
        }
    return true;
}

bool TSvnStatusScanner::StartElement(std::string_view name, const std::vector<TAttribute>& attributes)
{
    if (name == "entry") {
        // Each entry starts from default fields, so values from the entry before cannot leak into
        // it.
        m_entry = TSvnStatusEntry();
        m_inEntry = true;
        return Value(attributes, "path", m_entry.path);
    }
    if (m_inEntry && name == "wc-status") {
        m_inWc = true;
        QString treeConflicted, locked, copied;
        // The && chain stops at the first failure, leaving later fields at their defaults.
        const bool read =
            Value(attributes, "item", m_entry.item) && Value(attributes, "props", m_entry.props) &&
            Value(attributes, "revision", m_entry.revision) && Value(attributes, "tree-conflicted", treeConflicted) &&
            Value(attributes, "wc-locked", locked) && Value(attributes, "moved-from", m_entry.movedFrom) &&
            Value(attributes, "moved-to", m_entry.movedTo) && Value(attributes, "copied", copied);
        // Only the exact value "true" sets these flags.
        m_entry.treeConflicted = treeConflicted == QLatin1String("true");
        m_entry.wcLocked = locked == QLatin1String("true");
        m_entry.copied = copied == QLatin1String("true");
        return read;
    }
    if (m_inEntry && name == "repos-status") {
        m_inRepos = true;
        return Value(attributes, "item", m_entry.reposItem);
    }
    // Example: entries 0 to 4 are read, then "against" with revision 120 stamps all five and
    // m_targetStart becomes 5, so the next target's entries wait for their own "against".
    if (!m_inEntry && name == "against") {
        // Closes a target: its entries were compared with this revision.
        QString revision;
        if (!Value(attributes, "revision", revision))
            return false;
        for (size_t i = m_targetStart; i < m_entries.size(); ++i)
            m_entries[i].reposRevision = revision;
        m_targetStart = m_entries.size();
        return true;
    }
    if (m_inWc && name == "commit")
        return Value(attributes, "revision", m_entry.commitRevision);
    // A lock counts only inside wc-status or repos-status; owner and token count only inside a
    // lock, and they do not nest.
    if ((m_inWc || m_inRepos) && name == "lock") {
        m_inLock = true;
    } else if (m_inLock && (name == "owner" || name == "token") && !m_inOwner && !m_inToken) {
        (name == "owner" ? m_inOwner : m_inToken) = true;
        // The text is gathered afresh for each owner or token.
        m_owner.clear();
    } else if (m_inOwner || m_inToken) {
        // Any element inside an owner or token fails; unknown elements elsewhere are ignored.
        return Fail(QStringLiteral("an element inside a lock's owner or token"));
    }
    return true;
}

bool TSvnStatusScanner::EndElement(std::string_view name)
{
    // A lock read inside repos-status fills the repository fields; any other lock fills the
    // working copy's own fields.
    if (m_inOwner && name == "owner") {
        m_inOwner = false;
        (m_inRepos ? m_entry.reposLockOwner : m_entry.ownLockOwner) = m_owner;
    } else if (m_inToken && name == "token") {
        m_inToken = false;
        (m_inRepos ? m_entry.reposLockToken : m_entry.ownLockToken) = m_owner;
    } else if (name == "lock") {
        // Each flag drops at its own element's close, so a lock or wc-status state ends with its
        // element.
        m_inLock = false;
    } else if (name == "wc-status") {
        m_inWc = false;
    } else if (name == "repos-status") {
        m_inRepos = false;
    } else if (name == "entry" && m_inEntry) {
        // An entry is stored only at its close; one left open fails in Finish.
        m_entries.push_back(std::move(m_entry));
        m_entry = TSvnStatusEntry();
        m_inEntry = false;
    }
    // Closing tags never fail here; their matching was checked in ReadTag.
    return true;
}

} // namespace qvcs::svn
