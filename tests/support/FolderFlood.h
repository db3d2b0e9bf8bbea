#pragma once
// Another program that changes a shared folder without pause: two entries of
// the folder exchanged again and again (renameat2 with RENAME_EXCHANGE, or two
// renames where the file system cannot exchange), on a thread of the test,
// until the flood goes.
//
//     qor::test::TFolderFlood flood(folder); // starts at once
//     ...
//     EXPECT_GT(flood.Count(), 1000u);

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace qor::test {

class TFolderFlood {
public:
    /// @brief Makes the entries "flood-a" (a file) and "flood-b" (a folder) in
    /// @p folder and starts exchanging them.
    explicit TFolderFlood(const std::filesystem::path& folder)
        : m_first(folder / "flood-a"), m_second(folder / "flood-b"), m_third(folder / "flood-c")
    {
        std::ofstream(m_first) << "x";
        std::filesystem::create_directory(m_second);
        m_thread = std::thread([this] { Run(); });
    }
    ~TFolderFlood() { Stop(); }
    TFolderFlood(const TFolderFlood&) = delete;
    TFolderFlood& operator=(const TFolderFlood&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    /// @brief Exchanges made so far.
    unsigned long Count() const { return m_count; }

private:
    void Run()
    {
        bool exchange = true;
        while (!m_stop) {
            if (exchange && ::renameat2(AT_FDCWD, m_first.c_str(), AT_FDCWD, m_second.c_str(), RENAME_EXCHANGE) == 0) {
                ++m_count;
                continue;
            }
            if (exchange && errno != EINVAL)
                break; // the folder is gone
            exchange = false;
            if (::rename(m_first.c_str(), m_third.c_str()) != 0 || ::rename(m_third.c_str(), m_first.c_str()) != 0)
                break;
            ++m_count;
        }
    }

    std::filesystem::path m_first, m_second, m_third;
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned long> m_count{0};
    std::thread m_thread;
};

} // namespace qor::test
