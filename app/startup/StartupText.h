#pragma once
/// @file StartupText.h
/// @brief Formatting of the start-up texts from mixed narrow, wide and
/// numeric values: the banner's build and link lines and the texts of the
/// shell registration.
///
/// Every overload converts wide (UTF-16) arguments to CStringU first and then
/// formats through the checked gFormat (Format.h): a pattern with more
/// placeholders than arguments copies the surplus placeholders unchanged and
/// never reads an argument that was not given. Results obey the storage rule;
/// the ...ToWide variants convert the result to UTF-16 last.

#include "foundation/CStringU.h"
#include "foundation/Format.h"

#include <cstdint>
#include <string>

/// @brief Build line: "Build %d compilation time stamp: %s" with the build number and the time text.
CStringU gFormat(const CStringU& pattern, std::uint16_t number, const std::u16string& wide);
/// @brief Link line: "<%s>%s%s%s%s</%s>" with tag, link text, begin mark, address, end mark, tag.
CStringU gFormat(const CStringU& pattern, const char* tag, const std::u16string& text, const std::u16string& beginMark,
                 const char* address, const std::u16string& endMark, const char* closingTag);
/// @brief One wide text.
CStringU gFormat(const CStringU& pattern, const std::u16string& wide);
/// @brief One wide C string (null counts as empty).
CStringU gFormat(const CStringU& pattern, const char16_t* wide);

/// @brief One narrow text, result as UTF-16.
std::u16string gFormatToWide(const CStringU& pattern, const char* narrow);
/// @brief One wide text, result as UTF-16.
std::u16string gFormatToWide(const CStringU& pattern, const std::u16string& wide);
/// @brief One wide C string (null counts as empty), result as UTF-16.
std::u16string gFormatToWide(const CStringU& pattern, const char16_t* wide);
