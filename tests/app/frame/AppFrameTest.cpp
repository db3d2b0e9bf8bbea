// The main frame inside a running application: panes, command states, the
// log hand-back, looks and the settings kept in the profile.
#include "AppTestSupport.h"
#include "EventSpy.h"
#include "tests/foundation/Typing.h"

#include "app/backstage/Backstage.h"
#include "app/commands/CommandIds.h"
#include "app/frame/CommandInput.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/LookPalette.h"
#include "app/frame/LookTables.h"
#include "app/frame/MainFrame.h"
#include "command/CommandEngine.h"
#include "command/TclQuoting.h"
#include "foundation/Profile.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/kit/BackstageView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <tcl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace qor::gui::test {
namespace {

TEST(FrameTest, FirstStartHasTheDefaultArrangement)
{
    // Start returns the running app, and Started is asserted straight after so that a failed
    // startup ends the test before the frame is used.
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();

    EXPECT_EQ(frame->GetLook(), cDefaultLook);
    for (unsigned id : {cPaneLibraries, cPaneCategories, cPaneCommandLine, cPaneProperties}) {
        TDockingPane* pane = frame->FindPane(id);
        ASSERT_NE(pane, nullptr) << id;
        // Each pane's objectName is its id as decimal text. QMainWindow::restoreState matches dock
        // widgets by objectName, so this naming is what lets a saved layout find the panes again.
        EXPECT_EQ(pane->objectName(), QString::number(id));
        EXPECT_FALSE(pane->IsClosed()) << id;
    }
    EXPECT_EQ(frame->dockWidgetArea(frame->FindPane(cPaneLibraries)), Qt::LeftDockWidgetArea);
    // tabifiedDockWidgets lists the other panes in the same tab group, so Categories shares the
    // left area with Libraries as a tab rather than getting a separate dock.
    EXPECT_EQ(frame->tabifiedDockWidgets(frame->FindPane(cPaneLibraries)).value(0), frame->FindPane(cPaneCategories));
    EXPECT_EQ(frame->dockWidgetArea(frame->FindPane(cPaneProperties)), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->FindPane(cPaneCommandLine)), Qt::BottomDockWidgetArea);
    // The Libraries pane offers no close button. This matches it having no command state in the
    // notification test below.
    EXPECT_FALSE(frame->FindPane(cPaneLibraries)->features() & QDockWidget::DockWidgetClosable);

    // For a pane id, GetCommandState reports whether that pane is open. The tests below show it
    // turning false when the pane is closed and true again when it is reopened.
    for (unsigned id : {cPaneCategories, cPaneCommandLine, cPaneProperties})
        EXPECT_TRUE(frame->GetCommandState(id)) << id;
    // On a first start with nothing opened, each of these commands reports false.
    for (unsigned id : {cmd::cShowFiles, cmd::cOpen, cmd::cRepoLock, cmd::cRepoUnlock, cmd::cManage, cmd::cUnmanage,
                        cmd::cCommit, cmd::cDiscard})
        EXPECT_FALSE(frame->GetCommandState(id)) << id;

    ASSERT_NE(frame->GetCommandInput(), nullptr);
    // The log display above the command line is drawn without a frame.
    EXPECT_EQ(frame->GetCommandInput()->GetDisplay()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(frame->FindPane(cPaneCommandLine)->widget(), frame->GetCommandInput());
    // The backstage covers the window at first and has the keys; back from
    // it, typing starts in the command line.
    ASSERT_TRUE(frame->IsBackstageShown());
    // Focus is on the backstage view while it covers the window. Hiding it moves focus to the
    // command line's edit field, so typed keys go there.
    EXPECT_EQ(frame->focusWidget(), frame->GetBackstage()->GetView());
    frame->ShowBackstage(false);
    EXPECT_EQ(frame->focusWidget(), frame->GetCommandInput()->GetCommandLine());

    // Exactly three tabs. Index 1's title is not checked here; the ActiveTab test selects that tab
    // with "window activate -cellspane".
    ASSERT_EQ(frame->GetTabs()->count(), 3);
    EXPECT_EQ(frame->GetTabs()->tabText(0), QStringLiteral("Libraries"));
    EXPECT_EQ(frame->GetTabs()->tabText(2), QStringLiteral("Views"));
    // The status bar indicators are found, like the panes, by their numeric id as object name.
    EXPECT_EQ(frame->findChild<QLabel*>(QString::number(cIndicatorPrimaryVc))->text(), QStringLiteral("No VC"));
    EXPECT_EQ(frame->findChild<QLabel*>(QString::number(cIndicatorSelection))->text(),
              QStringLiteral("0 selected / 0 visible / 0 total"));
}

// A closed command line pane stays closed for info messages and successful commands. An error
// result or a warning message opens it again and sets its toggle back to true.
TEST(FrameTest, WarningsAndErrorsReopenAClosedCommandLinePane)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    TDockingPane* pane = frame->FindPane(cPaneCommandLine);

