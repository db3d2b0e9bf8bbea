// A walk deeper than the folders it keeps open finds its way back through
// "..", and stops where a folder was moved away meanwhile rather than go on
// in the folder it was moved to.

#include "foundation/FolderStack.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

constexpr int kDepth = static_cast<int>(TFolderStack::kOpenLevels) * 3;

TEST(FolderStack, AWalkBackUpReachesTheFoldersItLeftOrStopsWhereOneWasMovedAway)
{
    struct TCase {
        const char* name;
        int movedLevel; ///< the folder moved away while the walk is at the bottom; 0: none
    };
    for (const TCase c : {TCase{"nothing moved", 0}, TCase{"a folder far above moved", 5}}) {
        SCOPED_TRACE(c.name);
        TTempFolder temp;
        const int root = ::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(root, 0);
        struct stat start;
        ASSERT_EQ(::fstat(root, &start), 0);
        ASSERT_EQ(::mkdirat(root, "elsewhere", 0755), 0);
        TFolderStack stack(root);
        std::string moved;
        for (int level = 1; level <= kDepth; ++level) {
            ASSERT_EQ(::mkdirat(stack.Top(), "d", 0755), 0);
            stack.Push("d", ::openat(stack.Top(), "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            ASSERT_GE(stack.Top(), 0);
            if (level == c.movedLevel)
                moved = stack.Path();
        }
        EXPECT_EQ(stack.Depth(), static_cast<std::size_t>(kDepth));
        int open = 0;
        for (int fd = 0; fd < 4096; ++fd)
            open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
        EXPECT_LT(open, static_cast<int>(TFolderStack::kOpenLevels) + 8) << "only the nearest folders are open";
        if (!moved.empty())
            ASSERT_EQ(::renameat(root, moved.c_str(), root, "elsewhere/d"), 0);
        bool lost = false;
        while (stack.Depth() > 0 && !lost)
            lost = !stack.Pop();
        if (c.movedLevel == 0) {
            struct stat back;
            ASSERT_EQ(::fstat(stack.Top(), &back), 0);
            EXPECT_EQ(back.st_ino, start.st_ino) << "back where the walk began";
        } else {
            EXPECT_TRUE(lost);
            EXPECT_EQ(errno, ESTALE);
            EXPECT_EQ(stack.Depth(), static_cast<std::size_t>(c.movedLevel)) << "stopped below the folder moved";
        }
        ::close(root);
    }
}

} // namespace
} // namespace qor
