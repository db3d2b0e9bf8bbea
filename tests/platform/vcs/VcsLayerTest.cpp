// The parts of the version-control layer that need no repository: masking,
// target words, reading the client's XML, revisions, branch names, quoting.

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

TEST(SvnProcess, NoPasswordOfAUrlReachesTheClientsCommandLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runs = dir.filePath("runs");
    qputenv("CELLARIUM_SVN", gWriteClient(dir, "svn-records", "echo \"$*\" >> '" + runs.toUtf8() + "'\n").toUtf8());
    for (const char* url : {"svn://alice:pa/ss@host/r@", "svn://alice:pa#ss@host/r", "svn://alice:pa?ss@host/r@"})
        gRunSvn({"info", "--", url});
    qunsetenv("CELLARIUM_SVN");
    QFile file(runs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString words = QString::fromUtf8(file.readAll());
    for (const char* password : {"pa/ss", "pa#ss", "pa?ss"})
        EXPECT_FALSE(words.contains(password)) << words.toStdString();
    EXPECT_EQ(words.count("-- svn://alice@host/r@\n"), 2) << words.toStdString();
    EXPECT_EQ(words.count("-- svn://alice@host/r\n"), 1) << words.toStdString();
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
