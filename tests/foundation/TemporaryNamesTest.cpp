// Temporary names carry host and process, and only this host's temporaries
// whose process is gone count as leftovers.

#include "foundation/TemporaryNames.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// A process that ended and that its parent has not reaped yet (a zombie)
// holds no file and writes nothing more: it has ended, as one gone has.
TEST(TemporaryNames, AZombieHasEndedAndARunningProcessHasNot)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    for (siginfo_t info{}; info.si_pid == 0;) // ended, still unreaped
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(gIsProcessGone(child));
    EXPECT_FALSE(gIsProcessGone(::getpid()));
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(gIsProcessGone(child));

    // A leader whose own thread ended shows as a zombie while another of its
    // threads still runs: that process has not ended.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t threaded = ::fork();
    if (threaded == 0) {
        ::close(pipeFds[1]);
        pthread_t reader;
        if (::pthread_create(
                &reader, nullptr,
                [](void* fd) -> void* {
                    char c;
                    while (::read(*static_cast<int*>(fd), &c, 1) > 0) {
                    }
                    ::_exit(0);
                },
                &pipeFds[0]) != 0)
            ::_exit(1);
        ::syscall(SYS_exit, 0); // this thread only, unwinding nothing
    }
    ASSERT_GT(threaded, 0);
    ::close(pipeFds[0]);
    const std::string statPath = "/proc/" + std::to_string(threaded) + "/stat";
    for (int i = 0; i < 5000; ++i) { // until the leader's own thread has ended
        std::ifstream stat(statPath);
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            break;
        ::usleep(1000);
    }
    EXPECT_FALSE(gIsProcessGone(threaded));
    ::close(pipeFds[1]); // its last thread ends the process
    for (siginfo_t info{}; info.si_pid == 0;)
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(threaded), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(gIsProcessGone(threaded));
    ::waitpid(threaded, nullptr, 0);
}

