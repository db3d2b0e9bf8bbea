// What the repository knows (colleagues' locks, newer versions) as the
// columns show it and the messages tell it, when the server is gone, when
// the designer locks what is already theirs or a colleague broke or took
// over, when an update stops half-way, and when a URL carries a secret. "wc" is this program's copy; "other" the
// colleague's, changed with the real svn.

#include "SvnRepositoryFixture.h"
#include "SvnServer.h"

#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include "ProcessTestSupport.h"
#include "tests/support/OtherUser.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TVcsRepositoryStateTest : public TSvnRepositoryFixture {
protected:
    /// The text of a file at the head of trunk.
    std::string HeadText(const std::string& relative)
    {
        return Svn({"cat", "--", QString::fromStdString(m_url + "/trunk/" + relative + "@")});
    }
    /// Who holds the repository's lock of a file of trunk ("" for nobody).
    std::string HeadLockOwner(const std::string& relative)
    {
        const std::string info = Svn({"info", "--", QString::fromStdString(m_url + "/trunk/" + relative + "@")});
        const std::string label = "Lock Owner: ";
        const std::size_t at = info.find(label);
        if (at == std::string::npos)
            return std::string();
        const std::size_t from = at + label.size();
        return info.substr(from, info.find('\n', from) - from);
    }
    /// A column of the Views table: the view's attribute as the model holds it.
    std::string Column(const std::string& view, const char* name) const
    {
        const auto object = qor::core::TCore::GetInstance().FindObjectByPath(gFromStandardUtf8(Path("wc/" + view)));
        if (!object || !object->GetAttributes().Contains(name))
            return "<none>";
        return gToStandardUtf8(object->GetAttributes().Get(name)->GetValue());
    }
    /// Serves the repository through svnserve and moves "wc" to it.
    void Serve()
    {
        WriteFile("repo/conf/svnserve.conf", "[general]\nanon-access = write\n");
        ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
        Svn({"relocate", "--", QString::fromStdString(m_server.Url("repo/trunk")), QString::fromStdString(Path("wc"))});
    }
    /// The log's text from index @p since on, a line each.
    std::string LogText(std::size_t since) const
    {
        std::string texts;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            texts += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        return texts;
    }

    /// Serves the repository through svnserve to the users alice and bob
    /// only, moves "wc" to it and runs the program's svn as alice; "other"
    /// is bob's checkout. Bob's svn runs through BobSvn.
    void ServeTwoUsers()
    {
        WriteFile("repo/conf/svnserve.conf",
                  "[general]\nanon-access = none\nauth-access = write\npassword-db = passwd\n");
        WriteFile("repo/conf/passwd", "[users]\nalice = a1\nbob = b2\n");
        ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
        BobSvn(
            {"relocate", "--", QString::fromStdString(m_server.Url("repo/trunk")), QString::fromStdString(Path("wc"))});
        BobSvn({"checkout", "--", QString::fromStdString(m_server.Url("repo/trunk")) + "@",
                QString::fromStdString(Path("other"))});
        WriteFile("svn-as-alice", "#!/bin/sh\nexec svn --username alice --password a1 --no-auth-cache \"$@\"\n");
        fs::permissions(Path("svn-as-alice"), fs::perms::owner_all);
        qputenv("CELLARIUM_SVN", QByteArray::fromStdString(Path("svn-as-alice")));
    }
    std::string BobSvn(const QStringList& arguments)
    {
        return Svn(QStringList{arguments.front(), "--username", "bob", "--password", "b2", "--no-auth-cache"} +
                   arguments.mid(1));
    }
    /// Who holds the lock of a file of trunk at the server ("" for nobody).
    std::string ServedLockOwner(const std::string& relative)
    {
        const std::string info =
            BobSvn({"info", "--", QString::fromStdString(m_server.Url("repo/trunk/" + relative)) + "@"});
        const std::string label = "Lock Owner: ";
        const std::size_t at = info.find(label);
        return at == std::string::npos ? std::string()
                                       : info.substr(at + label.size(), info.find('\n', at) - at - label.size());
    }

    TSvnServer m_server;
};

