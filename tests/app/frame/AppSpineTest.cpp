// The spine inside a running application: opening and creating library
// definition files through the command road moves the state machine, blocks
// the window only while a file loads, and shuts down in order.
#include "AppTestSupport.h"

#include "app/frame/AppStateMachine.h"
#include "app/frame/MainFrame.h"
#include "command/CommandEngine.h"
#include "command/TclQuoting.h"
#include "platform/core/TChangeMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/Notices.h"

#include <QPushButton>
#include <QTest>

#include <tcl.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace qor::gui::test {
namespace {

// What the window went through while a command ran.
class TObserver : public qctrl::TNoticeReceiver, public qor::core::TMessageListener<qor::core::TPreLoadObjectMessage> {
public:
    explicit TObserver(TCellariumApp& app) : m_app(app) {}
    // Records every wait text shown while the observer lives.
    void OnWaitMessage(const qctrl::TWaitMessage& message) override { waitTexts.push_back(message.text.GetBytes()); }
    void OnMessage(const qor::core::TPreLoadObjectMessage&) override
    {
        // On each pre-load message, records the state and whether a blocker is active, which shows
        // what held while a load ran.
        statesWhileLoading.push_back(m_app.GetStateMachine()->GetState());
        blockedWhileLoading.push_back(qctrl::TGuiBlocker::IsBlocking());
    }
    std::vector<std::string> waitTexts;
    std::vector<TAppState> statesWhileLoading;
    std::vector<bool> blockedWhileLoading;

private:
    TCellariumApp& m_app;
};

class SpineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        // A single library, alpha, with one cell folder. The definitions file starts with a
        // comment line and points to a relative folder.
        std::filesystem::create_directories(m_fixture.Path("design/alpha/inv"));
        m_libDefs = m_fixture.WriteFile("design/lib.defs", "# our design\nDEFINE alpha ./alpha\n");
    }
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    std::string m_libDefs;
};

TEST_F(SpineTest, OpeningFromTheCommandLineBlocksOnlyWhileLoading)
{
    TAppStateMachine* machine = m_app->GetStateMachine();
    ASSERT_NE(machine, nullptr);
    // With no definitions yet opened, the machine waits in NoLibDefs with the backstage shown.
    EXPECT_EQ(machine->GetState(), TAppState::eNoLibDefs);
    EXPECT_TRUE(m_app->GetMainFrame()->IsBackstageShown());

    // The observer is made before the command runs so that it sees the messages sent during the
    // load.
    TObserver observer(*m_app);
    ASSERT_EQ(Run("libdefs open -path " + gTclSanitizeInputU(CStringU(m_libDefs)).GetBytes()), TCL_OK);

    EXPECT_EQ(machine->GetState(), TAppState::eWorking);
    EXPECT_FALSE(qctrl::TGuiBlocker::IsBlocking());
    EXPECT_FALSE(m_app->GetMainFrame()->IsBackstageShown());
    // At least one pre-load message must come, or the loop below would check nothing.
    ASSERT_FALSE(observer.statesWhileLoading.empty());
    for (std::size_t i = 0; i < observer.statesWhileLoading.size(); ++i) {
        EXPECT_EQ(observer.statesWhileLoading[i], TAppState::eLoading);
        EXPECT_TRUE(observer.blockedWhileLoading[i]);
    }
    const std::string loading = "Loading library definitions from " + m_libDefs;
    EXPECT_NE(std::find(observer.waitTexts.begin(), observer.waitTexts.end(), loading), observer.waitTexts.end());
    // The frame keeps the file's time, so its own open is not offered as a reload.
    EXPECT_EQ(m_app->GetMainFrame()->GetLibDefsTime(), m_app->GetFileTimeText(CStringU(m_libDefs)));
}

TEST_F(SpineTest, AFailedOpenEndsLoadingToo)
{
    // The file includes a path that does not exist and has a DEFINE without arguments. Its return
    // code is not checked; only the state and the blocker after it are.
    const std::string broken = m_fixture.WriteFile("bad.defs", "INCLUDE /no/such/file.defs\nDEFINE\n");
    Run("libdefs open -path " + gTclSanitizeInputU(CStringU(broken)).GetBytes());
    EXPECT_EQ(m_app->GetStateMachine()->GetState(), TAppState::eWorking);
    EXPECT_FALSE(qctrl::TGuiBlocker::IsBlocking());
}

