#include "foundation/FolderNames.h"

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace qor {

bool gFolderNamesAt(int folderFd, std::vector<std::string>& names, bool foldersOnly)
{
    // The offset is shared with every copy of the descriptor: an earlier
    // read of the same folder would otherwise leave nothing to read.
    if (::lseek(folderFd, 0, SEEK_SET) != 0)
        return false;
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(folderFd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (!foldersOnly || entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
                names.emplace_back(name);
        }
    }
}

} // namespace qor