    pane->close(); // as the user's close button does
    EXPECT_TRUE(pane->IsClosed());
    EXPECT_FALSE(frame->GetCommandState(cPaneCommandLine));

    // An info-level message alone must not bring the pane back.
    app->GetLog()->Add(
        qlog::TLogMessage(CStringU("QOR"), CStringU("just so"), 1, qlog::eLogInfo, CStringU(), 0, false));
    EXPECT_TRUE(pane->IsClosed());
    app->ExecuteCommand(CStringU("set x 1"), eResultLogged);
    EXPECT_TRUE(pane->IsClosed());

    // Tcl's error command makes the command return TCL_ERROR. Logging that failure is what reopens
    // the pane.
    EXPECT_EQ(app->ExecuteCommand(CStringU("error boom"), eResultLogged), TCL_ERROR);
    EXPECT_FALSE(pane->IsClosed());
    EXPECT_TRUE(frame->GetCommandState(cPaneCommandLine));

    pane->close();
    // A warning is enough to reopen the pane; no command needs to fail.
    app->GetLog()->Add(
        qlog::TLogMessage(CStringU("VCS"), CStringU("careful"), 1, qlog::eLogWarning, CStringU(), 0, false));
    EXPECT_FALSE(pane->IsClosed());
    EXPECT_TRUE(frame->GetCommandState(cPaneCommandLine));
}

// A status tip carrying the translatable marker is shown without the marker. An empty tip, as sent
// when the pointer leaves, puts "Ready" back.
TEST(FrameTest, StatusPromptsAreTranslatedAndAnEmptyOneShowsReady)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    EXPECT_NE(frame->GetListener(), nullptr);
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));

    QStatusTipEvent prompt(QStringLiteral("__$$Translatable$$_Open the selected views"));
    QCoreApplication::sendEvent(frame, &prompt);
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Open the selected views"));
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(frame, &leave);
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
}

TEST(FrameTest, ClosingOtherPanesClearsOnlyTheirState)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    frame->FindPane(cPaneProperties)->close();
    EXPECT_FALSE(frame->GetCommandState(cPaneProperties));
    EXPECT_TRUE(frame->GetCommandState(cPaneCommandLine));
    frame->OnDockingPaneNotify(cPaneCategories, 2); // other notifications change nothing
    EXPECT_TRUE(frame->GetCommandState(cPaneCategories));
    frame->OnDockingPaneNotify(cPaneLibraries, cPaneNotifyClosed); // 206 has no state
    EXPECT_FALSE(frame->GetCommandState(cPaneLibraries));
}

TEST(FrameTest, TypedCommandsAreEchoedAnsweredAndKeptInTheHistory)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    app->GetMainFrame()->ShowBackstage(false); // the command line is under it
    TCommandInput* input = app->GetMainFrame()->GetCommandInput();
    // Taking the message count first lets gLogLines return only the lines this test adds.
    const std::size_t before = app->GetLog()->GetMessageCount();

    QLineEdit* line = input->GetCommandLine();
    // gTypeOver replaces whatever the field holds with the given text.
    typing::gTypeOver(line, QStringLiteral("expr {6 * 7}"));
    QTest::keyClick(line, Qt::Key_Return);
    typing::gTypeOver(line, QStringLiteral("   "));
    QTest::keyClick(line, Qt::Key_Return); // blanks only: nothing

    const std::vector<TLogLine> lines = gLogLines(*app->GetLog(), before);
    // Only two lines arrive: the echo of the command, then its result "42". The blank submission
    // adds nothing to the log.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, 4);
    EXPECT_EQ(lines[0].text, "expr {6 * 7}");
    EXPECT_EQ(lines[1].type, 1);
    EXPECT_EQ(lines[1].text, "42");
    // In the display, the echo carries a "> " prompt and the result follows on the next line.
    EXPECT_TRUE(input->GetDisplayedText().endsWith(QStringLiteral("> expr {6 * 7}\n42")));
    // The blank submission is not kept in the history either.
    EXPECT_EQ(input->GetHistory(), QStringList{QStringLiteral("expr {6 * 7}")});
}

