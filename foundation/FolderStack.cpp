/*
 * Implements the descriptor stack behind a tree walk. Each level keeps its name, its descriptor
 * and its device and inode. Push closes the level kOpenLevels below the top, and Pop reopens a
 * closed parent through the child's ".." and checks it against those numbers. The destructor
 * closes whatever is still open.
 */
#include "foundation/FolderStack.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

TFolderStack::TFolderStack(int folderFd)
{
    TLevel start;
    // The copy is close-on-exec and belongs to the stack. When copying or fstat fails, device and
    // inode stay 0.
    start.fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    struct stat st;
    if (start.fd >= 0 && ::fstat(start.fd, &st) == 0) {
        start.device = st.st_dev;
        start.inode = st.st_ino;
    }
    m_levels.push_back(std::move(start));
}

TFolderStack::~TFolderStack()
{
    for (const TLevel& level : m_levels)
        if (level.fd >= 0)
            ::close(level.fd);
}

void TFolderStack::Push(const std::string& name, int fd)
{
    TLevel level;
    level.name = name;
    level.fd = fd;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        level.device = st.st_dev;
        level.inode = st.st_ino;
    }
    m_levels.push_back(std::move(level));
    if (m_levels.size() > kOpenLevels) {
        // With 18 levels after a push, index 1 closes and indices 2 to 17, sixteen levels, stay
        // open.
        TLevel& far = m_levels[m_levels.size() - 1 - kOpenLevels];
        if (far.fd >= 0)
            ::close(far.fd);
        far.fd = -1;
    }
}

bool TFolderStack::Pop()
{
    if (m_levels.size() < 2) {
        errno = EINVAL;
        return false;
    }
    TLevel& child = m_levels.back();
    TLevel& parent = m_levels[m_levels.size() - 2];
    // Pop can only reach a closed parent from the child, so the child's descriptor must still be
    // open.
    if (parent.fd < 0) {
        // Reached from the child: a folder moved meanwhile has another "..".
        const int fd = ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int saved = errno;
            if (fd >= 0)
                ::close(fd);
            errno = saved;
            return false;
        }
        // A different device or inode means the folder at ".." is no longer the one entered, so
        // the walk stops with ESTALE.
        if (st.st_dev != parent.device || st.st_ino != parent.inode) {
            ::close(fd);
            errno = ESTALE;
            return false;
        }
        parent.fd = fd;
    }
    if (child.fd >= 0)
        ::close(child.fd);
    m_levels.pop_back();
    return true;
}

std::string TFolderStack::Path(const std::string& name) const
{
    std::string path;
    // Index 1 starts the path because the starting level has no name.
    for (std::size_t i = 1; i < m_levels.size(); ++i)
        path += (path.empty() ? "" : "/") + m_levels[i].name;
    if (!name.empty())
        path += (path.empty() ? "" : "/") + name;
    return path;
}

} // namespace qor
