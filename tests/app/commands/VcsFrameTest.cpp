// The Version Control tab's commands on the real main window with a real
// Subversion repository: each opens our dialog (found by object name), and
// what it decides reaches the model as a command text on the command road.
#include "AppTestSupport.h"
#include "EventSpy.h"
#include "tests/foundation/Typing.h"

#include "app/commands/CommandIds.h"
#include "app/frame/CommandInput.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "command/CommandEngine.h"
#include "command/TclQuoting.h"
#include "dialogs/vcs/CommitDialog.h"
#include "dialogs/vcs/HistoryDialog.h"
#include "dialogs/vcs/NewWorkingCopyDialog.h"
#include "dialogs/vcs/VcsDialogIds.h"
#include "foundation/BrowseEdit.h"
#include "foundation/ModalDialog.h"
#include "panes/CommandTable.h"
#include "platform/core/TCore.h"
#include "platform/vcs/SvnProcess.h"
#include "platform/vcs/VcsHelpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <tcl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <signal.h>

namespace qor::gui::test {
namespace {

// Fixture that gives each test a freshly started application and a new file-based Subversion
// repository with an empty trunk. Trigger records the object name of every dialog a window command
// opens in m_dialogs. Tests compare the last entry with a dialog's template id to learn which
// dialog appeared, or compare the vector's size before and after to show that none did.
class VcsFrameTest : public ::testing::Test {
protected:
    // The core singleton is reset before the app starts, so no model state from an earlier test is
    // seen. Any failed ASSERT here ends SetUp, and the test body is not run.
    void SetUp() override
    {
        // Skipping rather than failing keeps machines without the client usable; every test of
        // this fixture needs svn, either directly or through the working copy commands.
        if (!qvcs::svn::gIsSvnAvailable())
            GTEST_SKIP() << "the Subversion client (svn) is not installed; scripts/deps installs it";
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        QProcess admin;
        // svnadmin gets up to 60000 ms; a timeout or a nonzero exit code fails setup.
        admin.start("svnadmin", {"create", QString::fromStdString(m_fixture.Path("repo"))});
        ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0);
        m_url = "file://" + m_fixture.Path("repo") + "/trunk";
        // The trailing "@" gives an explicit peg revision, so an "@" inside the path is not read
        // as one. "--" ends the options, so a path beginning with "-" is not taken as a flag.
        // Every direct svn call below follows the same pattern.
        ASSERT_TRUE(
            qvcs::svn::gRunSvn({"mkdir", "-m", "trunk", "--", QString::fromStdString(m_url + "@")}).Succeeded());
    }
    void TearDown() override
    {
        // The app is destroyed before the core is reset, so it goes down while the core it used
        // still exists.
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }

    // Runs a command text through the application as if typed, with its result logged, and returns
    // the Tcl code (TCL_OK or TCL_ERROR).
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }
    // Quotes a value for a command text with the same routine the application uses. Paths with
    // spaces or brackets then arrive as one word, and expected log lines built here match whatever
    // quoting that routine picks.
    std::string Quote(const std::string& text) { return gTclSanitizeInputU(CStringU(text)).GetBytes(); }
    TCommandTable& Table() { return m_app->GetMainFrame()->GetCommandTable(); }
    // The application-wide log the tests search. In the checks below, level 4 holds command texts,
    // level 3 failures and level 2 warnings.
    const qlog::TLog& Log() { return *qlog::TLog::GetApplicationLog(); }

    /// Runs a window command under an answerer of the dialog it opens.
    bool Trigger(unsigned id, const std::function<void(QDialog&)>& answer = {})
    {
        // The answerer lives only for this call. Each modal dialog opened meanwhile first has its
        // object name recorded, and only then receives the test's answer, if one was given.
        TModalDialogAnswerer answerer([&](QDialog& dialog) {
            m_dialogs.push_back(dialog.objectName().toStdString());
            if (answer)
                answer(dialog);
        });
        // Enabled states are brought up to date before Execute, because whether a command runs
        // depends on the selection and VC state left by earlier commands.
        Table().UpdateNow();
        return Table().Execute(id);
    }

    /// The views table's row of the view, as "window dump" writes it.
    std::string ViewRow()
    {
        // The dump is written to a file and read back. Each row holds the requested attributes,
        // comma-separated, in this order: View, VC Status, Version, Repo Locked By, Branch.
        const std::string out = m_fixture.Path("dump.txt");
        EXPECT_EQ(Run("window dump -viewspane -attributes {View {VC Status} Version {Repo Locked By} Branch} "
                      "-output " +
                      Quote(out)),
                  TCL_OK);
        std::ifstream file(out);
        std::string line;
        // Returns the first row whose first field is "layout"; rfind at position 0 is a
        // starts-with test. For example, "layout,normal,2,,trunk" means status normal, version 2,
        // no lock holder, branch trunk.
        while (std::getline(file, line))
            if (line.rfind("layout,", 0) == 0)
                return line;
        // A missing row yields a marker rather than an empty string, so a failed comparison shows
        // plainly.
        return "<no row>";
    }

