// A program killed at any step of a command that changes several files and
// folders: after a fresh start on the design the disk is exactly as before
// the command or exactly as after it, and no temporary is left.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "platform/core/FileFaults.h"
#include "platform/log/LogMessage.h"

#include <csignal>
#include <regex>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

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
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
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

    // Kills each command at every step in turn, from @p snapshot: after a
    // fresh open the design is exactly as before or as after the command, no
    // journal is left, and a repeat from the old state ends at the new one.
    // @p withLeftovers: write temporaries and lock files count as well.
    void ExpectEveryKillEndsOldOrNew(const std::vector<std::string>& commands, const fs::path& snapshot,
                                     bool withLeftovers)
    {
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            Restore(snapshot);
            const auto before = ListingOf(true);
            ASSERT_FALSE(RunKilledAt(command, 0));
            const auto after = ListingOf(true);
            ASSERT_NE(after, before) << "the command changed nothing";
            for (const auto& [path, sum] : after)
                EXPECT_FALSE(std::regex_search(path, std::regex(R"(\.cellarium-)"))) << "a clean run left " << path;
            Restore(snapshot);
            int n = 1;
            for (; n < 200; ++n) {
                const bool killed = RunKilledAt(command, n);
                ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
                const auto now = ListingOf(withLeftovers);
                EXPECT_TRUE(now == before || now == after)
                    << "killed at step " << n << ": against the old state" << gDescribeDifference(before, now)
                    << "; against the new state" << gDescribeDifference(after, now);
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
// file is changed alone, or with the folder of a new library.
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

} // namespace
} // namespace qor::cmd::test
