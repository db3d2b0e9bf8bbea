#pragma once
// Counts the questions a test program asks of the file system about paths
// (access, stat and its kin, statx) while a counter lives: a test that links
// FileQueryCount.cpp sees the calls its own code and the libraries it loads
// (Qt) make through them, and forwards each to the C library.

#include <cstdint>

namespace test_support {

class TFileQueryCount {
public:
    TFileQueryCount();
    ~TFileQueryCount();
    TFileQueryCount(const TFileQueryCount&) = delete;
    TFileQueryCount& operator=(const TFileQueryCount&) = delete;

    /// @brief Calls made since the counter was made.
    std::uint64_t Get() const;

private:
    std::uint64_t m_start;
};

} // namespace test_support