    /// A working copy made through the New Working Copy sheet, holding one
    /// library with a view, opened.
    void MakeWorkingCopyWithDesign()
    {
        // The working copy lives at "wc" under the fixture directory; later writes reach it
        // through relative paths such as "wc/lib1/...".
        const std::string wc = m_fixture.Path("wc");
        // The sheet is switched to its Subversion page before typing. Fields are found by their
        // numeric ids used as object names, and both the URL edit and the path edit sit under the
        // Subversion page widget.
        ASSERT_TRUE(Trigger(cmd::cNewWorkingCopy, [&](QDialog& dialog) {
            auto* sheet = static_cast<TNewWorkingCopyDialog*>(&dialog);
            sheet->SetPage(TNewWorkingCopyDialog::eSubversion);
            typing::gTypeInto(dialog.findChild<QWidget*>(QString::number(cIdSvnPage))
                                  ->findChild<QLineEdit*>(QString::number(cIdSvnUrl)),
                              QString::fromStdString(m_url));
            typing::gTypeInto(dialog.findChild<QWidget*>(QString::number(cIdSvnPage))
                                  ->findChild<TBrowseEdit*>(QString::number(cIdWorkingCopyPath))
                                  ->Edit(),
                              QString::fromStdString(wc));
            dialog.accept();
        }));
        // The recorded object name must be the New Working Copy sheet's template id.
        ASSERT_EQ(m_dialogs.back(), std::to_string(TNewWorkingCopyDialog::cTemplateId));
        // Only the start of the logged command is matched, because the rest carries the URL and
        // the remaining fields.
        EXPECT_TRUE(gHasLineContaining(Log(), 4, "workingcopy new -path " + Quote(wc) + " -vcstype svn -url"));
        // A .svn folder shows the checkout really ran on disk.
        ASSERT_TRUE(std::filesystem::exists(wc + "/.svn"));
        std::filesystem::create_directories(wc + "/lib1");
        // The definitions file maps lib1 to the lib1 folder. After the open, cell top and view
        // layout are added, so every caller gets the same design: view {lib1 top layout}, not yet
        // managed.
        m_fixture.WriteFile("wc/lib.defs", "DEFINE lib1 lib1\n");
        ASSERT_EQ(Run("libdefs open -path " + Quote(wc + "/lib.defs")), TCL_OK);
        ASSERT_EQ(Run("cell new -name top -inlibrary lib1"), TCL_OK);
        ASSERT_EQ(Run("view new -name layout -incell {lib1 top} -type layout"), TCL_OK);
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    std::string m_url;
    std::vector<std::string> m_dialogs;
};

// Walks the tab's commands in order on one library and its view: manage, refresh, commit, lock and
// unlock, history, export and revert. After each step the test checks the logged command text, the
// Views row, or both.
TEST_F(VcsFrameTest, ManageCommitRefreshLockHistoryAndExportFromTheVersionControlTab)
{
    MakeWorkingCopyWithDesign();
    ASSERT_EQ(Run("window activate -librariespane"), TCL_OK);
    ASSERT_EQ(Run("window select -librariespane {lib1}"), TCL_OK);
    // Manage on the selected unmanaged library opens the commit dialog for a message. The message
    // becomes -description and is braced because it holds a space.
    ASSERT_TRUE(Trigger(cmd::cManage, [](QDialog& dialog) {
        typing::gTypeInto(dialog.findChild<QPlainTextEdit*>(QString::number(qvcs_ctrl::cIdCommitMessage)),
                          QStringLiteral("first version"));
        dialog.accept();
    }));
    EXPECT_EQ(m_dialogs.back(), std::to_string(qvcs_ctrl::CCommitDialog::cTemplateId));
    EXPECT_TRUE(gHasLine(Log(), 4, "library manage -libraries lib1 -description {first version}"));

    // Everything selected is managed now: a warning, and no dialog.
    const std::size_t dialogs = m_dialogs.size();
    // No answer is passed. If a dialog did open, its name would still be recorded and the count
    // would grow.
    ASSERT_TRUE(Trigger(cmd::cManage));
    EXPECT_EQ(m_dialogs.size(), dialogs);
    EXPECT_TRUE(gHasLine(Log(), 2, "There are no unmanaged objects selected."));

    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    ASSERT_EQ(Run("window select -viewspane {{lib1 top layout}}"), TCL_OK);
    ASSERT_TRUE(Trigger(cmd::cVcsRefresh));
    // Version 2, because SetUp's trunk mkdir is revision 1 and the manage commit is revision 2.
    EXPECT_EQ(ViewRow(), "layout,normal,2,,trunk");

    // A new file inside the view's folder makes the view show as modified once it is refreshed.
    m_fixture.WriteFile("wc/lib1/top/layout/shapes.txt", "rectangle\n");
    ASSERT_TRUE(Trigger(cmd::cVcsRefresh));
    EXPECT_EQ(ViewRow(), "layout,modified,2,,trunk");

    // Commit with "keep lock" cleared. The one-word message "shapes" is logged unbraced, and the
    // commit makes revision 3.
    ASSERT_TRUE(Trigger(cmd::cCommit, [](QDialog& dialog) {
        typing::gTypeInto(dialog.findChild<QPlainTextEdit*>(QString::number(qvcs_ctrl::cIdCommitMessage)),
                          QStringLiteral("shapes"));
        dialog.findChild<QCheckBox*>(QString::number(qvcs_ctrl::cIdCommitKeepLock))->setChecked(false);
        dialog.accept();
    }));
    EXPECT_TRUE(gHasLine(Log(), 4, "view commit -views {{lib1 top layout}} -description shapes"));
    EXPECT_EQ(ViewRow(), "layout,normal,3,,trunk");

    // Locking puts the VC user name, as gGetVcsUsername returns it, into the fourth field;
    // unlocking empties that field again.
    ASSERT_TRUE(Trigger(cmd::cRepoLock));
    EXPECT_EQ(ViewRow(), "layout,normal,3," + gToStandardUtf8(qvcs_ctrl::gGetVcsUsername()) + ",trunk");
    ASSERT_TRUE(Trigger(cmd::cRepoUnlock));
    EXPECT_EQ(ViewRow(), "layout,normal,3,,trunk");

    int versions = -1;
    // The history table should list two versions of the view: revisions 2 and 3, the ones that
    // changed it.
    ASSERT_TRUE(Trigger(cmd::cHistory, [&](QDialog& dialog) {
        versions = dialog.findChild<QTableWidget*>(QString::number(qvcs_ctrl::cIdHistoryVersions))->rowCount();
        dialog.accept();
    }));
    EXPECT_EQ(m_dialogs.back(), std::to_string(qvcs_ctrl::CHistoryDialog::cTemplateId));
    EXPECT_EQ(versions, 2);

    // The last row is the oldest, version 2, and it is exported under a new name. The new view
    // exists in the core but has no shapes.txt, because that file arrived only in version 3.
    ASSERT_TRUE(Trigger(cmd::cExport, [](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QString::number(qvcs_ctrl::cIdHistoryVersions));
        table->selectRow(table->rowCount() - 1); // the oldest: version 2
        typing::gTypeInto(dialog.findChild<QLineEdit*>(QString::number(qvcs_ctrl::cIdHistoryNewName)), "layout_r2");
        dialog.accept();
    }));
    EXPECT_TRUE(gHasLine(Log(), 4, "view export -view {lib1 top layout} -version 2 -name layout_r2"));
    EXPECT_TRUE(qor::core::TCore::GetInstance().FindView("lib1", "top", "layout_r2"));
    EXPECT_FALSE(std::filesystem::exists(m_fixture.Path("wc/lib1/top/layout_r2/shapes.txt")));

