/*
 * Quotes a text as one Tcl list element: Tcl first reports the room and conversion flags it needs,
 * then converts the bytes into a buffer of that size, and the result goes back to CStringU.
 */
#include "command/TclQuoting.h"

#include <tcl.h>

#include <string>
#include <vector>

namespace qor::gui {

CStringU gTclSanitizeInputU(const CStringU& text)
{
    const std::string content = gToStandardUtf8(text);
    const int length = static_cast<int>(content.size());
    int flags = 0;
    const int size = Tcl_ScanCountedElement(content.data(), length, &flags);
    // A line break forces the backslash form, so the element never holds a raw CR or LF inside
    // braces.
    if (content.find_first_of("\r\n") != std::string::npos)
        flags |= TCL_DONT_USE_BRACES;
    // One byte more than Tcl asked for, for the terminating NUL; written counts the element
    // without it.
    std::vector<char> element(static_cast<std::size_t>(size) + 1, '\0');
    const int written = Tcl_ConvertCountedElement(content.data(), length, element.data(), flags);
    return gFromStandardUtf8(std::string_view(element.data(), static_cast<std::size_t>(written)));
}

} // namespace qor::gui
