// Locks, leftovers and pending changes in a design a team shares. Another
// member (a forked child that gives up root) holds locks, plants lock files
// that are no files, leaves markers and temporaries: the user's commands
// neither hang on them nor write through them nor remove what a member's
// recovery needs, and what the user's own ended programs left goes at the
// next open. Each command that could hang runs in a child under an alarm.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "foundation/TemporaryNames.h"
#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/LockWaitHook.h"
#include "platform/core/actions/JournalStore.h"
#include "platform/log/LogMessage.h"
#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr uid_t kMember = 4242;
constexpr gid_t kTeam = 4343;

class SharedLocksTest : public TObjectCommandFixture {
protected:
    static bool IsRoot() { return ::geteuid() == 0; }
    static std::string MemberName() { return qor::core::detail::UserName(kMember); }

    // Runs @p body in a child that ends by an alarm should it hang; @return
    // what body found wrong, or how the child ended.
    std::string InChild(const std::function<std::string()>& body)
    {
        int out[2];
        if (::pipe(out) != 0)
            return "no pipe";
        const pid_t child = gSpawnProgram([&] {
            ::close(out[0]);
            ::alarm(60);
            const std::string wrong = body();
            (void)!::write(out[1], wrong.data(), wrong.size());
            return 0;
        });
        ::close(out[1]);
        const std::string wrong = gReadToEnd(out[0]);
        return wrong + gEnding(gWaitProgram(child));
    }

    std::string Succeeds(const std::string& script)
    {
        return Eval(script) == TCL_OK ? std::string() : "\n" + script + ": " + Result();
    }

    // The log's texts since a count, and whether one of them is an error.
    std::vector<std::string> LogSince(std::size_t since, bool* error = nullptr) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i) {
            texts.push_back(gToStandardUtf8(m_log->GetMessage(i).GetText()));
            if (error && m_log->GetMessage(i).GetType() == qlog::eLogError)
                *error = true;
        }
        return texts;
    }

    // Gives a planted entry to the member.
    void GiveToMember(const std::string& relative) const
    {
        if (IsRoot())
            ::lchown(Path(relative).c_str(), kMember, kTeam);
    }

    // A process number that has ended.
    static std::string EndedProcess()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return std::to_string(child);
    }
};

// The member holds the lock of the definitions folder and wrote a holder
// text of its own making.
TEST_F(SharedLocksTest, AMembersLockStopsNoOpenAndHoldsAChangeOnlySoLong)
{
    const qor::test::TAccount member{kMember, kTeam, {}};
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root, member); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    MakeAndOpenDesign();
    const std::string lockFile = Path(".cellarium-lock");
    std::ofstream(lockFile) << "boss\x7f\xc2\x85 \xe2\x80\xaegnp.exe\n";
    ::chown(lockFile.c_str(), kMember, kTeam);
    ::chmod(lockFile.c_str(), 0666);
    ::chmod(m_root.c_str(), 0755);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = qor::test::gStartAs(member, [&] {
        ::alarm(60);
        const int fd = ::open(lockFile.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
            return 4;
        (void)!::write(ready[1], "r", 1);
        ::pause();
        return 0;
    });
    ::close(ready[1]); // a member that fails ends the wait below
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the member could not take the lock";
    const std::vector<std::string> before = Tree();
    const std::string wrong = InChild([&] {
        qor::core::gSetHeadlessLockWaitMs(500);
        std::string found = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
        const std::string change = "property new -name p -type string -value v -inlibraries lib1";
        if (Eval(change) == TCL_OK)
            return found + "\nthe change did not wait for the lock";
        for (const std::string& part :
             {"is locked by " + MemberName() + " (boss?? ?gnp.exe) since ", std::string("; nothing was changed")})
            if (Result().find(part) == std::string::npos)
                found += "\n'" + Result() + "' lacks '" + part + "'";
        return found;
    });
    ::kill(holder, SIGKILL);
    gWaitProgram(holder);
    ::close(ready[0]);
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(Tree(), before);
}

