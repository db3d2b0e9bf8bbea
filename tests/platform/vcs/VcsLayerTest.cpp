// The parts of the version-control layer that need no repository: masking,
// target words, reading the client's XML, revisions, branch names, quoting.

#include "platform/vcs/ConflictLeftovers.h"
#include "platform/vcs/ConflictMarkers.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/SvnXml.h"
#include "platform/vcs/UrlCredentials.h"
#include "platform/vcs/VcsHelpers.h"

#include "platform/vcsobj/TVcsObjectKinds.h"

#include "foundation/CStringUQt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

using namespace qvcs::svn;

TEST(SvnText, UserInformationOfUrlsIsMaskedWhereverItStands)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"svn://user:secret@host/repo", "svn://***@host/repo"},
        {"cannot reach https://me@example.org/r and svn+ssh://a:b@c/d",
         "cannot reach https://***@example.org/r and svn+ssh://***@c/d"},
        {"file:///tmp/repo", "file:///tmp/repo"},
        {"mail me@example.org", "mail me@example.org"},
        // The password holds "@", a blank, ":" or "/"; the URL has no path.
        {"svn://a:p@ss@host/r", "svn://***@host/r"},
        {"-url {svn://a:p ss@host/r} -username a", "-url {svn://***@host/r} -username a"},
        {"-url {svn://a:p%20ss@host/r} -username a", "-url {svn://***@host/r} -username a"},
        {"svn://a:p:ss@host:3690", "svn://***@host:3690"},
        {"'svn://a:p/ss@host/r' into '/tmp/x'", "'svn://***@host/r' into '/tmp/x'"},
        {"svn://a:p/ss@host/r\nnext line x@y", "svn://***@host/r\nnext line x@y"},
        {"svn://a:p/ss", "svn://***/ss"},
        // Ports, IPv6 hosts and several URLs on one line stay apart.
        {"svn://host:3690/r and http://[::1]:80/x", "svn://host:3690/r and http://[::1]:80/x"},
        {"svn://a:b@h/r svn://c@h/s", "svn://***@h/r svn://***@h/s"},
        {"http://a:p/ss@h1/r http://b@h2/s", "http://***@h1/r http://***@h2/s"},
        // A blank ends a URL: ordinary text after one is never masked.
        {"fix per review http://wiki: see page 2/3", "fix per review http://wiki: see page 2/3"},
        {"visit http://localhost:8080 now", "visit http://localhost:8080 now"},
        {"see http://host/x then mail a@b.org", "see http://host/x then mail a@b.org"},
        // A query may carry a secret too, given as typed or as svn writes it.
        {"cannot check out 'svn://h:1/r?pw=s3cret' into '/x'", "cannot check out 'svn://h:1/r?***' into '/x'"},
        {"at URL 'svn://h:1/r%3Fpw=s3cret&u=1%23f'", "at URL 'svn://h:1/r%3F***'"},
        {"-url {http://a:b@h/r?pw=it's} -x", "-url {http://***@h/r?***} -x"},
        {"svn://h/r?pw=s3cret#top and svn://h/s", "svn://h/r?***#top and svn://h/s"},
        {"is 'svn://h/r' there?", "is 'svn://h/r' there?"},
        // A password typed with "/", "#" or a blank after digits, or starting
        // with "/" or "#", whatever a client would read as host and port.
        {"cannot check out 'svn://alice:2024/summer@host/r': x", "cannot check out 'svn://***@host/r': x"},
        {"-url {svn://alice:12#pw@127.0.0.1:3690/r} -username alice",
         "-url {svn://***@127.0.0.1:3690/r} -username alice"},
        {"-url {svn://alice:12 34@host/r}", "-url {svn://***@host/r}"},
        {"svn://alice:/pw@host/r", "svn://***@host/r"},
        {"svn://alice:#pw@host/r", "svn://***@host/r"},
        {"http://carol:8080/pw@h2:81/r and http://b@h3/s", "http://***@h2:81/r and http://***@h3/s"},
        {"svn://a:p@ss/w@host/r", "svn://***@host/r"},
        // Peg revisions and names with "@" in a path are no hosts.
        {"svn://host:3690/r/a.txt@5 and svn://h:1/r@HEAD", "svn://host:3690/r/a.txt@5 and svn://h:1/r@HEAD"},
        {"svn://host:3690/r/lib@1.2/c", "svn://host:3690/r/lib@1.2/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gMaskUrlUserInfo(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(SvnText, PasswordsAreSplitOffUrlsByTheGrammarThatMasksThem)
{
    const struct {
        const char* in;
        const char* url;
        const char* user;
        const char* password; // nullptr: none
        bool query;
    } cases[] = {
        {"svn://alice:secret@host/r", "svn://alice@host/r", "alice", "secret", false},
        {"svn://alice@host/r", "svn://alice@host/r", "alice", nullptr, false},
        {"svn://alice:se%20cret%261@host:3690/r", "svn://alice@host:3690/r", "alice", "se cret&1", false},
        // Typed as they are: "@", "/", "#", "?", a blank.
        {"svn://a:p@ss@host/r", "svn://a@host/r", "a", "p@ss", false},
        {"svn://alice:pa/ss@host/r", "svn://alice@host/r", "alice", "pa/ss", false},
        {"svn://alice:pa#ss@host/r", "svn://alice@host/r", "alice", "pa#ss", false},
        {"svn://alice:pa?ss@host/r/x", "svn://alice@host/r/x", "alice", "pa?ss", false},
        {"svn://alice:p ss@host/r", "svn://alice@host/r", "alice", "p ss", false},
        // A query, as typed or as svn writes it.
        {"svn://host:3690/r?pw=x", "svn://host:3690/r?pw=x", "", nullptr, true},
        {"svn://host/r%3Fpw=x", "svn://host/r%3Fpw=x", "", nullptr, true},
        {"file:///tmp/r", "file:///tmp/r", "", nullptr, false},
        {"svn://host:3690/r", "svn://host:3690/r", "", nullptr, false},
        // A blank is part of one URL; "@" in a path is no user information.
        {"svn://alice:12 34@host/r", "svn://alice@host/r", "alice", "12 34", false},
        {"svn://host:3690/r/a@5", "svn://host:3690/r/a@5", "", nullptr, false},
        {"svn://host/r/a@b/c", "svn://host/r/a@b/c", "", nullptr, false},
        {"svn://alice:p%2Fw@host:3690/r", "svn://alice@host:3690/r", "alice", "p/w", false},
        // A password holding "://": svn reads no host and port before it.
        {"svn://alice:pa://ss@host/r", "svn://alice@host/r", "alice", "pa://ss", false},
        {"svn://host:3690/r/a@HEAD", "svn://host:3690/r/a@HEAD", "", nullptr, false},
    };
    for (const auto& c : cases) {
        const TUrlCredentials split = gSplitUrlCredentials(QString::fromUtf8(c.in));
        EXPECT_EQ(split.url.toStdString(), c.url) << c.in;
        EXPECT_EQ(split.userName.toStdString(), c.user) << c.in;
        EXPECT_EQ(split.hasPassword, c.password != nullptr) << c.in;
        if (c.password)
            EXPECT_EQ(split.password.toStdString(), c.password) << c.in;
        EXPECT_EQ(split.hasQuery, c.query) << c.in;
        EXPECT_EQ(gRepositoryUrlRefusal(QString::fromUtf8(c.in)).isEmpty(), !c.query) << c.in;
    }
}

// svn reads the authority up to the first "/", "#" or "?": where what comes
// before reads as a host and port, the password's end is unknown and the
// URL is refused before any run, the whole user information masked.
TEST(SvnText, AUrlWhoseUserInformationReadsTwoWaysIsRefusedAndMaskedWhole)
{
    const char* const urls[] = {
        "svn://alice:2024/summer@host/r",
        "svn://alice:12#pw@host/r",
        "svn://alice:/pw@host:3690/r",
        "svn://alice:#pw@host/r",
        "http://carol:8080/pw@host/r",
        "svn://alice:p@ss/w@host/r",
        "svn://alice:12?pw@10.0.0.1/r",
        "svn://alice:1/x y@host/r",
        // Hosts of names beyond ASCII, or named as a revision is.
        "svn://alice:12/pw@bücher.example/r",
        "svn://alice:12/pw@HEAD/r",
        "svn://alice:12/pw@b%C3%BCcher.example/r",
    };
    for (const char* url : urls) {
        const TUrlCredentials split = gSplitUrlCredentials(QString::fromUtf8(url));
        EXPECT_TRUE(split.ambiguous) << url;
        EXPECT_FALSE(split.hasPassword) << url;
        const QString refusal = gRepositoryUrlRefusal(QString::fromUtf8(url));
        EXPECT_TRUE(refusal.contains(QLatin1String("%2F"))) << url << ": " << refusal.toStdString();
        const std::string text(url);
        const std::string masked = text.substr(0, text.find("://") + 3) + "***" + text.substr(text.rfind('@'));
        EXPECT_EQ(gMaskUrlUserInfo(QStringLiteral("'%1' x").arg(QString::fromUtf8(url))).toStdString(),
                  "'" + masked + "' x")
            << url;
    }
}

TEST(SvnText, TargetsEndWithAnAtSoNamesWithAtAreNoPegRevisions)
{
    EXPECT_EQ(gTarget("/wc/lib@1/cell").toStdString(), "/wc/lib@1/cell@");
    EXPECT_EQ(gTarget("file:///r/trunk").toStdString(), "file:///r/trunk@");
}

TEST(SvnText, OwnFilesAreNeverVersioned)
{
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {".cellarium-reserved", true},     {".shapes.txt.cellarium-locked", true},
        {".cellarium-write-99-0", true}, // a whole-or-nothing write's temporary
        {".cellarium-copy-1234-17", true}, {".cellarium-mark-7-3", true},
        {".cellarium-4242-0", true},      // a written output file's temporary
        {".cellarium-properties", false}, // the object's own properties
        {".cellarium-instances", false},   {"master.tag", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gIsOwnFile(QString::fromUtf8(c.name)), c.own) << c.name;
}

// Which files of a folder are svn's for a conflict: the set svn leaves, a
// file beside one holding markers, every "*.prej"; a lone name like svn's
// is a design file.
TEST(ConflictLeftovers, TheSetSvnLeavesIsSvnsALoneNameIsADesignFile)
{
    const QByteArray marked = "<<<<<<< .mine\nmine\n=======\ntheirs\n>>>>>>> .r3\n";
    const struct {
        std::vector<std::pair<const char*, QByteArray>> files;
        QStringList svns; // sorted
    } cases[] = {
        // A binary conflict writes no markers; a text one merged by hand
        // without marking it resolved has none left.
        {{{"layout.oa", "binary mine"}, {"layout.oa.r2", "binary base"}, {"layout.oa.r3", "binary theirs"}},
         {"layout.oa.r2", "layout.oa.r3"}},
        {{{"net.txt", "merged\n"}, {"net.txt.mine", "m"}, {"net.txt.r1", "b"}, {"net.txt.r3", "t"}},
         {"net.txt.mine", "net.txt.r1", "net.txt.r3"}},
        {{{"x", "merged\n"}, {"x.working", "w"}, {"x.merge-left.r2", "l"}, {"x.merge-right.r4", "r"}},
         {"x.merge-left.r2", "x.merge-right.r4", "x.working"}},
        {{{"a.2.mine", "m"}, {"a.r3", "t"}}, {"a.2.mine", "a.r3"}},
        // Property conflicts: every rejects file, whatever stands beside it.
        {{{"sch.oa", "s"}, {"sch.oa.prej", "<<<<<<< (local property value)\n"}, {"dir_conflicts.prej", "x"}},
         {"dir_conflicts.prej", "sch.oa.prej"}},
        // The file beside holds the markers.
        {{{"notes", marked}, {"notes.mine", "m"}}, {"notes.mine"}},
        // A file of a revision beside the file it belongs to, however many
        // of the set are left: svn always leaves them together.
        {{{"layout.oa", "binary mine"}, {"layout.oa.r3", "binary theirs"}}, {"layout.oa.r3"}},
        {{{"notes", "n\n=======\n"}, {"notes.r12", "kept"}}, {"notes.r12"}},
        {{{"net.txt.mine", "m"}, {"net.txt.r3", "t"}}, {"net.txt.mine", "net.txt.r3"}},
        // Lone names, or several that are no set svn leaves: design files.
        {{{"notes.r1", "first"}, {"notes.r2", "second"}}, {}},
        {{{"run", "r"}, {"run.working", "w"}, {"run.mine", "m"}}, {}},
        {{{"sch.oa.mine", "m"}, {"layout.oa.r2", "b"}}, {}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QStringList names;
        for (const auto& [name, content] : c.files) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
            names << QString::fromLatin1(name);
        }
        const TConflictLeftovers found = gFindConflictLeftovers({dir.path()}, {});
        QStringList svns;
        for (const QString& path : found.conflictFiles)
            svns << QFileInfo(path).fileName();
        svns.sort();
        EXPECT_EQ(svns, c.svns) << names.join(' ').toStdString();
        // Named one by one, as a commit names the files it would add.
        QStringList paths;
        for (const QString& name : names)
            paths << dir.filePath(name);
        EXPECT_EQ(gFindConflictLeftovers(paths, {}).conflictFiles.size(), c.svns.size())
            << names.join(' ').toStdString();
    }
}

// svn's set of markers in any file: an opening line, a separating one, a
// closing one, in that order, each at a line's start; a single line like
// one of them is none.
TEST(ConflictMarkers, OnlySvnsFullSetOfLinesIsAConflict)
{
    using namespace std::string_literals;
    const struct {
        std::string content;
        long long line;
    } cases[] = {
        {"a\n<<<<<<< .mine\nmine\n=======\ntheirs\n>>>>>>> .r3\nz\n", 2},
        {"<<<<<<< .working\nw\n||||||| .merge-left.r2\nb\n=======\nt\n>>>>>>> .merge-right.r4", 1},
        {"<<<<<<< .mine\r\nm\r\n=======\r\nt\r\n>>>>>>> .r3\r\n", 1},
        {"oa\0\xff\n\0\n<<<<<<< .mine\n\0\n=======\n\0\n>>>>>>> .r3\n\0"s, 3},
        // No full set: a heading's underline, markers out of order or not
        // at a line's start, a separator with more on its line.
        {"Title\n=======\n", 0},
        {">>>>>>> .r3\n=======\n<<<<<<< .mine\n", 0},
        {"<<<<<<< .mine\n>>>>>>> .r3\n", 0},
        {" <<<<<<< .mine\n=======\n>>>>>>> .r3\n", 0},
        {"<<<<<<< .mine\n======= x\n>>>>>>> .r3\n", 0},
        {"<<<<<<<.mine\n=======\n>>>>>>> .r3\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gSvnConflictLine(c.content), c.line) << c.content;

    // Read from a file in pieces: a set whose lines straddle a piece's end
    // is found, at its line.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::size_t before : {(1u << 20) - 3, (1u << 20) - 14, (1u << 20) + 5}) {
        const std::string content = std::string(before, 'x') + "\n<<<<<<< .mine\n=======\n>>>>>>> .r3\n";
        QFile file(dir.filePath("big.oa"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.data(), static_cast<qint64>(content.size()));
        file.close();
        EXPECT_EQ(gSvnConflictLineOf(file.fileName()), 2) << before;
    }
}

TEST(SvnText, RevisionsAreNumbersOrHead)
{
    EXPECT_EQ(TSvnClient::NormalizeRevision("12").toStdString(), "12");
    EXPECT_EQ(TSvnClient::NormalizeRevision(" r7 ").toStdString(), "7");
    EXPECT_EQ(TSvnClient::NormalizeRevision("head").toStdString(), "HEAD");
    for (const char* bad : {"", "Version 1.0", "-r5", "5:7", "{2020-01-01}"})
        EXPECT_TRUE(TSvnClient::NormalizeRevision(bad).isEmpty()) << bad;
}

TEST(SvnText, BranchesFromRepositoryRelativeUrls)
{
    EXPECT_EQ(gBranchOf("^/trunk/lib1").toStdString(), "trunk");
    EXPECT_EQ(gBranchOf("^/branches/fix/lib1").toStdString(), "branches/fix");
    EXPECT_EQ(gBranchOf("^/tags/v1").toStdString(), "tags/v1");
    EXPECT_EQ(gBranchOf("^/lib1").toStdString(), "");
}

TEST(SvnText, FailuresSayWhatIsSoWithoutTheRepositorysInternals)
{
    // The client's own error lines, as svn 1.14 writes them.
    const struct {
        const char* err;
        std::vector<const char*> has;
        std::vector<const char*> lacks;
    } cases[] = {
        // A copy of another account's: nothing is locked, it cannot be written.
        {"svn: E155004: Run 'svn cleanup' to remove locks (type 'svn help cleanup' for details)\n"
         "svn: E155004: Failed to lock working copy '/d/wc'.\n"
         "svn: E200031: sqlite[S8]: attempt to write a readonly database\n",
         {"'/d/wc' cannot be written (permission denied)"},
         {"cleanup", "locked"}},
        // Locked by another client: the cleanup to run names the copy.
        {"svn: E155004: Run 'svn cleanup' to remove locks (type 'svn help cleanup' for details)\n"
         "svn: E155004: Working copy '/d/wc' locked.\n"
         "svn: E155004: '/d/wc' is already locked.\n",
         {"locked by another Subversion client", "svn cleanup '/d/wc'"},
         {"Run 'svn cleanup'", "workingcopy"}},
        {"svn: warning: W160035: Path '/a/f' is already locked by user 'colleague' in filesystem "
         "'e39683d7-e5cb-475d-b779-5c855c352324'\nsvn: E200009: One or more locks could not be obtained\n",
         {"'/a/f' is already locked by user 'colleague'"},
         {"filesystem", "e39683d7"}},
        {"svn: E155011: Commit failed (details follow):\nsvn: E155011: Directory '/d/wc/b' is out of date\n"
         "svn: E160013: File not found: transaction '16-j', path '/b'\n",
         {"path '/b'", "(update first)"},
         {"transaction", "16-j"}},
        {"svn: E160013: Can't open file '/r/db/txn-protorevs/3-3.rev': filesystem 'f714d780', transaction '3-3', "
         "path '/b'\n",
         {"path '/b'", "(update first)"},
         {"transaction", "f714d780"}},
        {"svn: warning: W160042: Lock failed: newer version of '/a/f' exists\n"
         "svn: E200009: One or more locks could not be obtained\n",
         {"newer version of '/a/f' exists", "(update first)"},
         {}},
        {"svn: E200009: Could not add all targets because some targets don't exist\n", {"E200009"}, {"update first"}},
    };
    for (const auto& c : cases) {
        TSvnOutput output;
        output.started = true;
        output.exitCode = 1;
        output.err = c.err;
        const std::string text(gFailureText(output, {"lock"}).GetContent());
        for (const char* part : c.has)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
        for (const char* part : c.lacks)
            EXPECT_EQ(text.find(part), std::string::npos) << part << " in: " << text;
    }
}

TEST(SvnXml, StatusWithLocksAndConflicts)
{
    const QByteArray xml = R"(<?xml version="1.0"?><status><target path="/w">
<entry path="/w/a"><wc-status item="modified" revision="3" props="none"><commit revision="2"/>
<lock><token>t</token><owner>me</owner></lock></wc-status>
<repos-status item="modified" props="none"><lock><owner>me</owner></lock></repos-status></entry>
<entry path="/w/b"><wc-status item="normal" revision="3" props="none" tree-conflicted="true"/></entry>
<entry path="/w/c"><wc-status item="unversioned" props="none"/></entry>
</target></status>)";
    std::vector<TSvnStatusEntry> entries;
    QString error;
    ASSERT_TRUE(gParseStatus(xml, entries, error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].ownLockOwner.toStdString(), "me");
    EXPECT_EQ(entries[0].reposLockOwner.toStdString(), "me");
    EXPECT_EQ(entries[0].commitRevision.toStdString(), "2");
    EXPECT_TRUE(entries[0].IsChanged());
    EXPECT_TRUE(entries[1].IsConflicted());
    EXPECT_FALSE(entries[2].IsVersioned());
    EXPECT_FALSE(gParseStatus("<status><entry", entries, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SvnXml, LogEntries)
{
    const QByteArray xml = R"(<log><logentry revision="4"><author>a</author><date>d</date><msg>two
lines</msg></logentry><logentry revision="3"><msg></msg></logentry></log>)";
    std::vector<TSvnLogEntry> entries;
    QString error;
    ASSERT_TRUE(gParseLog(xml, entries, error));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message.toStdString(), "two\nlines");
    EXPECT_EQ(entries[1].revision.toStdString(), "3");
}

TEST(VcsHelpers, TclSanitizedNamesStayOneQuotedWord)
{
    const qvcs::TVcsTclSanitizedFormatter formatter(" ");
    EXPECT_EQ(gToStandardUtf8(formatter.FormatObject(qvcs::TVcsCellView("lib1", "c1", "v1"))), "lib1 c1 v1");
    EXPECT_EQ(gToStandardUtf8(formatter.FormatObject(qvcs::TVcsCellView("l", "a\"b", "[x]$y\\"))),
              "l a\\\"b \\[x\\]\\$y\\\\");
}

/// A stand-in client: a shell script of the given body in the folder.
QString gWriteClient(const QTemporaryDir& dir, const char* name, const QByteArray& body)
{
    const QString script = dir.filePath(QString::fromLatin1(name));
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return script;
}

TEST(SvnProcess, AStreamedAnswerArrivesWhileTheClientRunsAndCancelEndsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A client that writes the start of its answer, then stalls.
    const QString script =
        gWriteClient(dir, "svn-half-answer", "printf '<status><target path=\"/w\">'\nexec sleep 60\n");
    struct THook final : TSvnWaitHook {
        QByteArray* received = nullptr;
        int begun = 0, polls = 0, ended = 0;
        void Begin(const QString&) override { ++begun; }
        // The user cancels once part of the answer has arrived.
        bool Poll(int) override
        {
            ++polls;
            return !received->isEmpty();
        }
        void End() override { ++ended; }
    } hook;
    QByteArray received;
    hook.received = &received;
    qputenv("CELLARIUM_SVN", script.toUtf8());
    gSetSvnWaitHook(&hook);
    QElapsedTimer clock;
    clock.start();
    const TSvnOutput output = gRunSvn({"status", "--xml", "--", "/w@"}, 0, true,
                                      [&received](QByteArrayView piece) { received.append(piece); });
    gSetSvnWaitHook(nullptr);
    qunsetenv("CELLARIUM_SVN");
    EXPECT_TRUE(output.cancelled);
    EXPECT_FALSE(output.Succeeded());
    EXPECT_EQ(received, QByteArray("<status><target path=\"/w\">"));
    EXPECT_TRUE(output.out.isEmpty());
    EXPECT_EQ(hook.begun, 1);
    EXPECT_EQ(hook.ended, 1);
    EXPECT_LT(clock.elapsed(), 20000);
}

// Every spelling of a password typed into a URL: split off where it can be
// read one way only, or svn does not run at all. A URL of svn's own whose
// path holds "@" after a port goes to svn as it is.
TEST(SvnProcess, NoPasswordOfAUrlReachesTheClientsCommandLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runs = dir.filePath("runs");
    qputenv("CELLARIUM_SVN", gWriteClient(dir, "svn-records", "echo \"$*\" >> '" + runs.toUtf8() + "'\n").toUtf8());
    const struct {
        const char* url;
        const char* password;
        const char* passed; // the target svn is given; nullptr: svn does not run
    } cases[] = {
        {"svn://alice:pa/ss@host/r@", "pa/ss", "svn://alice@host/r@"},
        {"svn://alice:pa#ss@host/r", "pa#ss", "svn://alice@host/r"},
        {"svn://alice:pa?ss@host/r@", "pa?ss", "svn://alice@host/r@"},
        {"svn://alice:12 34@host/r@", "12 34", "svn://alice@host/r@"},
        {"svn://alice:2024/summer@host/r@", "summer", nullptr},
        {"svn://alice:12#hush@host/r", "hush", nullptr},
        {"svn://alice:/hush@host/r@", "hush", nullptr},
        {"svn://alice:#hush@host/r@", "hush", nullptr},
        {"http://carol:8080/hush@host/r@", "hush", nullptr},
    };
    for (const auto& c : cases) {
        QFile::remove(runs);
        const TSvnOutput output = gRunSvn({"checkout", "--", c.url, "/nowhere"});
        QFile file(runs);
        const QString words = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        EXPECT_FALSE(words.contains(QLatin1String(c.password))) << c.url << ": " << words.toStdString();
        if (c.passed) {
            EXPECT_TRUE(words.endsWith(QStringLiteral("-- %1 /nowhere\n").arg(QLatin1String(c.passed))))
                << c.url << ": " << words.toStdString();
        } else {
            EXPECT_EQ(words, QString()) << c.url;
            EXPECT_FALSE(output.Succeeded()) << c.url;
            const std::string said = gToStandardUtf8(gFailureText(output, {"checkout"}));
            EXPECT_NE(said.find("nothing was run"), std::string::npos) << said;
            EXPECT_EQ(said.find(c.password), std::string::npos) << said;
        }
    }
    // URLs svn handed back (its info of a copy checked out with a password
    // in the URL), split as svn reads them whatever the names hold.
    const struct {
        const char* url;
        const char* passed;
    } reported[] = {
        {"svn://host:3690/r/trunk/notes@team.txt@", "svn://host:3690/r/trunk/notes@team.txt@"},
        {"svn://alice:hush@host:3690/r/top@x/lay@5", "svn://alice@host:3690/r/top@x/lay@5"},
        {"svn://alice:hush@host/r/a@b/c@", "svn://alice@host/r/a@b/c@"},
    };
    for (const auto& c : reported) {
        QFile::remove(runs);
        gRunSvn({"log", "--", c.url});
        QFile file(runs);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().endsWith(QByteArray("-- ") + c.passed + "\n")) << c.url;
    }
    qunsetenv("CELLARIUM_SVN");
}

TEST(SvnClient, ACancelledQuestionIsReportedAsCancelledNeverTakenForAnAnswer)
{
    // The user cancels the first question about a folder of a working copy
    // while the client still works on it: not "unversioned", not "outside
    // any working copy".
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(".svn"));
    struct THook final : TSvnWaitHook {
        void Begin(const QString&) override {}
        bool Poll(int) override { return true; }
        void End() override {}
    } hook;
    qputenv("CELLARIUM_SVN", gWriteClient(dir, "svn-stalls", "exec sleep 60\n").toUtf8());
    gSetSvnWaitHook(&hook);
    const std::pair<const char*, std::function<void()>> questions[] = {
        {"IsVersioned", [&] { TSvnClient::IsVersioned(dir.path()); }},
        {"VersionedAmong", [&] { TSvnClient::VersionedAmong({dir.path()}); }},
        {"WorkingCopyRoot", [&] { TSvnClient::WorkingCopyRoot(dir.path()); }},
    };
    for (const auto& [name, ask] : questions) {
        std::string message = "<no error>";
        try {
            ask();
        } catch (const std::exception& error) {
            message = error.what();
        }
        EXPECT_NE(message.find("was cancelled"), std::string::npos) << name << ": " << message;
    }
    gSetSvnWaitHook(nullptr);
    qunsetenv("CELLARIUM_SVN");
}

