#pragma once
// A file descriptor that closes itself on every way out.

#include <unistd.h>
#include <utility>

namespace qor::core::detail {

/// @brief Owns one descriptor (-1: none) and closes it when destroyed;
/// moved, never copied.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) noexcept : m_fd(fd) {}
    TFd(TFd&& other) noexcept : m_fd(other.Release()) {}
    TFd& operator=(TFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(); }

    /// @brief The descriptor, still owned; -1 when none.
    int Get() const noexcept { return m_fd; }
    /// @brief Gives the descriptor up to the caller, who closes it.
    int Release() noexcept { return std::exchange(m_fd, -1); }
    /// @brief Closes the descriptor owned and owns @p fd instead.
    void Reset(int fd = -1) noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

} // namespace qor::core::detail
