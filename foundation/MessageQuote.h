#pragma once
// How a message repeats a value it was given: a value may be megabytes long
// (a junk line, a pasted file), and a message that repeats it whole floods
// the log and the screen. A message quotes at most a few hundred characters
// and says how long the whole value was.

#include "foundation/CStringU.h"

/// @brief How many characters of a value a message repeats.
inline constexpr int cMessageQuoteLimit = 200;

/// @brief The value as a message shows it, without quotes: whole when it has
/// at most limit characters; otherwise its first limit characters, then "…"
/// and its full length, as 'abc… (1600000 characters)'.
CStringU gShortenForMessage(const CStringU& value, int limit = cMessageQuoteLimit);

/// @brief The value in quotes (double quotes unless quote says otherwise) as
/// a message shows it: "abc" when short; '"abc…" (1600000 characters)' when
/// longer than limit characters.
CStringU gQuoteForMessage(const CStringU& value, int limit = cMessageQuoteLimit, const char* quote = "\"");
