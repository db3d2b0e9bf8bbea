#pragma once
// How a message repeats a value it was given: a value may be megabytes long
// (a junk line, a pasted file), and a message that repeats it whole floods
// the log and the screen. A message quotes at most a few hundred characters
// and says how long the whole value was. A value that holds a line break or
// another control character (a folder another user named) could start a
// second line in the log, or steer the terminal, as if the program had said
// it: such a value is written as the command echo writes it, with backslash
// escapes.

#include "foundation/CStringU.h"

#include <string>
#include <string_view>

/// @brief How many characters of a value a message repeats.
inline constexpr int cMessageQuoteLimit = 200;

/// @brief The value as a message shows it, without quotes: whole when it has
/// at most limit characters; otherwise its first limit characters, then "…"
/// and its full length, as 'abc… (1600000 characters)'.
CStringU gShortenForMessage(const CStringU& value, int limit = cMessageQuoteLimit);

/// @brief The value in quotes (double quotes unless quote says otherwise) as
/// a message shows it: "abc" when short; '"abc…" (1600000 characters)' when
/// longer than limit characters. A value holding a control character (C0,
/// DEL, C1, a line or paragraph separator, a direction mark or override) is
/// written as one Tcl word with backslash escapes, as the command echo
/// writes a value with a line break: "a\nb" for a line feed, "\u001B" for
/// an escape, "my\ lib" for a blank beside them; others stay as they are.
CStringU gQuoteForMessage(const CStringU& value, int limit = cMessageQuoteLimit, const char* quote = "\"");

/// @brief gQuoteForMessage of a native (UTF-8) text, with single quotes.
std::string gQuotePathForMessage(std::string_view path, int limit = cMessageQuoteLimit);

/// @brief A name read from the disk in single quotes, as a message shows it:
/// as gQuotePathForMessage does, except that a name that is not UTF-8 is
/// written as one Tcl word with backslash escapes in which each byte that is
/// no part of a character reads \xHH ('caf\xE9'): two such names never look
/// alike, and no byte of them reaches the log or a terminal as it stands.
std::string gQuoteNameForMessage(std::string_view name, int limit = cMessageQuoteLimit);
