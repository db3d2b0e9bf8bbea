#pragma once
// gFormat: the program's one checked printf-style formatter, for every
// pattern, translated or not.
//
// Conversions: %s, %d (also %i), %u and %%, with the flags '-' (left-align)
// and '0' (zero padding of numbers), a decimal width, and for %s a decimal
// precision (at most that many characters). Length modifiers h, l, ll, z are
// accepted and ignored. Widths and precisions count characters, not bytes.
//
// Safety: each conversion takes the next argument, and the argument's own
// kind decides how it is written (a text given to %d is written as text, a
// number given to %s as a decimal number). A conversion without an argument
// left, or one this formatter does not know (e.g. "%x", "%*d"), is copied to
// the result as it stands. Extra arguments are ignored. So a bad pattern
// (say, a faulty translation) never reads memory that was not given.
//
// The result obeys the storage rule: marked exactly when it holds a byte of
// 0x80 or above.

#include "foundation/CStringU.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

/// @brief One argument of gFormat: a text (by view, valid for the call) or a
/// number. Built implicitly from CStringU, C strings, std::string and integers.
class TFormatArg {
public:
    enum EKind { kText, kSigned, kUnsigned };

    TFormatArg(const CStringU& text) : m_kind(kText), m_text(text.GetContent()) {}
    TFormatArg(const char* text) : m_kind(kText), m_text(text ? StripMarker(text) : std::string_view()) {}
    TFormatArg(const std::string& text) : m_kind(kText), m_text(StripMarker(text)) {}
    template <std::signed_integral T>
    TFormatArg(T value) : m_kind(kSigned), m_signed(value)
    {}
    template <std::unsigned_integral T>
    TFormatArg(T value) : m_kind(kUnsigned), m_unsigned(value)
    {}
    // Characters would print as numbers: say what is meant instead.
    TFormatArg(bool) = delete;
    TFormatArg(char) = delete;
    TFormatArg(char16_t) = delete;

    EKind Kind() const { return m_kind; }
    std::string_view Text() const { return m_text; }
    std::int64_t Signed() const { return m_signed; }
    std::uint64_t Unsigned() const { return m_unsigned; }

private:
    static std::string_view StripMarker(std::string_view s)
    {
        return (!s.empty() && static_cast<unsigned char>(s[0]) == 0x80) ? s.substr(1) : s;
    }

    EKind m_kind;
    std::string_view m_text;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
};

/// @brief Formats pattern with the given arguments (see the rules above).
CStringU gFormatList(const CStringU& pattern, std::initializer_list<TFormatArg> args);

/// @brief gFormat(pattern, a1, ...): see the rules at the top of this file.
template <class... Args>
CStringU gFormat(const CStringU& pattern, const Args&... args)
{
    return gFormatList(pattern, {TFormatArg(args)...});
}

/// @brief The same for a UTF-16 pattern, giving UTF-16 text.
template <class... Args>
std::u16string gFormatWide(std::u16string_view pattern, const Args&... args)
{
    return gFormatList(CStringU(pattern), {TFormatArg(args)...}).ToWide();
}