TEST_F(TVcsRepositoryStateTest, EveryFailedOrOfflineOperationKeepsWhatOnlyTheRepositoryKnows)
{
    ManageAll();
    Serve();
    // The colleague commits a newer layout and locks the schematic.
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    Svn({"lock", "--username", "colleague", "-m", "mine now", "--",
         QString::fromStdString(Path("other/lib1/top/schematic/master.tag")) + "@"});
    const std::string views = "view refresh -views {{lib1 top layout} {lib1 top schematic}}";
    ASSERT_EQ(Eval(views), TCL_OK) << Result();
    const std::string shown = Result();
    ASSERT_TRUE(gHas(shown, "*")) << shown;
    ASSERT_TRUE(gHas(shown, "colleague")) << shown;
    const std::string layoutVersion = Column("lib1/top/layout", qor::core::attr::kVersion);
    ASSERT_EQ(layoutVersion.back(), '*') << layoutVersion;
    ASSERT_EQ(Column("lib1/top/schematic", qor::core::attr::kRepoLockedBy), "colleague");
    m_server.Stop();

    const char* scripts[] = {
        "workingcopy update",
        "library update -libraries lib1",
        "cell update -cells {{lib1 top}}",
        "view update -views {{lib1 top layout} {lib1 top schematic}}",
        "view repolock -views {{lib1 top layout}}",
        "workingcopy refresh",
    };
    for (const char* script : scripts) {
        Eval(script);
        const std::string answer = Result();
        // The columns, straight after the operation and after a refresh
        // that says it kept them.
        EXPECT_EQ(Column("lib1/top/layout", qor::core::attr::kVersion), layoutVersion) << script << ": " << answer;
        EXPECT_EQ(Column("lib1/top/schematic", qor::core::attr::kRepoLockedBy), "colleague")
            << script << ": " << answer;
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval(views), TCL_OK) << script << ": " << Result();
        EXPECT_EQ(Result(), shown) << script;
        EXPECT_TRUE(gHas(Warnings(since), "kept from before")) << script << ": " << Warnings(since);
    }
    // Nothing of the colleague's reached this copy, nor left the head.
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "rectangle 0 0 1 1\n");
    EXPECT_EQ(HeadText("lib1/top/layout/shapes.txt"), "theirs\n");
    EXPECT_EQ(HeadLockOwner("lib1/top/schematic/master.tag"), "colleague");
}

