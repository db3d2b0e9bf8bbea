/*
 * Finds the working-copy root of an absolute folder by going up from it to the first folder that
 * holds a .svn folder. Every folder asked on the way is remembered with that answer in m_roots, so
 * a later search from any of them stops there.
 */
#include "platform/core/steering/WorkingCopyFinder.h"

#include <sys/stat.h>
#include <vector>

namespace qor::core::detail {

namespace {

std::string ParentOf(const std::string& folder)
{
    const auto slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

} // namespace

std::string TWorkingCopyFinder::RootOf(const std::string& folder)
{
    std::vector<std::string> asked;
    std::string root;
    if (folder.empty() || folder[0] != '/')
        return root;
    for (std::string at = folder; !at.empty(); at = ParentOf(at)) {
        if (const auto found = m_roots.find(at); found != m_roots.end()) {
            root = found->second;
            break;
        }
        asked.push_back(at);
        struct stat st;
        if (::lstat((at == "/" ? std::string("/.svn") : at + "/.svn").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            root = at;
            break;
        }
        if (at == "/")
            break;
    }
    // Misses are cached too, as an empty root; relative or empty input returns empty and caches
    // nothing.
    for (const std::string& at : asked)
        m_roots[at] = root;
    return root;
}

} // namespace qor::core::detail