TEST(SvnProcess, AClientThatEndsWithoutCancelOrWaitsSilentlyIsAStopLikeACancel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        const char* body;
        bool TSvnOutput::*flag;
        const char* says;
    } cases[] = {
        {"svn-killed", "kill -KILL $$\n", &TSvnOutput::killed, "stopped from outside"},
        {"svn-oom", "exit 137\n", &TSvnOutput::killed, "stopped from outside (exit status 137)"},
        // No hook to cancel it: the silence limit ends it.
        {"svn-silent", "exec sleep 60\n", &TSvnOutput::silent, "without an answer"},
    };
    gSetSilenceLimit(300);
    for (const auto& c : cases) {
        qputenv("CELLARIUM_SVN", gWriteClient(dir, c.name, c.body).toUtf8());
        gForgetCancel();
        const TSvnOutput output = gRunSvn({"status", "-u", "--", "/w@"});
        EXPECT_TRUE(output.*(c.flag)) << c.name;
        EXPECT_FALSE(output.Succeeded()) << c.name;
        // What follows asks nothing of the server.
        EXPECT_TRUE(gWasCancelled()) << c.name;
        const std::string text(gFailureText(output, {"status"}).GetContent());
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
    }
    gSetSilenceLimit(0);
    gForgetCancel();
    qunsetenv("CELLARIUM_SVN");
}

