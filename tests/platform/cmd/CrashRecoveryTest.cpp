// A program killed at any step of a command that changes several files and
// folders: after a fresh start on the design the disk is exactly as before
// the command or exactly as after it, and no temporary is left.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/LockWaitHook.h"
#include "platform/core/actions/JournalStore.h"
#include "platform/log/LogMessage.h"

#include "foundation/TemporaryNames.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"

#include <sys/acl.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CrashRecoveryTest : public TObjectCommandFixture {
protected:
    TDiskListing Listing() const { return gDiskListing(m_root); }

    // The journals that stay in the user's own folder.
    std::string JournalsLeft() const
    {
        std::string names;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(m_stateHome, ec))
            if (entry.is_regular_file())
                names += " " + entry.path().filename().string();
        return names;
    }

    void Restore(const fs::path& snapshot)
    {
        fs::remove_all(m_root);
        fs::copy(snapshot, m_root, fs::copy_options::recursive);
        ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
    }

    // The open of the design's definitions file.
    std::string Open() const { return "libdefs open -path " + Quote(Path(m_defs)); }

    void Snapshot(const fs::path& snapshot) const
    {
        fs::remove_all(snapshot);
        fs::copy(m_root, snapshot, fs::copy_options::recursive);
    }

    // Every entry below the design as gDiskListing has it; with
    // withLeftovers false, the write temporaries and lock files a killed
    // program leaves are not listed.
    TDiskListing ListingOf(bool withLeftovers) const
    {
        TDiskListing out = gDiskListing(m_root);
        const std::regex leftover(R"((^|/)\.cellarium-(write-[^/]*|lock)$)");
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_root, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string relative = fs::relative(it->path(), m_root).string();
            if (std::regex_search(relative, leftover)) {
                if (withLeftovers)
                    out[relative] = 0;
                else
                    out.erase(relative);
            }
        }
        return out;
    }

    // The design for the changes of categories and of the library
    // definitions file, saved as @p snapshot.
    void MakeCategoriesAndLibDefsDesign(const fs::path& snapshot)
    {
        MakeAndOpenDesign();
        ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
        ExpectOk("category new -name Sub -inlibrary lib1 -addcells inv");
        ExpectOk("category add -intocategory {lib1 Logic} -categorynames Sub");
        ExpectOk("category new -name Spare -inlibrary lib1 -addcells top");
        fs::create_directories(m_root / "lib3");
        // A plain folder (no library, not the design's own) that holds a library.
        WriteView("extra/lib5/cell/symbol", "symbol");
        WriteFile("lib.defs", ReadFile("lib.defs") + "DEFINE lib5 ./extra/lib5\n");
        WriteFile("extra.defs", "DEFINE lib4 lib3\n");
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
        fs::remove_all(snapshot);
        fs::copy(m_root, snapshot, fs::copy_options::recursive);
    }

    // The journals in the state folder @p state.
    static std::string JournalsIn(const std::string& state)
    {
        std::string names;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(state, ec))
            if (entry.is_regular_file())
                names += " " + entry.path().filename().string();
        return names;
    }

    // Kills each command at every step in turn, from @p snapshot: after a
    // fresh open the design is exactly as before or as after the command, no
    // journal is left, and a repeat from the old state ends at the new one.
    // @p withLeftovers: write temporaries and lock files count as well.
    // @p otherState: when given, the open after the kill is a session with
    // that state folder, not the one the killed change kept its journal in.
    void ExpectEveryKillEndsOldOrNew(const std::vector<std::string>& commands, const fs::path& snapshot,
                                     bool withLeftovers, const std::string& otherState = "")
    {
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            Restore(snapshot);
            const auto before = ListingOf(true);
            ASSERT_FALSE(RunKilledAt(command, 0));
            const auto after = ListingOf(true);
            ASSERT_NE(after, before) << "the command changed nothing";
            // (Property and instances files are the design's own.)
            for (const auto& [path, sum] : after)
                EXPECT_FALSE(std::regex_search(path, std::regex(R"(\.cellarium-(?!properties$|instances$))")))
                    << "a clean run left " << path;
            Restore(snapshot);
            int n = 1;
            for (; n < 200; ++n) {
                const bool killed = RunKilledAt(command, n);
                if (!otherState.empty())
                    ::setenv("XDG_STATE_HOME", otherState.c_str(), 1);
                const std::string said = OpenSaying();
                EXPECT_EQ(said.find("nothing was done with it"), std::string::npos)
                    << "killed at step " << n << ": " << said;
                const auto now = ListingOf(withLeftovers);
                EXPECT_TRUE(now == before || now == after)
                    << "killed at step " << n << ": against the old state" << gDescribeDifference(before, now)
                    << "; against the new state" << gDescribeDifference(after, now);
                if (!otherState.empty()) {
                    EXPECT_TRUE(JournalsIn(otherState).empty()) << "killed at step " << n;
                    // A change killed before its marker was made had changed
                    // nothing, and one killed after it was removed had ended:
                    // its journal waits for a session of its own state folder,
                    // which finds the design as it is.
                    if (!JournalsLeft().empty()) {
                        ::setenv("XDG_STATE_HOME", m_stateHome.c_str(), 1);
                        EXPECT_EQ(OpenSaying().find("nothing was done with it"), std::string::npos);
                        EXPECT_TRUE(ListingOf(withLeftovers) == now) << "killed at step " << n;
                    }
                }
                ::setenv("XDG_STATE_HOME", m_stateHome.c_str(), 1);
                EXPECT_TRUE(JournalsLeft().empty()) << "killed at step " << n << ": " << JournalsLeft();
                if (now == before) {
                    EXPECT_EQ(Eval(command), TCL_OK) << "killed at step " << n << ": " << Result();
                    const auto again = ListingOf(withLeftovers);
                    EXPECT_TRUE(again == after)
                        << "killed at step " << n << ", then repeated:" << gDescribeDifference(after, again);
                }
                Restore(snapshot);
                if (!killed)
                    break;
            }
            EXPECT_GT(n, 2);
        }
    }

    // Opens the design. @return the open's warnings.
    std::string OpenSaying()
    {
        const std::size_t since = m_log->GetMessageCount();
        EXPECT_EQ(Eval(Open()), TCL_OK) << Result();
        std::string said;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            if (m_log->GetMessage(i).GetType() == qlog::eLogWarning)
                said += gToStandardUtf8(m_log->GetMessage(i).GetText()) + "\n";
        return said;
    }

    std::string m_defs = "lib.defs"; ///< the design's definitions file, relative to the root

    // Runs the command in a child process that the file layer kills at its
    // n-th file operation (0: never); true when the child was killed.
    bool RunKilledAt(const std::string& command, int n)
    {
        const pid_t pid = gSpawnProgram([&] {
            if (n > 0)
                core::faults::gFailFileOperationAt(n, core::faults::kKillProcess);
            return Eval(command) == TCL_OK ? 0 : 1;
        });
        return gWaitProgram(pid) == 128 + SIGKILL;
    }
};

