// The application object in-process: start-up, start-up scripts, exit and the
// shut-down order.
#include "AppTestSupport.h"
#include "EventSpy.h"

#include "app/frame/CommandInput.h"
#include "app/frame/MainFrame.h"
#include "command/CommandEngine.h"
#include "command/LogChannels.h"
#include "foundation/FileVersion.h"
#include "foundation/TextFile.h"
#include "platform/core/TCore.h"
#include "platform/ctrl/Notices.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStatusBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace qor::gui::test {
namespace {

TEST(AppStartupTest, BannerComesBeforeTheFirstScriptAndScriptsRunInOrder)
{
    TAppFixture fixture;
    const std::string first = fixture.WriteFile("first.tcl", "puts first\n");
    const std::string second = fixture.WriteFile("second dir.tcl", "puts second\n");
    auto app = fixture.Start({u"-t", gWide(first), u"-t", gWide(second)});
    ASSERT_TRUE(fixture.Started()) << app->GetFailureReason().toStdString();

    const std::vector<TLogLine> lines = gLogLines(*app->GetLog());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0].source, "QOR");
    EXPECT_EQ(lines[0].text.rfind("Started: Zantrel Cellarium v", 0), 0u) << lines[0].text;
    // One version everywhere: the banner and the title show the project's.
    EXPECT_EQ(std::string(gProgramVersionText()), "2019.2");
    EXPECT_EQ(lines[0].text, std::string("Started: Zantrel Cellarium v") + gProgramVersionText() + " build 0");
    EXPECT_EQ(app->GetMainFrame()->windowTitle(), QStringLiteral("Cellarium ") + gProgramVersionText());
    EXPECT_EQ(lines[1].text.rfind("Build ", 0), 0u) << lines[1].text;
    EXPECT_EQ(lines[2].text.rfind("Visit <shell>Zantrel EDA Online![[", 0), 0u) << lines[2].text;
    EXPECT_EQ(app->GetLog()->GetMessage(0).GetFlag(), true);
    EXPECT_EQ(app->GetLog()->GetMessage(1).GetLevel(), 3u);

    // Each script is an action with an empty source, its output follows it.
    const std::vector<TLogLine> expected = {{"", "source -encoding utf-8 " + first, 4},
                                            {"QOR", "first", 1},
                                            {"", "source -encoding utf-8 {" + second + "}", 4},
                                            {"QOR", "second", 1}};
    const std::vector<TLogLine> rest(lines.begin() + 3, lines.end());
    ASSERT_EQ(rest.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rest[i].source, expected[i].source) << i;
        EXPECT_EQ(rest[i].text, expected[i].text) << i;
        EXPECT_EQ(rest[i].type, expected[i].type) << i;
    }
    EXPECT_FALSE(app->IsShutdownRequested());
}

TEST(AppStartupTest, FailingScriptIsLoggedAndStartUpGoesOn)
{
    TAppFixture fixture;
    const std::string bad = fixture.WriteFile("bad.tcl", "error {script went wrong}\n");
    const std::string marker = fixture.Path("after.txt");
    const std::string good = fixture.WriteFile("good.tcl", "set f [open {" + marker + "} w]; close $f\n");
    auto app = fixture.Start({u"-t", gWide(bad), u"-t", gWide(fixture.Path("missing.tcl")), u"-t", gWide(good)});
    ASSERT_TRUE(fixture.Started());
    EXPECT_TRUE(gHasLine(*app->GetLog(), 3, "script went wrong"));
    EXPECT_TRUE(gHasLineContaining(*app->GetLog(), 3, "missing.tcl"));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_NE(app->GetMainFrame(), nullptr);
    // Without a screen nobody could close the window: once every script ran,
    // the program ends with exit code 1.
    EXPECT_TRUE(app->IsShutdownRequested());
    EXPECT_EQ(app->Run(), 1);
}

// A text file that could not be committed where nobody could be told (its
// destructor) is an error in the log, not a silent loss.
TEST(AppStartupTest, AFailedCommitWithoutACallerReachesTheLog)
{
    TAppFixture fixture;
    auto app = fixture.Start({});
    ASSERT_TRUE(fixture.Started());
    const std::string target = fixture.Path("lost.txt");
    {
        TTextFile file(CStringU(target), TTextFile::kModeWrite | TTextFile::kModeCreate);
        ASSERT_TRUE(file.WriteString("text\n"));
        std::filesystem::create_directories(target + "/taken");
    }
    EXPECT_TRUE(gHasLineContaining(*app->GetLog(), 3, "lost.txt"));
}

