#pragma once
// What a folder tree holds, for tests that check a command changed nothing
// there: two snapshots compare equal when every entry kept its kind, mode,
// owner, group, link target and content.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace qor::cmd::test {

/// @brief Every entry below @p root, links not followed, by its relative
/// path. A folder's `.cellarium-lock` is the program's bookkeeping and is
/// left out.
inline std::map<std::string, std::string> gSnapshotTree(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".cellarium-lock")
            continue;
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        std::string line =
            std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
        if (S_ISLNK(st.st_mode))
            line += " -> " + fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            line += " " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        out[fs::relative(it->path(), root).string()] = line;
    }
    return out;
}

} // namespace qor::cmd::test
