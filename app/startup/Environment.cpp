/*
 * Builds the search-path variables from the executable's folder. gExecutableDirectory reads the
 * /proc/self/exe link. gSetUpEnvironmentFor trims trailing '/' and then builds each variable from
 * the *_ZANTREL override, the installation folders and the earlier value, skipping empty parts. It
 * overwrites each variable with setenv, except OA_BIT, which is set only when absent. TCLLIBPATH
 * is joined with blanks, and its installation element goes through Tcl sanitizing so that it stays
 * one list element.
 */
#include "app/startup/Environment.h"

#include "command/TclQuoting.h"
#include "foundation/CStringU.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>

namespace qor::gui {

namespace {

// A variable is present when it is set and not empty.
std::optional<std::string> gPresent(const char* name)
{
    // An empty value counts as unset, so an empty PATH adds nothing and leaves no stray separator.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

// Joins the parts that are not empty with the separator; no separator at either end.
std::string gJoin(std::initializer_list<std::string> parts, const char* separator)
{
    std::string result;
    for (const std::string& part : parts) {
        // Example: parts "", "a", "b" with ":" give "a:b"; when all parts are empty the result is
        // "".
        if (part.empty())
            continue;
        if (!result.empty())
            result += separator;
        result += part;
    }
    return result;
}

// The installation folders below dir (given without its trailing '/'), ':'-joined.
std::string gFolders(const std::string& dir, std::initializer_list<const char*> relative)
{
    std::string result;
    for (const char* folder : relative) {
        if (!result.empty())
            result += ':';
        // Example: dir "/opt/c" with "x" and "y" gives "/opt/c/x:/opt/c/y".
        result += dir + '/' + folder;
    }
    return result;
}

void gWrite(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

} // namespace

std::string gExecutableDirectory()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Any failure, such as no /proc, gives an empty folder, which callers treat as unknown.
    if (error)
        return {};
    return exe.parent_path().string();
}

void gSetUpEnvironment() { gSetUpEnvironmentFor(gExecutableDirectory()); }

void gSetUpEnvironmentFor(const std::string& installDir)
{
    // known is decided before trimming, so "/" still counts as a known folder.
    const bool known = !installDir.empty();
    std::string dir = installDir;
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back(); // "/" itself becomes "", so its folders read "/oa/..."

    if (!gPresent("OA_BIT"))
        gWrite("OA_BIT", "64");

    // Each old value is read inside its own gWrite argument, so it is the value from before that
    // variable is rewritten.
    const auto old = [](const char* name) { return gPresent(name).value_or(std::string()); };
    const auto folders = [&](std::initializer_list<const char*> relative) {
        // With an unknown folder no installation entries are added, so only the override and the
        // earlier value remain.
        return known ? gFolders(dir, relative) : std::string();
    };

    // OA_PLUGIN_PATH has no override variable: only the installation folders and the earlier
    // value.
    gWrite("OA_PLUGIN_PATH",
           gJoin({folders({"oa/holvane/data/plugins", "oa/data/plugins"}), old("OA_PLUGIN_PATH")}, ":"));

    gWrite("PYTHONPATH", gJoin({old("PYTHONPATH_ZANTREL"),
                                folders({"pycells/pylib", "pycells/bin", "pycells/plat_win_64/bin",
                                         "pycells/plat_win_64/3rd/python266/Lib",
                                         "pycells/plat_win_64/3rd/python266/DLLs", "Quillform/python"}),
                                old("PYTHONPATH")},
                               ":"));

    gWrite("PATH", gJoin({old("PATH_ZANTREL"),
                          folders({"oa/bin/x64/opt", "pycells/pylib", "pycells/bin", "pycells/plat_win_64/bin",
                                   "pycells/plat_win_64/3rd/python266", "pycells/plat_win_64/3rd/python266/DLLs",
                                   "Quillform/bin"}),
                          old("PATH")},
                         ":"));

    std::string tclElement;
    if (known) {
        const CStringU folder = gFromStandardUtf8(dir + "/oa/bin/x64/opt");
        tclElement = gToStandardUtf8(gTclSanitizeInputU(folder));
    }
    // When every part is empty, TCLLIBPATH is set to an empty string rather than left unset.
    gWrite("TCLLIBPATH", gJoin({old("TCLLIBPATH_ZANTREL"), tclElement, old("TCLLIBPATH")}, " "));
}

} // namespace qor::gui