// Where the lock file goes, the member put a FIFO, a link or a folder, or a
// second name of one of the user's files.
TEST_F(SharedLocksTest, ALockFileThatIsNoFileIsNamedAndNoneIsWrittenThrough)
{
    MakeAndOpenDesign();
    WriteFile("home/.profile", "# the user's own\n");
    struct TCase {
        const char* kind;
        std::function<void(const std::string&)> plant;
        bool refused;
    };
    const std::vector<TCase> cases = {
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, true},
        {"a symbolic link", [](const std::string& p) { fs::create_symlink("../home/.profile", p); }, true},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, true},
        {"a second name of the user's file",
         [this](const std::string& p) { ::link(Path("home/.profile").c_str(), p.c_str()); }, false},
    };
    const std::string owner = IsRoot() ? MemberName() : qor::core::detail::CurrentUser();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string lockFile = Path("lib1/.cellarium-lock");
        fs::remove_all(lockFile);
        c.plant(lockFile);
        if (c.refused)
            GiveToMember("lib1/.cellarium-lock");
        const std::vector<std::string> before = Tree();
        const std::string wrong = InChild([&] {
            const std::string script = "category new -name Fresh -inlibrary lib1";
            if (!c.refused)
                return Succeeds(script);
            if (Eval(script) == TCL_OK)
                return std::string("\nthe change went through");
            std::string found;
            for (const std::string& part : {std::string("is ") + c.kind + " of user " + owner,
                                            std::string("must be removed"), std::string("nothing was changed")})
                if (Result().find(part) == std::string::npos)
                    found += "\n'" + Result() + "' lacks '" + part + "'";
            return found;
        });
        EXPECT_EQ(wrong, "");
        if (c.refused) {
            EXPECT_EQ(Tree(), before);
        }
        EXPECT_EQ(ReadFile("home/.profile"), "# the user's own\n");
        fs::remove_all(Path("lib1/Fresh.Cat"));
    }
}

// A change of the member's, killed, left the old data it had moved aside in
// a library this design shares with the member's (its marker stands beside
// the member's design). The user's change into that library keeps it.
TEST_F(SharedLocksTest, WhatAMembersKilledChangeKeptAsideStaysForItsRecovery)
{
    MakeAndOpenDesign();
    const std::string dead = EndedProcess();
    const std::string aside = "lib1/.cellarium-removed-" + gHostTag() + "-" + dead + "-1";
    const std::string kept = "lib1/.cellarium-old-" + gHostTag() + "-" + dead + "-2";
    WriteView(aside + "/symbol", "symbol");
    WriteFile(kept, "the member's old category\n");
    const auto before = gDiskListing(Path(aside));
    ExpectOk("cell copy -cell {lib1 top} -tolibrary lib1 -newname top2");
    ExpectOk("category new -name Fresh -inlibrary lib1 -addcells {top2}");
    ExpectOk("cell delete -cell {lib1 top2}");
    EXPECT_EQ(gDiskListing(Path(aside)), before);
    EXPECT_EQ(ReadFile(kept), "the member's old category\n");
}

// $XDG_STATE_HOME below a folder the team may change: the team could hide a
// pending journal or make every change fail, so it is not used.
TEST_F(SharedLocksTest, AStateFolderOthersMayMoveIsNotUsedAndTheUserIsTold)
{
    MakeAndOpenDesign();
    fs::create_directories(Path("team"));
    ::chmod(Path("team").c_str(), 0777);
    fs::create_directories(Path("home"));
    ::chmod(Path("home").c_str(), 0700);
    const std::string wrong = InChild([&] {
        ::setenv("XDG_STATE_HOME", Path("team/state").c_str(), 1);
        ::setenv("HOME", Path("home").c_str(), 1);
        const std::size_t since = m_log->GetMessageCount();
        std::string found = Succeeds("cell copy -cell {lib1 top} -tolibrary lib2");
        found += Succeeds("cell copy -cell {lib1 inv} -tolibrary lib2");
        int told = 0;
        for (const std::string& text : LogSince(since))
            told += text.find("is not safe for the journals of changes") != std::string::npos &&
                            text.find(Path("team/state")) != std::string::npos &&
                            text.find(Path("home") + "/.local/state/Cellarium/journals") != std::string::npos
                        ? 1
                        : 0;
        if (told != 1)
            found += "\nthe fall-back was said " + std::to_string(told) + " times";
        return found;
    });
    EXPECT_EQ(wrong, "");
    EXPECT_FALSE(fs::exists(Path("team/state")));
    EXPECT_TRUE(fs::is_directory(Path("home/.local/state/Cellarium/journals")));
    EXPECT_TRUE(Exists("lib2/top/layout") && Exists("lib2/inv/symbol"));
}