    // A forced revert of the working view to version 2 removes shapes.txt, which version 2 did not
    // have.
    ASSERT_TRUE(Trigger(cmd::cRevert, [](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QString::number(qvcs_ctrl::cIdHistoryVersions));
        table->selectRow(table->rowCount() - 1);
        dialog.findChild<QCheckBox*>(QString::number(qvcs_ctrl::cIdHistoryForce))->setChecked(true);
        dialog.accept();
    }));
    EXPECT_TRUE(gHasLine(Log(), 4, "view revert -view {lib1 top layout} -version 2 -force"));
    EXPECT_FALSE(std::filesystem::exists(m_fixture.Path("wc/lib1/top/layout/shapes.txt")));
}

// The checkout of a managed design, opened, shows the Views table's
// version-control columns at once, before any refresh.
TEST_F(VcsFrameTest, AnOpenedCheckoutShowsItsColumnsBeforeAnyRefresh)
{
    MakeWorkingCopyWithDesign();
    // Managing the definitions file and then the library commits both, so the checkout at wc2
    // holds the whole design. Revision 1 is trunk, 2 the definitions file and 3 the library, which
    // is why the expected version is 3.
    ASSERT_EQ(Run("libdefs manage -description first"), TCL_OK);
    ASSERT_EQ(Run("library manage -libraries lib1 -description lib"), TCL_OK);
    const std::string copy = m_fixture.Path("wc2");
    ASSERT_EQ(Run("workingcopy new -path " + Quote(copy) + " -vcstype svn -url " + Quote(m_url)), TCL_OK);
    ASSERT_EQ(Run("libdefs open -path " + Quote(copy + "/lib.defs")), TCL_OK);
    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    // Nothing between the open and this dump refreshes, so the version-control columns must have
    // been filled by the open itself.
    EXPECT_EQ(ViewRow(), "layout,normal,3,,trunk");
}

// The Version Control tab follows the status bar: with "No VC" (a design
// outside every working copy) its commands are disabled, all but New; the
// open of a checkout enables them.
TEST_F(VcsFrameTest, TheVersionControlCommandsFollowNoVc)
{
    // The design lives in a plain folder outside any working copy.
    std::filesystem::create_directories(m_fixture.Path("plain/libp"));
    m_fixture.WriteFile("plain/lib.defs", "DEFINE libp libp\n");
    ASSERT_EQ(Run("libdefs open -path " + Quote(m_fixture.Path("plain/lib.defs"))), TCL_OK);
    ASSERT_EQ(Run("cell new -name top -inlibrary libp"), TCL_OK);
    ASSERT_EQ(Run("view new -name layout -incell {libp top} -type layout"), TCL_OK);
    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    ASSERT_EQ(Run("window select -viewspane {{libp top layout}}"), TCL_OK);
    // The status bar's VC indicator is found by its numeric id used as object name.
    const auto* indicator = m_app->GetMainFrame()->findChild<QLabel*>(QString::number(cIndicatorPrimaryVc));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->text(), QStringLiteral("No VC"));
    // States are read only after UpdateNow, so they match the current selection and the "No VC"
    // state.
    Table().UpdateNow();
    const unsigned commands[] = {cmd::cManage,       cmd::cUnmanage,      cmd::cRepoLock,  cmd::cRepoUnlock,
                                 cmd::cCommit,       cmd::cDiscard,       cmd::cVcsUpdate, cmd::cVcsRefresh,
                                 cmd::cVcsUpdateAll, cmd::cVcsRefreshAll, cmd::cHistory,   cmd::cExport,
                                 cmd::cRevert};
    // The id is streamed on failure to name the command that was wrongly enabled.
    for (unsigned id : commands)
        EXPECT_FALSE(Table().GetAction(id)->isEnabled()) << id;
    // New Working Copy must stay enabled, since it is the way into version control.
    EXPECT_TRUE(Table().GetAction(cmd::cNewWorkingCopy)->isEnabled());

    MakeWorkingCopyWithDesign();
    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    ASSERT_EQ(Run("window select -viewspane {{lib1 top layout}}"), TCL_OK);
    // Opening the checkout changes the indicator even though the earlier plain design was not
    // closed.
    EXPECT_NE(indicator->text(), QStringLiteral("No VC"));
    Table().UpdateNow();
    // Only the update, refresh and history commands are checked here; the view in the new working
    // copy has not been managed yet.
    for (unsigned id : {cmd::cVcsUpdate, cmd::cVcsRefresh, cmd::cVcsUpdateAll, cmd::cVcsRefreshAll, cmd::cHistory})
        EXPECT_TRUE(Table().GetAction(id)->isEnabled()) << id;
}