TEST_F(CrashRecoveryTest, AProgramKilledAtAnyStepLeavesTheOldOrTheNewDesignAndNoTemporary)
{
    MakeAndOpenDesign();
    ExpectOk("view new -name symbol -incell {lib1 top} -type symbol");
    ExpectOk("cell new -name leaf -inlibrary lib2");
    ExpectOk("view new -name symbol -incell {lib2 leaf} -type symbol");
    ExpectOk("category new -name Other -inlibrary lib2 -addcells leaf");
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    ExpectOk("category new -name Sub -inlibrary lib1 -addcells inv");
    ExpectOk("category add -intocategory {lib1 Logic} -categorynames Sub");
    ExpectOk("property new -name owner -type string -value me -inlibraries lib2 -incells {{lib1 inv} {lib1 top}}");
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\nlib2 leaf symbol\n");
    WriteFile("lib2/leaf/symbol/.cellarium-instances", "lib1 inv symbol\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const fs::path snapshot = m_root.string() + ".snapshot";
    fs::remove_all(snapshot);
    fs::copy(m_root, snapshot, fs::copy_options::recursive);

    const std::vector<std::string> commands = {
        "library copy -library lib1 -newname lc -path " + Quote(Path("lc")),
        "library rename -library lib2 -newname lr -replaceinstances",
        "library delete -libraries lib2 -deleteinstances",
        "cell copy -cell {lib1 inv} -newname top -tolibrary lib1 -overwrite",
        "cell copy -cells {{lib1 top}} -tolibrary lib2 -hierarchy -replaceinstances -incopiedcells",
        "cell rename -cell {lib2 leaf} -newname leaf2 -replaceinstances",
        "cell rename -cell {lib1 inv} -newname inv3 -replaceinstances",
        "cell delete -cells {{lib1 inv}} -deleteinstances -inlibraries lib1",
        "view copy -view {lib1 inv symbol} -newname schematic -tocell {lib1 top} -overwrite",
        "view delete -views {{lib1 top schematic}} -hierarchy",
        "category rename -category {lib1 Sub} -newname Inner",
        "category rename -category {lib1 Logic} -newname Outer",
        "cell rename -cell {lib1 inv} -newname top -overwrite",
        "view rename -view {lib1 inv symbol} -newname schematic -overwrite",
        "category delete -categories {{lib1 Sub}}",
        "category delete -categories {{lib1 Logic}}",
        "category delete -categories {{lib1 Sub} {lib1 Logic}}",
        "category delete -libraries {lib1 lib2}",
        "property set -property owner -value you -inlibraries lib2 -incells {{lib1 inv} {lib1 top}}",
        "property delete -properties owner -inlibraries lib2 -incells {{lib1 inv} {lib1 top}}",
        "view new -name extra -incell {lib1 top} -type schematic",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const auto before = Listing();
        ASSERT_FALSE(RunKilledAt(command, 0));
        const auto after = Listing();
        ASSERT_NE(after, before) << "the command changed nothing";
        for (const auto& [path, sum] : after)
            EXPECT_FALSE(std::regex_search(path, std::regex(R"(\.cellarium-[a-z]+-[0-9]+-[0-9]+)")))
                << "a clean run left " << path;
        Restore(snapshot);
        int n = 1;
        for (; n < 200; ++n) {
            const bool killed = RunKilledAt(command, n);
            // A fresh start on the design.
            ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
            const auto now = Listing();
            EXPECT_TRUE(now == before || now == after)
                << "killed at step " << n << ": against the old state" << gDescribeDifference(before, now)
                << "; against the new state" << gDescribeDifference(after, now);
            EXPECT_TRUE(JournalsLeft().empty()) << "killed at step " << n << ": " << JournalsLeft();
            if (now == before) {
                // Done again, the command does what it says.
                EXPECT_EQ(Eval(command), TCL_OK) << "killed at step " << n << ": " << Result();
                const auto again = Listing();
                EXPECT_TRUE(again == after)
                    << "killed at step " << n << ", then repeated:" << gDescribeDifference(after, again);
            }
            Restore(snapshot);
            if (!killed)
                break;
        }
        EXPECT_GT(n, 2);
    }
    fs::remove_all(snapshot);
}

// Each of these changes the member lines of a category and the order of the
// top-level categories (a member category leaves it or joins it; a replaced
// category leaves the categories that held it); the library definitions
// file is changed alone, or with the folder of a new library; or the
// properties of cells.
const std::vector<std::string> kCategoryAndLibDefsChanges = {
    "category remove -fromcategory {lib1 Logic} -cellnames {top}",
    "category remove -fromcategory {lib1 Logic} -categorynames {Sub}",
    "category remove -fromcategory {lib1 Logic} -cellnames {top inv} -categorynames {Sub}",
    "category add -intocategory {lib1 Logic} -categorynames {Spare}",
    "category new -name Fresh -inlibrary lib1 -addcells {inv} -addcategories {Spare}",
    "category copy -category {lib1 Spare} -newname Sub -tolibrary lib1 -overwrite",
    "category rename -category {lib1 Spare} -newname Sub -overwrite",
    "libdefs add -namealias lib3 -path lib3",
    "libdefs remove -namealias lib2",
    "libdefs include -path extra.defs",
    "library new -name fresh -path fresh",
    "library new -name libn -path ./extra/libn",
    "library delete -libraries lib5",
    // The library's lock is taken before the journal starts, to read the files it rewrites.
    "property new -name owner -type string -value me -incells {{lib1 top} {lib1 inv}}",
};

TEST_F(CrashRecoveryTest, ChangesOfCategoriesAndLibraryDefinitionsKilledAtAnyStepEndOldOrNew)
{
    const fs::path snapshot = m_root.string() + ".snapshot";
    MakeCategoriesAndLibDefsDesign(snapshot);
    ExpectEveryKillEndsOldOrNew(kCategoryAndLibDefsChanges, snapshot, false);
    fs::remove_all(snapshot);
}

TEST_F(CrashRecoveryTest, AfterAKillTheNextOpenLeavesNoWriteTemporaryOrLockFile)
{
    const fs::path snapshot = m_root.string() + ".snapshot";
    MakeCategoriesAndLibDefsDesign(snapshot);
    ExpectEveryKillEndsOldOrNew(kCategoryAndLibDefsChanges, snapshot, true);
    fs::remove_all(snapshot);
}

// A step of a change fails, and then the undo of an earlier step fails too
// (a name taken meanwhile, a folder made read-only): the command says what
// stays where instead of "nothing was changed", the journal stays, and the
// next open puts the design back as it was.
TEST_F(CrashRecoveryTest, AChangeWhoseUndoFailsSaysWhatStaysWhereAndTheNextOpenUndoesIt)
{
    MakeAndOpenDesign();
    ExpectOk("view new -name symbol -incell {lib1 top} -type symbol");
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    ExpectOk("category new -name Sub -inlibrary lib1 -addcells inv");
    ExpectOk("category add -intocategory {lib1 Logic} -categorynames Sub");
    ExpectOk("property new -name owner -type string -value me -inlibraries lib2 -incells {{lib1 inv} {lib1 top}}");
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const fs::path snapshot = m_root.string() + ".snapshot";
    fs::remove_all(snapshot);
    fs::copy(m_root, snapshot, fs::copy_options::recursive);
    const std::regex named(R"('([^']*/\.cellarium-[^']*)')");

    const std::vector<std::string> commands = {
        "cell copy -cells {{lib1 top}} -tolibrary lib2 -hierarchy -replaceinstances -incopiedcells",
        "cell rename -cell {lib1 inv} -newname inv3 -replaceinstances",
        "cell rename -cell {lib1 inv} -newname top -overwrite",
        "category delete -categories {{lib1 Sub} {lib1 Logic}}",
        "property set -property owner -value you -inlibraries lib2 -incells {{lib1 inv} {lib1 top}}",
        "library new -name fresh -path fresh",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const auto before = Listing();
        int partlyUndone = 0;
        for (int n = 1; n < 200; ++n) {
            core::faults::gFailFileOperationAt(n, EIO);
            core::faults::gFailUndoStepAt(1, EACCES);
            const int code = Eval(command);
            const bool reached = core::faults::gFileOperationCount() >= n;
            core::faults::gFailFileOperationAt(0, 0);
            core::faults::gFailUndoStepAt(0, 0);
            const std::string message = Result();
            if (code == TCL_OK || message.find("undoing the change failed") == std::string::npos) {
                if (code != TCL_OK) {
                    EXPECT_EQ(Listing(), before) << "failed at step " << n << ": " << message;
                }
                Restore(snapshot);
                if (!reached)
                    break;
                continue;
            }
            ++partlyUndone;
            EXPECT_EQ(message.find("nothing was changed"), std::string::npos) << message;
            EXPECT_NE(message.find("input/output error"), std::string::npos) << message;
            EXPECT_NE(message.find("permission denied"), std::string::npos) << message;
            EXPECT_NE(message.find("the next open of the library definitions file"), std::string::npos) << message;
            // Every hidden name the message gives for what stays is there.
            const std::string stays = message.substr(message.find("undoing the change failed"));
            for (std::sregex_iterator it(stays.begin(), stays.end(), named), end; it != end; ++it)
                EXPECT_TRUE(fs::exists(fs::symlink_status((*it)[1].str()))) << (*it)[1].str() << " in " << stays;
            EXPECT_NE(Listing(), before) << "failed at step " << n << ": the message says something stays";
            EXPECT_FALSE(JournalsLeft().empty()) << "failed at step " << n;
            if (partlyUndone == 1) {
                // The open's undo fails as well: it says so and keeps the journal for the next one.
                const std::size_t since = m_log->GetMessageCount();
                core::faults::gFailUndoStepAt(1, EACCES);
                ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
                core::faults::gFailUndoStepAt(0, 0);
                std::string said;
                for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
                    said += gToStandardUtf8(m_log->GetMessage(i).GetText()) + "\n";
                EXPECT_NE(said.find(") did not finish: "), std::string::npos) << said;
                EXPECT_NE(said.find("; the next open tries again"), std::string::npos) << said;
                EXPECT_NE(Listing(), before) << "failed at step " << n;
                EXPECT_FALSE(JournalsLeft().empty()) << "failed at step " << n;
            }
            ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
            EXPECT_TRUE(Listing() == before)
                << "failed at step " << n << ", then opened:" << gDescribeDifference(before, Listing());
            EXPECT_TRUE(JournalsLeft().empty()) << "failed at step " << n << ": " << JournalsLeft();
            Restore(snapshot);
        }
        EXPECT_GT(partlyUndone, 0) << "no failure needed an undo";
    }
    fs::remove_all(snapshot);
}

// After a change whose undo failed, the next open says what happened: the
// undo of a failed change, with what that change said; when the open cannot
// finish the undo either, which name blocks it and where the data waits.
TEST_F(CrashRecoveryTest, TheOpenAfterAFailedUndoSaysWhatHappenedAndWhatStaysWhere)
{
    MakeAndOpenDesign();
    const fs::path snapshot = m_root.string() + ".snapshot";
    fs::remove_all(snapshot);
    fs::copy(m_root, snapshot, fs::copy_options::recursive);
    const auto before = Listing();
    const std::string command = "cell delete -cells {{lib1 inv} {lib1 top}}";
    const std::regex removed("'([^']*)' stays in the hidden '([^']*)'");

    struct TCase {
        const char* name;
        bool blockName;     ///< something else takes the removed cell's name before the open
        bool openUndoFails; ///< the open's own undo meets a folder it may not change
        bool finished;      ///< the open finishes the undo
    };
    const TCase cases[] = {
        {"the open finishes the undo", false, false, true},
        {"the open's undo is refused", false, true, false},
        {"the name is taken meanwhile", true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A step of the change fails, and the undo of a cell it removed before fails too.
        std::string failure;
        for (int n = 1; n < 200 && failure.empty(); ++n)
            for (int k = 1; k <= 3 && failure.empty(); ++k) {
                core::faults::gFailFileOperationAt(n, EIO);
                core::faults::gFailUndoStepAt(k, EACCES);
                const int code = Eval(command);
                core::faults::gFailFileOperationAt(0, 0);
                core::faults::gFailUndoStepAt(0, 0);
                if (code != TCL_OK && Result().find("undoing the change failed") != std::string::npos &&
                    std::regex_search(Result(), removed))
                    failure = Result();
                else
                    Restore(snapshot);
            }
        ASSERT_FALSE(failure.empty()) << "no failure left a removed cell in a hidden name";
        std::smatch stays;
        ASSERT_TRUE(std::regex_search(failure, stays, removed)) << failure;
        const std::string cell = stays[1].str(), hidden = stays[2].str();
        if (c.blockName)
            WriteFile(fs::relative(cell, m_root).string(), "planted\n");

        const std::size_t since = m_log->GetMessageCount();
        if (c.openUndoFails)
            core::faults::gFailUndoStepAt(1, EACCES);
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
        core::faults::gFailUndoStepAt(0, 0);
        std::string said;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            if (m_log->GetMessage(i).GetType() == qlog::eLogWarning)
                said += gToStandardUtf8(m_log->GetMessage(i).GetText()) + "\n";
        EXPECT_EQ(said.find("interrupted"), std::string::npos) << said;
        EXPECT_EQ(said.find("nothing was done with it"), std::string::npos) << said;
        // What the failing command said: its cause and what its undo left.
        const std::size_t undo = failure.find("undoing the change failed");
        const std::string left = failure.substr(undo, failure.find("; the next open") - undo);
        EXPECT_NE(said.find("the change had said: "), std::string::npos) << said;
        EXPECT_NE(said.find("input/output error"), std::string::npos) << said;
        EXPECT_NE(said.find(left), std::string::npos) << said << "\nfailure: " << failure;
        if (c.finished) {
            EXPECT_NE(said.find("the undo of a change that failed (process "), std::string::npos) << said;
            EXPECT_TRUE(Listing() == before) << gDescribeDifference(before, Listing());
            EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
        } else {
            EXPECT_NE(said.find("did not finish: '" + cell + "' stays in the hidden '" + hidden + "' (" +
                                (c.blockName ? "the name '" + cell + "' is taken by something else"
                                             : std::string("permission denied")) +
                                "); the next open tries again"),
                      std::string::npos)
                << said;
            EXPECT_TRUE(fs::exists(hidden)) << hidden;
            EXPECT_FALSE(JournalsLeft().empty());
        }
        fs::remove_all(m_stateHome);
        Restore(snapshot);
    }
    fs::remove_all(snapshot);
}

// The open that recovers a change may itself be killed at any of its steps:
// the next open goes on the same way and still ends at the old or the new state.
TEST_F(CrashRecoveryTest, ARecoveryKilledHalfWayIsTakenUpByTheNextOpen)
{
    MakeAndOpenDesign();
    ExpectOk("view new -name symbol -incell {lib1 top} -type symbol");
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    ExpectOk("category new -name Sub -inlibrary lib1 -addcells inv");
    ExpectOk("category add -intocategory {lib1 Logic} -categorynames Sub");
    WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
    const fs::path snapshot = m_root.string() + ".snapshot";
    fs::remove_all(snapshot);
    fs::copy(m_root, snapshot, fs::copy_options::recursive);
    const std::string open = "libdefs open -path " + Quote(Path("lib.defs"));

    const std::vector<std::string> commands = {
        "cell copy -cell {lib1 inv} -newname top -tolibrary lib1 -overwrite",
        "cell rename -cell {lib1 inv} -newname top -overwrite",
        "category delete -categories {{lib1 Sub} {lib1 Logic}}",
        "library rename -library lib2 -newname lr -replaceinstances",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const auto before = Listing();
        ASSERT_FALSE(RunKilledAt(command, 0));
        const auto after = Listing();
        Restore(snapshot);
        int pending = 0;
        for (int n = 1; n < 200 && RunKilledAt(command, n); ++n) {
            const bool journaled = !JournalsLeft().empty();
            Restore(snapshot);
            fs::remove_all(m_stateHome); // that journal stands for the folder just replaced
            if (!journaled)
                continue;
            ++pending;
            for (int m = 1; m < 100; ++m) {
                ASSERT_TRUE(RunKilledAt(command, n));
                const bool killed = RunKilledAt(open, m);
                ASSERT_EQ(Eval(open), TCL_OK) << Result();
                const auto now = Listing();
                EXPECT_TRUE(now == before || now == after)
                    << "killed at step " << n << ", its recovery at step " << m << ": against the old state"
                    << gDescribeDifference(before, now) << "; against the new state" << gDescribeDifference(after, now);
                EXPECT_TRUE(JournalsLeft().empty()) << "killed at step " << n << ", its recovery at step " << m;
                Restore(snapshot);
                if (!killed)
                    break;
            }
        }
        Restore(snapshot);
        EXPECT_GT(pending, 0) << "no kill left the change pending";
    }
    fs::remove_all(snapshot);
}

// A single-file change made by a program that still runs, after another
// one was killed half-way through a change of several files, first finishes
// or undoes that change: it never works on, or keeps, a half-done state.
TEST_F(CrashRecoveryTest, ASingleFileChangeAfterAKillRepairsTheHalfDoneChangeFirst)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    ExpectOk("category new -name Sub -inlibrary lib1 -addcells inv");
    ExpectOk("category add -intocategory {lib1 Logic} -categorynames Sub");
    ExpectOk("cell new -name top2 -inlibrary lib1");
    const fs::path snapshot = m_root.string() + ".snapshot";
    fs::remove_all(snapshot);
    fs::copy(m_root, snapshot, fs::copy_options::recursive);
    const std::string multi = "category rename -category {lib1 Sub} -newname Inner";
    const std::string single = "category add -intocategory {lib1 Logic} -cellnames top2";

    // Rolled back or completed, with the single change on top.
    ExpectOk(single);
    const auto expectedOld = Listing();
    Restore(snapshot);
    ExpectOk(multi);
    ExpectOk(single);
    const auto expectedNew = Listing();
    Restore(snapshot);
    const auto hasJournal = [&] {
        for (const auto& entry : fs::directory_iterator(m_root))
            if (entry.path().filename().string().rfind(".cellarium-journal-", 0) == 0)
                return true;
        return false;
    };
    int halfDone = 0, refused = 0;
    for (int n = 1; n < 100 && RunKilledAt(multi, n); ++n) {
        if (!hasJournal()) {
            Restore(snapshot);
            continue;
        }
        ++halfDone;
        // The design stays open: no fresh start repairs the disk here. A
        // change completed on the way leaves this program's design out of
        // date: it says so, changes nothing else, and the repeat after an
        // open does what it says.
        if (Eval(single) != TCL_OK) {
            const std::string refusal = Result();
            EXPECT_NE(refusal.find("was completed"), std::string::npos) << refusal;
            EXPECT_NE(refusal.find("open the library definitions file again"), std::string::npos) << refusal;
            ++refused;
            // Until the design is read again the refusal holds, in the same
            // words; a change in other folders goes on.
            EXPECT_EQ(Eval(single), TCL_ERROR) << "killed at step " << n;
            EXPECT_EQ(Result(), refusal);
            ExpectOk("property new -name elsewhere -type string -value v -inlibraries lib2");
            fs::remove(Path("lib2/.cellarium-properties"));
            ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
            ExpectOk(single);
        }
        EXPECT_FALSE(hasJournal()) << "killed at step " << n;
        const auto now = Listing();
        EXPECT_TRUE(now == expectedOld || now == expectedNew)
            << "killed at step " << n << ": against the old state" << gDescribeDifference(expectedOld, now)
            << "; against the new state" << gDescribeDifference(expectedNew, now) << "; the order file holds "
            << ReadFile("lib1/categories.TopCat");
        Restore(snapshot);
    }
    EXPECT_GT(halfDone, 0) << "no kill left the change half-way";
    EXPECT_GT(refused, 0) << "no kill left a change that the next command completed";
    fs::remove_all(snapshot);
}

// A change of a library that lies outside the definitions file's folder, in
// a plain folder where no other library lies: killed at any step, the next
// open finishes or undoes it there, though the design may no longer name
// that folder (a library deleted) or not name it yet (a library made).
TEST_F(CrashRecoveryTest, AChangeOfALibraryOutsideTheDefinitionsFolderKilledAtAnyStepEndsOldOrNew)
{
    m_defs = "d/lib.defs";
    WriteFile("d/lib.defs", "DEFINE lib1 lib1\nDEFINE libx ../outside/libx\n");
    WriteView("d/lib1/top/schematic", "schematic");
    WriteView("outside/libx/cell/symbol", "symbol");
    fs::create_directories(Path("elsewhere"));
    ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    ExpectEveryKillEndsOldOrNew({"library new -name libo -path ../elsewhere/libo", "library delete -libraries libx"},
                                snapshot, true);
    fs::remove_all(snapshot);
}

// How far a run of a command goes: its file operations, counted in a run of
// its own on a copy of the design that is then put back.
class LargestChangeTest : public CrashRecoveryTest {
protected:
    void TearDown() override
    {
        core::actions::journal::SetMaxJournalBytes(0);
        CrashRecoveryTest::TearDown();
    }

    // Every run is a program of its own, forked from this one as it stands:
    // the hidden names a change makes hold the process's number and a count
    // of the names it made, so a journal's size depends on their digits.
    int FileOperationsOf(const std::string& command, const fs::path& snapshot)
    {
        int said[2];
        if (::pipe(said) != 0)
            return 0;
        const pid_t pid = gSpawnProgram([&] {
            ::close(said[0]);
            core::faults::gFailFileOperationAt(1 << 30, EIO);
            const std::string count =
                Eval(command) == TCL_OK ? std::to_string(core::faults::gFileOperationCount()) : "0";
            (void)!::write(said[1], count.data(), count.size());
            return 0;
        });
        ::close(said[1]);
        const std::string count = gReadToEnd(said[0]);
        ::close(said[0]);
        gWaitProgram(pid);
        Restore(snapshot);
        return std::atoi(count.c_str());
    }

    // What @p command, run in a program of its own, answered when it failed
    // ("" when it did not).
    std::string RefusalOf(const std::string& command)
    {
        int said[2];
        if (::pipe(said) != 0)
            return "no pipe";
        const pid_t pid = gSpawnProgram([&] {
            ::close(said[0]);
            const std::string text = Eval(command) != TCL_OK ? Result() : std::string();
            (void)!::write(said[1], text.data(), text.size());
            return 0;
        });
        ::close(said[1]);
        const std::string text = gReadToEnd(said[0]);
        ::close(said[0]);
        gWaitProgram(pid);
        return text;
    }

    // Whether the command goes through in a program of its own (the design
    // is put back after it).
    bool Allowed(const std::string& command, const fs::path& snapshot)
    {
        const bool allowed = !RunKilledAt(command, 0) && Listing() != gDiskListing(snapshot);
        Restore(snapshot);
        return allowed;
    }

    // Kills @p command half-way: the next open finishes or undoes it, with
    // nothing left behind and nothing said to be left alone.
    // @p journalAtLeast: the size the change's journal reaches.
    void ExpectKilledHalfWayEndsOldOrNew(const std::string& command, const fs::path& snapshot, long long journalAtLeast)
    {
        const auto before = ListingOf(true);
        ASSERT_FALSE(RunKilledAt(command, 0));
        const auto after = ListingOf(true);
        ASSERT_NE(after, before);
        Restore(snapshot);
        const int steps = FileOperationsOf(command, snapshot);
        ASSERT_GT(steps, 0) << "the command failed";
        ASSERT_TRUE(RunKilledAt(command, steps / 2));
        ASSERT_FALSE(JournalsLeft().empty()) << "the kill left no change pending";
        long long journalBytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m_stateHome))
            if (entry.is_regular_file())
                journalBytes += static_cast<long long>(entry.file_size());
        EXPECT_GE(journalBytes, journalAtLeast);
        const std::string said = OpenSaying();
        EXPECT_EQ(said.find("nothing was done"), std::string::npos) << said;
        EXPECT_NE(said.find("was rolled back"), std::string::npos) << said;
        const auto now = ListingOf(true);
        EXPECT_TRUE(now == before || now == after)
            << "against the old state" << gDescribeDifference(before, now).substr(0, 2000) << "; against the new state"
            << gDescribeDifference(after, now).substr(0, 2000);
        EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
    }
};

