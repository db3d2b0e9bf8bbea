// The update verbs on a slow server or a busy machine, with the window's
// wait notice installed: the question of which externals the objects
// define runs on a worker alongside the update's last check, and takes
// 2 s (a stand-in svn first on PATH waits before every propget). The
// worker never touches the notice; the window thread's wait for it shows
// the notice, and every verb ends. Qt's thread checks are fatal here.

#include "SvnRepositoryFixture.h"
#include "SvnServer.h"
#include "tests/support/ScopedEnv.h"

#include "app/startup/SvnWaitNotice.h"
#include "platform/vcs/SvnProcess.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// Counts the showings of the svn wait notice; with cancel, presses its
/// Cancel as it shows for the question of externals (on a busy machine it
/// may show for the window thread's own runs before).
class TNoticeCounter final : public QObject {
public:
    explicit TNoticeCounter(bool cancel = false) : m_cancel(cancel) { qApp->installEventFilter(this); }
    ~TNoticeCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == qor::gui::TSvnWaitNotice::mfcsNoticeName) {
            ++shown;
            const auto* label = watched->findChild<QLabel*>();
            if (m_cancel && label && label->text().contains(QLatin1String("propget")))
                if (auto* button = watched->findChild<QPushButton*>(qor::gui::TSvnWaitNotice::mfcsCancelName))
                    button->click();
        }
        return false;
    }
    int shown = 0;

private:
    bool m_cancel;
};

class TVcsSlowServerTest : public TSvnRepositoryFixture {
protected:
    void SetUp() override
    {
        TSvnRepositoryFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_notice = std::make_unique<qor::gui::TSvnWaitNotice>();
        qvcs::svn::gSetSvnWaitHook(m_notice.get());
    }
    void TearDown() override
    {
        qvcs::svn::gSetSvnWaitHook(nullptr);
        m_notice.reset();
        TSvnRepositoryFixture::TearDown();
    }
    /// Serves the repository through svnserve to two users and moves "wc" to it.
    void Serve()
    {
        WriteFile("repo/conf/svnserve.conf", "[general]\nanon-access = write\nauth-access = write\n"
                                             "password-db = passwd\n");
        WriteFile("repo/conf/passwd", "[users]\nalice = alice-pw\nbob = bob-pw\n");
        ASSERT_TRUE(m_server.Start(Path(""))) << "svnserve did not start";
        Svn({"relocate", "--", QString::fromStdString(m_server.Url("repo/trunk")), QString::fromStdString(Path("wc"))});
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    }
    /// Bob, the colleague, commits a file of his own checkout.
    void BobCommits(const std::string& relative, const std::string& text)
    {
        const QString other = QString::fromStdString(Path("other"));
        if (!Exists("other"))
            Svn({"checkout", "--username", "bob", "--password", "bob-pw", "--",
                 QString::fromStdString(m_server.Url("repo/trunk@")), other});
        else
            Svn({"update", "--", other + "@"});
        const bool added = Exists("other/" + relative);
        WriteFile("other/" + relative, text);
        if (!added)
            Svn({"add", "--parents", "--", QString::fromStdString(Path("other/" + relative)) + "@"});
        Svn({"commit", "--username", "bob", "--password", "bob-pw", "-m", "bob's", "--", other + "@"});
    }

    TSvnServer m_server;
    std::unique_ptr<qor::gui::TSvnWaitNotice> m_notice;
};

TEST_F(TVcsSlowServerTest, EveryUpdateVerbEndsAndOnlyTheWindowThreadShowsTheNotice)
{
    ManageAll();
    Serve();
    const std::string real = QStandardPaths::findExecutable("svn").toStdString();
    ASSERT_FALSE(real.empty());
    WriteFile("bin/svn", "#!/bin/sh\necho \"$1\" >> " + Quote(Path("svn-runs")) +
                             "\nif [ \"$1\" = propget ]; then sleep 2; fi\nexec " + Quote(real) + " \"$@\"\n");
    fs::permissions(Path("bin/svn"), fs::perms::owner_all);
    const qor::test::TScopedEnv path("PATH", Path("bin") + ":" + std::getenv("PATH"));

    const char* const verbs[] = {
        "workingcopy update", "library update -libraries lib1", "view update -views {{lib1 top layout}}",
        "libdefs update",     "libdefs revert -version HEAD",
    };
    int n = 0;
    for (const char* verb : verbs) {
        const std::string file = "lib1/top/layout/bob" + std::to_string(++n) + ".txt";
        if (!gHas(verb, "libdefs"))
            BobCommits(file, "bob\n");
        else
            BobCommits("lib.defs", "DEFINE lib1 lib1\n# bob " + std::to_string(n) + "\n");
        fs::remove(Path("svn-runs"));
        const TNoticeCounter notices;
        ASSERT_EQ(Eval(verb), TCL_OK) << verb << ": " << Result();
        const std::string runs = Exists("svn-runs") ? ReadFile("svn-runs") : std::string();
        EXPECT_TRUE(gHas(runs, "propget")) << verb << ": " << runs;
        // The wait for the slow question outlasted the notice's delay: the
        // window thread showed it, and it is gone.
        EXPECT_GE(notices.shown, 1) << verb;
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->objectName() == qor::gui::TSvnWaitNotice::mfcsNoticeName && widget->isVisible())
                << verb;
        if (!gHas(verb, "libdefs"))
            EXPECT_EQ(ReadFile("wc/" + file), "bob\n") << verb;
        else
            EXPECT_TRUE(gHas(ReadFile("wc/lib.defs"), "# bob " + std::to_string(n))) << verb;
    }
}

// The window thread's wait for the slow question can be cancelled: the
// worker's run is stopped (the stand-in never reaches its end), the update
// stays done, and the answer says what was not asked.
TEST_F(TVcsSlowServerTest, CancelOfTheWaitForTheWorkerStopsItsRun)
{
    ManageAll();
    Serve();
    BobCommits("lib1/top/layout/bob.txt", "bob\n");
    const std::string real = QStandardPaths::findExecutable("svn").toStdString();
    ASSERT_FALSE(real.empty());
    WriteFile("bin/svn", "#!/bin/sh\nif [ \"$1\" = propget ]; then sleep 120; echo done >> " + Quote(Path("propget")) +
                             "; fi\nexec " + Quote(real) + " \"$@\"\n");
    fs::permissions(Path("bin/svn"), fs::perms::owner_all);
    const qor::test::TScopedEnv path("PATH", Path("bin") + ":" + std::getenv("PATH"));
    const TNoticeCounter notices(true);
    ASSERT_EQ(Eval("view update -views {{lib1 top layout}}"), TCL_OK) << Result();
    EXPECT_GE(notices.shown, 1);
    EXPECT_TRUE(gHas(Result(), "updated to r")) << Result();
    EXPECT_TRUE(gHas(Result(), "externals the objects define was not asked")) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/bob.txt"), "bob\n");
    EXPECT_FALSE(Exists("propget"));
}

} // namespace
} // namespace qor::cmd::test