TEST_F(VcsFrameTest, TheSosPageFailsClearlyAndCancelRunsNothing)
{
    // Lines logged before this count are ignored, so only what the cancelled sheet produced is
    // examined.
    const std::size_t before = Log().GetMessageCount();
    ASSERT_TRUE(Trigger(cmd::cNewWorkingCopy, [](QDialog& dialog) { dialog.reject(); }));
    // No line logged after the cancel may start with "workingcopy"; a find result of 0 would mean
    // a command text was echoed.
    for (const TLogLine& line : gLogLines(Log(), before))
        EXPECT_NE(line.text.find("workingcopy"), 0u) << line.text;

    ASSERT_TRUE(Trigger(cmd::cNewWorkingCopy, [&](QDialog& dialog) {
        // The SOS page receives only a path and a server; the empty project shows up as {} in the
        // logged command.
        static_cast<TNewWorkingCopyDialog*>(&dialog)->SetPage(TNewWorkingCopyDialog::eCliosoft);
        typing::gTypeInto(dialog.findChild<QWidget*>(QString::number(cIdSosPage))
                              ->findChild<TBrowseEdit*>(QString::number(cIdWorkingCopyPath))
                              ->Edit(),
                          QString::fromStdString(m_fixture.Path("soswc")));
        typing::gTypeInto(dialog.findChild<QLineEdit*>(QString::number(cIdSosServer)), "server");
        dialog.accept();
    }));
    EXPECT_TRUE(gHasLineContaining(Log(), 4, "-vcstype sos -server server -project {}"));
    // The failure is logged at level 3, and no folder is left behind at the typed path.
    EXPECT_TRUE(gHasLine(Log(), 3, "Cliosoft SOS is not available on this system"));
    EXPECT_FALSE(std::filesystem::exists(m_fixture.Path("soswc")));

    // History of an object outside version control is refused without a dialog.
    MakeWorkingCopyWithDesign();
    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    ASSERT_EQ(Run("window select -viewspane {{lib1 top layout}}"), TCL_OK);
    const std::size_t dialogs = m_dialogs.size();
    // History on the unmanaged view must not open a dialog, so the recorded count stays the same.
    ASSERT_TRUE(Trigger(cmd::cHistory));
    EXPECT_EQ(m_dialogs.size(), dialogs);
}

TEST_F(VcsFrameTest, UnmanageReleasesItsReservationWhetherCancelledOrDone)
{
    MakeWorkingCopyWithDesign();
    // The library is managed by command rather than through a dialog, so the only dialog this test
    // records is the unmanage one.
    ASSERT_EQ(Run("library manage -libraries lib1 -description first"), TCL_OK);
    ASSERT_EQ(Run("window activate -librariespane"), TCL_OK);
    ASSERT_EQ(Run("window select -librariespane {lib1}"), TCL_OK);
    auto& core = qor::core::TCore::GetInstance();
    bool reservedWhileOpen = false;
    ASSERT_TRUE(Trigger(cmd::cUnmanage, [&](QDialog& dialog) {
        // Read inside the answer, while the dialog is still open, to see that the reservation is
        // held during the dialog.
        reservedWhileOpen = core.IsCheckedOut(core.FindLibrary("lib1"), true);
        dialog.reject();
    }));
    // Unmanage asks through the commit dialog.
    EXPECT_EQ(m_dialogs.back(), std::to_string(qvcs_ctrl::CCommitDialog::cTemplateId));
    EXPECT_TRUE(reservedWhileOpen);
    // After a cancel the reservation is released and no unmanage command is logged.
    EXPECT_FALSE(core.IsCheckedOut(core.FindLibrary("lib1"), true));
    EXPECT_FALSE(gHasLineContaining(Log(), 4, "library unmanage"));

    ASSERT_TRUE(Trigger(cmd::cUnmanage, [](QDialog& dialog) { dialog.accept(); }));
    EXPECT_TRUE(gHasLine(Log(), 4, "library unmanage -libraries lib1"));
    EXPECT_FALSE(core.IsCheckedOut(core.FindLibrary("lib1"), true));
    // Once the library is unmanaged, lib1 no longer appears in the repository's trunk listing.
    const auto listing = qvcs::svn::gRunSvn({"list", "--", QString::fromStdString(m_url + "@")});
    EXPECT_EQ(listing.out.toStdString().find("lib1"), std::string::npos) << listing.out.toStdString();
}

TEST_F(VcsFrameTest, NoPasswordOfAUrlReachesTheLogWhateverItHolds)
{
    // Each password has two marked halves: neither may appear anywhere.
    const char* const passwords[] = {"Zq9Wk7", "Zq9/Wk7", "Zq9 Wk7", "Zq9@Wk7", "Zq9:Wk7"};
    // Each password puts a different separator between the halves: none, slash, space, "@" and
    // colon. This exercises masking where the URL could be split in an unexpected place.
    for (const char* password : passwords) {
        // Port 1 on the loopback address is used for the server, and the checkout is expected to
        // fail there.
        const std::string url = std::string("svn://alice:") + password + "@127.0.0.1:1/repo";
        // The same working copy path serves every round; because each checkout fails, no .svn
        // folder ever appears.
        const std::string wc = m_fixture.Path("pw");
        ASSERT_TRUE(Trigger(cmd::cNewWorkingCopy, [&](QDialog& dialog) {
            static_cast<TNewWorkingCopyDialog*>(&dialog)->SetPage(TNewWorkingCopyDialog::eSubversion);
            typing::gTypeInto(dialog.findChild<QWidget*>(QString::number(cIdSvnPage))
                                  ->findChild<QLineEdit*>(QString::number(cIdSvnUrl)),
                              QString::fromStdString(url));
            typing::gTypeInto(dialog.findChild<QWidget*>(QString::number(cIdSvnPage))
                                  ->findChild<TBrowseEdit*>(QString::number(cIdWorkingCopyPath))
                                  ->Edit(),
                              QString::fromStdString(wc));
            dialog.accept();
        }));
        EXPECT_FALSE(std::filesystem::exists(wc + "/.svn")) << password;
        // The sheet's command was run (and failed) with the real address.
        EXPECT_TRUE(gHasLineContaining(Log(), 4, "workingcopy new -path " + Quote(wc))) << password;
        EXPECT_TRUE(gHasLineContaining(Log(), 3, "cannot check out")) << password;
        // A script's command, its result and its error alike.
        Run("set url " + Quote(url));
        Run("error " + Quote("failed at " + url));
    }
    // After all rounds, every log line is searched for either half. A password that was only
    // partly masked, or split at its separator, is still caught.
    for (const TLogLine& line : gLogLines(Log()))
        for (const char* half : {"Zq9", "Wk7"})
            EXPECT_EQ(line.text.find(half), std::string::npos) << line.text;
    // The masked form replaces the whole user and password part before "@" with "***".
    EXPECT_TRUE(gHasLineContaining(Log(), 4, "svn://***@127.0.0.1:1/repo"));
}

