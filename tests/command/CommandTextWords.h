#pragma once
// Test helper: reads a generated command text back with the real Tcl parser
// and compares its words with the words the builder meant to write.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace cmdtext {

/// @brief One intended word: either a text that the word must equal byte for
/// byte, or a list whose elements (split by Tcl) must match one by one.
struct TWord {
    TWord(const char* text) : text(text) {}
    TWord(std::string text) : text(std::move(text)) {}
    static TWord List(std::vector<TWord> elements)
    {
        TWord word("");
        word.isList = true;
        word.elements = std::move(elements);
        return word;
    }
    std::string text;
    bool isList = false;
    std::vector<TWord> elements;
};

/// @brief The intended words of a whole command text.
using TWords = std::vector<TWord>;

/// @brief Shorthand for a list word.
inline TWord L(std::initializer_list<TWord> elements) { return TWord::List(elements); }

/// @brief Parses text with Tcl_ParseCommand and checks that it is exactly one
/// command covering the whole text, that no word holds a variable or command
/// substitution or an expansion (backslash sequences are allowed: they are how
/// a line feed is quoted), and that the words, after backslash substitution,
/// are exactly the intended ones.
::testing::AssertionResult gIsCommandWithWords(const std::string& text, const TWords& words);

/// @brief The words of a text that passes the checks above (empty when not).
std::vector<std::string> gSplitCommandWords(const std::string& text);

/// @brief Names that break command texts which forget to quote: brackets,
/// braces, dollar, quotes, backslashes, ';', '#', blanks, tab, line feed,
/// carriage return, non-ASCII, and the empty name.
const std::vector<std::string>& gHostileNames();

} // namespace cmdtext