// A command that prints nothing and takes its time (a wait, a lock): while it
// runs the user sees it was taken, not a field still holding it and "Ready".
TEST(FrameTest, WhileATypedCommandRunsItsEchoAndTheEmptiedFieldArePaintedAndTheStatusSaysSo)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    frame->ShowBackstage(false); // the command line is under it
    // Paint events are only delivered to a shown, exposed window. Without this the spy would never
    // fire and both flags would stay false.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TCommandInput* input = frame->GetCommandInput();
    QLineEdit* line = input->GetCommandLine();
    QWidget* display = input->GetDisplay()->viewport();
    typing::gTypeOver(line, QStringLiteral("probe_screen 1"));
    // Events left over from typing are handled before the spy exists, so it only sees paints that
    // follow Return.
    QCoreApplication::processEvents();

    // What was on the screen: painted since Return, and what the probe saw.
    struct TSeen {
        bool echoPainted = false, fieldPaintedEmpty = false;
    } painted, atProbe;
    QString statusAtProbe;
    int probes = 0;
    // The callback receives each watched object and its event; only paints count. A display paint
    // counts once its text ends with the echo, and a field paint counts once the field is empty.
    const TEventSpy spy([&](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::Paint)
            return;
        if (watched == display && input->GetDisplayedText().endsWith(QStringLiteral("> probe_screen 1")))
            painted.echoPainted = true;
        if (watched == line && line->text().isEmpty())
            painted.fieldPaintedEmpty = true;
    });
    // The std::function sits in a struct so that its address can travel as Tcl ClientData. The
    // captureless lambda below converts to the plain function pointer that Tcl_CreateObjCommand
    // wants.
    struct TProbe {
        std::function<void()> see;
    } probe{[&] {
        ++probes;
        atProbe = painted;
        statusAtProbe = frame->statusBar()->currentMessage();
    }};
    Tcl_Interp* interp = app->GetEngine()->GetInterp();
    // The delete proc is null because probe lives on this stack frame; Tcl must not free it.
    Tcl_CreateObjCommand(
        interp, "probe_screen",
        [](ClientData data, Tcl_Interp*, int, Tcl_Obj* const*) {
            static_cast<TProbe*>(data)->see();
            return TCL_OK;
        },
        &probe, nullptr);
    QTest::keyClick(line, Qt::Key_Return);
    // The command is removed right after Return, so the interpreter never keeps a pointer to probe
    // beyond this scope.
    Tcl_DeleteCommand(interp, "probe_screen");

    ASSERT_EQ(probes, 1);
    EXPECT_TRUE(atProbe.echoPainted) << "the echo is on the screen while the command runs";
    EXPECT_TRUE(atProbe.fieldPaintedEmpty) << "the field shows it took the command";
    // While running, the status names the command; once it returns, the status goes back to
    // "Ready".
    EXPECT_EQ(statusAtProbe.toStdString(), "Running: probe_screen 1");
    EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "Ready");
}

TEST(FrameTest, HistoryIsWalkedWithUpAndDown)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    app->GetMainFrame()->ShowBackstage(false); // the command line is under it
    TCommandInput* input = app->GetMainFrame()->GetCommandInput();
    for (const char* command : {"set a 1", "set b 2", "set b 2", "set c 3"})
        input->SubmitCommand(QString::fromLatin1(command));
    EXPECT_EQ(input->GetHistory().size(), 3); // a repeat of the last one is kept once

    QLineEdit* line = input->GetCommandLine();
    typing::gTypeOver(line, QStringLiteral("draft"));
    // Up from the draft starts at the newest entry and stops at the oldest. Down past the newest
    // entry brings back the unsubmitted draft.
    const std::vector<std::pair<Qt::Key, const char*>> walk = {
        {Qt::Key_Up, "set c 3"},   {Qt::Key_Up, "set b 2"},   {Qt::Key_Up, "set a 1"}, {Qt::Key_Up, "set a 1"},
        {Qt::Key_Down, "set b 2"}, {Qt::Key_Down, "set c 3"}, {Qt::Key_Down, "draft"}};
    for (const auto& [key, expected] : walk) {
        QTest::keyClick(line, key);
        EXPECT_EQ(line->text(), QString::fromLatin1(expected));
    }
}

