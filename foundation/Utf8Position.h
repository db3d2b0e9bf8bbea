#pragma once
// Positions inside a CStringU, searches, cuts and the token finder.
//
// Every position is a byte offset into the content (the marker excluded) and
// stands on the first byte of a character; the content length is the end
// position. Every piece cut out is rebuilt from the bytes by the source's
// kind: marked sources give CStringU::AssignBytes, unmarked ones a plain copy,
// so a piece without a high byte comes back unmarked.
//
// Nothing here reports errors: searches report absence by -1 or by the end
// position, token searches report the end by an empty token. No function steps
// outside the content.

#include "foundation/CStringU.h"

#include <cstdint>

/// @brief A position inside one CStringU (not owned). Positions compare by offset.
struct TUtf8Position {
    std::int64_t offset = 0;
    const CStringU* string = nullptr;

    friend bool operator==(const TUtf8Position& a, const TUtf8Position& b) { return a.offset == b.offset; }
};

/// @brief The separators of a token search.
struct TDelimiterSet {
    /// Set: text characters are compared as they are. Clear: each text
    /// character is folded to lower case first (the delimiters are not).
    bool exact = true;
    /// The delimiter characters, in any order.
    CStringU delimiters;

    /// @brief True when c (after folding, unless exact) is one of the delimiters.
    bool Contains(char16_t c) const;
};

/// @brief A forward iterator over the tokens of a string. Nothing is owned.
struct TTokenIterator {
    const CStringU* source = nullptr;
    const TDelimiterSet* delimiters = nullptr;
    TUtf8Position start;           ///< where the current token is looked for
    TUtf8Position next;            ///< where the token after it begins (== start until read)
    std::int64_t* count = nullptr; ///< increments made; owned by the caller (may be null)
};

/// @brief The end position {content length, &text}.
TUtf8Position gMakeEndPosition(const CStringU& text);
/// @brief Moves pos back n characters in place; stops at offset 0.
void gStepBackCodePoints(TUtf8Position& pos, int n);
/// @brief The content bytes of start's string from start up to end (excluded),
/// rebuilt by the kind of source. end is clamped to the content.
CStringU gSubstringBetween(const CStringU& source, const TUtf8Position& start, std::int64_t end);
/// @brief Position of the last '.'; the content length when there is none.
TUtf8Position gFindLastDot(const CStringU& text);
/// @brief Nearest occurrence of c at or before start, searching backwards;
/// the end position of the string when there is none. With exact clear the
/// text characters are folded to lower case first (c is not).
TUtf8Position gFindCharBackward(const TUtf8Position& start, char16_t c, bool exact);
/// @brief Removes the content from start up to end in place.
/// @return the new CStringU::GetLength.
int gReplaceRange(CStringU& text, const TUtf8Position& start, const TUtf8Position& end);
/// @brief Byte offset of the first character of content that occurs in set; -1 when none.
std::int64_t gFindOneOf(std::string_view content, std::string_view set);
/// @brief Searching backwards from the character at start (included): byte
/// offset of the nearest character that occurs in set; -1 when none.
std::int64_t gFindOneOfFrom(std::string_view content, std::string_view set, std::int64_t start);
/// @brief The next token of source (or of pos's string from pos, when pos is
/// given): delimiters are skipped, the token runs to the next delimiter, and
/// pos then stands on the first character of the token after it (or the end).
/// @return the token in result; empty when only delimiters or nothing were left.
void gGetNextToken(const CStringU& source, CStringU& result, const TDelimiterSet& delimiters, TUtf8Position* pos);
/// @brief Dereference: the token at the iterator's start (sets next after it).
void gNextTokenStep(TTokenIterator& it, CStringU& result);
/// @brief Increment: moves start to the next token and counts one step.
void gAdvanceToken(TTokenIterator& it);
/// @brief Makes a begin (begin set: offset 0, counter reset to 0) or end
/// (offset = content length, counter untouched) iterator.
void gMakeReverseRange(TTokenIterator& it, const CStringU& source, const TDelimiterSet& delimiters, std::int64_t* count,
                       bool begin);
