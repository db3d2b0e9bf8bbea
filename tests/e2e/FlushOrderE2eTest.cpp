// After a power cut the journal of a change must tell the next open what to
// finish or undo: the real program, traced with strace, flushes the journal
// and its folder before the first rename in the design, for changes of a
// single rename as for changes of many.
#include "RunCellarium.h"
#include "SystemCallTrace.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Checks that every change command writes and flushes its journal, and flushes the journal's
// folder, before its first rename inside the design. A small generated design is changed by a Tcl
// script that runs each command after a `mark` call, which creates an empty file named after the
// command's index in a marks folder. The program runs under strace, restricted to the calls in
// cFlushAndRenameCalls. The test then looks up each command's traced calls by that index and walks
// them in order. It tracks which fsync calls hit a journal file or the journal folder until the
// first rename that touches the design.
TEST(FlushOrderE2eTest, TheJournalAndItsFolderAreFlushedBeforeTheFirstRename)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // A missing strace fails the test rather than skipping it, unlike a missing generator.
    ASSERT_FALSE(strace.isEmpty()) << "strace is not installed; scripts/deps installs it";
    if (!std::filesystem::exists(CELLARIUM_GENDESIGN))
        GTEST_SKIP() << "no design generator: " CELLARIUM_GENDESIGN;
    TSandbox box;
    const std::string design = box.Path("design");
    // The commands below name lib0, cell0 to cell3, cat0 and cat0sub, so these sizes must still
    // produce those objects.
    ASSERT_EQ(QProcess::execute(QStringLiteral(CELLARIUM_GENDESIGN),
                                {QString::fromStdString(design), QStringLiteral("--libraries"), QStringLiteral("1"),
                                 QStringLiteral("--cells"), QStringLiteral("4"), QStringLiteral("--views"),
                                 QStringLiteral("3"), QStringLiteral("--instances"), QStringLiteral("0"),
                                 QStringLiteral("--categories"), QStringLiteral("1"), QStringLiteral("--properties"),
                                 QStringLiteral("0")}),
              0);
    // Each a change of one rename, then one of several files.
    const std::vector<std::string> commands = {
        "view rename -view {lib0 cell0 schematic} -newname layout -overwrite",
        "cell copy -cell {lib0 cell1} -newname copied -tolibrary lib0",
        "cell copy -cell {lib0 cell1} -newname cell2 -tolibrary lib0 -overwrite",
        "view copy -view {lib0 cell1 symbol} -newname copied -tocell {lib0 cell1}",
        "view copy -view {lib0 cell1 symbol} -newname layout -tocell {lib0 cell1} -overwrite",
        "view delete -views {{lib0 cell1 schematic}}",
        "cell delete -cells {{lib0 cell3}}",
        "category remove -fromcategory {lib0 cat0} -cellnames {cell0} -categorynames {cat0sub}",
    };
    // The catch in the `mark` proc keeps a failing mark from ending the script.
    const std::string marks = box.Path("marks");
    // The design is opened before the first mark, so the flushes and renames of the open are never
    // counted against a command.
    std::string body = "libdefs open -path {" + design + "/lib.defs}\n";
    for (std::size_t i = 0; i < commands.size(); ++i)
        body += "mark " + std::to_string(i) + "\n" + commands[i] + "\n";
    // Any failing command prints its message and exits with 1, which the exit-code check reports.
    // The final `mark end` bounds the calls of the last command.
    const std::string script =
        box.Write("changes.tcl", "proc mark {name} {catch {close [open [file join {" + marks +
                                     "} mark-$name]]}}\nif {[catch {\n" + body +
                                     "\nmark end\n} message]} {\n  puts stderr $message\n  exit 1\n}\nexit 0\n");
    const std::string trace = box.Path("changes.trace");
    QProcessEnvironment environment = box.Environment();
    // Puts the program's state folder, and so its journal folder, inside the sandbox, where it is
    // resolved after the run.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(box.Path("state")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(box.Root()));
    // -f follows threads and children, -qq drops attach and exit notes, and -y prints the path
    // behind each descriptor, which the fsync checks need. -s 4096 keeps long paths whole, and -o
    // sends the trace to a file instead of mixing it with the program's output.
    process.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-s"),
                           QStringLiteral("4096"), QStringLiteral("-e"), QString::fromLatin1(cFlushAndRenameCalls),
                           QStringLiteral("-o"), QString::fromStdString(trace), QStringLiteral(CELLARIUM_BINARY),
                           QStringLiteral("-t"), QString::fromStdString(script)});
    // The limit is five minutes.
    ASSERT_TRUE(process.waitForFinished(300000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // strace names the files of descriptors by their real paths.
    const std::string journals = std::filesystem::canonical(box.Path("state/Cellarium/journals")).string();
    const std::string tree = std::filesystem::canonical(design).string();
    const auto steps = gParseOrderedTrace(trace, marks);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i]);
        const auto found = steps.find(std::to_string(i));
        // A missing index means the script stopped before reaching that command.
        ASSERT_NE(found, steps.end()) << "the script did not reach the command";
        // The flags are reset for each command, so flushes made by an earlier command never
        // satisfy a later one.
        bool journalFlushed = false, folderFlushed = false, renamed = false;
        for (const TTracedCall& call : found->second) {
            // A folder's lock file is put in place by a rename too: it is
            // no change of the design.
            const bool placesLock = std::any_of(call.paths.begin(), call.paths.end(), [](const std::string& path) {
                return std::filesystem::path(path).filename() == ".cellarium-lock";
            });
            // The prefix match catches rename, renameat and renameat2. Both the canonical and the
            // given design path are tried, so a rename counts whichever form the trace shows. Only
            // the first such rename is judged, so the loop stops there.
            if (call.name.rfind("rename", 0) == 0 && !placesLock && (call.Touches(tree) || call.Touches(design))) {
                renamed = true;
                EXPECT_TRUE(journalFlushed) << "the journal was not flushed before the first rename";
                EXPECT_TRUE(folderFlushed) << "the journal's folder was not flushed before the first rename";
                break;
            }
            // The first path of an fsync is the file behind its descriptor. A journal flush must
            // be of a file below the journal folder whose name holds the journal marker. A folder
            // flush must be of that folder exactly.
            if (call.name == "fsync" && !call.paths.empty()) {
                const std::string& path = call.paths.front();
                journalFlushed = journalFlushed || (path.rfind(journals + "/", 0) == 0 &&
                                                    path.find(".cellarium-journal-") != std::string::npos);
                folderFlushed = folderFlushed || path == journals;
            }
        }
        // Without this check, a command that renamed nothing would pass without testing the order
        // at all.
        EXPECT_TRUE(renamed) << "the command renamed nothing in the design";
    }
}

} // namespace
} // namespace e2e
