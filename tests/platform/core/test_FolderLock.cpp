// Folder locks between two programs: a lock taken out of the fixed order
// gives up instead of waiting in a circle.

#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/TModelError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qor::core::detail::TFolderLock;

ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

TEST(FolderLock, ALockTakenOutOfOrderGivesUpInsteadOfWaitingInACircle)
{
    const fs::path root = fs::temp_directory_path() / ("cellarium-lock-" + std::to_string(::getpid()));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    fs::path low = root / "a", high = root / "b";
    if (InodeOf(low) > InodeOf(high))
        std::swap(low, high);

    // Another program holds the folder that sorts first, as it would while it
    // waits for the one this program holds.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        const TFolderLock held(low.string());
        (void)!::write(ready[1], "x", 1);
        ::sleep(30);
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    {
        const TFolderLock outer(high.string());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(TFolderLock inner(std::vector<std::string>{low.string(), high.string()}), qor::core::TModelError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
        // The failed attempt left the outer lock in place: another process cannot take it.
        const int probe = ::open((high / ".cellarium-lock").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        EXPECT_NE(::fcntl(probe, F_OFD_SETLK, &lock), 0);
        ::close(probe);
    }
    // In order, with nothing held, the same folders are simply waited for.
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_NO_THROW(TFolderLock inOrder(std::vector<std::string>{low.string(), high.string()}));
    ::close(ready[0]);
    ::close(ready[1]);
    fs::remove_all(root);
}

// A program that takes no lock may open a shared file just before it is
// replaced and write into it just after: its write is kept, and the change
// that would have dropped it is not made.
TEST(UpdateSharedFile, AWriteIntoTheReplacedFileByAProgramThatOpenedItBeforeIsKept)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("shared-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = (folder / "lib.defs").string();
    std::string error;
    ASSERT_TRUE(qor::core::detail::WriteFileAtomic(file, "a\n", error)) << error;
    const int late = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(late, 0);
    std::thread writer([late] {
        ::usleep(200 * 1000); // well after the replacement
        EXPECT_EQ(::write(late, "late\n", 5), 5);
        ::close(late);
    });
    const bool changed = qor::core::detail::UpdateSharedFile(
        file, [](const std::string& current, bool) { return std::optional<std::string>(current + "b\n"); }, error);
    writer.join();
    EXPECT_FALSE(changed);
    EXPECT_NE(error.find("changed on disk"), std::string::npos) << error;
    std::string now;
    ASSERT_TRUE(qor::core::detail::ReadFile(file, now));
    EXPECT_EQ(now, "a\nlate\n");
    fs::remove_all(folder);
}

// The write put back carries along what another program appended meanwhile
// to the file that had replaced the late-written one.
TEST(UpdateSharedFile, PuttingALateWriteBackKeepsWhatWasAppendedToTheNewFileMeanwhile)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("shared2-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = (folder / "lib.defs").string();
    std::string error;
    ASSERT_TRUE(qor::core::detail::WriteFileAtomic(file, "a\n", error)) << error;
    const int late = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(late, 0);
    std::thread writers([late, file] {
        ::usleep(200 * 1000); // well after the replacement
        EXPECT_EQ(::write(late, "late\n", 5), 5);
        const int next = ::open(file.c_str(), O_WRONLY | O_APPEND); // the new file
        EXPECT_EQ(::write(next, "next\n", 5), 5);
        ::close(next);
        ::close(late);
    });
    const bool changed = qor::core::detail::UpdateSharedFile(
        file, [](const std::string& current, bool) { return std::optional<std::string>(current + "b\n"); }, error);
    writers.join();
    EXPECT_FALSE(changed);
    std::string now;
    ASSERT_TRUE(qor::core::detail::ReadFile(file, now));
    EXPECT_EQ(now, "a\nlate\nnext\n");
    fs::remove_all(folder);
}

} // namespace
