// A member of the design's group plants a folder thousands of levels deep in
// a view: legal, deeper than any path the system takes whole, and deeper
// than the descriptors a program may hold. Copying and deleting the cell
// must neither crash nor need memory that grows faster than the depth.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace qor::cmd::test {
namespace {

constexpr int kDepth = 3000;
// Far above what a walk of one name per level needs (a few MiB with the
// open design), far below what one path per level costs (hundreds of MiB).
constexpr long kMemoryBudgetKiB = 32 * 1024;

// Makes a chain of @p depth folders named "d" in @p folder, through
// descriptors: its paths are far too long for any call that takes a path.
bool MakeChain(const std::string& folder, int depth)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < depth; ++i) {
        const int next = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// How many levels of "d" the chain in @p folder has (-1: not a folder).
int ChainDepth(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int depth = 0;
    for (int next; (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    return depth;
}

// Removes the chain in @p folder from its bottom up, one descriptor at a
// time, so that the fixture's own clean-up meets only a shallow tree.
void RemoveChain(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat top;
    if (fd < 0 || ::fstat(fd, &top) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    for (int next; (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0;) {
        ::close(fd);
        fd = next;
    }
    for (struct stat st; ::fstat(fd, &st) == 0 && (st.st_dev != top.st_dev || st.st_ino != top.st_ino);) {
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        if (fd < 0 || ::unlinkat(fd, "d", AT_REMOVEDIR) != 0)
            break;
    }
    if (fd >= 0)
        ::close(fd);
}

// The peak resident memory of this process from now on: the peak is set back
// to what is resident now.
bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

long PeakMemoryKiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ResidentMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return 0;
}

class DeepFoldersTest : public TObjectCommandFixture {
protected:
    void TearDown() override
    {
        for (const char* view : {"lib1/top/layout/deep", "lib1/top2/layout/deep"})
            RemoveChain(Path(view));
        TObjectCommandFixture::TearDown();
    }

    // Runs @p script in a program of its own (a crash ends only that one):
    // what went wrong, with the growth of its peak memory past the budget.
    std::string RunMeasured(const std::string& script)
    {
        int out[2];
        if (::pipe(out) != 0)
            return "no pipe";
        const pid_t pid = gSpawnProgram([&] {
            ::close(out[0]);
            std::string wrong;
            if (!ResetPeakMemory())
                wrong = "the peak memory cannot be measured here";
            const long before = ResidentMemoryKiB();
            if (Eval(script) != TCL_OK || !Result().empty())
                wrong += "\n" + script + " -> " + Result().substr(0, 300); // its paths are long
            const long grown = PeakMemoryKiB() - before;
            if (grown > kMemoryBudgetKiB)
                wrong += "\n" + script + " took " + std::to_string(grown / 1024) + " MiB more memory";
            (void)!::write(out[1], wrong.data(), wrong.size());
            return 0;
        });
        ::close(out[1]);
        const std::string wrong = gReadToEnd(out[0]);
        return wrong + gEnding(gWaitProgram(pid));
    }
};

TEST_F(DeepFoldersTest, ACellHoldingAFolderThousandsOfLevelsDeepIsCopiedAndDeletedInMemoryOfItsDepth)
{
    MakeAndOpenDesign();
    ASSERT_EQ(::mkdir(Path("lib1/top/layout/deep").c_str(), 0755), 0);
    ASSERT_TRUE(MakeChain(Path("lib1/top/layout/deep"), kDepth - 1));
    ASSERT_EQ(ChainDepth(Path("lib1/top/layout/deep")), kDepth - 1);

    EXPECT_EQ(RunMeasured("cell copy -cell {lib1 top} -newname top2 -tolibrary lib1"), "");
    EXPECT_EQ(ChainDepth(Path("lib1/top2/layout/deep")), kDepth - 1) << "the copy holds the whole tree";
    EXPECT_EQ(ChainDepth(Path("lib1/top/layout/deep")), kDepth - 1) << "the source stays";

    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(RunMeasured("cell delete -cell {lib1 top2}"), "");
    EXPECT_FALSE(Exists("lib1/top2")) << "the deleted cell is gone, its deep folder with it";
    EXPECT_EQ(ChainDepth(Path("lib1/top/layout/deep")), kDepth - 1);
}

} // namespace
} // namespace qor::cmd::test