TEST(AppStartupTest, ExitInAScriptEndsTheScriptsAndIsHonouredBeforeTheLoop)
{
    TAppFixture fixture;
    const std::string marker = fixture.Path("never.txt");
    const std::string exits = fixture.WriteFile("exit.tcl", "set ::before 1\nexit 3\nset ::after 1\n");
    const std::string later = fixture.WriteFile("later.tcl", "set f [open {" + marker + "} w]; close $f\n");
    auto app = fixture.Start({u"-t", gWide(exits), u"-t", gWide(later)});
    ASSERT_TRUE(fixture.Started());
    EXPECT_TRUE(app->IsShutdownRequested());
    Tcl_Interp* interp = app->GetEngine()->GetInterp();
    EXPECT_NE(Tcl_GetVar(interp, "::before", TCL_GLOBAL_ONLY), nullptr);
    EXPECT_EQ(Tcl_GetVar(interp, "::after", TCL_GLOBAL_ONLY), nullptr);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(app->Run(), 3); // returns at once: the loop never starts
    EXPECT_EQ(app->ExitInstance(), 3);
}

TEST(AppStartupTest, RegistrationRunEndsBeforeTclAndTheWindow)
{
    TAppFixture fixture;
    for (const char16_t* flag : {u"-r", u"-R", u"-regserver"}) {
        auto app = fixture.Start({u"-t", flag, u"x.tcl"});
        EXPECT_FALSE(fixture.Started());
        EXPECT_TRUE(app->IsRegistrationRun());
        EXPECT_TRUE(app->GetFailureReason().isEmpty());
        EXPECT_EQ(app->GetEngine(), nullptr);
        EXPECT_EQ(app->GetMainFrame(), nullptr);
    }
}

TEST(AppStartupTest, MissingLibDefsOnTheCommandLineIsReportedAndStartUpCompletes)
{
    TAppFixture fixture;
    const std::string missing = fixture.Path("no such/lib.defs");
    auto app = fixture.Start({gWide(missing)});
    ASSERT_TRUE(fixture.Started());
    EXPECT_TRUE(gHasLine(*app->GetLog(), 4, "libdefs open -path {" + missing + "}"));
    bool error = false;
    for (const TLogLine& line : gLogLines(*app->GetLog()))
        error = error || line.type == 3;
    EXPECT_TRUE(error);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
}

