// Temporary names carry host and process, and only this host's temporaries
// whose process is gone count as leftovers.

#include "foundation/TemporaryNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A process number that has ended: a child that is waited for.
std::string EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

fs::path FreshFolder()
{
    std::string pattern = (fs::temp_directory_path() / "cellarium-names-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

TEST(TemporaryNames, OnlyThisHostsTemporariesOfEndedProcessesAreRemoved)
{
    const fs::path folder = FreshFolder();
    const std::string dead = EndedProcess();
    const std::string host = gHostTag();
    const std::string deadOfHere = ".cellarium-out-" + host + "-" + dead + "-1";
    const std::string deadFolder = ".cellarium-copy-" + host + "-" + dead + "-2";
    const std::string alive = gTemporaryName("out", 3);
    const std::string otherHost = ".cellarium-out-elsewhere_1-" + dead + "-4";
    const std::string older = ".cellarium-" + dead + "-5";
    const std::string marker = ".cellarium-journal-" + host + "-" + dead + "-6";
    // What a change keeps aside until its recovery: the only copy of old data.
    const std::string aside = ".cellarium-removed-" + host + "-" + dead + "-7";
    const std::string oldFile = ".cellarium-old-" + host + "-" + dead + "-8";
    // Another user's: theirs to recover, whatever its name says.
    const std::string othersWrite = ".cellarium-write-" + host + "-" + dead + "-9";
    for (const std::string& name : {deadOfHere, alive, otherHost, older, marker, oldFile, othersWrite})
        std::ofstream(folder / name) << "x";
    const bool root = ::geteuid() == 0;
    if (root)
        ::chown((folder / othersWrite).c_str(), 4242, 4242);
    fs::create_directories(folder / deadFolder / "cell/view");
    std::ofstream(folder / deadFolder / "cell/view/file") << "x";
    fs::create_directory_symlink("/", folder / deadFolder / "link");
    fs::create_directories(folder / aside / "cell");

    gRemoveDeadTemporaries(folder.string());
    EXPECT_FALSE(fs::exists(folder / deadOfHere));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / deadFolder)));
    for (const std::string& name : {alive, otherHost, older, marker, aside, oldFile})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(fs::exists(folder / othersWrite), root);
    fs::remove_all(folder);
}

// A dump removes what an ended dump left, nothing a change left.
TEST(TemporaryNames, ARemovalOfOnePurposeLeavesTheOthers)
{
    const fs::path folder = FreshFolder();
    const std::string dead = EndedProcess();
    const std::string out = ".cellarium-out-" + gHostTag() + "-" + dead + "-1";
    const std::string write = ".cellarium-write-" + gHostTag() + "-" + dead + "-2";
    for (const std::string& name : {out, write})
        std::ofstream(folder / name) << "x";
    gRemoveDeadTemporaries(folder.string(), "out");
    EXPECT_FALSE(fs::exists(folder / out));
    EXPECT_TRUE(fs::exists(folder / write));
    fs::remove_all(folder);
}

// The open removes an ended write's temporary by the name it lists anyway.
TEST(TemporaryNames, AnEndedWritesTemporaryIsRemovedByItsName)
{
    const fs::path folder = FreshFolder();
    const std::string dead = EndedProcess();
    const std::string host = gHostTag();
    struct TCase {
        std::string name;
        bool folderEntry;
        bool removed;
    };
    const std::vector<TCase> cases = {
        {".cellarium-write-" + host + "-" + dead + "-1", false, true},
        {gTemporaryName("write", 2), false, false},                    // still being written
        {".cellarium-write-elsewhere_1-" + dead + "-3", false, false}, // another host's
        {".cellarium-copy-" + host + "-" + dead + "-4", false, false}, // not a write's
        {".cellarium-write-" + host + "-" + dead + "-5", true, false}, // no file
    };
    for (const TCase& c : cases) {
        if (c.folderEntry)
            fs::create_directory(folder / c.name);
        else
            std::ofstream(folder / c.name) << "x";
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gRemoveEndedWriteTemporary(folder.string(), c.name), c.removed);
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace qor