TEST_F(TVcsRepositoryStateTest, LockingWhatThisCopyHoldsLockedAlreadyLocksTheRest)
{
    ManageAll();
    ASSERT_EQ(Eval("view repolock -views {{lib1 top layout}}"), TCL_OK) << Result();
    const std::string owner = HeadLockOwner("lib1/top/layout/shapes.txt");
    ASSERT_FALSE(owner.empty());
    const struct {
        const char* script;
        std::vector<std::string> locked; ///< files of lib1/top locked at the head afterwards
    } cases[] = {
        {"view repolock -views {{lib1 top layout}}", {"layout/shapes.txt", "layout/master.tag"}},
        {"cell repolock -cells {{lib1 top}}", {"layout/shapes.txt", "layout/master.tag", "schematic/master.tag"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Eval(c.script), TCL_OK) << c.script << ": " << Result();
        EXPECT_TRUE(gHas(Result(), "already locked by you")) << c.script << ": " << Result();
        EXPECT_TRUE(gHas(Result(), "layout/shapes.txt")) << c.script << ": " << Result();
        for (const std::string& file : c.locked)
            EXPECT_EQ(HeadLockOwner("lib1/top/" + file), owner) << c.script << ": " << file;
        EXPECT_EQ(Column("lib1/top/layout", qor::core::attr::kRepoLockedBy), owner) << c.script;
    }
    EXPECT_EQ(Column("lib1/top/schematic", qor::core::attr::kRepoLockedBy), owner);
    // Locked for real: a colleague cannot commit over them.
    const QString other = CheckoutOther();
    WriteFile("other/lib1/top/schematic/master.tag", "theirs\n");
    QProcess commit;
    commit.start("svn", {"commit", "--non-interactive", "-m", "theirs", "--", other + "@"});
    ASSERT_TRUE(commit.waitForFinished(120000));
    EXPECT_NE(commit.exitCode(), 0);
    EXPECT_NE(HeadText("lib1/top/schematic/master.tag"), "theirs\n");
}

TEST_F(TVcsRepositoryStateTest, ALockIsTheUsersOnlyWhileTheRepositorySaysSo)
{
    ManageAll();
    ServeTwoUsers();
    ASSERT_EQ(Eval("view repolock -views {{lib1 top layout} {lib1 top schematic}}"), TCL_OK) << Result();
    ASSERT_EQ(ServedLockOwner("lib1/top/layout/shapes.txt"), "alice");
    // Bob takes one lock over by force and breaks two others.
    BobSvn(
        {"lock", "--force", "-m", "mine now", "--", QString::fromStdString(Path("other/lib1/top/layout/shapes.txt"))});
    BobSvn({"unlock", "--force", "--", QString::fromStdString(Path("other/lib1/top/layout/master.tag")),
            QString::fromStdString(Path("other/lib1/top/schematic/master.tag"))});

    // A broken lock is taken again, and said so.
    ASSERT_EQ(Eval("view repolock -views {{lib1 top schematic}}"), TCL_OK) << Result();
    for (const char* part : {"broken", "schematic/master.tag", "locked again"})
        EXPECT_TRUE(gHas(Result(), part)) << part << ": " << Result();
    EXPECT_EQ(ServedLockOwner("lib1/top/schematic/master.tag"), "alice");

    // A stolen one is refused naming its holder; nothing else is locked, and
    // the broken lock taken again on the way is named as given back.
    ExpectError("view repolock -views {{lib1 top layout}}",
                {"stolen", "layout/shapes.txt", "bob", "nothing was locked",
                 "given back: '" + Path("wc/lib1/top/layout/master.tag") + "' is not locked now",
                 "your locks of '" + Path("wc/lib1/top/layout/master.tag") + "' had been broken"});
    EXPECT_FALSE(gHas(Result(), "already locked by you")) << Result();
    EXPECT_EQ(ServedLockOwner("lib1/top/layout/master.tag"), "");
    EXPECT_EQ(ServedLockOwner("lib1/top/layout/shapes.txt"), "bob");
    // The one lock of the view still the user's, and bob's; not the broken one.
    EXPECT_EQ(Column("lib1/top/layout", qor::core::attr::kRepoLockedBy), "alice, bob");
    EXPECT_EQ(Column("lib1/top/layout/master.tag", qor::core::attr::kRepoLockedBy), "");

    // Unlocking says which were stolen and which broken, not "still locked".
    BobSvn({"unlock", "--force", "--", QString::fromStdString(Path("other/lib1/top/layout/cellview.cvw"))});
    ExpectError("view repounlock -views {{lib1 top layout}}",
                {"stolen", "layout/shapes.txt", "bob", "broken", "layout/cellview.cvw"});
    EXPECT_FALSE(gHas(Result(), "still locked")) << Result();
    EXPECT_EQ(ServedLockOwner("lib1/top/layout/shapes.txt"), "bob");
    EXPECT_EQ(Column("lib1/top/layout", qor::core::attr::kRepoLockedBy), "bob");
    ASSERT_EQ(Eval("view repounlock -views {{lib1 top schematic}}"), TCL_OK) << Result();
    EXPECT_EQ(ServedLockOwner("lib1/top/schematic/master.tag"), "");
}

TEST_F(TVcsRepositoryStateTest, AnUpdateStoppedHalfWaySaysSoWithItsReasonAndHowToFinishIt)
{
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    ManageAll();
    CommitInOther("lib1/top/layout/shapes.txt", "theirs\n");
    CommitInOther("lib1/top/schematic/net.txt", "their net\n");
    // The copy is another account's, but for one folder it cannot write.
    fs::permissions(m_root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const auto owner = [&](uid_t user) {
        ASSERT_EQ(::lchown(Path("wc").c_str(), user, user), 0);
        for (const auto& entry : fs::recursive_directory_iterator(Path("wc")))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
    };
    owner(qor::test::kNobody.uid);
    ASSERT_EQ(::lchown(Path("wc/lib1/top/schematic").c_str(), 0, 0), 0);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = qor::test::gStartAs(qor::test::kNobody, [&] {
        ::close(pipe[0]);
        ::alarm(120);
        qputenv("HOME", "/nonexistent");
        const int code = Eval("view update -views {{lib1 top layout} {lib1 top schematic}}");
        const std::string message = Result();
        const bool written = ::write(pipe[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        return code == TCL_ERROR && written ? 0 : 1;
    });
    ::close(pipe[1]);
    const std::string message = gReadToEnd(pipe[0]);
    ASSERT_EQ(qor::test::gExitCode(child), 0) << message;
    owner(0);
    const std::string cleanup = "svn cleanup '" + Path("wc") + "'";
    for (const std::string& part :
         {std::string("stopped half-way"), std::string("Permission denied"), cleanup, std::string("update again")})
        EXPECT_TRUE(gHas(message, part)) << part << ": " << message;
    EXPECT_FALSE(gHas(message, "another Subversion client")) << message;
    // Tried again before the cleanup, the update says the same: the work a
    // stopped update left, and the cleanup that finishes it.
    ASSERT_EQ(Eval("view update -views {{lib1 top layout} {lib1 top schematic}}"), TCL_ERROR);
    for (const std::string& part : {std::string("stopped half-way"), cleanup, std::string("update again")})
        EXPECT_TRUE(gHas(Result(), part)) << part << ": " << Result();
    EXPECT_FALSE(gHas(Result(), "another Subversion client")) << Result();
    // Done as said, the update is finished.
    ASSERT_TRUE(gHas(Status("wc"), "L ")) << Status("wc");
    Svn({"cleanup", "--", QString::fromStdString(Path("wc")) + "@"});
    ASSERT_EQ(Eval("view update -views {{lib1 top layout} {lib1 top schematic}}"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/shapes.txt"), "theirs\n");
    EXPECT_EQ(ReadFile("wc/lib1/top/schematic/net.txt"), "their net\n");
    EXPECT_FALSE(gHas(Status("wc"), "L ")) << Status("wc");
}

TEST_F(TVcsRepositoryStateTest, ASecretInTheQueryOfAUrlIsNeverShown)
{
    // A server that was there and is gone: its port answers nothing.
    ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
    m_server.Stop();
    const std::string urls[] = {
        "file://" + Path("nowhere") + "?pw=s3cret",
        m_server.Url("repo/trunk?user=alice&pw=s3cret"),
        "svn://alice:s3cret@127.0.0.1:" + std::to_string(m_server.port) + "/repo?pw=s3cret",
    };
    for (const std::string& url : urls) {
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval("workingcopy new -path " + Quote(Path("wc2")) + " -vcstype svn -url " + Quote(url)), TCL_ERROR)
            << url;
        EXPECT_TRUE(gHas(Result(), "cannot check out")) << Result();
        EXPECT_TRUE(gHas(Result(), "***")) << Result();
        EXPECT_FALSE(gHas(Result(), "s3cret")) << Result();
        EXPECT_FALSE(gHas(LogText(since), "s3cret")) << LogText(since);
        EXPECT_FALSE(Exists("wc2/.svn"));
    }
}

} // namespace
} // namespace qor::cmd::test