// Run by the test below in a process of its own: starts a client that
// never ends and waits for it.
TEST(SvnChild, WaitsForAClientThatNeverEnds)
{
    if (qEnvironmentVariableIsEmpty("CELLARIUM_SVN_CHILD_TEST"))
        GTEST_SKIP() << "run by SvnProcess.NoClientOutlivesTheProgram";
    gRunSvn({"update"});
}

TEST(SvnProcess, NoClientOutlivesTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath("client.pid");
    const QString script =
        gWriteClient(dir, "svn-never-ends", ("echo $$ > '" + pidFile + "'\nexec sleep 120\n").toUtf8());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CELLARIUM_SVN", script);
    environment.insert("CELLARIUM_SVN_CHILD_TEST", "1");
    program.setProcessEnvironment(environment);
    program.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=SvnChild.WaitsForAClientThatNeverEnds"});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // The client has written its number once the line is whole.
    QByteArray written;
    while (!written.endsWith('\n') && clock.elapsed() < 20000) {
        QFile file(pidFile);
        written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (!written.endsWith('\n'))
            QThread::msleep(20);
    }
    const pid_t client = written.trimmed().toInt();
    ASSERT_GT(client, 0);
    // The program dies without any chance to clean up.
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished();
    clock.restart();
    // Gone (or a zombie left for init to reap) within a moment.
    auto alive = [client] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(client));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close < 0 || text.mid(close + 2, 1) != "Z";
    };
    while (alive() && clock.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(alive()) << "the client " << client << " outlived the program";
}

} // namespace