// $XDG_STATE_HOME and the home folder both below a folder the team may
// change: no journal can be kept anywhere. The open says so once, and each
// change that needs a journal is refused for that reason, never for one of
// the design's files or folders.
TEST_F(SharedLocksTest, WithNoSafeStateFolderTheOpenSaysSoOnceAndEveryRefusalGivesThatReason)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top}");
    fs::create_directories(Path("team/home"));
    ::chmod(Path("team").c_str(), 0777);
    const auto before = Tree();
    const std::string wrong = InChild([&] {
        ::setenv("XDG_STATE_HOME", Path("team/state").c_str(), 1);
        ::setenv("HOME", Path("team/home").c_str(), 1);
        const std::size_t since = m_log->GetMessageCount();
        const std::string unsafe = "folder '" + Path("team") + "' may be changed by others";
        std::string found = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
        const auto warnings = [&] {
            int said = 0;
            for (const std::string& text : LogSince(since))
                said += text.find("no state folder is safe for the journals of changes") != std::string::npos &&
                                text.find(Path("team/state")) != std::string::npos &&
                                text.find(Path("team/home") + "/.local/state") != std::string::npos &&
                                text.find(unsafe) != std::string::npos
                            ? 1
                            : 0;
            return said;
        };
        if (warnings() != 1)
            found += "\nthe open said it " + std::to_string(warnings()) + " times";
        for (const std::string command : {
                 "property new -name p -type string -value v -incells {{lib1 top}}",
                 "cell copy -cell {lib1 top} -tolibrary lib2",
                 "category add -intocategory {lib1 Logic} -cellnames {inv}",
             }) {
            if (Eval(command) != TCL_ERROR) {
                found += "\n" + command + " was not refused";
                continue;
            }
            const std::string refusal = Result();
            if (refusal.find("the journal of this change cannot be kept: no state folder is safe") ==
                    std::string::npos ||
                refusal.find(unsafe) == std::string::npos || refusal.find("read-only") != std::string::npos ||
                refusal.find("ermission denied") != std::string::npos)
                found += "\n" + command + ": " + refusal;
        }
        if (warnings() != 1)
            found += "\nsaid " + std::to_string(warnings()) + " times in all";
        return found;
    });
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(Tree(), before);
}

// Anyone who may write the design folder can put thousands of markers there.
TEST_F(SharedLocksTest, MarkersOfOtherProgramsAreSaidOnceAtTheOpenAsACount)
{
    MakeAndOpenDesign();
    for (int i = 0; i < 30; ++i) {
        const std::string marker = ".cellarium-journal-far_1-" + std::to_string(100 + i) + "-" + std::to_string(i);
        WriteFile(marker, "");
        GiveToMember(marker);
    }
    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    bool error = false;
    std::vector<std::string> said;
    for (const std::string& text : LogSince(since, &error))
        if (text.find("unfinished change") != std::string::npos)
            said.push_back(text);
    EXPECT_FALSE(error) << "a pending change is no error of the open";
    ASSERT_EQ(said.size(), 1u);
    EXPECT_THAT(said[0], HasSubstr("30 unfinished changes of other programs are pending in '" + m_root.string() + "'"));
    EXPECT_THAT(said[0], HasSubstr("an unfinished change of user " +
                                   (IsRoot() ? MemberName() : qor::core::detail::CurrentUser()) +
                                   " on host far_1 (.cellarium-journal-far_1-100-0)"));
    EXPECT_THAT(said[0], HasSubstr("; and more"));
    const std::size_t afterOpen = m_log->GetMessageCount();
    ExpectOk("property new -name p -type string -value v -incells {{lib1 top}}");
    ExpectOk("category new -name Fresh -inlibrary lib1 -addcells {top inv}");
    for (const std::string& text : LogSince(afterOpen))
        EXPECT_THAT(text, Not(HasSubstr("unfinished change")));
}

