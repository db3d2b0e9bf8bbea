#pragma once
// Names and help texts of command arguments. Both are literal types, so the
// tags of OptionWords.h hold them as constexpr constants with no start-up
// order to worry about.

#include "foundation/CStringU.h"

#include <cstring>

namespace qor::cmd {

/// @brief The option word of one argument, without its dash ("name" for
/// -name). Holds a pointer to a literal; converts to CStringU.
class TArgumentName {
public:
    constexpr TArgumentName() = default;
    constexpr TArgumentName(const char* word) : m_word(word ? word : "") {}

    constexpr const char* GetWord() const { return m_word; }
    CStringU GetText() const { return CStringU(m_word); }
    operator CStringU() const { return GetText(); }
    bool IsEmpty() const { return *m_word == '\0'; }

    friend bool operator==(const TArgumentName& a, const TArgumentName& b)
    {
        return std::strcmp(a.m_word, b.m_word) == 0;
    }

private:
    const char* m_word = "";
};

/// @brief Help of one argument: what it means and a hint at its value
/// ("flag", "<string>", "<string list>", ...).
class TArgumentDescription {
public:
    constexpr TArgumentDescription() = default;
    constexpr TArgumentDescription(const char* text, const char* hint)
        : m_text(text ? text : ""), m_hint(hint ? hint : "")
    {}

    constexpr const char* GetTextLiteral() const { return m_text; }
    constexpr const char* GetHintLiteral() const { return m_hint; }
    CStringU GetText() const { return CStringU(m_text); }
    CStringU GetHint() const { return CStringU(m_hint); }

private:
    const char* m_text = "";
    const char* m_hint = "";
};

} // namespace qor::cmd
