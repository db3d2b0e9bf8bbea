// Folder locks between two programs: a lock taken out of the fixed order
// gives up instead of waiting in a circle.

#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/LockWaitHook.h"
#include "platform/core/TModelError.h"
#include "tests/platform/core/ReadWholeFile.h"
#include "tests/support/OtherUser.h"

#include "foundation/TemporaryNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qor::core::detail::TFolderLock;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr uid_t kOtherUser = 4242;

// A folder of its own per test, under a name nobody can foresee below
// TMPDIR; removed with everything inside when the test ends.
class TFreshFolder : public fs::path {
public:
    explicit TFreshFolder(const std::string& name)
    {
        std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no folder could be made below TMPDIR");
        fs::path::operator=(pattern);
    }
    ~TFreshFolder()
    {
        std::error_code ignored;
        fs::remove_all(*this, ignored);
    }
    TFreshFolder(const TFreshFolder&) = delete;
    TFreshFolder& operator=(const TFreshFolder&) = delete;
};

// Waits (for a minute at most) until @p path no longer names the file open
// as @p fd: another program renamed a new file over it.
bool WaitUntilReplaced(const std::string& path, int fd)
{
    struct stat open {};
    if (::fstat(fd, &open) != 0)
        return false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && (now.st_ino != open.st_ino || now.st_dev != open.st_dev))
            return true;
    }
    return false;
}

std::string Text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message of the TModelError that locking @p folders throws ("" when none).
std::string LockRefusal(const std::vector<std::string>& folders)
{
    try {
        TFolderLock lock(folders);
    } catch (const qor::core::TModelError& e) {
        return gToStandardUtf8(e.GetMessage());
    }
    return {};
}