TEST_F(SpineTest, NewFileOpensWithoutABlockerAndEndsInWorking)
{
    TObserver observer(*m_app);
    const std::string folder = m_fixture.Path("design");
    // This leaves a non-empty result in the interpreter before the command under test runs.
    ASSERT_EQ(Run("set before 1"), TCL_OK);
    ASSERT_EQ(Run("libdefs new -path " + gTclSanitizeInputU(CStringU(folder)).GetBytes() + " -name fresh.defs"),
              TCL_OK);

    EXPECT_EQ(m_app->GetStateMachine()->GetState(), TAppState::eWorking);
    EXPECT_FALSE(m_app->GetMainFrame()->IsBackstageShown());
    ASSERT_TRUE(qor::core::TCore::GetInstance().IsLibDefsLoaded());
    // The new file's path is the folder, a slash, and the given name.
    EXPECT_EQ(qor::core::TCore::GetInstance().GetLibDefs()->GetPath().GetBytes(), folder + "/fresh.defs");
    // No wait text may be a loading text or the blocker's default message, which shows that no
    // blocker appeared.
    for (const std::string& text : observer.waitTexts) {
        EXPECT_EQ(text.find("Loading library definitions"), std::string::npos) << text;
        EXPECT_NE(text, qctrl::TGuiBlocker::mfcsDefaultMessage);
    }
    // The nested open ran through the log and left the outer command's result alone.
    EXPECT_TRUE(gHasLineContaining(*m_app->GetLog(), 4, "libdefs open -path"));
    EXPECT_TRUE(Tcl_GetStringResult(m_app->GetEngine()->GetInterp())[0] == '\0');
}

TEST_F(SpineTest, AFailedCreateGoesBackToNoLibDefs)
{
    // The folder does not exist, so creating the file fails and the machine stays in NoLibDefs.
    Run("libdefs new -path " + gTclSanitizeInputU(CStringU(m_fixture.Path("nowhere"))).GetBytes() + " -name x.defs");
    EXPECT_EQ(m_app->GetStateMachine()->GetState(), TAppState::eNoLibDefs);
    ASSERT_EQ(Run("libdefs open -path " + gTclSanitizeInputU(CStringU(m_libDefs)).GetBytes()), TCL_OK);
    // An existing file cannot be created again: from Working the machine returns to NoLibDefs.
    Run("libdefs new -path " + gTclSanitizeInputU(CStringU(m_fixture.Path("design"))).GetBytes() + " -name lib.defs");
    EXPECT_EQ(m_app->GetStateMachine()->GetState(), TAppState::eNoLibDefs);
}

TEST_F(SpineTest, ShutDownTerminatesTheMachineBeforeTheFrameGoes)
{
    // Leave the machine in its loading state as a crash inside an open would.
    TAppStateMachine* machine = m_app->GetStateMachine();
    // The event is sent without a finishing event, so the machine stays in Loading and holds its
    // blocker.
    machine->ProcessEvent(TLoadLibDefsEvent(CStringU("/x/lib.defs")));
    ASSERT_EQ(machine->GetState(), TAppState::eLoading);
    ASSERT_TRUE(qctrl::TGuiBlocker::IsBlocking());

    TMainFrame* frame = m_app->GetMainFrame();
    bool frameAliveAtTermination = false;
    // When the frame is destroyed, this records whether a blocker was still active at that moment.
    QObject::connect(frame, &QObject::destroyed, [&] { frameAliveAtTermination = qctrl::TGuiBlocker::IsBlocking(); });
    // After ExitInstance no blocker remains and the machine pointer is null.
    m_app->ExitInstance();
    EXPECT_FALSE(frameAliveAtTermination); // the blocker was gone before the frame
    EXPECT_FALSE(qctrl::TGuiBlocker::IsBlocking());
    EXPECT_EQ(m_app->GetStateMachine(), nullptr);
}

TEST(GuiBlockerTest, SwallowsUserInputWhileAliveAndShowsItsText)
{
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    struct TTexts : qctrl::TNoticeReceiver {
        std::vector<std::string> texts;
        void OnWaitMessage(const qctrl::TWaitMessage& m) override { texts.push_back(m.text.GetBytes()); }
    } receiver;
    {
        // Blockers nest: input is swallowed while either one lives. The outer one uses the default
        // text and the inner one uses "busy".
        const qctrl::TGuiBlocker outer;
        {
            const qctrl::TGuiBlocker inner(CStringU("busy"));
            QTest::mouseClick(&button, Qt::LeftButton);
            QTest::keyClick(&button, Qt::Key_Space);
        }
        QTest::mouseClick(&button, Qt::LeftButton); // the outer one still blocks
        EXPECT_EQ(clicks, 0);
    }
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The four texts arrive in order: the default text when the outer blocker starts, "busy" for
    // the inner one, then an empty text as each one ends.
    EXPECT_EQ(receiver.texts, (std::vector<std::string>{qctrl::TGuiBlocker::mfcsDefaultMessage, "busy", "", ""}));
}

} // namespace
} // namespace qor::gui::test
