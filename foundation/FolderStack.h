#pragma once
// The folders from a starting folder down to the one a walk of a tree is in,
// held by descriptors. Whoever may write a shared folder may plant a tree
// deeper than any path or descriptor limit, so a walk keeps one name per
// level, never a path, and only the nearest few folders open: a folder left
// closed is opened again through ".." of its child on the way back, and
// must then be the very folder it was.

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qor {

class TFolderStack {
public:
    /// @brief Starts in the folder open as @p folderFd; the stack works on a
    /// copy of the descriptor (Top() is -1 when it cannot be copied).
    explicit TFolderStack(int folderFd);
    ~TFolderStack();
    TFolderStack(const TFolderStack&) = delete;
    TFolderStack& operator=(const TFolderStack&) = delete;

    /// @brief The descriptor of the folder the walk is in (the stack's own).
    int Top() const { return m_levels.back().fd; }
    /// @brief How many folders below the starting one the walk is.
    std::size_t Depth() const { return m_levels.size() - 1; }
    /// @brief The name of the current folder in the one above ("" at the start).
    const std::string& Name() const { return m_levels.back().name; }
    /// @brief Goes into the folder @p name of the current one, which the
    /// caller opened as @p fd (without following a link); the stack takes
    /// the descriptor over.
    void Push(const std::string& name, int fd);
    /// @brief Goes back to the folder above the current one.
    /// @return false (errno set; ESTALE when another folder stands there
    /// now) when it cannot be reached as it was: the walk cannot go on.
    bool Pop();
    /// @brief The names from the starting folder down to the current one,
    /// and @p name when given, joined by '/' ("" at the start): for messages.
    std::string Path(const std::string& name = std::string()) const;

    /// @brief How many folders are kept open at most.
    static constexpr std::size_t kOpenLevels = 16;

private:
    struct TLevel {
        std::string name; ///< in the folder above; empty for the starting one
        dev_t device = 0;
        ino_t inode = 0;
        int fd = -1; ///< -1 once closed to keep few open
    };
    std::vector<TLevel> m_levels;
};

} // namespace qor