TEST(FrameTest, EveryLookChangeShowsTheLogInTheNewColours)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    // Reads the foreground colour of the first fragment of the log display's first block. This is
    // text written before the look changed.
    const auto firstLineColour = [frame] {
        const QTextBlock block = frame->GetCommandInput()->GetDisplay()->document()->firstBlock();
        return block.begin().fragment().charFormat().foreground().color();
    };
    for (unsigned look : {32906u, 32914u, 32916u}) { // a light look, the dark one, another light one
        frame->OnApplicationLook(look);
        // Already-written log text takes the new palette's Text colour, so a look change recolours
        // old lines too, not only new ones.
        EXPECT_EQ(firstLineColour(), gLookPalette(look).color(QPalette::Text)) << look;
    }
}

TEST(FrameTest, DarkLookBorderRefreshesTheCommandLineOnce)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    // Each step holds the look to apply, the number of empty type-4 log lines that change must
    // add, and the look the frame must then report.
    struct TStep {
        unsigned look;
        std::size_t emptyActions;
        unsigned lookAfter;
    };
    // Tracing the steps: 32914 adds one empty line, and applying it again adds none. 32905 adds
    // one, while 32906 and 32916 add none. 12345 is not taken, and the look stays at 32906.
    const TStep steps[] = {{32914, 1, 32914}, {32914, 0, 32914}, {32905, 1, 32905},
                           {32906, 0, 32906}, {12345, 0, 32906}, {32916, 0, 32916}};
    for (const TStep& step : steps) {
        const std::size_t before = app->GetLog()->GetMessageCount();
        frame->OnApplicationLook(step.look);
        std::size_t emptyActions = 0;
        for (const TLogLine& line : gLogLines(*app->GetLog(), before))
            emptyActions += line.type == 4 && line.text.empty() ? 1 : 0;
        EXPECT_EQ(emptyActions, step.emptyActions) << step.look;
        EXPECT_EQ(frame->GetLook(), step.lookAfter) << step.look;
        // OnQueryDarkLook is true only when the look in force is cDarkLook.
        EXPECT_EQ(frame->OnQueryDarkLook(), step.lookAfter == cDarkLook);
    }
}

// Look, the show-files state, window geometry and a closed pane written at exit all return when
// the same fixture starts again.
TEST(FrameSettingsTest, WindowLookShowFilesAndPaneLayoutComeBack)
{
    TAppFixture fixture;
    const QRect rect(40, 30, 900, 640);
    {
        auto app = fixture.Start();
        ASSERT_TRUE(fixture.Started());
        TMainFrame* frame = app->GetMainFrame();
        frame->OnApplicationLook(32910);
        frame->SetShowFiles(true);
        frame->setGeometry(rect);
        frame->FindPane(cPaneProperties)->close();
        // ExitInstance is what writes the settings; the second Start on the same fixture reads
        // them back.
        app->ExitInstance();
    }
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    EXPECT_EQ(frame->GetLook(), 32910u);
    EXPECT_TRUE(frame->GetCommandState(cmd::cShowFiles));
    EXPECT_EQ(frame->geometry(), rect);
    EXPECT_TRUE(frame->FindPane(cPaneProperties)->IsClosed());
    EXPECT_FALSE(frame->GetCommandState(cPaneProperties));
    // Only the pane that was closed comes back closed; the command line pane is still open.
    EXPECT_FALSE(frame->FindPane(cPaneCommandLine)->IsClosed());
}

TEST(FrameSettingsTest, TheCurrentTabIsSavedAndComesBack)
{
    TAppFixture fixture;
    {
        auto app = fixture.Start();
        ASSERT_TRUE(fixture.Started());
        ASSERT_EQ(app->ExecuteCommand(CStringU("window activate -cellspane"), eResultLogged), TCL_OK);
        app->ExitInstance();
    }
    // The profile is read directly after exit, before restarting: the stored ActiveTab is the
    // index of the tab the command activated.
    EXPECT_EQ(
        TProfile(fixture.ProfileFile()).GetSectionInt(QStringLiteral("Settings"), QStringLiteral("ActiveTab"), -1), 1);
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    EXPECT_EQ(app->GetMainFrame()->GetTabs()->currentIndex(), 1);
}

