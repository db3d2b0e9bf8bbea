/*
 * Converts wide, narrow and numeric arguments to CStringU, wraps each in a TFormatArg and formats
 * the list with gFormatList. The ToWide variants format first and convert the result to UTF-16
 * last.
 */
#include "app/startup/StartupText.h"

namespace {

// A null pointer becomes an empty CStringU, so an absent text formats as empty.
CStringU gWideToU(const char16_t* wide) { return wide == nullptr ? CStringU() : CStringU(std::u16string_view(wide)); }

} // namespace

CStringU gFormat(const CStringU& pattern, std::uint16_t number, const std::u16string& wide)
{
    const CStringU text(wide);
    // The 16-bit number is widened to unsigned before it is wrapped, so 65535 prints as 65535.
    return gFormatList(pattern, {TFormatArg(static_cast<unsigned>(number)), TFormatArg(text)});
}

CStringU gFormat(const CStringU& pattern, const char* tag, const std::u16string& text, const std::u16string& beginMark,
                 const char* address, const std::u16string& endMark, const char* closingTag)
{
    const CStringU tagU(tag), textU(text), beginU(beginMark), addressU(address), endU(endMark), closingU(closingTag);
    return gFormatList(pattern, {TFormatArg(tagU), TFormatArg(textU), TFormatArg(beginU), TFormatArg(addressU),
                                 TFormatArg(endU), TFormatArg(closingU)});
}

CStringU gFormat(const CStringU& pattern, const std::u16string& wide)
{
    const CStringU text(wide);
    return gFormatList(pattern, {TFormatArg(text)});
}

CStringU gFormat(const CStringU& pattern, const char16_t* wide)
{
    const CStringU text = gWideToU(wide);
    return gFormatList(pattern, {TFormatArg(text)});
}

std::u16string gFormatToWide(const CStringU& pattern, const char* narrow)
{
    const CStringU text(narrow);
    return gFormatList(pattern, {TFormatArg(text)}).ToWide();
}

std::u16string gFormatToWide(const CStringU& pattern, const std::u16string& wide)
{
    // Reuses the wide-string gFormat and converts only its result.
    return gFormat(pattern, wide).ToWide();
}

std::u16string gFormatToWide(const CStringU& pattern, const char16_t* wide) { return gFormat(pattern, wide).ToWide(); }