// A change near the largest the program allows, killed half-way, is
// finished or undone by the next open; one past the bound is refused before
// anything is changed, saying how to split it. The bound is set low, so that
// "largest" means hundreds of cells instead of hundreds of thousands: many
// cells with long names, and a deep hierarchy deleted with -hierarchy.
TEST_F(LargestChangeTest, AChangeNearTheBoundKilledHalfWayIsFinishedOrUndoneAndOnePastItIsRefused)
{
    struct TCase {
        const char* name;
        int cells;
        std::function<void(int)> make;           ///< makes the design's cells
        std::function<std::string(int)> delete_; ///< the command that deletes that many of them
    };
    const std::string longName = "analog_front_end_bandgap_reference_trim_cell_";
    const TCase cases[] = {
        {"many cells with long names", 700,
         [&](int cells) {
             for (int i = 0; i < cells; ++i)
                 fs::create_directories(Path("lib1/" + longName + std::to_string(i)));
         },
         [&](int count) {
             std::string names;
             for (int i = 0; i < count; ++i)
                 names += " {lib1 " + longName + std::to_string(i) + "}";
             return "cell delete -cells {" + names + "}";
         }},
        {"a deep hierarchy", 900,
         [&](int cells) {
             for (int i = 0; i < cells; ++i) {
                 WriteView("lib1/c" + std::to_string(i) + "/schematic", "schematic");
                 if (i + 1 < cells)
                     WriteFile("lib1/c" + std::to_string(i) + "/schematic/.cellarium-instances",
                               "lib1 c" + std::to_string(i + 1) + " schematic\n");
             }
         },
         [&](int count) { return "cell delete -cells {{lib1 c" + std::to_string(900 - count) + "}} -hierarchy"; }},
    };
    constexpr long long kBound = 64 * 1024;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root);
        fs::remove_all(m_stateHome);
        fs::create_directories(m_root);
        WriteFile("lib.defs", "DEFINE lib1 lib1\n");
        c.make(c.cells);
        ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
        const fs::path snapshot = m_root.string() + ".snapshot";
        Snapshot(snapshot);
        core::actions::journal::SetMaxJournalBytes(kBound);
        // The most cells one command may delete under the bound.
        int allowed = 1, refused = c.cells;
        ASSERT_TRUE(Allowed(c.delete_(allowed), snapshot));
        ASSERT_FALSE(Allowed(c.delete_(refused), snapshot)) << "the bound refuses nothing here";
        while (refused - allowed > 1) {
            const int middle = (allowed + refused) / 2;
            (Allowed(c.delete_(middle), snapshot) ? allowed : refused) = middle;
        }
        EXPECT_GT(allowed, 200);
        // The numbers in a journal (inodes, the hidden names' counts) vary
        // from run to run by a few digits: the cases are taken a twentieth
        // away from the bound found.
        const int margin = allowed / 20 + 1;

        // (A journal keeps a quarter of this bound for what follows its steps.)
        ExpectKilledHalfWayEndsOldOrNew(c.delete_(allowed - margin), snapshot, kBound * 2 / 3);
        Restore(snapshot);

        // More is refused whole, with the way to split it.
        const auto before = Listing();
        const std::string refusal = RefusalOf(c.delete_(allowed + margin));
        EXPECT_NE(refusal.find("this change is too large to be made in one command"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("make it in at least 2 commands, each with about 1/2 of its objects"), std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find("nothing was changed"), std::string::npos) << refusal;
        EXPECT_EQ(Listing(), before);
        EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
        core::actions::journal::SetMaxJournalBytes(0);
        fs::remove_all(snapshot);
    }
}

