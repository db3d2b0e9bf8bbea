/*
 * Test helpers that check built command texts by parsing them as Tcl does, instead of comparing
 * strings. gIsCommandWithWords and gSplitCommandWords pass the text to gParseWords. It accepts
 * only one command that fills the whole text and is made of literal words and backslash escapes.
 * gMatch then compares each decoded word, splitting and recursing wherever the expected word is a
 * list. All parsing shares one bare interpreter, created on first use. gHostileNames supplies a
 * fixed set of names full of characters that Tcl treats specially.
 */
#include "tests/command/CommandTextWords.h"

#include <tcl.h>

#include <memory>
#include <sstream>

namespace cmdtext {
namespace {

struct TInterpDeleter {
    // Lets unique_ptr release the interpreter through Tcl_DeleteInterp rather than delete.
    void operator()(Tcl_Interp* interp) const { Tcl_DeleteInterp(interp); }
};

/// One bare interpreter for parsing (no script library needed).
Tcl_Interp* gParserInterp()
{
    // A function-local static: created on the first call, reused by every parse and deleted at
    // exit. Callers reset its result after reading an error, so the next call starts empty.
    static std::unique_ptr<Tcl_Interp, TInterpDeleter> interp(Tcl_CreateInterp());
    return interp.get();
}

// Wraps text in quotes for failure messages and writes newline, carriage return and tab as
// escapes, so each message stays on one line. Other bytes are copied as they are.
std::string gShow(const std::string& text)
{
    std::ostringstream out;
    out << '"';
    for (unsigned char c : text) {
        if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else
            out << c;
    }
    out << '"';
    return out.str();
}

/// Decodes one word token; false when it holds anything but literal text and
/// backslash sequences.
bool gDecodeWord(const Tcl_Token* word, std::string& value, std::string& why)
{
    // Expanded words ({*}) have their own token type, and the number of words they produce is only
    // known at run time.
    if (word->type != TCL_TOKEN_SIMPLE_WORD && word->type != TCL_TOKEN_WORD) {
        why = "word " + gShow(std::string(word->start, word->size)) + " is an expansion";
        return false;
    }
    value.clear();
    // A word token is followed by its numComponents sub-tokens, so these sit at word[1] through
    // word[numComponents].
    for (int i = 1; i <= word->numComponents; ++i) {
        const Tcl_Token& part = word[i];
        if (part.type == TCL_TOKEN_TEXT) {
            value.append(part.start, part.size);
        } else if (part.type == TCL_TOKEN_BS) {
            char buffer[TCL_UTF_MAX + 1];
            // Decodes one backslash sequence into at most TCL_UTF_MAX bytes and returns how many
            // were written.
            int length = Tcl_UtfBackslash(part.start, nullptr, buffer);
            value.append(buffer, length);
        } else {
            // Any other component, a variable or a bracketed command, would make the word's value
            // depend on evaluation.
            why = "word " + gShow(std::string(word->start, word->size)) + " holds a substitution";
            return false;
        }
    }
    return true;
}

bool gParseWords(const std::string& text, std::vector<std::string>& words, std::string& why)
{
    Tcl_Interp* interp = gParserInterp();
    Tcl_Parse parse;
    // Parses only the first command. Passing 0 for nested means a closing bracket is ordinary text
    // rather than the end of the command.
    if (Tcl_ParseCommand(interp, text.data(), static_cast<int>(text.size()), 0, &parse) != TCL_OK) {
        why = std::string("Tcl cannot parse it: ") + Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
        return false;
    }
    bool ok = true;
    const char* end = text.data() + text.size();
    // Rejects a leading comment, leading whitespace (which moves commandStart) and anything after
    // the first command. For example, the text x;y ends the command at the semicolon and leaves y
    // as the rest.
    if (parse.commentSize != 0) {
        why = "it begins with a comment";
        ok = false;
    } else if (parse.commandStart != text.data()) {
        why = "the command does not start at the first byte";
        ok = false;
    } else if (parse.commandStart + parse.commandSize != end) {
        why = "the first command ends before the text: rest " +
              gShow(std::string(parse.commandStart + parse.commandSize, end));
        ok = false;
    }
    words.clear();
    const Tcl_Token* token = parse.tokenPtr;
    // Stops at the first word that is not literal. That word's partial value is still pushed, but
    // both callers discard the words when this returns false.
    for (int w = 0; ok && w < parse.numWords; ++w) {
        std::string value;
        ok = gDecodeWord(token, value, why);
        words.push_back(value);
        // Moves past the word token and all its sub-tokens to the next word's token.
        token += token->numComponents + 1;
    }
    // Runs on the check failures too, since the parse itself succeeded and may hold allocated
    // tokens.
    Tcl_FreeParse(&parse);
    return ok;
}

::testing::AssertionResult gMatch(const std::string& actual, const TWord& intended, const std::string& where)
{
    if (!intended.isList) {
        if (actual == intended.text)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << where << ": got " << gShow(actual) << ", meant " << gShow(intended.text);
    }
    Tcl_Interp* interp = gParserInterp();
    int count = 0;
    const char** elements = nullptr;
    // Removes one level of list quoting: {{mylib top}} splits into the single element {mylib top},
    // which the recursion then splits into mylib and top.
    if (Tcl_SplitList(interp, actual.c_str(), &count, &elements) != TCL_OK) {
        std::string message = Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
        return ::testing::AssertionFailure() << where << ": " << gShow(actual) << " is no list: " << message;
    }
    std::vector<std::string> parts(elements, elements + count);
    // The element array is a single Tcl allocation, released once its strings are copied into
    // parts.
    Tcl_Free(reinterpret_cast<char*>(elements));
    if (parts.size() != intended.elements.size())
        return ::testing::AssertionFailure() << where << ": list " << gShow(actual) << " has " << parts.size()
                                             << " elements, meant " << intended.elements.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The location grows with each level, e.g. word 3[0][1], so a failure points at the nested
        // element.
        auto result = gMatch(parts[i], intended.elements[i], where + "[" + std::to_string(i) + "]");
        if (!result)
            return result;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult gIsCommandWithWords(const std::string& text, const TWords& intended)
{
    std::vector<std::string> words;
    std::string why;
    if (!gParseWords(text, words, why))
        return ::testing::AssertionFailure() << gShow(text) << ": " << why;
    if (words.size() != intended.size())
        return ::testing::AssertionFailure()
               << gShow(text) << ": " << words.size() << " words, meant " << intended.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto result = gMatch(words[i], intended[i], "word " + std::to_string(i));
        if (!result)
            return ::testing::AssertionFailure() << gShow(text) << ": " << result.message();
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> gSplitCommandWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string why;
    // An empty result also stands for text that failed to parse, and Tcl parses empty text as zero
    // words as well.
    if (!gParseWords(text, words, why))
        words.clear();
    return words;
}

const std::vector<std::string>& gHostileNames()
{
    // Covers whitespace, square brackets, lone and unbalanced braces, a variable reference,
    // quotes, a trailing backslash, an escape sequence, a semicolon, a leading hash, control
    // characters, empty text, bytes above 127, a leading space and an expansion prefix.
    static const std::vector<std::string> names = {
        "plain",  "a b", "[exit 3]", "a]b", "{",          "}",       "a{b",       "{a b}", "$env(HOME)",        "\"q\"",
        "back\\", "\\n", "x;y",      "#c",  "line\nfeed", "cr\rret", "tab\there", "",      "\xc3\xa9t\xc3\xa9", " lead",
        "{*}x",
    };
    return names;
}

} // namespace cmdtext
