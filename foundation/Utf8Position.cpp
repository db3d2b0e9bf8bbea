#include "foundation/Utf8Position.h"

#include <algorithm>

namespace {

std::int64_t ContentLength(const CStringU& s) { return static_cast<std::int64_t>(s.GetContent().size()); }

std::int64_t Clamp(const CStringU& s, std::int64_t offset)
{
    return std::clamp<std::int64_t>(offset, 0, ContentLength(s));
}

bool SetContains(std::string_view set, char16_t c)
{
    std::int64_t pos = 0;
    for (;;) {
        std::int64_t next = pos;
        const char16_t d = gDecodeUtf8Char(set, pos, &next);
        if (d == 0)
            return false;
        if (d == c)
            return true;
        pos = next;
    }
}

} // namespace

bool TDelimiterSet::Contains(char16_t c) const
{
    return SetContains(delimiters.GetContent(), exact ? c : gCharLower(c));
}

TUtf8Position gMakeEndPosition(const CStringU& text) { return TUtf8Position{ContentLength(text), &text}; }

void gStepBackCodePoints(TUtf8Position& pos, int n)
{
    if (!pos.string)
        return;
    const std::string_view content = pos.string->GetContent();
    pos.offset = Clamp(*pos.string, pos.offset);
    for (int k = 0; k < n && pos.offset > 0; ++k)
        pos.offset = gStepBack(content, pos.offset);
}

CStringU gSubstringBetween(const CStringU& source, const TUtf8Position& start, std::int64_t end)
{
    const CStringU& owner = start.string ? *start.string : source;
    const std::string_view content = owner.GetContent();
    const std::int64_t from = Clamp(owner, start.offset);
    const std::int64_t to = std::max(from, Clamp(owner, end));
    return gPieceOf(source, content.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

TUtf8Position gFindLastDot(const CStringU& text)
{
    TUtf8Position end = gMakeEndPosition(text);
    if (end.offset == 0)
        return end;
    TUtf8Position last = end;
    gStepBackCodePoints(last, 1);
    const TUtf8Position found = gFindCharBackward(last, u'.', true);
    return found;
}

TUtf8Position gFindCharBackward(const TUtf8Position& start, char16_t c, bool exact)
{
    if (!start.string)
        return start;
    const CStringU& s = *start.string;
    const std::string_view content = s.GetContent();
    const std::int64_t size = ContentLength(s);
    std::int64_t pos = Clamp(s, start.offset);
    if (pos == size) {
        if (pos == 0)
            return gMakeEndPosition(s);
        pos = gStepBack(content, pos);
    }
    for (;;) {
        char16_t t = gDecodeUtf8Char(content, pos);
        if (!exact)
            t = gCharLower(t);
        if (t == c)
            return TUtf8Position{pos, &s};
        if (pos == 0)
            return gMakeEndPosition(s);
        pos = gStepBack(content, pos);
    }
}

int gReplaceRange(CStringU& text, const TUtf8Position& start, const TUtf8Position& end)
{
    const std::string_view content = text.GetContent();
    const std::int64_t from = Clamp(text, start.offset);
    const std::int64_t to = std::max(from, Clamp(text, end.offset));
    CStringU result = gPieceOf(text, content.substr(0, static_cast<std::size_t>(from)));
    result.Append(gPieceOf(text, content.substr(static_cast<std::size_t>(to))));
    text = std::move(result);
    return text.GetLength();
}

std::int64_t gFindOneOf(std::string_view content, std::string_view set)
{
    std::int64_t pos = 0;
    for (;;) {
        std::int64_t next = pos;
        const char16_t c = gDecodeUtf8Char(content, pos, &next);
        if (c == 0)
            return -1;
        if (SetContains(set, c))
            return pos;
        pos = next;
    }
}

std::int64_t gFindOneOfFrom(std::string_view content, std::string_view set, std::int64_t start)
{
    const auto size = static_cast<std::int64_t>(content.size());
    if (size == 0 || start < 0)
        return -1;
    std::int64_t pos = std::min(start, size);
    if (pos == size)
        pos = gStepBack(content, pos);
    for (;;) {
        if (SetContains(set, gDecodeUtf8Char(content, pos)))
            return pos;
        if (pos == 0)
            return -1;
        pos = gStepBack(content, pos);
    }
}

void gGetNextToken(const CStringU& source, CStringU& result, const TDelimiterSet& delimiters, TUtf8Position* pos)
{
    const CStringU& s = (pos && pos->string) ? *pos->string : source;
    const std::string_view content = s.GetContent();
    const std::int64_t size = ContentLength(s);
    std::int64_t offset = pos ? Clamp(s, pos->offset) : 0;

    while (offset < size && delimiters.Contains(gDecodeUtf8Char(content, offset)))
        offset = gStepForward(content, offset);
    const std::int64_t tokenStart = offset;
    std::int64_t tokenEnd = size;
    if (tokenStart < size) {
        tokenEnd = gStepForward(content, tokenStart);
        while (tokenEnd < size && !delimiters.Contains(gDecodeUtf8Char(content, tokenEnd)))
            tokenEnd = gStepForward(content, tokenEnd);
    }
    if (pos) {
        std::int64_t after = tokenEnd;
        while (after < size && delimiters.Contains(gDecodeUtf8Char(content, after)))
            after = gStepForward(content, after);
        pos->offset = after;
        pos->string = &s;
    }
    result = gPieceOf(
        source, content.substr(static_cast<std::size_t>(tokenStart), static_cast<std::size_t>(tokenEnd - tokenStart)));
}

void gNextTokenStep(TTokenIterator& it, CStringU& result)
{
    it.next = it.start;
    gGetNextToken(*it.source, result, *it.delimiters, &it.next);
}

void gAdvanceToken(TTokenIterator& it)
{
    if (it.next == it.start) {
        CStringU ignored;
        gGetNextToken(*it.source, ignored, *it.delimiters, &it.next);
    }
    it.start.offset = it.next.offset;
    if (it.count)
        ++*it.count;
}

void gMakeReverseRange(TTokenIterator& it, const CStringU& source, const TDelimiterSet& delimiters, std::int64_t* count,
                       bool begin)
{
    it.source = &source;
    it.delimiters = &delimiters;
    it.count = count;
    const std::int64_t offset = begin ? 0 : ContentLength(source);
    it.start = TUtf8Position{offset, &source};
    it.next = it.start;
    if (begin && count)
        *count = 0;
}