// A program of ours that holds the lock of a folder until it is told to end
// (or, with @p vanish, ends at once without letting go: its lock file stays).
class THolder {
public:
    explicit THolder(const std::string& folder, bool vanish = false)
    {
        (void)!::pipe(m_ready);
        (void)!::pipe(m_release);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::alarm(60);
            try {
                TFolderLock lock(folder);
                if (vanish)
                    ::_exit(0);
                (void)!::write(m_ready[1], "r", 1);
                char b;
                (void)!::read(m_release[0], &b, 1);
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(m_ready[1]); // a holder that fails ends the wait below
        m_ready[1] = -1;
        if (vanish) {
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        } else {
            char b;
            (void)!::read(m_ready[0], &b, 1);
        }
    }
    ~THolder()
    {
        if (m_pid > 0) {
            (void)!::write(m_release[1], "g", 1);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
            ::close(fd);
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_ready[2] = {-1, -1}, m_release[2] = {-1, -1};
};

ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

TEST(FolderLock, ALockTakenOutOfOrderGivesUpInsteadOfWaitingInACircle)
{
    const TFreshFolder root("cellarium-lock");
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
    const TFreshFolder folder("shared");
    fs::create_directories(folder);
    const std::string file = (folder / "lib.defs").string();
    std::string error;
    ASSERT_TRUE(qor::core::detail::WriteFileAtomic(file, "a\n", error)) << error;
    const int late = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(late, 0);
    std::thread writer([late, file] {
        EXPECT_TRUE(WaitUntilReplaced(file, late));
        EXPECT_EQ(::write(late, "late\n", 5), 5);
        ::close(late);
    });
    const bool changed = qor::core::detail::UpdateSharedFile(
        file, [](const std::string& current, bool) { return std::optional<std::string>(current + "b\n"); }, error);
    writer.join();
    EXPECT_FALSE(changed);
    EXPECT_NE(error.find("changed on disk"), std::string::npos) << error;
    std::string now;
    ASSERT_TRUE(qor::core::test::ReadWholeFile(file, now));
    EXPECT_EQ(now, "a\nlate\n");
    fs::remove_all(folder);
}

// The rewrite happens in the folder it was given open: a folder renamed away
// and replaced by a link meanwhile sends nothing through that link, and the
// new content lands in the folder that was opened, in one piece.
TEST(UpdateSharedFile, RewritesInTheFolderHeldOpenWhateverItsPathNamesNow)
{
    const TFreshFolder root("held");
    fs::create_directories(root / "lib");
    fs::create_directories(root / "elsewhere");
    std::string error;
    ASSERT_TRUE(qor::core::detail::WriteFileAtomic((root / "lib/.cellarium-instances").string(), "a\n", error));
    ASSERT_TRUE(qor::core::detail::WriteFileAtomic((root / "elsewhere/.cellarium-instances").string(), "x\n", error));
    const int held = ::open((root / "lib").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    fs::rename(root / "lib", root / "away");
    fs::create_directory_symlink(root / "elsewhere", root / "lib");
    const bool changed = qor::core::detail::UpdateSharedFileIn(
        held, (root / "lib/.cellarium-instances").string(),
        [](const std::string& current, bool) { return std::optional<std::string>(current + "b\n"); }, error);
    ::close(held);
    EXPECT_TRUE(changed) << error;
    std::string away, elsewhere;
    ASSERT_TRUE(qor::core::test::ReadWholeFile((root / "away/.cellarium-instances").string(), away));
    ASSERT_TRUE(qor::core::test::ReadWholeFile((root / "elsewhere/.cellarium-instances").string(), elsewhere));
    EXPECT_EQ(away, "a\nb\n");
    EXPECT_EQ(elsewhere, "x\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "elsewhere"), fs::directory_iterator()), 1);
    fs::remove_all(root);
}

// The write put back carries along what another program appended meanwhile
// to the file that had replaced the late-written one.
TEST(UpdateSharedFile, PuttingALateWriteBackKeepsWhatWasAppendedToTheNewFileMeanwhile)
{
    const TFreshFolder folder("shared2");
    fs::create_directories(folder);
    const std::string file = (folder / "lib.defs").string();
    std::string error;
    ASSERT_TRUE(qor::core::detail::WriteFileAtomic(file, "a\n", error)) << error;
    const int late = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(late, 0);
    std::thread writers([late, file] {
        EXPECT_TRUE(WaitUntilReplaced(file, late));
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
    ASSERT_TRUE(qor::core::test::ReadWholeFile(file, now));
    EXPECT_EQ(now, "a\nlate\nnext\n");
    fs::remove_all(folder);
}

TEST(FolderLock, HolderTextsAreShownWithPrintableCharactersOnly)
{
    struct TCase {
        const char* what;
        std::string written, shown;
    };
    const std::vector<TCase> cases = {
        {"plain", "alice on ws1 (process 12)\nprocess 12 on ws1_4\n", "alice on ws1 (process 12)"},
        {"letters beyond ASCII", "Zo\xc3\xab \xe6\x9d\xb1 \xf0\x9f\x94\x92",
         "Zo\xc3\xab \xe6\x9d\xb1 \xf0\x9f\x94\x92"},
        {"escape and DEL", "a\x1b[2Jb\x7f", "a?[2Jb?"},
        {"C1 controls",
         "a\xc2\x85"
         "b\xc2\x9b",
         "a?b?"},
        {"direction overrides and isolates",
         "\xe2\x80\xae"
         "evil\xe2\x81\xa6x\xe2\x80\x8f",
         "?evil?x?"},
        {"broken UTF-8",
         "a\xff\xc3"
         "b\xed\xa0\x80",
         "a??b???"},
        {"only the first line", "first\rsecond", "first"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(qor::core::detail::PrintableHolder(c.written), c.shown) << c.what;
}

// Someone put a FIFO, a link or a folder where the lock file goes: nothing
// hangs, and the refusal says whose it is and that it must go.
TEST(FolderLock, ALockFileThatIsNoFileIsNamedWithItsOwner)
{
    struct TCase {
        const char* kind;
        std::function<void(const fs::path&)> plant;
    };
    const std::vector<TCase> cases = {
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0666); }},
        {"a symbolic link", [](const fs::path& p) { fs::create_symlink("/etc/passwd", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    const bool root = ::geteuid() == 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const TFreshFolder folder("lock-kind");
        c.plant(folder / ".cellarium-lock");
        if (root)
            ::lchown((folder / ".cellarium-lock").c_str(), kOtherUser, kOtherUser);
        ::alarm(60);
        const std::string refusal = LockRefusal({folder.string()});
        ::alarm(0);
        const std::string owner = qor::core::detail::UserName(root ? kOtherUser : ::geteuid());
        EXPECT_THAT(refusal, HasSubstr(std::string("is ") + c.kind + " of user " + owner));
        EXPECT_THAT(refusal, HasSubstr("must be removed"));
        EXPECT_THAT(refusal, HasSubstr("nothing was changed"));
        EXPECT_THAT(refusal, Not(HasSubstr("try again")));
        fs::remove_all(folder);
    }
}

// A lock file that another name shares, or that belongs to someone else,
// is locked but never written: the holder's name would overwrite that file.
TEST(FolderLock, ALockFileThatIsAnotherFileIsNeverWritten)
{
    const TFreshFolder folder("lock-linked");
    const fs::path precious = folder / "precious";
    std::ofstream(precious) << "the user's own\n";
    ASSERT_EQ(::link(precious.c_str(), (folder / ".cellarium-lock").c_str()), 0);
    {
        TFolderLock lock(folder.string());
    }
    EXPECT_EQ(Text(precious), "the user's own\n");
    if (::geteuid() == 0) {
        std::ofstream(folder / ".cellarium-lock") << "another user's\n";
        ::chown((folder / ".cellarium-lock").c_str(), kOtherUser, kOtherUser);
        ::chmod((folder / ".cellarium-lock").c_str(), 0666);
        const int keep = ::open((folder / ".cellarium-lock").c_str(), O_RDONLY);
        {
            TFolderLock lock(folder.string());
        }
        char buffer[64] = {};
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::pread(keep, buffer, sizeof buffer, 0))),
                  "another user's\n");
        ::close(keep);
    }
    fs::remove_all(folder);
}

// Records a wait nobody can answer.
class TUnansweredHook final : public qor::core::TLockWaitHook {
public:
    void Begin(const std::string&, const std::string&) override { ++began; }
    bool Poll(int, const std::string&) override { return false; }
    void End() override { ++ended; }
    bool CanCancel() const override { return false; }
    int began = 0, ended = 0;
};

TEST(FolderLock, AWaitNobodyCanAnswerEndsNamingTheHolder)
{
    const TFreshFolder folder("lock-headless");
    const THolder holder(folder.string());
    qor::core::gSetHeadlessLockWaitMs(300);
    TUnansweredHook hook;
    for (qor::core::TLockWaitHook* installed :
         {static_cast<qor::core::TLockWaitHook*>(nullptr), static_cast<qor::core::TLockWaitHook*>(&hook)}) {
        qor::core::gSetLockWaitHook(installed);
        ::alarm(60);
        const std::string refusal = LockRefusal({folder.string()});
        ::alarm(0);
        EXPECT_THAT(refusal, HasSubstr("is locked by " + qor::core::detail::UserName(::geteuid()) + " ("));
        EXPECT_THAT(refusal, HasSubstr("(process " + std::to_string(holder.Pid()) + ")) since 2"));
        EXPECT_THAT(refusal, HasSubstr("; nothing was changed"));
    }
    qor::core::gSetLockWaitHook(nullptr);
    qor::core::gSetHeadlessLockWaitMs(30000);
    EXPECT_EQ(hook.began, 1);
    EXPECT_EQ(hook.ended, 1);
}

TEST(FolderLock, ALeftoverLockFileGoesOnlyWhenItsProcessOfThisUserAndHostEnded)
{
    struct TCase {
        const char* what;
        bool vanish;
        std::function<void(const fs::path&)> alter;
        bool removed;
    };
    const std::vector<TCase> cases = {
        {"an ended program of ours", true, [](const fs::path&) {}, true},
        {"a program that still holds it", false, [](const fs::path&) {}, false},
        {"an ended program on another host", true,
         [](const fs::path& p) { std::ofstream(p) << "x on far (process 7)\nprocess 7 on far_1\n"; }, false},
        {"a file without a process line", true, [](const fs::path& p) { std::ofstream(p) << "someone\n"; }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TFreshFolder folder("lock-leftover");
        const THolder holder(folder.string(), c.vanish);
        ASSERT_TRUE(fs::exists(folder / ".cellarium-lock"));
        c.alter(folder / ".cellarium-lock");
        EXPECT_EQ(qor::core::detail::RemoveEndedLockFile(folder.string()), c.removed);
        EXPECT_EQ(fs::exists(folder / ".cellarium-lock"), !c.removed);
        fs::remove_all(folder);
    }
    if (::geteuid() == 0) {
        const TFreshFolder folder("lock-leftover-other");
        const THolder ended(folder.string(), true);
        ::chown((folder / ".cellarium-lock").c_str(), kOtherUser, kOtherUser);
        EXPECT_FALSE(qor::core::detail::RemoveEndedLockFile(folder.string())) << "another user's lock file";
        fs::remove_all(folder);
    }
}

// A program killed at any point while it makes a folder's lock file (or a
// power cut then) leaves no empty lock file: the file appears with the
// holder's name in it, or not at all, and what the killed program left goes
// as the next open removes an ended program's leftovers.
TEST(FolderLock, AProgramKilledWhileMakingALockFileLeavesNoneEmptyAndTheNextOpenRemovesIt)
{
    const TFreshFolder folder("lock-killed");
    int killed = 0;
    for (int n = 1; n < 50; ++n) {
        const pid_t child = ::fork();
        if (child == 0) {
            qor::core::faults::gFailFileOperationAt(n, qor::core::faults::kKillProcess);
            {
                TFolderLock lock(folder.string());
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status))
            break;
        ++killed;
        const fs::path lockFile = folder / ".cellarium-lock";
        if (fs::exists(lockFile)) {
            EXPECT_THAT(Text(lockFile), HasSubstr("process " + std::to_string(child) + " on " + qor::gHostTag()))
                << "killed at point " << n;
        }
        qor::core::detail::RemoveEndedLockFile(folder.string());
        for (const auto& entry : fs::directory_iterator(folder))
            qor::gRemoveEndedWriteTemporary(folder.string(), entry.path().filename().string());
        EXPECT_TRUE(fs::is_empty(folder)) << "killed at point " << n << ": " << fs::directory_iterator(folder)->path();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    EXPECT_GT(killed, 1);
    fs::remove_all(folder);
}

// An older version of ours left its lock file empty when it was killed
// before writing its name: only an empty one of the user's own that has
// stood for a while and that nobody holds is taken for a leftover.
TEST(FolderLock, AnEmptyLockFileGoesOnlyWhenItIsTheUsersOwnOldAndNotHeld)
{
    struct TCase {
        const char* what;
        long age; ///< seconds since it was made
        bool held, otherUser, removed;
    };
    const std::vector<TCase> cases = {
        {"old and nobody's", 3600, false, false, true},
        {"just made", 0, false, false, false},
        {"old but held", 3600, true, false, false},
        {"old, of another user", 3600, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0)
            continue; // needs a second user (run as root)
        const TFreshFolder folder("lock-empty");
        const fs::path lockFile = folder / ".cellarium-lock";
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        if (c.otherUser) {
            ASSERT_EQ(::fchown(fd, kOtherUser, kOtherUser), 0);
        }
        const struct timespec times[2] = {{std::time(nullptr) - c.age, 0}, {std::time(nullptr) - c.age, 0}};
        ASSERT_EQ(::futimens(fd, times), 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        if (c.held) {
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        }
        EXPECT_EQ(qor::core::detail::RemoveEndedLockFile(folder.string()), c.removed);
        EXPECT_EQ(fs::exists(lockFile), !c.removed);
        ::close(fd);
        fs::remove_all(folder);
    }
}

// Reads what a child process wrote into the pipe until it closed it.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Another user's program holds a folder both users may write, with a lock
// file this user may not open for writing (shut to others, or readable
// only): the change waits for it as for any held lock, and gets the folder
// once that program lets go. It never goes on without a lock.
TEST(FolderLock, ALockFileTheUserMayNotWriteIsWaitedForAsAnyOther)
{
    const qor::test::TOtherUserFolder shared;
    if (!shared.WhyNot().empty())
        QOR_SKIP_WITHOUT_OTHER_USER(shared.WhyNot());
    const qor::test::TAccount member{kOtherUser, kOtherUser, {}};
    const std::string folder = (shared.Path() / "design").string();
    const std::string lockFile = folder + "/.cellarium-lock";
    struct TCase {
        mode_t mode;
        std::string holderShown; ///< what the refusal says of the holder
    };
    const std::string host = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    const std::string nobody = qor::core::detail::UserName(qor::test::kNobody.uid);
    for (const TCase& c : {TCase{0600, "(its lock file may not be read)"}, TCase{0644, "(" + nobody + " on " + host}}) {
        SCOPED_TRACE(c.mode);
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0777);
        int ready[2], release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t holder = qor::test::gStartAs(qor::test::kNobody, [&] {
            ::alarm(60);
            TFolderLock lock(folder);
            ::chmod(lockFile.c_str(), c.mode);
            (void)!::write(ready[1], "r", 1);
            char b;
            (void)!::read(release[0], &b, 1);
            return 0;
        });
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user could not take the lock";
        struct stat held {};
        ASSERT_EQ(::stat(lockFile.c_str(), &held), 0);
        ASSERT_EQ(held.st_mode & 07777, c.mode);

        // Nobody can answer the wait: it ends, naming the holder.
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const int refused = qor::test::gRunAs(member, [&] {
            ::close(said[0]);
            ::alarm(60);
            qor::core::gSetHeadlessLockWaitMs(300);
            const std::string refusal = LockRefusal({folder});
            (void)!::write(said[1], refusal.data(), refusal.size());
            return 0;
        });
        ::close(said[1]);
        const std::string refusal = ReadAll(said[0]);
        ::close(said[0]);
        EXPECT_EQ(refused, 0);
        EXPECT_THAT(refusal, HasSubstr("is locked by " + nobody + " " + c.holderShown));
        EXPECT_THAT(refusal, HasSubstr("; nothing was changed"));
        // A holder that ended without removing it leaves it for someone to take away: which file, and who may.
        EXPECT_THAT(refusal, HasSubstr("should that program have ended, the lock file '" + lockFile +
                                       "' stays until it is removed: you may remove it"));

        // A wait that lasts: the folder is the user's once the holder is done.
        const pid_t waiter = qor::test::gStartAs(member, [&] {
            ::alarm(60);
            TFolderLock lock(folder);
            struct stat own {};
            return ::stat(lockFile.c_str(), &own) == 0 && own.st_uid == kOtherUser ? 0 : 5;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)!::write(release[1], "g", 1);
        EXPECT_EQ(qor::test::gExitCode(holder), 0);
        EXPECT_EQ(qor::test::gExitCode(waiter), 0) << "the folder was not locked for the user";
        for (int fd : {ready[0], release[0], release[1]})
            ::close(fd);
        fs::remove_all(folder);
    }
}

// Everything inside a library is guarded by the library's lock: many cells
// need one lock file, and one cell's writer meets a change of them all.
TEST(FolderLock, FoldersInsideALibraryAreLockedAsTheLibrary)
{
    const TFreshFolder library("lock-library");
    std::vector<std::string> cells;
    for (int i = 0; i < 50; ++i) {
        fs::create_directories(library / ("c" + std::to_string(i)) / "symbol");
        cells.push_back((library / ("c" + std::to_string(i))).string());
    }
    qor::core::detail::SetLibraryFolders({library.string()});
    {
        const TFolderLock all(cells);
        int lockFiles = 0;
        for (const auto& entry : fs::recursive_directory_iterator(library))
            lockFiles += entry.path().filename() == ".cellarium-lock" ? 1 : 0;
        EXPECT_EQ(lockFiles, 1);
        EXPECT_TRUE(fs::exists(library / ".cellarium-lock"));
    }
    {
        const THolder view((library / "c7" / "symbol").string());
        qor::core::gSetHeadlessLockWaitMs(300);
        ::alarm(60);
        EXPECT_THAT(LockRefusal({cells[3]}), HasSubstr("is locked by"));
        ::alarm(0);
        qor::core::gSetHeadlessLockWaitMs(30000);
    }
    qor::core::detail::SetLibraryFolders({});
    fs::remove_all(library);
}

} // namespace
