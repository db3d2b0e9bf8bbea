/*
 * Supplies version data: the compiled-in program version and text, the build date and time, and a
 * file's version record. gGetFileVersion fills the version numbers only when the path resolves to
 * the running executable, and always tries to add the file's modification time. It succeeds when
 * either part was found.
 */
#include "foundation/FileVersion.h"

#include "foundation/ProgramVersion.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

TFileVersion gProgramVersion()
{
    TFileVersion version;
    version.major = CELLARIUM_VERSION_MAJOR;
    version.minor = CELLARIUM_VERSION_MINOR;
    version.build = CELLARIUM_VERSION_BUILD;
    version.revision = CELLARIUM_VERSION_REVISION;
    return version;
}

const char* gProgramVersionText()
{
// Two macro levels make the version macros expand before they are stringized, so major 2 and minor
// 5 give "2.5".
#define CELLARIUM_TEXT_OF(x) #x
#define CELLARIUM_VERSION_OF(major, minor) CELLARIUM_TEXT_OF(major) "." CELLARIUM_TEXT_OF(minor)
    return CELLARIUM_VERSION_OF(CELLARIUM_VERSION_MAJOR, CELLARIUM_VERSION_MINOR);
#undef CELLARIUM_VERSION_OF
#undef CELLARIUM_TEXT_OF
}

const char* gProgramCompileDate() { return __DATE__; }
const char* gProgramCompileTime() { return __TIME__; }

bool gGetFileVersion(const CStringU& path, TFileVersion* record)
{
    TFileVersion result;
    const std::string native = gToStandardUtf8(path); // the path as the file system takes it

    bool versionRead = false;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !native.empty()) {
        const auto target = std::filesystem::weakly_canonical(native, error);
        // Comparing the resolved path with /proc/self/exe is the only way a file gets version
        // numbers here.
        if (!error && target == self) {
            result = gProgramVersion();
            versionRead = true;
        }
    }

    bool timeRead = false;
    struct stat info {};
    if (!native.empty() && ::stat(native.c_str(), &info) == 0) {
        result.lastWriteTime = static_cast<std::int64_t>(info.st_mtime);
        timeRead = true;
    }

    if (record != nullptr)
        *record = result;
    // A missing file that is not the program still fills *record with the default version.
    return timeRead || versionRead;
}