// Thousands of view deletes through a long library path a little past the
// bound are refused at once, from the names alone: before the change waits
// for or takes a single lock (here a cell's lock is held by another program
// of the user's, which the change would wait for), not after the work.
TEST_F(LargestChangeTest, AChangeALittlePastTheBoundIsRefusedBeforeItTakesALock)
{
    std::string deep = "deep";
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(150, static_cast<char>('a' + i));
    WriteFile("lib.defs", "DEFINE lib1 " + deep + "\n");
    constexpr int kViews = 150;
    std::string views;
    for (int i = 0; i < kViews; ++i) {
        WriteView(deep + "/c" + std::to_string(i) + "/schematic", "schematic");
        views += " {lib1 c" + std::to_string(i) + " schematic}";
    }
    ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
    const std::string command = "view delete -views {" + views + "}";
    // Each view's cell is named twice (its lock, its folder) by its whole path: a
    // bound those lines alone almost fill.
    const long long named = 2ll * kViews * static_cast<long long>(deep.size() + 6);
    core::actions::journal::SetMaxJournalBytes(16 * 1024 + named + kViews * 8);

    int locked[2], go[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t holder = gSpawnProgram([&] {
        core::detail::TFolderLock lock(std::vector<std::string>{Path(deep + "/c7")});
        (void)!::write(locked[1], "l", 1);
        char byte = 0;
        return ::read(go[0], &byte, 1) == 1 ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    const int wait = core::gHeadlessLockWaitMs();
    core::gSetHeadlessLockWaitMs(300);
    const auto before = Listing();
    const std::string refusal = RefusalOf(command);
    core::gSetHeadlessLockWaitMs(wait);
    (void)!::write(go[1], "g", 1);
    EXPECT_EQ(gWaitProgram(holder), 0);
    for (int fd : {locked[0], locked[1], go[0], go[1]})
        ::close(fd);
    EXPECT_NE(refusal.find("this change is too large to be made in one command"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("make it in at least 2 commands"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("nothing was changed"), std::string::npos) << refusal;
    EXPECT_EQ(Listing(), before);
    EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
}

// With the program's own bound: 10,000 cells with 45-character names (a
// journal of more than a mebibyte) killed half-way are rolled back by the
// next open, not left hidden for good.
TEST_F(LargestChangeTest, TenThousandCellsWithLongNamesKilledHalfWayAreRolledBack)
{
    const std::string longName = "analog_front_end_bandgap_reference_trim_cell_";
    WriteFile("lib.defs", "DEFINE lib1 lib1\n");
    std::string names;
    for (int i = 0; i < 10000; ++i) {
        const std::string name = longName.substr(0, 40) + std::to_string(10000 + i);
        fs::create_directories(Path("lib1/" + name));
        names += " {lib1 " + name + "}";
    }
    ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    ExpectKilledHalfWayEndsOldOrNew("cell delete -cells {" + names + "}", snapshot, 1 << 20);
    fs::remove_all(snapshot);
}

// A tmpfs mounted on a folder for as long as it lives (only root may mount).
class TTmpfs {
public:
    explicit TTmpfs(const fs::path& folder) : m_folder(folder)
    {
        fs::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0700") == 0;
        m_error = m_mounted ? std::string() : std::string(std::strerror(errno));
    }
    ~TTmpfs()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    TTmpfs(const TTmpfs&) = delete;
    TTmpfs& operator=(const TTmpfs&) = delete;
    const std::string& Error() const { return m_error; }

private:
    fs::path m_folder;
    bool m_mounted = false;
    std::string m_error;
};

// What the system calls of a program that changes the design did, in order,
// as strace names them: which folder each change wrote, which folder each
// flush flushed (a flush of a whole file system as "*"), and where the
// change's journal went.
struct TCallTrace {
    enum EKind { Change, Flush, JournalGone };
    struct TCall {
        EKind kind;
        std::string folder;
        std::string text;
    };
    std::vector<TCall> calls;

    static TCallTrace Read(const std::string& file)
    {
        TCallTrace trace;
        std::ifstream in(file);
        const std::regex call(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+))");
        const std::regex folderArg(R"(^\d+<([^>]*)>$)");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, call) || m[3].str().rfind("-", 0) == 0)
                continue;
            const std::string name = m[1].str();
            // The arguments, split at the commas between them.
            std::vector<std::string> args;
            std::string arg;
            bool quoted = false;
            for (const char ch : m[2].str()) {
                if (ch == '"')
                    quoted = !quoted;
                if (ch == ',' && !quoted) {
                    args.push_back(arg);
                    arg.clear();
                } else if (!(ch == ' ' && arg.empty())) {
                    arg += ch;
                }
            }
            args.push_back(arg);
            const auto unquoted = [](std::string text) {
                return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
            };
            const auto folderOf = [&](const std::string& fdArg) {
                std::smatch f;
                return std::regex_match(fdArg, f, folderArg) ? f[1].str() : std::string();
            };
            // The folder a path names an entry of, with the folder it is relative to.
            const auto entryFolder = [&](const std::string& at, const std::string& path) {
                const std::string p = unquoted(path);
                const std::string full = p.rfind("/", 0) == 0 ? p : folderOf(at) + "/" + p;
                return fs::path(full).parent_path().string();
            };
            if (name == "fsync" || name == "fdatasync") {
                trace.calls.push_back({Flush, folderOf(args[0]), line});
            } else if (name == "syncfs" || name == "sync") {
                trace.calls.push_back({Flush, "*", line});
            } else if (name == "unlink" || name == "rmdir" || name == "mkdir" || name == "unlinkat" ||
                       name == "mkdirat") {
                const bool at = name.back() == 't';
                const std::string entry = unquoted(args[at ? 1 : 0]);
                const bool journal = entry.find("~.cellarium-journal-") != std::string::npos;
                trace.calls.push_back(
                    {journal ? JournalGone : Change, entryFolder(at ? args[0] : std::string(), entry), line});
            } else if (name == "rename") {
                trace.calls.push_back({Change, entryFolder("", args[0]), line});
                trace.calls.push_back({Change, entryFolder("", args[1]), line});
            } else if ((name == "renameat" || name == "renameat2") && !unquoted(args[3]).ends_with(".cellarium-lock")) {
                // (a lock file being made: what matters of it is its removal)
                trace.calls.push_back({Change, entryFolder(args[0], args[1]), line});
                trace.calls.push_back({Change, entryFolder(args[2], args[3]), line});
            }
        }
        return trace;
    }

    // What of @p folder changed after its last flush and before the journal
    // went; "" when nothing did.
    std::string UnflushedWhenTheJournalWent(const std::string& folder) const
    {
        std::size_t gone = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].kind == JournalGone)
                gone = i;
        if (gone == calls.size())
            return "the journal never went";
        std::string unflushed;
        for (std::size_t i = 0; i < gone; ++i) {
            if (calls[i].kind == Flush && (calls[i].folder == folder || calls[i].folder == "*"))
                unflushed.clear();
            else if (calls[i].kind == Change && calls[i].folder == folder)
                unflushed += "\n  " + calls[i].text;
        }
        return unflushed;
    }
};