TEST_F(VcsFrameTest, AConflictedViewKeepsItsRowAndShowsTheConflict)
{
    MakeWorkingCopyWithDesign();
    // zz is a second view in the same cell, left untouched, so the test can show that one view's
    // conflict leaves the other row alone.
    ASSERT_EQ(Run("view new -name zz -incell {lib1 top} -type layout"), TCL_OK);
    m_fixture.WriteFile("wc/lib1/top/layout/shapes.txt", "base\n");
    ASSERT_EQ(Run("library manage -libraries lib1 -description first"), TCL_OK);
    const std::string other = m_fixture.Path("other");
    // A second checkout plays the other side. It commits "theirs" to shapes.txt while wc holds the
    // local text "mine", so an update of layout yields a text conflict.
    ASSERT_TRUE(
        qvcs::svn::gRunSvn({"checkout", "--", QString::fromStdString(m_url + "@"), QString::fromStdString(other)})
            .Succeeded());
    m_fixture.WriteFile("other/lib1/top/layout/shapes.txt", "theirs\n");
    ASSERT_TRUE(qvcs::svn::gRunSvn({"commit", "-m", "theirs", "--", QString::fromStdString(other + "@")}).Succeeded());
    m_fixture.WriteFile("wc/lib1/top/layout/shapes.txt", "mine\n");

    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    // Keeps only the layout and zz rows, in the order the dump writes them.
    auto rows = [&] {
        const std::string out = m_fixture.Path("rows.txt");
        EXPECT_EQ(Run("window dump -viewspane -attributes {View {VC Status}} -output " + Quote(out)), TCL_OK);
        std::ifstream file(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            if (line.rfind("layout,", 0) == 0 || line.rfind("zz,", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    ASSERT_EQ(Run("view refresh -views {{lib1 top layout} {lib1 top zz}}"), TCL_OK);
    // Before the update, layout is modified by the local edit and zz is normal.
    EXPECT_EQ(rows(), (std::vector<std::string>{"layout,modified", "zz,normal"}));
    // The update fails with TCL_ERROR because of the conflict. The layout row still stays in
    // place, now with status conflicted.
    EXPECT_EQ(Run("view update -views {{lib1 top layout}}"), TCL_ERROR);
    EXPECT_EQ(rows(), (std::vector<std::string>{"layout,conflicted", "zz,normal"}));
}

// An update reads the cell or library again from disk: its rows keep their
// places in the Views table and the library stays in the Categories pane,
// with what a colleague added to a category.
TEST_F(VcsFrameTest, AnUpdatedCellOrLibraryKeepsItsRowsAndItsCategories)
{
    MakeWorkingCopyWithDesign();
    // Adds cells alpha and omega, each with a layout and a schematic, next to top's layout: five
    // views in all.
    for (const char* cell : {"alpha", "omega"}) {
        ASSERT_EQ(Run(std::string("cell new -name ") + cell + " -inlibrary lib1"), TCL_OK);
        for (const char* view : {"layout", "schematic"})
            ASSERT_EQ(Run(std::string("view new -name ") + view + " -incell {lib1 " + cell + "} -type " + view),
                      TCL_OK);
    }
    ASSERT_EQ(Run("category new -name logic -inlibrary lib1 -addcells top"), TCL_OK);
    // The manage commit puts the cells and the category into trunk, so the other checkout below
    // starts with the same design.
    ASSERT_EQ(Run("library manage -libraries lib1 -description first"), TCL_OK);
    const std::string other = m_fixture.Path("other");
    ASSERT_TRUE(
        qvcs::svn::gRunSvn({"checkout", "--", QString::fromStdString(m_url + "@"), QString::fromStdString(other)})
            .Succeeded());
    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);
    // The whole dump, header included, is kept in order, because the test compares row positions
    // as well as contents.
    const auto rows = [&] {
        const std::string out = m_fixture.Path("rows.txt");
        EXPECT_EQ(Run("window dump -viewspane -attributes {Cell View} -output " + Quote(out)), TCL_OK);
        std::ifstream file(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    };
    const auto categories = [&] {
        const std::string out = m_fixture.Path("categories.txt");
        EXPECT_EQ(Run("window dump -categoriespane -output " + Quote(out)), TCL_OK);
        std::ifstream file(out);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::vector<std::string> before = rows();
    ASSERT_GE(before.size(), 5u);
    // The category must be present before any update, so that its later presence proves it
    // survived.
    ASSERT_NE(categories().find("logic"), std::string::npos) << categories();

    // The colleague changes a view of each cell and puts alpha into logic.
    int round = 0;
    // Each call increments round, so the committed text differs from the last commit, for example
    // "theirs 1" and then "theirs 2". Only round 1 appends "cell alpha" to the category file;
    // round 2 appends nothing and leaves the file unchanged.
    const auto colleagueCommits = [&] {
        ++round;
        for (const char* cell : {"top", "alpha", "omega"})
            m_fixture.WriteFile(("other/lib1/" + std::string(cell) + "/layout/shapes.txt").c_str(),
                                "theirs " + std::to_string(round) + "\n");
        std::ofstream(other + "/lib1/logic.Cat", std::ios::app) << (round == 1 ? "cell alpha\n" : "");
        for (const char* cell : {"top", "alpha", "omega"})
            qvcs::svn::gRunSvn({"add", "-q", "--force", "--", QString::fromStdString(other + "/lib1/" + cell + "@")});
        ASSERT_TRUE(
            qvcs::svn::gRunSvn({"commit", "-m", "theirs", "--", QString::fromStdString(other + "@")}).Succeeded());
    };
    colleagueCommits();
    // A cell update and then a library update must each leave the Views table exactly as before,
    // row order included.
    EXPECT_EQ(Run("cell update -cells {{lib1 alpha}}"), TCL_OK);
    EXPECT_EQ(rows(), before);
    colleagueCommits();
    EXPECT_EQ(Run("library update -libraries lib1"), TCL_OK);
    EXPECT_EQ(rows(), before);
    // After the library is read again, the Categories pane must still show lib1 and its category.
    const std::string tree = categories();
    EXPECT_NE(tree.find("lib1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("logic"), std::string::npos) << tree;
}

// A library added or copied after an update reads nothing again, yet the
// Libraries pane refills the tables from what it holds: each table row must
// be the model's current object, as svn sees it.
TEST_F(VcsFrameTest, AfterAnUpdateAndANewLibraryTheViewsTableMatchesSvnStatus)
{
    MakeWorkingCopyWithDesign();
    const std::string wc = m_fixture.Path("wc");
    m_fixture.WriteFile("wc/lib1/top/layout/shapes.txt", "base\n");
    ASSERT_EQ(Run("view new -name schematic -incell {lib1 top} -type schematic"), TCL_OK);
    // lib2 is created with a relative path and lands inside the working copy, as the write to
    // wc/lib2 below shows.
    ASSERT_EQ(Run("library new -name lib2 -path lib2"), TCL_OK);
    ASSERT_EQ(Run("cell new -name c -inlibrary lib2"), TCL_OK);
    ASSERT_EQ(Run("view new -name layout -incell {lib2 c} -type layout"), TCL_OK);
    m_fixture.WriteFile("wc/lib2/c/layout/shapes.txt", "base\n");
    ASSERT_EQ(Run("library manage -libraries {lib1 lib2} -description first"), TCL_OK);
    const std::string other = m_fixture.Path("other");
    ASSERT_TRUE(
        qvcs::svn::gRunSvn({"checkout", "--", QString::fromStdString(m_url + "@"), QString::fromStdString(other)})
            .Succeeded());
    ASSERT_EQ(Run("window activate -viewspane"), TCL_OK);

    // The Views table, header left out, sorted.
    const auto tableRows = [&] {
        const std::string out = m_fixture.Path("rows.txt");
        EXPECT_EQ(
            Run("window dump -viewspane -attributes {Library Cell View {VC Status} Version} -output " + Quote(out)),
            TCL_OK);
        std::ifstream file(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        // The header is dropped and the rows are sorted. The comparison with svnRows, whose rows
        // come out in std::map key order, then does not depend on the table's order.
        if (!lines.empty())
            lines.erase(lines.begin());
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // The same rows as `svn status -u -v` tells them: every versioned view
    // folder (three levels down) with "modified" when something in it is,
    // and the last revision that changed it, "*" when the head is newer.
    const auto svnRows = [&] {
        // -u asks the repository which items have newer revisions; -v lists every versioned item
        // with its revisions.
        const auto status = qvcs::svn::gRunSvn({"status", "-u", "-v", "--", QString::fromStdString(wc + "@")});
        EXPECT_TRUE(status.Succeeded());
        struct TView {
            bool modified = false, newer = false;
            long long changed = -1;
        };
        std::map<std::string, TView> views;
        std::vector<std::pair<std::string, std::string>> entries; // (path below wc, flags)
        std::istringstream text(status.out.toStdString());
        for (std::string line; std::getline(text, line);) {
            // Skips lines too short to hold the flag columns, as well as the "Status against
            // revision" trailer that -u adds.
            if (line.size() < 10 || line.rfind("Status against", 0) == 0)
                continue;
            // After the first nine flag columns come the working revision, the last-changed
            // revision, the author and the path. Column 0 holds the item state ('M' when modified)
            // and column 8 holds '*' when the head is newer.
            std::istringstream fields(line.substr(9));
            std::string working, changed, author, path;
            if (!(fields >> working >> changed >> author >> path) || path.rfind(wc + "/", 0) != 0)
                continue;
            const std::string relative = path.substr(wc.size() + 1);
            std::vector<std::string> parts;
            std::istringstream split(relative);
            for (std::string part; std::getline(split, part, '/');)
                parts.push_back(part);
            // Paths with fewer than three parts are skipped: a library folder or a cell folder.
            // Deeper paths fold into the view named by their first three parts.
            if (parts.size() < 3)
                continue;
            TView& view = views[parts[0] + "," + parts[1] + "," + parts[2]];
            // Only entries below the view folder count as edits. An 'M' on
            // wc/lib1/top/layout/shapes.txt marks lib1,top,layout as modified, while an 'M' on the
            // layout folder itself does not.
            view.modified = view.modified || (parts.size() > 3 && line[0] == 'M');
            view.newer = view.newer || line[8] == '*';
            // The view's version is the largest last-changed revision among its entries; a folder
            // at 3 holding a file changed at 4 gives 4.
            view.changed = std::max(view.changed, std::strtoll(changed.c_str(), nullptr, 10));
        }
        std::vector<std::string> rows;
        for (const auto& [name, view] : views)
            rows.push_back(name + "," + (view.modified ? "modified" : "normal") + "," + std::to_string(view.changed) +
                           (view.newer ? "*" : ""));
        return rows;
    };
    // Changes top's layout in lib1 and adds a new cell with a layout to lib2, then commits both
    // from the other checkout.
    const auto colleagueCommits = [&](const std::string& newCell, const std::string& text) {
        m_fixture.WriteFile("other/lib1/top/layout/shapes.txt", text);
        std::filesystem::create_directories(other + "/lib2/" + newCell + "/layout");
        m_fixture.WriteFile(("other/lib2/" + newCell + "/layout/shapes.txt").c_str(), text);
        ASSERT_TRUE(qvcs::svn::gRunSvn({"add", "-q", "--", QString::fromStdString(other + "/lib2/" + newCell + "@")})
                        .Succeeded());
        ASSERT_TRUE(
            qvcs::svn::gRunSvn({"commit", "-m", "theirs", "--", QString::fromStdString(other + "@")}).Succeeded());
    };

    // Each round adds a library to the open design in a different way: a new library, and a
    // managed copy of lib2.
    struct TRound {
        const char* newCell;
        const char* reload; // adds a library to the open design
    };
    for (const TRound& round : {TRound{"newc", "library new -name libX -path libX -tech local"},
                                TRound{"newd", "library copy -library lib2 -newname lib2c -path lib2c -manage"}}) {
        SCOPED_TRACE(round.reload);
        colleagueCommits(round.newCell, std::string(round.newCell) + "\n");
        // Before the update, the refreshed table must already mark the waiting change, as svn does
        // with "*".
        ASSERT_EQ(Run("workingcopy refresh"), TCL_OK);
        EXPECT_EQ(tableRows(), svnRows()); // their change is waiting
        ASSERT_EQ(Run("workingcopy update"), TCL_OK);
        // A library is added after the update, and the refreshed table must still match svn, new
        // cell row included.
        ASSERT_EQ(Run(round.reload), TCL_OK);
        ASSERT_EQ(Run("workingcopy refresh"), TCL_OK);
        const std::vector<std::string> rows = tableRows();
        EXPECT_EQ(rows, svnRows());
        // The new cell's row must be present and normal, for example "lib2,newc,layout,normal,".
        const std::string newRow = "lib2," + std::string(round.newCell) + ",layout,normal,";
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
            return row.rfind(newRow, 0) == 0;
        })) << newRow;
        // A local edit shows at once, whichever library it is in.
        m_fixture.WriteFile("wc/lib2/c/layout/shapes.txt", std::string("mine ") + round.newCell + "\n");
        ASSERT_EQ(Run("workingcopy refresh"), TCL_OK);
        EXPECT_EQ(tableRows(), svnRows());
        // The Libraries pane hands the tables the model's library as well.
        ASSERT_EQ(Run("window select -availablelibrariespane {lib2}"), TCL_OK);
        std::vector<std::string> lib2;
        for (const std::string& row : svnRows())
            if (row.rfind("lib2,", 0) == 0)
                lib2.push_back(row);
        // With lib2 selected, the table holds only lib2's rows, and they must still agree with
        // svn.
        EXPECT_EQ(tableRows(), lib2);
        ASSERT_EQ(Run("window select -availablelibrariespane {}"), TCL_OK);
        // The local edit is committed so the next round starts with lib2/c unmodified.
        ASSERT_EQ(Run("view commit -views {{lib2 c layout}} -description mine"), TCL_OK);
    }
}

TEST_F(VcsFrameTest, AStalledClientCanBeCancelledAndNothingElseRunsMeanwhile)
{
    MakeWorkingCopyWithDesign();
    ASSERT_EQ(Run("library manage -libraries lib1 -description first"), TCL_OK);
    // A client that stalls on update, as against a server that never
    // answers; everything else goes to the real one.
    const std::string pidFile = m_fixture.Path("stalled.pid");
    const std::string script = m_fixture.Path("svn-stalls");
    // On "update", the script writes its own pid and then execs sleep, which keeps that pid, for
    // 60 seconds. Any other subcommand is passed to the real svn.
    m_fixture.WriteFile("svn-stalls", "#!/bin/sh\ncase \"$1\" in update) echo $$ > '" + pidFile +
                                          "'; exec sleep 60;; esac\nexec svn \"$@\"\n");
    // owner_all includes the execute bit, so the script can be run as the client.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The variable points the application's svn runs at the script. It is cleared right after the
    // command, so later runs use the real client.
    qputenv("CELLARIUM_SVN", QByteArray::fromStdString(script));

    int ticks = 0, otherClicks = 0;
    // A 5 ms timer counts event-loop ticks. Zero ticks during the command means timers were not
    // served while the client was awaited.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // A button outside the notice: zero clicks shows that input to other widgets was not delivered
    // during the wait.
    QPushButton other("elsewhere");
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    other.show();
    // When the notice shows: a click elsewhere, then one on Cancel.
    bool noticeShown = false;
    // On the notice's first Show event, the spy clicks the outside button and then Cancel;
    // noticeShown keeps this from running twice.
    TEventSpy spy([&](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::Show || watched->objectName() != "svnWaitNotice" || noticeShown)
            return;
        noticeShown = true;
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::mouseClick(static_cast<QWidget*>(watched)->findChild<QPushButton*>("svnWaitCancel"), Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    const int code = Run("view update -views {{lib1 top layout}}");
    const int ticksDuring = ticks;
    qunsetenv("CELLARIUM_SVN");
    EXPECT_EQ(code, TCL_ERROR);
    // Ending within 30000 ms, well under the script's 60-second sleep, shows the wait ended
    // through Cancel.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(ticksDuring, 0);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(gHasLineContaining(Log(), 3, "svn update was cancelled; nothing after it was done"));
    // The stalled client is gone.
    std::ifstream pid(pidFile);
    int number = 0;
    ASSERT_TRUE(pid >> number);
    // Signal 0 only probes: a nonzero return means no such process exists, so the stalled client
    // was ended.
    EXPECT_NE(::kill(number, 0), 0);
}

TEST_F(VcsFrameTest, ACommandPaintsTheLogOnceHoweverManyLinesItLogs)
{
    MakeWorkingCopyWithDesign();
    // Forty extra views, v0 to v39, so a workingcopy refresh logs at least 41 VCSINF lines once
    // layout is counted.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(Run("view new -name v" + std::to_string(i) + " -incell {lib1 top} -type layout"), TCL_OK);
    ASSERT_EQ(Run("library manage -libraries lib1 -description first"), TCL_OK);
    TMainFrame* frame = m_app->GetMainFrame();
    // The frame must be shown and exposed; otherwise the display receives no paint events to
    // count.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QWidget* display = frame->GetCommandInput()->GetDisplay()->viewport();
    ASSERT_TRUE(display->isVisible());
    // Paints left over from showing the frame are drained before counting starts.
    QCoreApplication::processEvents();
    int paints = 0;
    const TEventSpy spy([&](QObject* watched, QEvent* event) {
        if (watched == display && event->type() == QEvent::Paint)
            ++paints;
    });
    // Resets the paint count and returns how many lines from the given source the command logged.
    const auto linesOf = [&](const std::string& command, const std::string& source) {
        const std::size_t before = Log().GetMessageCount();
        paints = 0;
        EXPECT_EQ(Run(command), TCL_OK) << command;
        int lines = 0;
        for (const TLogLine& line : gLogLines(Log(), before))
            lines += line.source == source;
        return lines;
    };
    // The command's echo as it starts, its records as one batch, its result.
    for (const char* command : {"workingcopy refresh", "view refresh -views {{lib1 top v0} {lib1 top v1}}"}) {
        EXPECT_GE(linesOf(command, "VCSINF"), 2) << command;
        // However many lines a command logs, the display is painted no more than three times.
        EXPECT_LE(paints, 3) << command;
    }
    // The bound holds for the large refresh too: 41 or more lines, at most three paints.
    EXPECT_GE(linesOf("workingcopy refresh", "VCSINF"), 41);
    EXPECT_LE(paints, 3);
    // What a command logged is on the screen when it has ended.
    EXPECT_TRUE(
        frame->GetCommandInput()->GetDisplayedText().contains(QString::fromStdString(gLogLines(Log()).back().text)));
}

// A script that runs long shows its output as it goes, not when it ends.
TEST_F(VcsFrameTest, WhatARunningScriptPutsIsPaintedBeforeTheScriptEnds)
{
    TMainFrame* frame = m_app->GetMainFrame();
    frame->ShowBackstage(false); // the log is under it
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TCommandInput* input = frame->GetCommandInput();
    QWidget* display = input->GetDisplay()->viewport();
    ASSERT_TRUE(display->isVisible());
    QCoreApplication::processEvents();
    // Whether a paint of the display showed the line, and what the script
    // saw when it asked, half-way.
    bool paintedFirst = false;
    // The spy records whether any paint of the display showed the script's first line.
    const TEventSpy spy([&](QObject* watched, QEvent* event) {
        if (watched == display && event->type() == QEvent::Paint)
            paintedFirst = paintedFirst || input->GetDisplayedText().contains(QStringLiteral("first of the script"));
    });
    // Shared with the Tcl command through client data: the pointer to the spy's flag, the value of
    // that flag when the command ran, and how many times it ran.
    struct TProbe {
        bool* painted;
        bool seen = false;
        int calls = 0;
    } probe{&paintedFirst};
    // No delete procedure is given because probe lives on this stack frame; the command is removed
    // before the test returns.
    Tcl_CreateObjCommand(
        TCommandEngine::GetInstance()->GetInterp(), "probe_screen",
        [](ClientData data, Tcl_Interp*, int, Tcl_Obj* const*) {
            auto* p = static_cast<TProbe*>(data);
            // Copies the paint flag at the moment the script calls probe_screen, which is before
            // the script ends.
            p->seen = *p->painted;
            ++p->calls;
            return TCL_OK;
        },
        &probe, nullptr);
    for (const char* name : {"short.tcl", "loop.tcl"}) {
        SCOPED_TRACE(name);
        paintedFirst = false;
        // The short script puts a line, probes and puts again. The loop script first writes 200
        // lines, so the probed line follows a large amount of output.
        const std::string body = std::string(name) == "short.tcl"
                                     ? "puts {first of the script}\nprobe_screen\nputs {last of the script}\n"
                                     : "for {set i 0} {$i < 200} {incr i} {puts \"line $i\"}\n"
                                       "puts {first of the script}\nprobe_screen\n";
        const std::string script = m_fixture.WriteFile(name, body);
        ASSERT_EQ(Run("source " + Quote(script)), TCL_OK);
        EXPECT_TRUE(probe.seen) << "the line was on the screen while the script still ran";
    }
    // One call per script.
    EXPECT_EQ(probe.calls, 2);
    EXPECT_TRUE(input->GetDisplayedText().contains(QStringLiteral("line 199")));
    // Removed while probe still exists, so the interpreter keeps no pointer to this stack frame.
    Tcl_DeleteCommand(TCommandEngine::GetInstance()->GetInterp(), "probe_screen");
}

// Builds the sheet's command text directly from fields, with no dialog: page 0 is Subversion and
// page 1 is SOS.
TEST(VcsSheetCommand, ValuesAreQuotedAndTheSosPageIgnoresSubversionFields)
{
    TWorkingCopyFields fields;
    // Empty fields still appear, each as {}.
    EXPECT_EQ(gBuildWorkingCopyCommand(0, fields).GetBytes(),
              "workingcopy new -path {} -vcstype svn -url {} -username {}");
    fields.path = "/home/me/my work";
    fields.url = "svn://host/r [x]";
    fields.userName = "me";
    // Values with a space or a bracket are braced; a plain word such as "me" is not.
    EXPECT_EQ(gBuildWorkingCopyCommand(0, fields).GetBytes(),
              "workingcopy new -path {/home/me/my work} -vcstype svn -url {svn://host/r [x]} -username me");
    fields.server = "s";
    // On page 1 the url and username are left out, and the server and project are used instead.
    EXPECT_EQ(gBuildWorkingCopyCommand(1, fields).GetBytes(),
              "workingcopy new -path {/home/me/my work} -vcstype sos -server s -project {}");
}

} // namespace
} // namespace qor::gui::test