TEST(FrameSettingsTest, OnlyAStoredTabOfTheThreeIsSelected)
{
    // Stored indexes 0 to 2 are shown as they are. Anything outside that range, above or negative,
    // falls back to tab 0.
    const std::pair<int, int> cases[] = {{2, 2}, {0, 0}, {3, 0}, {-1, 0}, {-7, 0}}; // stored, shown
    for (const auto& [stored, shown] : cases) {
        TAppFixture fixture;
        TProfile(fixture.ProfileFile())
            .WriteSectionInt(QStringLiteral("Settings"), QStringLiteral("ActiveTab"), stored);
        auto app = fixture.Start();
        ASSERT_TRUE(fixture.Started());
        EXPECT_EQ(app->GetMainFrame()->GetTabs()->currentIndex(), shown) << stored;
    }
}

// One value written to ApplicationLook and the look the frame must report after starting.
struct TStoredLookCase {
    int stored;
    unsigned expected;
};

class StoredLookTest : public testing::TestWithParam<TStoredLookCase> {};

TEST_P(StoredLookTest, OnlyAKnownNonZeroLookIsApplied)
{
    TAppFixture fixture;
    {
        TProfile profile(fixture.ProfileFile());
        profile.WriteSectionInt(QStringLiteral("Settings"), QStringLiteral("ApplicationLook"), GetParam().stored);
        profile.WriteSectionInt(QStringLiteral("Settings"), QStringLiteral("MainWindowTop"), 10); // the rest missing
    }
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    EXPECT_EQ(app->GetMainFrame()->GetLook(), GetParam().expected);
}

// 0, a negative value, 32904 and 40000 all leave the frame at 32913. Only 32913 and 32916 are
// taken as stored.
INSTANTIATE_TEST_SUITE_P(Looks, StoredLookTest,
                         testing::Values(TStoredLookCase{0, 32913}, TStoredLookCase{32913, 32913},
                                         TStoredLookCase{32916, 32916}, TStoredLookCase{32904, 32913},
                                         TStoredLookCase{-5, 32913}, TStoredLookCase{40000, 32913}));

// Only two of the window position keys are written, and the stored layout cannot be read. Neither
// must change the default geometry or pane placement.
TEST(FrameSettingsTest, PartialOrBrokenSettingsKeepTheDefaults)
{
    TAppFixture fixture;
    {
        TProfile profile(fixture.ProfileFile());
        profile.WriteSectionInt(QStringLiteral("Settings"), QStringLiteral("MainWindowTop"), 10);
        profile.WriteSectionInt(QStringLiteral("Settings"), QStringLiteral("MainWindowLeft"), 10);
        profile.WriteSectionBinary(QStringLiteral("Settings"), QStringLiteral("NormalLayout"), QByteArray("garbage"));
    }
    // A separate fresh fixture gives the geometry a clean start produces.
    TAppFixture fresh;
    auto reference = fresh.Start();
    const QRect defaultRect = reference->GetMainFrame()->geometry();
    // The reference app is ended before the app under test starts, so the two never run at once.
    reference.reset();

    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    EXPECT_EQ(app->GetMainFrame()->geometry(), defaultRect);
    // The unreadable layout leaves the command line pane docked at the bottom, as on a first
    // start.
    EXPECT_EQ(app->GetMainFrame()->dockWidgetArea(app->GetMainFrame()->FindPane(cPaneCommandLine)),
              Qt::BottomDockWidgetArea);
}

} // namespace
} // namespace qor::gui::test

namespace qor::gui::test {
namespace {

// The offer to reload a library definition file changed on disk by someone else.
class ReloadOfferTest : public testing::Test {
protected:
    // Creates the lib0 folder and a lib.defs that defines it, then starts the app and opens that
    // file. The path is put in braces so Tcl takes it as one word.
    void SetUp() override
    {
        std::filesystem::create_directories(m_fixture.Path("design/lib0"));
        const std::string libDefs = m_fixture.WriteFile("design/lib.defs", "DEFINE lib0 ./lib0\n");
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        ASSERT_EQ(m_app->ExecuteCommand(CStringU("libdefs open -path {" + libDefs + "}"), eResultLogged), TCL_OK);
        // m_path is the path as the app records it; every change notification below uses this
        // form.
        m_path = m_app->GetLoadedLibDefsPath();
        ASSERT_FALSE(m_path.IsEmpty());
    }