// The user's state folder, where the journals are, lies on a file system of
// its own (a tmpfs here): a flush there flushes nothing of the design. Every
// folder of the design that the end of a change wrote (what it put aside,
// its lock files, its marker) is flushed before its journal is removed, so
// that no power cut keeps the journal's removal and loses the end of the
// change it stood for. The system calls of a real run show the order.
TEST_F(CrashRecoveryTest, TheEndOfAChangeReachesTheDesignsDiskBeforeItsJournalGoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the state folder is a tmpfs mounted by the test";
    const TTmpfs state(m_stateHome);
    if (!state.Error().empty())
        GTEST_SKIP() << "cannot mount a tmpfs for the state folder: " << state.Error();
    MakeAndOpenDesign();
    ExpectOk("property new -name owner -type string -value me -incells {{lib1 top}}");
    const std::string trace = m_root.string() + ".trace";
    const std::vector<std::string> folders = {fs::canonical(m_root).string(), fs::canonical(m_root / "lib1").string(),
                                              fs::canonical(m_root / "lib1/top").string()};
    for (const std::string command : {"property set -property owner -value you -incells {{lib1 top}}",
                                      "library delete -libraries lib2", "cell delete -cells {{lib1 inv} {lib1 top}}"}) {
        SCOPED_TRACE(command);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = gSpawnProgram([&] {
            ::close(go[1]);
            char byte = 0;
            if (::read(go[0], &byte, 1) != 1)
                return 2;
            return Eval(command) == TCL_OK ? 0 : 1;
        });
        ::close(go[0]);
        const std::string pid = std::to_string(child);
        const pid_t tracer = gSpawnProgram([&] {
            ::execlp("strace", "strace", "-f", "-qq", "-y", "-e",
                     "trace=fsync,fdatasync,syncfs,sync,unlink,unlinkat,rmdir,mkdir,mkdirat,rename,renameat,renameat2",
                     "-o", trace.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        // The change starts once it is traced.
        bool traced = false;
        for (int i = 0; i < 1000 && !traced; ++i) {
            std::ifstream status("/proc/" + pid + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("TracerPid:", 0) == 0)
                    traced = std::stol(line.substr(10)) != 0;
            if (!traced)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(traced) << "strace did not attach";
        (void)!::write(go[1], "g", 1);
        ::close(go[1]);
        EXPECT_EQ(gWaitProgram(child), 0);
        EXPECT_EQ(gWaitProgram(tracer), 0);
        const TCallTrace calls = TCallTrace::Read(trace);
        for (const std::string& folder : folders) {
            const std::string unflushed = calls.UnflushedWhenTheJournalWent(folder);
            EXPECT_EQ(unflushed, "") << "changed in " << folder << " after its last flush, before the journal went";
        }
        EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
        ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
    }
    fs::remove(trace);
}

// A marker of the user's own, of a program of this host that ended, whose
// journal is in none of the user's state folders (a power cut that kept only
// the journal's removal; a state folder this session cannot know): without
// the journal nothing proves what the hidden names beside the design hold,
// so nothing is removed. The open names the marker and where it looked. A
// marker of another host or of a program still running, and what it keeps
// aside, stay as well.
TEST_F(CrashRecoveryTest, AMarkerWhoseJournalIsFoundNowhereLeavesEverythingAndSaysWhereItLooked)
{
    MakeAndOpenDesign();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    const std::string command = "cell delete -cells {{lib1 inv} {lib1 top}}";
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root / "lib1"))
            if (entry.path().filename().string().rfind(".cellarium-removed-", 0) == 0)
                names.push_back("lib1/" + entry.path().filename().string() + "/");
        return names;
    };
    // The state of the design once every step was taken, before its end.
    bool found = false;
    for (int n = 1; n < 100 && !found; ++n) {
        ASSERT_TRUE(RunKilledAt(command, n));
        found = !fs::exists(m_root / "lib1/inv") && !fs::exists(m_root / "lib1/top") && !hidden().empty();
        if (!found) {
            fs::remove_all(m_stateHome);
            Restore(snapshot);
        }
    }
    ASSERT_TRUE(found) << "no kill left every step taken and the end undone";
    ASSERT_EQ(hidden().size(), 2u);
    // The journal is gone from every state folder.
    ASSERT_FALSE(JournalsLeft().empty());
    fs::remove_all(m_stateHome);
    // What others keep: a change of another host, one of a program that runs.
    const std::string live = std::to_string(::getpid());
    for (const std::string& entry : {std::string(".cellarium-journal-otherhost.example-4242-1"),
                                     ".cellarium-journal-" + gHostTag() + "-" + live + "-901"})
        WriteFile(entry, "");
    WriteFile("lib1/.cellarium-removed-otherhost.example-4242-2/kept.txt", "kept aside\n");
    const auto killed = ListingOf(false);

    const std::string said = OpenSaying();
    EXPECT_NE(said.find("otherhost.example"), std::string::npos) << said;
    std::string marker;
    for (const auto& entry : fs::directory_iterator(m_root))
        if (const std::string name = entry.path().filename().string();
            name.rfind(".cellarium-journal-", 0) == 0 && name.find("-" + live + "-") == std::string::npos &&
            name.find("otherhost") == std::string::npos)
            marker = name;
    ASSERT_NE(marker, "");
    EXPECT_NE(said.find("left its marker '" + (fs::canonical(m_root) / marker).string() + "'"), std::string::npos)
        << said;
    EXPECT_NE(said.find("its journal is in none of '" + m_stateHome + "/Cellarium/journals'"), std::string::npos)
        << said;
    // Nothing was removed (but the lock files and staged writes of the ended program).
    const auto now = ListingOf(false);
    EXPECT_TRUE(now == killed) << gDescribeDifference(killed, now);
    // It is said again, as long as the marker stays.
    EXPECT_NE(OpenSaying().find(marker), std::string::npos);
    fs::remove_all(snapshot);
}

// A change killed after it put a library aside, and the next open is a
// session with another state folder ($XDG_STATE_HOME set for one run and not
// for the other, or another value): the journal is found where the change
// kept it and the change is rolled back. An older marker that names no store
// leaves everything as it is and says where the journal was looked for; the
// session with the right state folder then rolls it back.
TEST_F(CrashRecoveryTest, AChangeKilledInOneStateFolderIsRecoveredFromAnotherOrLeftWhole)
{
    MakeAndOpenDesign();
    WriteView("lib2/leaf/symbol", "symbol");
    ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    const auto before = ListingOf(false);
    const std::string command = "library delete -libraries {lib1 lib2}";
    const std::string home = m_root.string() + ".home";
    struct TCase {
        const char* name;
        const char* stateNow; ///< $XDG_STATE_HOME of the open; null: not set
        bool olderMarker;     ///< the marker names no store, as older versions made it
    };
    const TCase cases[] = {
        {"another state folder", "other", false},
        {"no state folder set", nullptr, false},
        {"an older marker and another state folder", "other", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Killed once lib1 went aside, before lib2 did.
        bool found = false;
        for (int n = 1; n < 100 && !found; ++n) {
            ASSERT_TRUE(RunKilledAt(command, n));
            found = !fs::exists(m_root / "lib1") && fs::exists(m_root / "lib2/leaf");
            if (!found) {
                fs::remove_all(m_stateHome);
                Restore(snapshot);
            }
        }
        ASSERT_TRUE(found) << "no kill left lib1 aside and lib2 in place";
        std::string marker;
        for (const auto& entry : fs::directory_iterator(m_root))
            if (entry.path().filename().string().rfind(".cellarium-journal-", 0) == 0)
                marker = entry.path().string();
        ASSERT_NE(marker, "");
        if (c.olderMarker)
            fs::resize_file(marker, 0);
        const auto killed = ListingOf(false);
        {
            const qor::test::TScopedEnv homeNow("HOME", home);
            const qor::test::TScopedEnv stateNow("XDG_STATE_HOME", c.stateNow ? home + "/" + c.stateNow : "");
            if (!c.stateNow)
                ::unsetenv("XDG_STATE_HOME");
            const std::string said = OpenSaying();
            if (c.olderMarker) {
                EXPECT_NE(said.find("left its marker"), std::string::npos) << said;
                EXPECT_NE(said.find(home + "/other/Cellarium/journals"), std::string::npos) << said;
                const auto now = ListingOf(false);
                EXPECT_TRUE(now == killed) << gDescribeDifference(killed, now);
            } else {
                EXPECT_EQ(said.find("nothing was done"), std::string::npos) << said;
                EXPECT_NE(said.find("was rolled back"), std::string::npos) << said;
            }
        }
        if (c.olderMarker) {
            EXPECT_NE(OpenSaying().find("was rolled back"), std::string::npos);
        }
        const auto now = ListingOf(false);
        EXPECT_TRUE(now == before) << gDescribeDifference(before, now);
        EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
        EXPECT_TRUE(JournalsIn(home).empty()) << JournalsIn(home);
        fs::remove_all(home);
        fs::remove_all(m_stateHome);
        Restore(snapshot);
    }
    fs::remove_all(snapshot);
}

// A change killed after it put a library aside; the design's file system
// then comes back under another device number (a remount, a USB disk, an
// NFS or autofs mount, a restart): every identity the journal holds on it,
// and the key of its name, now carry a device number the design no longer
// has. The design folder is the same by inode and birth time: the journal is
// found and the change rolled back.
TEST_F(CrashRecoveryTest, AChangeIsRecoveredAfterTheDesignsFileSystemCameBackUnderAnotherDeviceNumber)
{
    MakeAndOpenDesign();
    struct statx born {};
    if (::statx(AT_FDCWD, m_root.c_str(), 0, STATX_BTIME, &born) != 0 || !(born.stx_mask & STATX_BTIME))
        GTEST_SKIP() << "the file system of the test folder keeps no birth time";
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    const auto before = ListingOf(false);
    const std::string command = "library delete -libraries {lib1 lib2}";
    bool found = false;
    for (int n = 1; n < 100 && !found; ++n) {
        ASSERT_TRUE(RunKilledAt(command, n));
        found = !fs::exists(m_root / "lib1") && fs::exists(m_root / "lib2");
        if (!found) {
            fs::remove_all(m_stateHome);
            Restore(snapshot);
        }
    }
    ASSERT_TRUE(found) << "no kill left lib1 aside and lib2 in place";
    // The journal as the design's file system under another device number finds it.
    struct stat design {};
    ASSERT_EQ(::stat(m_root.c_str(), &design), 0);
    const unsigned long long device = design.st_dev;
    const unsigned long long moved = makedev(major(design.st_dev) + 7, minor(design.st_dev) + 3);
    std::vector<fs::path> journals;
    for (const auto& entry : fs::recursive_directory_iterator(m_stateHome))
        if (entry.is_regular_file())
            journals.push_back(entry.path());
    ASSERT_EQ(journals.size(), 1u);
    const std::string name = journals[0].filename().string();
    std::string text = Text(journals[0]);
    const std::string was = std::to_string(device) + ":", now = std::to_string(moved) + ":";
    std::size_t ids = 0;
    for (std::size_t at = 0; (at = text.find(was, at)) != std::string::npos; at += now.size(), ++ids)
        if (at > 0 && (text[at - 1] == '\t'))
            text.replace(at, was.size(), now);
    ASSERT_GT(ids, 2u);
    char key[40];
    std::snprintf(key, sizeof key, "%llx.", (static_cast<unsigned long long>(major(moved)) << 32) | minor(moved));
    const std::string movedName = key + name.substr(name.find('.') + 1);
    fs::remove(journals[0]);
    {
        std::ofstream out(journals[0].parent_path() / movedName, std::ios::binary);
        out << text;
    }
    fs::permissions(journals[0].parent_path() / movedName, fs::perms::owner_read | fs::perms::owner_write);

    const std::string said = OpenSaying();
    EXPECT_EQ(said.find("nothing was done"), std::string::npos) << said;
    EXPECT_NE(said.find("was rolled back"), std::string::npos) << said;
    const auto listing = ListingOf(false);
    EXPECT_TRUE(listing == before) << gDescribeDifference(before, listing);
    EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
    fs::remove_all(snapshot);
}

// The verbs that put things aside, killed at every step, each next open a
// session with another state folder: every point ends old or new.
TEST_F(CrashRecoveryTest, ChangesKilledAtAnyStepEndOldOrNewWhenTheNextOpenUsesAnotherStateFolder)
{
    const fs::path snapshot = m_root.string() + ".snapshot";
    MakeCategoriesAndLibDefsDesign(snapshot);
    std::vector<std::string> commands = kCategoryAndLibDefsChanges;
    commands.insert(commands.end(),
                    {"library delete -libraries {lib1 lib2}", "cell delete -cells {{lib1 inv} {lib1 top}}",
                     "property new -name pA -type string -value v -incells {{lib1 top} {lib1 inv}}",
                     "library rename -library lib2 -newname lr"});
    ExpectEveryKillEndsOldOrNew(commands, snapshot, false, m_root.string() + ".other-state");
    fs::remove_all(m_root.string() + ".other-state");
    fs::remove_all(snapshot);
}

// A change killed while another program of the user's waits for its lock,
// and the killed holder not reaped at once (its parent gone, a container
// whose first process reaps late): a zombie holds nothing and writes
// nothing, so the waiter recovers its journal before its own change.
TEST_F(CrashRecoveryTest, AHolderKilledAndNotYetReapedIsRecoveredBeforeTheNextChange)
{
    MakeAndOpenDesign();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    const std::string holderCommand = "property new -name pA -type string -value v -incells {{lib1 top} {lib1 inv}}";
    const std::string waiterCommand = "property new -name pB -type string -value w -incells {{lib1 top} {lib1 inv}}";
    // The design after the waiter's change alone, and after both.
    ASSERT_FALSE(RunKilledAt(waiterCommand, 0));
    const auto onlyWaiters = ListingOf(false);
    Restore(snapshot);
    ASSERT_FALSE(RunKilledAt(holderCommand, 0));
    const auto onlyHolders = ListingOf(false);
    ASSERT_TRUE(Eval(Open()) == TCL_OK);
    ASSERT_FALSE(RunKilledAt(waiterCommand, 0));
    const auto both = ListingOf(false);
    Restore(snapshot);
    int n = 1;
    for (; n < 100; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        const pid_t holder = gSpawnProgram([&] {
            core::faults::gFailFileOperationAt(n, core::faults::kKillProcess);
            return Eval(holderCommand) == TCL_OK ? 0 : 1;
        });
        // Not reaped: a zombie once it has ended.
        for (char state = 0; state != 'Z';) {
            std::ifstream stat("/proc/" + std::to_string(holder) + "/stat");
            const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t close = text.rfind(')');
            state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
            if (state != 'Z')
                std::this_thread::yield();
        }
        const std::size_t since = m_log->GetMessageCount();
        if (Eval(waiterCommand) != TCL_OK) {
            // The holder's change was completed: the design shown must be read again first.
            EXPECT_NE(Result().find("was completed, and the open design does not show it yet"), std::string::npos)
                << Result();
            const auto now = ListingOf(false);
            EXPECT_TRUE(now == onlyHolders) << gDescribeDifference(onlyHolders, now);
            ASSERT_EQ(Eval(Open()), TCL_OK) << Result();
            EXPECT_EQ(Eval(waiterCommand), TCL_OK) << Result();
        }
        std::string said;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            said += gToStandardUtf8(m_log->GetMessage(i).GetText()) + "\n";
        EXPECT_EQ(said.find("nothing was done"), std::string::npos) << said;
        // The holder's change is whole or gone, the waiter's whole on top, nothing left aside.
        const auto now = ListingOf(false);
        EXPECT_TRUE(now == onlyWaiters || now == both)
            << "against the waiter's change alone" << gDescribeDifference(onlyWaiters, now) << "; against both"
            << gDescribeDifference(both, now);
        EXPECT_TRUE(JournalsLeft().empty()) << JournalsLeft();
        const bool killed = gWaitProgram(holder) == 128 + SIGKILL;
        fs::remove_all(m_stateHome);
        Restore(snapshot);
        if (!killed)
            break;
    }
    EXPECT_GT(n, 2);
    fs::remove_all(snapshot);
}

// The user lets a colleague add files to one cell (an ACL naming the
// colleague); a property change there is killed after it linked the old
// file aside. At each step of the next open's roll-back the colleague gives
// the hidden name to the user's view in that cell (an exchange in one step):
// the view's files are never removed, and when the view stays under the
// hidden name the open says where.
TEST_F(CrashRecoveryTest, ARollBackRemovesNothingThatAColleagueGaveTheHiddenName)
{
    const qor::test::TAccount colleague{4271, 4271, {}};
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root, colleague); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    ::chmod(m_root.c_str(), 0755);
    MakeAndOpenDesign();
    WriteFile("lib1/top/schematic/mine.txt", "the user's view\n");
    ExpectOk("property new -name owner -type string -value me -incells {{lib1 top}}");
    const std::string cell = (m_root / "lib1/top").string();
    // (A copy of the design keeps no ACL: it is given again after each.)
    const auto letColleagueIn = [&] {
        acl_t acl = ::acl_from_text("u::rwx,u:4271:rwx,g::r-x,m::rwx,o::r-x");
        ASSERT_NE(acl, nullptr);
        EXPECT_EQ(::acl_set_file(cell.c_str(), ACL_TYPE_ACCESS, acl), 0);
        ::acl_free(acl);
    };
    letColleagueIn();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    const std::string command = "property set -property owner -value you -incells {{lib1 top}}";
    // Killed right after the old property file was linked aside.
    const auto linkedAside = [&] {
        for (const auto& entry : fs::directory_iterator(cell)) {
            const std::string name = entry.path().filename().string();
            struct stat a {
            }, b{};
            if (name.rfind(".cellarium-old-", 0) == 0 && ::lstat(entry.path().c_str(), &a) == 0 && S_ISREG(a.st_mode) &&
                a.st_nlink == 2)
                for (const auto& other : fs::directory_iterator(cell))
                    if (other.path() != entry.path() && ::lstat(other.path().c_str(), &b) == 0 && b.st_ino == a.st_ino)
                        return name;
        }
        return std::string();
    };
    // The kill is made again before each open: the journal names the very folders it worked in.
    int killAt = 0;
    std::string aside;
    for (int n = 1; n < 100 && aside.empty(); ++n) {
        ASSERT_TRUE(RunKilledAt(command, n));
        aside = linkedAside();
        killAt = n;
        fs::remove_all(m_stateHome);
        Restore(snapshot);
        letColleagueIn();
    }
    ASSERT_NE(aside, "") << "no kill left the old property file linked aside";
    // Where the view's own file is now; "" when it is gone.
    const auto viewFolder = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(cell))
            if (entry.path().filename() == "mine.txt" &&
                ReadFile(fs::relative(entry.path(), m_root).string()) == "the user's view\n")
                return entry.path().parent_path().string();
        return std::string();
    };
    int exchanges = 0;
    int m = 1;
    for (bool fired = true; fired && m < 100; ++m) {
        SCOPED_TRACE("the exchange at step " + std::to_string(m) + " of the open");
        ASSERT_TRUE(RunKilledAt(command, killAt));
        aside = linkedAside();
        ASSERT_NE(aside, "");
        fired = false;
        core::faults::gRunAtKillPoint(m, [&] {
            fired = true;
            const std::string from = cell + "/" + aside, to = cell + "/schematic";
            const int code = qor::test::gRunAs(colleague, [&] {
                return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0 ? 0 : 10 + errno;
            });
            if (code == 0)
                ++exchanges;
        });
        const std::string said = OpenSaying();
        core::faults::gRunAtKillPoint(0, nullptr);
        const std::string where = viewFolder();
        ASSERT_NE(where, "") << "the view's files were removed: " << said;
        if (where != cell + "/schematic") {
            EXPECT_NE(said.find(fs::path(where).filename().string()), std::string::npos)
                << "the view stays under a hidden name without a word: " << said;
        }
        fs::remove_all(m_stateHome);
        Restore(snapshot);
        letColleagueIn();
    }
    EXPECT_GT(exchanges, 0) << "the colleague never gave the hidden name away";
    fs::remove_all(snapshot);
}

