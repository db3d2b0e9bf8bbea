// Temporary names carry host and process, and only this host's temporaries
// whose process is gone count as leftovers.

#include "foundation/TemporaryNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qor {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryNames, NamesCarryHostAndProcessAndAreReadBack)
{
    const std::string name = gTemporaryName("write", 7);
    EXPECT_LE(name.size(), 160u);
    TTemporaryName parts;
    ASSERT_TRUE(gParseTemporaryName(name, &parts));
    EXPECT_EQ(parts.purpose, "write");
    EXPECT_EQ(parts.host, gHostTag());
    EXPECT_EQ(parts.pid, ::getpid());
    struct TCase {
        const char* name;
        bool temporary;
        const char* purpose;
        const char* host;
        long pid;
    };
    const TCase cases[] = {
        {".cellarium-copy-build7.lab_effffffc-123-4", true, "copy", "build7.lab_effffffc", 123},
        {".cellarium-write-123-4", true, "write", "", 123}, // an older version's
        {".cellarium-123-4", true, "", "", 123},            // an older dump's
        {".cellarium-properties", false, "", "", 0},
        {".cellarium-instances", false, "", "", 0},
        {".cellarium-copy-a-b-1-2", false, "", "", 0},
        {".cellarium-copy-host-1x-2", false, "", "", 0},
        {"cellarium-copy-host-1-2", false, "", "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTemporaryName found;
        ASSERT_EQ(gParseTemporaryName(c.name, &found), c.temporary);
        if (!c.temporary)
            continue;
        EXPECT_EQ(found.purpose, c.purpose);
        EXPECT_EQ(found.host, c.host);
        EXPECT_EQ(found.pid, c.pid);
    }
}

TEST(TemporaryNames, OnlyThisHostsTemporariesOfEndedProcessesAreRemoved)
{
    std::string pattern = (fs::temp_directory_path() / "cellarium-names-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // A process number that has ended: a child that is waited for.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string host = gHostTag();
    const std::string deadOfHere = ".cellarium-out-" + host + "-" + dead + "-1";
    const std::string deadFolder = ".cellarium-copy-" + host + "-" + dead + "-2";
    const std::string alive = gTemporaryName("out", 3);
    const std::string otherHost = ".cellarium-out-elsewhere_1-" + dead + "-4";
    const std::string older = ".cellarium-" + dead + "-5";
    const std::string marker = ".cellarium-journal-" + host + "-" + dead + "-6";
    for (const std::string& name : {deadOfHere, alive, otherHost, older, marker})
        std::ofstream(folder / name) << "x";
    fs::create_directories(folder / deadFolder / "cell/view");
    std::ofstream(folder / deadFolder / "cell/view/file") << "x";
    fs::create_directory_symlink("/", folder / deadFolder / "link");

    gRemoveDeadTemporaries(folder.string());
    EXPECT_FALSE(fs::exists(folder / deadOfHere));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / deadFolder)));
    for (const std::string& name : {alive, otherHost, older, marker})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    fs::remove_all(folder);
}

} // namespace
} // namespace qor