    // Counts every echoed "libdefs open -path" line in the whole log; rfind at position 0 is a
    // starts-with test. The one open done by SetUp is subtracted.
    std::size_t Reloads() const
    {
        std::size_t count = 0;
        for (const TLogLine& line : gLogLines(*m_app->GetLog()))
            count += line.type == 4 && line.text.rfind("libdefs open -path", 0) == 0 ? 1 : 0;
        return count - 1; // the opening of SetUp
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    CStringU m_path;
};

TEST_F(ReloadOfferTest, OnlyAModificationOfTheOpenFileWithANewTimeIsOffered)
{
    int asked = 0;
    qctrl::TMessageBoxAnswerer answerer([&](const qctrl::TMessageBoxRequest& request) {
        ++asked;
        EXPECT_EQ(request.text.GetBytes(),
                  "Library definition file has been modified on the disk.\nPress OK to reload it.");
        return qctrl::IDOK;
    });
    TMainFrame* frame = m_app->GetMainFrame();
    // The file's current time as the app reads it; after a reload the frame must hold this value.
    const CStringU now = m_app->GetFileTimeText(m_path);
    ASSERT_FALSE(now.IsEmpty());

    // An older stored time makes the file's real time look new, so a modification counts as a
    // change.
    frame->SetLibDefsTime(CStringU("2000-01-01 00:00:00.000000000"));
    // An add, a remove, and a modification of another path must neither ask nor reload.
    frame->OnFileSystemChange(m_path, eFileAdded);
    frame->OnFileSystemChange(m_path, eFileRemoved);
    frame->OnFileSystemChange(m_path + CStringU(".bak"), eFileModified);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Reloads(), 0u);

    // A modification of the open file asks once. The OK answer runs the reload and stores the
    // file's current time.
    frame->OnFileSystemChange(m_path, eFileModified);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Reloads(), 1u);
    EXPECT_EQ(frame->GetLibDefsTime(), now);

    frame->OnFileSystemChange(m_path, eFileModified); // same time: the change is known already
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Reloads(), 1u);
}

TEST_F(ReloadOfferTest, ReloadUsesTheQuotedPathAndRefusalChangesNothing)
{
    TMainFrame* frame = m_app->GetMainFrame();
    const CStringU older("2000-01-01 00:00:00.000000000");
    frame->SetLibDefsTime(older);
    {
        // The refusing answerer is scoped so it only answers this first offer; the accepting one
        // below answers the next.
        qctrl::TMessageBoxAnswerer refuse([](const qctrl::TMessageBoxRequest&) { return qctrl::IDCANCEL; });
        frame->OnFileSystemChange(m_path, eFileModified);
    }
    EXPECT_EQ(Reloads(), 0u);
    // Refusing keeps the old time, so the same modification is offered again below.
    EXPECT_EQ(frame->GetLibDefsTime(), older);

    qctrl::TMessageBoxAnswerer accept([](const qctrl::TMessageBoxRequest&) { return qctrl::IDOK; });
    frame->OnFileSystemChange(m_path, eFileModified);
    // The reload command carries the path as gTclSanitizeInputU quotes it.
    EXPECT_TRUE(gHasLine(*m_app->GetLog(), 4, "libdefs open -path " + gTclSanitizeInputU(m_path).GetBytes()));
    // The last log message is not an error, so the reload command succeeded.
    EXPECT_TRUE(m_app->GetLog()->GetMessage(m_app->GetLog()->GetMessageCount() - 1).GetType() != qlog::eLogError);
}

// With no library definition file loaded, a modification of any lib.defs is never offered.
TEST(ReloadOfferWithoutFileTest, NothingIsOfferedWhileNoFileIsLoaded)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    int asked = 0;
    qctrl::TMessageBoxAnswerer answerer([&](const qctrl::TMessageBoxRequest&) { return ++asked, qctrl::IDOK; });
    app->GetMainFrame()->OnFileSystemChange(CStringU(fixture.WriteFile("lib.defs", "")), eFileModified);
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace qor::gui::test
