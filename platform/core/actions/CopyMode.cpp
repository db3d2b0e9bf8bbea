#include "platform/core/actions/CopyMode.h"

#include <cstdio>
#include <sys/stat.h>

namespace qor::core::actions {

mode_t gCopiedMode(mode_t source, mode_t umask) { return source & 0777 & ~umask; }

int gSetCopiedMode(int fd, mode_t source, mode_t umask)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return -1;
    const mode_t inherited = S_ISDIR(made.st_mode) ? (made.st_mode & S_ISGID) : 0;
    return ::fchmod(fd, gCopiedMode(source, umask) | inherited);
}

mode_t gCurrentUmask()
{
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(value & 0777);
            }
        }
        std::fclose(f);
    }
    // Kernels before 4.7 do not show it: the strictest usual value.
    return 077;
}

} // namespace qor::core::actions