// Started on a design, the window is on the screen and painted before the
// design loads, and the loading shows there as a later open's does: the
// notice in the status bar under the wait cursor.
TEST(AppStartupTest, TheWindowIsPaintedBeforeTheDesignNamedOnTheCommandLineLoads)
{
    qor::core::TCore::ResetInstance();
    TAppFixture fixture;
    std::filesystem::create_directories(fixture.Path("design/alpha/inv"));
    const std::string libDefs = fixture.WriteFile("design/lib.defs", "DEFINE alpha ./alpha\n");

    const auto frameOf = [] {
        TCellariumApp* app = TCellariumApp::GetInstance();
        return app != nullptr ? app->GetMainFrame() : nullptr;
    };
    int framePaints = 0;
    bool noticePainted = false;
    const TEventSpy spy([&](QObject* watched, QEvent* event) {
        TMainFrame* frame = frameOf();
        if (event->type() != QEvent::Paint || frame == nullptr || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != frame)
            return;
        ++framePaints;
        noticePainted = noticePainted || (watched == frame->statusBar() &&
                                          frame->statusBar()->currentMessage().startsWith(QStringLiteral("Loading")));
    });
    struct TAtLoading : qctrl::TNoticeReceiver {
        std::function<void(const std::string&)> see;
        void OnWaitMessage(const qctrl::TWaitMessage& message) override { see(message.text.GetBytes()); }
    } atLoading;
    bool loading = false, exposed = false, waitCursor = false;
    int paintsBefore = 0;
    atLoading.see = [&](const std::string& text) {
        if (text != "Loading library definitions from " + libDefs || loading)
            return;
        loading = true;
        TMainFrame* frame = frameOf();
        exposed = frame != nullptr && frame->windowHandle() != nullptr && frame->windowHandle()->isExposed();
        paintsBefore = framePaints;
        waitCursor = QGuiApplication::overrideCursor() != nullptr &&
                     QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    auto app = fixture.Start({gWide(libDefs)});
    ASSERT_TRUE(fixture.Started());

    ASSERT_TRUE(loading);
    EXPECT_TRUE(exposed) << "the window is on the screen when the design begins to load";
    EXPECT_GT(paintsBefore, 0) << "and it has been painted";
    EXPECT_TRUE(waitCursor);
    EXPECT_TRUE(noticePainted) << "the loading notice is painted in the status bar";
    EXPECT_EQ(app->GetMainFrame()->statusBar()->currentMessage(), QStringLiteral("Ready"));
    app.reset();
    qor::core::TCore::ResetInstance();
}

// The order of shut-down, seen from inside: when the interpreter goes, the
// log must still exist and must no longer have a viewer.
struct TShutdownProbe {
    bool called = false;
    bool logAlive = false;
    bool viewerGone = false;
};

void gProbeInterpDeleted(ClientData data, Tcl_Interp*)
{
    auto* probe = static_cast<TShutdownProbe*>(data);
    probe->called = true;
    qlog::TLog* log = qlog::TLog::GetApplicationLog();
    probe->logAlive = log != nullptr;
    probe->viewerGone = log != nullptr && log->GetViewer() == nullptr;
}

TEST(AppShutdownTest, ViewerGoesFirstThenInterpreterThenChannelsAndLog)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    qlog::TLog* log = app->GetLog();
    ASSERT_EQ(log->GetViewer(), static_cast<qlog::TLogViewer*>(app->GetMainFrame()));
    ASSERT_EQ(gLogChannelTarget(TCL_STDOUT), log);

    TShutdownProbe probe;
    Tcl_CallWhenDeleted(app->GetEngine()->GetInterp(), gProbeInterpDeleted, &probe);
    app->ExitInstance();

    EXPECT_TRUE(probe.called);
    EXPECT_TRUE(probe.logAlive);
    EXPECT_TRUE(probe.viewerGone);
    for (int channel : {TCL_STDIN, TCL_STDOUT, TCL_STDERR})
        EXPECT_EQ(gLogChannelTarget(channel), nullptr) << channel;
    EXPECT_EQ(qlog::TLog::GetApplicationLog(), nullptr);
    EXPECT_EQ(app->GetLog(), nullptr);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

int gExitInstanceCmd(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[])
{
    static_cast<TCellariumApp*>(data)->ExitInstance();
    // Still here: the interpreter must be alive and usable.
    return Tcl_EvalEx(interp, "set ::stillAlive 1", -1, 0);
}

TEST(AppShutdownTest, ShutDownAskedForDuringAnEvaluationWaitsForItsEnd)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    Tcl_CreateObjCommand(app->GetEngine()->GetInterp(), "shutdown_now", gExitInstanceCmd, app.get(), nullptr);
    EXPECT_EQ(app->ExecuteCommand(CStringU("shutdown_now"), eResultLogged), TCL_OK);
    ASSERT_NE(app->GetEngine(), nullptr);
    EXPECT_NE(Tcl_GetVar(app->GetEngine()->GetInterp(), "::stillAlive", TCL_GLOBAL_ONLY), nullptr);
    EXPECT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->IsShutdownRequested());
    EXPECT_EQ(app->Run(), 0);
    app->ExitInstance();
    EXPECT_EQ(app->GetEngine(), nullptr);
    EXPECT_EQ(app->GetLog(), nullptr);
}

TEST(AppShutdownTest, TypedExitRecordsTheCodeAndNothingAfterItRuns)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    app->GetMainFrame()->GetCommandInput()->SubmitCommand(QStringLiteral("set ::a 1; exit 7; set ::b 1"));
    EXPECT_TRUE(app->IsShutdownRequested());
    EXPECT_EQ(app->GetExitCode(), 7);
    EXPECT_EQ(Tcl_GetVar(app->GetEngine()->GetInterp(), "::b", TCL_GLOBAL_ONLY), nullptr);
    EXPECT_EQ(app->Run(), 7);
}

} // namespace
} // namespace qor::gui::test