// A delete of two cells killed once the first went to its hidden name; a
// colleague who may write the library exchanges that name with a third cell
// before the next open. The recovery puts back only the folder the journal
// names: the third cell is neither moved to the deleted cell's name nor
// removed, and its hidden name is said.
TEST_F(CrashRecoveryTest, ARecoveryMovesNoOtherCellAColleagueExchangedWithTheHiddenName)
{
    const qor::test::TAccount colleague{4271, 4271, {}};
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root, colleague); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    ::chmod(m_root.c_str(), 0755);
    MakeAndOpenDesign();
    WriteView("lib1/spare/symbol", "symbol");
    WriteFile("lib1/spare/spare.txt", "the third cell\n");
    const std::string lib = (m_root / "lib1").string();
    // (A copy of the design keeps no ACL: it is given again after each.)
    const auto letColleagueIn = [&] {
        acl_t acl = ::acl_from_text("u::rwx,u:4271:rwx,g::r-x,m::rwx,o::r-x");
        ASSERT_NE(acl, nullptr);
        EXPECT_EQ(::acl_set_file(lib.c_str(), ACL_TYPE_ACCESS, acl), 0);
        ::acl_free(acl);
    };
    letColleagueIn();
    const fs::path snapshot = m_root.string() + ".snapshot";
    Snapshot(snapshot);
    const std::string command = "cell delete -cells {{lib1 top} {lib1 inv}}";
    // The hidden name that holds top while inv still stands; "" when none does.
    const auto hidden = [&] {
        for (const auto& entry : fs::directory_iterator(lib))
            if (entry.path().filename().string().rfind(".cellarium-", 0) == 0 &&
                fs::exists(entry.path() / "cell.txt") && fs::exists(lib + "/inv/symbol"))
                return entry.path().filename().string();
        return std::string();
    };
    int exchanged = 0;
    for (int n = 1; n < 100; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        const bool killed = RunKilledAt(command, n);
        const std::string aside = hidden();
        struct stat spare {};
        if (!aside.empty() && ::stat((lib + "/spare").c_str(), &spare) == 0) {
            const std::string from = lib + "/" + aside, to = lib + "/spare";
            ASSERT_EQ(qor::test::gRunAs(colleague,
                                        [&] {
                                            return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                                                               RENAME_EXCHANGE) == 0
                                                       ? 0
                                                       : 10 + errno;
                                        }),
                      0);
            ++exchanged;
            const std::string said = OpenSaying();
            struct stat at {};
            EXPECT_TRUE(::lstat((lib + "/" + aside).c_str(), &at) == 0 && at.st_ino == spare.st_ino)
                << "the third cell left the name the colleague gave it: " << said;
            EXPECT_FALSE(fs::exists(lib + "/top/spare.txt")) << "the third cell was moved to top's name";
            EXPECT_NE(said.find(aside), std::string::npos) << "the hidden name is not said: " << said;
        }
        fs::remove_all(m_stateHome);
        Restore(snapshot);
        letColleagueIn();
        if (!killed)
            break;
    }
    EXPECT_GT(exchanged, 0) << "no kill left top at a hidden name with inv in place";
    fs::remove_all(snapshot);
}
} // namespace
} // namespace qor::cmd::test