// A program of the user's that ended half-way through single-file writes
// left its temporaries and lock files; the open lists those folders anyway.
TEST_F(SharedLocksTest, TheOpenRemovesTheUsersEndedLeftoversAndNoOneElses)
{
    MakeAndOpenDesign();
    const std::string dead = EndedProcess();
    const std::string host = gHostTag();
    std::vector<std::string> ours, theirs;
    for (const std::string folder : {"", "lib1/", "lib1/top/"}) {
        ours.push_back(folder + ".cellarium-write-" + host + "-" + dead + "-1");
        theirs.push_back(folder + ".cellarium-write-far_1-" + dead + "-2");
        if (IsRoot())
            theirs.push_back(folder + ".cellarium-write-" + host + "-" + dead + "-3");
    }
    for (const std::string& name : ours)
        WriteFile(name, "half\n");
    for (const std::string& name : theirs) {
        WriteFile(name, "half\n");
        if (name.find(host) != std::string::npos)
            GiveToMember(name);
    }
    // A program of ours that ended while it held the locks of the design's
    // folders: its lock files stay.
    const pid_t ended = gSpawnProgram([&] {
        qor::core::detail::TFolderLock lock(std::vector<std::string>{m_root.string(), Path("lib2")});
        ::_exit(0);
        return 0;
    });
    gWaitProgram(ended);
    ASSERT_TRUE(Exists(".cellarium-lock") && Exists("lib2/.cellarium-lock"));
    // And a change of several files it had only begun: its journal in the
    // user's store, its marker beside the design.
    const std::string marker = ".cellarium-journal-" + host + "-" + dead + "-4";
    WriteFile(marker, "");
    const fs::path store = fs::path(m_stateHome) / "Cellarium" / "journals";
    fs::create_directories(store);
    fs::permissions(m_stateHome, fs::perms::owner_all);
    fs::permissions(store.parent_path(), fs::perms::owner_all);
    fs::permissions(store, fs::perms::owner_all);
    const fs::path journal =
        store / qor::core::actions::journal::StoreName(qor::core::actions::journal::DesignKey(m_root.string()), marker);
    std::ofstream(journal) << "cellarium change journal 2\n";
    fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);

    const std::size_t since = m_log->GetMessageCount();
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    for (const std::string& name : ours)
        EXPECT_FALSE(Exists(name)) << name;
    for (const std::string& name : theirs)
        EXPECT_TRUE(Exists(name)) << name;
    EXPECT_FALSE(Exists(".cellarium-lock"));
    EXPECT_FALSE(Exists("lib2/.cellarium-lock"));
    EXPECT_FALSE(Exists(marker));
    EXPECT_FALSE(fs::exists(journal));
    // What the open did is said, as a warning: the open succeeded.
    bool error = false;
    const std::vector<std::string> said = LogSince(since, &error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& text) {
        return text.find("(process " + dead + ") was rolled back") != std::string::npos;
    }));
}

// One lock per library, not per cell: a change of more cells than the
// program may hold files open works, and a single cell's writer meets it.
TEST_F(SharedLocksTest, AChangeOfManyCellsWorksUnderTheLowestOpenFileLimit)
{
    MakeAndOpenDesign();
    constexpr int kCells = 1100;
    std::string cells;
    for (int i = 0; i < kCells; ++i) {
        fs::create_directories(Path("lib2/c" + std::to_string(i)));
        cells += " {lib2 c" + std::to_string(i) + "}";
    }
    ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    const std::string wrong = InChild([&] {
        const struct rlimit limit {
            1024, 1024
        };
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("no limit set");
        return Succeeds("property new -name note -type string -value v -incells {" + cells + "}");
    });
    EXPECT_EQ(wrong, "");
    int written = 0;
    for (int i = 0; i < kCells; ++i)
        written += ReadFile("lib2/c" + std::to_string(i) + "/.cellarium-properties").find("note") != std::string::npos;
    EXPECT_EQ(written, kCells);

    // A program of ours holds one cell of the library: the change of all of
    // them waits for it (and, headless, gives up).
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = gSpawnProgram([&] {
        ::alarm(60);
        qor::core::detail::TFolderLock lock(Path("lib2/c5"));
        (void)!::write(ready[1], "r", 1);
        char b;
        (void)!::read(release[0], &b, 1);
        return 0;
    });
    ::close(ready[1]);
    ready[1] = -1;
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const std::string waited = InChild([&] {
        qor::core::gSetHeadlessLockWaitMs(300);
        if (Eval("property new -name late -type string -value v -incells {{lib2 c900}}") == TCL_OK)
            return std::string("\nthe change of another cell of the library did not meet the lock");
        return Result().find("is locked by") == std::string::npos ? "\n" + Result() : std::string();
    });
    (void)!::write(release[1], "g", 1);
    gWaitProgram(holder);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    EXPECT_EQ(waited, "");
}

} // namespace
} // namespace qor::cmd::test