// A file put aside in a folder others may change is removed through a
// hidden folder of the removal's own. Another program that gives that
// folder's name to a folder of the user's meanwhile keeps it there, and the
// removal says which name it took.
TEST(TemporaryNames, AHiddenFolderOfTheRemovalGivenToSomethingElseIsNamed)
{
    const fs::path folder = FreshFolder();
    ::chmod(folder.c_str(), 0777); // others may rename what is in it
    std::ofstream(folder / ".cellarium-removed-x") << "old";
    fs::create_directory(folder / "mine");
    std::ofstream(folder / "mine/keep.txt") << "the user's";
    struct stat st {};
    ASSERT_EQ(::lstat((folder / ".cellarium-removed-x").c_str(), &st), 0);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string room;
    gSetHiddenNameHook([&](int at, const std::string& name) {
        room = name;
        ::renameat2(at, name.c_str(), at, "mine", RENAME_EXCHANGE);
    });
    TRemoveFailure failure;
    const ERemovedIfSame removed = gRemoveTreeIfSameAt(fd, ".cellarium-removed-x", st.st_dev, st.st_ino, &failure);
    gSetHiddenNameHook(nullptr);
    ::close(fd);
    EXPECT_EQ(removed, ERemovedIfSame::RoomTaken);
    ASSERT_NE(room, "");
    EXPECT_EQ(failure.name, room);
    std::ifstream in(folder / room / "keep.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "the user's");
    EXPECT_FALSE(fs::exists(folder / ".cellarium-removed-x"));
    fs::remove_all(folder);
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

// A leftover's name proves what it holds only where nobody but the user
// could have given it: in a folder others may change (group or other write,
// an ACL's mask, another owner) it stays, and the removal says where.
TEST(TemporaryNames, LeftoversGoOnlyFromFoldersOnlyTheUserMayChange)
{
    const std::string dead = EndedProcess();
    struct TCase {
        const char* name;
        mode_t mode;
        bool othersOwnIt;
        bool removed;
    };
    const bool root = ::geteuid() == 0;
    const std::vector<TCase> cases = {
        {"the user's, 0755", 0755, false, true},     {"the user's, 0700", 0700, false, true},
        {"group-writable", 02775, false, false},     {"writable by others", 01777, false, false},
        {"another user's, 0755", 0755, true, !root},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = FreshFolder();
        const std::string copy = ".cellarium-copy-" + gHostTag() + "-" + dead + "-1";
        const std::string write = ".cellarium-write-" + gHostTag() + "-" + dead + "-2";
        fs::create_directories(folder / copy / "cell");
        std::ofstream(folder / copy / "cell" / "file") << "x";
        std::ofstream(folder / write) << "x";
        ::chmod(folder.c_str(), c.mode);
        if (c.othersOwnIt && root)
            ::chown(folder.c_str(), 4242, 4242);
        const std::vector<std::string> stayed = gRemoveDeadTemporaries(folder.string(), "copy");
        EXPECT_EQ(fs::exists(folder / copy), !c.removed);
        EXPECT_EQ(gRemoveEndedWriteTemporary(folder.string(), write), c.removed);
        EXPECT_EQ(fs::exists(folder / write), !c.removed);
        if (c.removed)
            EXPECT_TRUE(stayed.empty());
        else
            EXPECT_EQ(stayed, std::vector<std::string>{(folder / copy).string()});
        fs::remove_all(folder);
    }
}

// A removal by name that checks what the name holds: only the entry looked at
// before (device and inode) goes, with everything in it; whatever stands at
// the name instead stays whole.
TEST(TemporaryNames, ARemovalOfWhatWasPutAsideLeavesWhateverElseHoldsItsName)
{
    const fs::path folder = FreshFolder();
    const auto idOf = [](const fs::path& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return std::make_pair(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    };
    struct TCase {
        const char* name;
        bool swapped;      ///< another entry took the name after the look
        const char* other; ///< what that entry is: "folder", "file" or "link"
        ERemovedIfSame expected;
    };
    const TCase cases[] = {
        {"the folder put aside", false, "", ERemovedIfSame::Removed},
        {"a folder in its place", true, "folder", ERemovedIfSame::NotTheSame},
        {"a file in its place", true, "file", ERemovedIfSame::NotTheSame},
        {"a link in its place", true, "link", ERemovedIfSame::NotTheSame},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path aside = folder / ".cellarium-removed-x";
        fs::create_directories(aside / "cell/view");
        std::ofstream(aside / "cell/view/data") << "old";
        const auto id = idOf(aside);
        if (c.swapped) {
            fs::rename(aside, folder / "moved");
            const std::string other = c.other;
            if (other == "folder") {
                fs::create_directories(aside / "work");
                std::ofstream(aside / "work/keep") << "keep";
            } else if (other == "file") {
                std::ofstream(aside) << "keep";
            } else {
                fs::create_directory_symlink(folder / "moved", aside);
            }
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(gRemoveTreeIfSameAt(fd, aside.filename().string(), id.first, id.second), c.expected);
        ::close(fd);
        if (c.swapped) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
            EXPECT_TRUE(fs::exists(folder / "moved/cell/view/data"));
            if (std::string(c.other) == "folder")
                EXPECT_TRUE(fs::exists(aside / "work/keep"));
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(aside)));
        }
        fs::remove_all(aside);
        fs::remove_all(folder / "moved");
    }
    fs::remove_all(folder);
}
// Another user who may change the folder exchanges a file of the user's
// with the file put aside, again and again (one step each), while the
// removal runs: the user's file is never removed, whatever name it is left
// under; the file put aside goes when the removal meets it.
TEST(TemporaryNames, AFileExchangedWithThePutAsideOneWhileItIsRemovedStays)
{
    const qor::test::TOtherUserFolder shared;
    if (!shared.WhyNot().empty())
        QOR_SKIP_WITHOUT_OTHER_USER(shared.WhyNot());
    const fs::path folder = shared.Path() / "design";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777); // the other user may rename what is in it
    const std::string aside = (folder / ".cellarium-removed-x").string();
    const std::string mine = (folder / "notes.txt").string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int removed = 0;
    for (int round = 0; round < 150; ++round) {
        std::ofstream(aside) << "old";
        std::ofstream(mine) << "the user's";
        struct stat st {};
        ASSERT_EQ(::lstat(aside.c_str(), &st), 0);
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t member = qor::test::gStartAs(qor::test::kNobody, [&] {
            ::close(started[0]);
            for (int i = 0; i < 3000; ++i) {
                ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, mine.c_str(), RENAME_EXCHANGE);
                if (i == 10)
                    (void)!::write(started[1], "s", 1);
            }
            return 0;
        });
        ::close(started[1]);
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        if (gRemoveTreeIfSameAt(fd, ".cellarium-removed-x", st.st_dev, st.st_ino) == ERemovedIfSame::Removed)
            ++removed;
        ASSERT_EQ(qor::test::gExitCode(member), 0);
        int kept = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path());
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                kept += text == "the user's" ? 1 : 0;
            }
        ASSERT_EQ(kept, 1) << "round " << round << ": the user's file is gone";
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
    }
    ::close(fd);
    EXPECT_GT(removed, 0) << "the file put aside was never removed";
}

} // namespace
} // namespace qor
