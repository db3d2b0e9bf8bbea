/*
 * Checks and parses the parameters of a generated design and maps view numbers to view names and
 * view types. gParseShapeOptions reads option and value pairs into a copy of the shape, turning
 * counts into numbers through ParseCount. It then runs gCheckShape on that copy and writes it back
 * only when every check passes, so a refused option list leaves the caller's shape unchanged.
 * gViewNameOf and gViewTypeOf share one table of seven words: past the table the name becomes
 * "view<index>", while the type cycles through the words again.
 */
#include "bench/designgen/DesignShape.h"

#include <array>
#include <charconv>

namespace cellarium::designgen {

namespace {

constexpr std::array<const char*, 7> kViewTypes = {"schematic", "symbol",   "layout",    "spice",
                                                   "verilog",   "veriloga", "verilogams"};

bool ParseCount(const std::string& text, int& value)
{
    int parsed = 0;
    const char* end = text.data() + text.size();
    // The whole text must be a number. "7x" stops at the x, so ptr is not end and the text is
    // refused. "-3" parses but fails the sign check. An empty text is reported through ec. On any
    // failure, value is left as it was.
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc() || ptr != end || parsed < 0)
        return false;
    value = parsed;
    return true;
}

bool IsPlainName(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        // Only ASCII letters, digits and underscore pass, so a prefix such as "a/b" is refused.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::string gViewNameOf(int index)
{
    if (index >= 0 && index < static_cast<int>(kViewTypes.size()))
        return kViewTypes[index];
    // For example, index 7 gives "view7".
    return "view" + std::to_string(index);
}

// The index wraps modulo the table size: index 9 gives 9 % 7 = 2, which is "layout".
std::string gViewTypeOf(int index) { return kViewTypes[static_cast<size_t>(index) % kViewTypes.size()]; }

std::string gCheckShape(const TDesignShape& shape)
{
    if (shape.libraries < 1)
        return "at least one library is needed";
    // Zero is allowed for each of these counts. Only libraries must be at least one.
    if (shape.cellsPerLibrary < 0 || shape.viewsPerCell < 0 || shape.instancesPerView < 0 ||
        shape.categoriesPerLibrary < 0 || shape.propertiesPerCell < 0)
        return "counts must not be negative";
    if (!IsPlainName(shape.libraryPrefix))
        return "the library prefix must be letters, digits or _";
    if (!IsPlainName(shape.cellPrefix))
        return "the cell prefix must be letters, digits or _";
    return {};
}

std::string gParseShapeOptions(const std::vector<std::string>& args, TDesignShape& shape)
{
    TDesignShape parsed = shape;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Every option takes a value, so a lone trailing "--cells" is refused here instead of
        // reading past the end of args.
        if (i + 1 >= args.size())
            return "option \"" + option + "\" needs a value";
        // The value is consumed for every option, the prefix ones included. The prefixes are
        // checked only later, by gCheckShape.
        const std::string& value = args[++i];
        int* count = nullptr;
        if (option == "--libraries")
            count = &parsed.libraries;
        else if (option == "--cells")
            count = &parsed.cellsPerLibrary;
        else if (option == "--views")
            count = &parsed.viewsPerCell;
        else if (option == "--instances")
            count = &parsed.instancesPerView;
        else if (option == "--categories")
            count = &parsed.categoriesPerLibrary;
        else if (option == "--properties")
            count = &parsed.propertiesPerCell;
        else if (option == "--library-prefix")
            parsed.libraryPrefix = value;
        else if (option == "--cell-prefix")
            parsed.cellPrefix = value;
        else
            return "unknown option \"" + option + "\"";
        // count stays null for the prefix options, so only count options are parsed as numbers.
        if (count && !ParseCount(value, *count))
            return "option \"" + option + "\" needs a whole number, not \"" + value + "\"";
    }
    std::string problem = gCheckShape(parsed);
    if (!problem.empty())
        return problem;
    // The caller's shape is changed only after all options parsed and the whole shape passed its
    // checks.
    shape = parsed;
    return {};
}

} // namespace cellarium::designgen
