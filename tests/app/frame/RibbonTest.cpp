// The ribbon in a running application: tabs, groups and controls in order
// with their ids and captions, the command table's enable rules, the File
// button, and the looks with their combos and check marks across a restart.
#include "AppTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/LookHook.h"
#include "app/frame/LookPalette.h"
#include "app/frame/LookTables.h"
#include "app/frame/MainFrame.h"
#include "app/frame/Ribbon.h"
#include "command/TclQuoting.h"
#include "panes/CommandTable.h"
#include "platform/core/TCore.h"
#include "platform/kit/Contrast.h"
#include "platform/kit/RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace qor::gui::test {
namespace {

// Expected group: its id, its caption and its controls in display order, each as the id found in
// the widget's objectName plus the text the control shows.
struct TExpectedGroup {
    unsigned id;
    std::string caption;
    std::vector<std::pair<unsigned, std::string>> controls; // id, caption with its access key ("" for combos)
};
struct TExpectedTab {
    unsigned id;
    std::string caption;
    std::vector<TExpectedGroup> groups;
};

// The tabs in the order the bar must hold them. In Styling, combos show no text, so their expected
// caption is empty. The id 234 appears on four controls, matching the family indexes 0 to 3 that
// GetSubstyleCombo takes.
const std::vector<TExpectedTab> cExpected = {
    {250,
     "Home",
     {{226, "Design", {{229, "&Open"}}},
      {217, "Design Operations", {{231, "&New"}, {228, "&Copy"}, {248, "Rename"}, {247, "Delete"}}},
      {227, "References", {{249, "Replace instances"}}}}},
    {252,
     "Version Control",
     {{219, "Managing", {{237, "Manage"}, {238, "Unmanage"}}},
      {218, "Locking", {{235, "Repo Lock"}, {236, "Repo Unlock"}}},
      {221, "Changes", {{239, "Commit"}, {240, "Discard"}, {1050, "Update"}, {1181, "Refresh"}}},
      {222, "Version", {{241, "History"}, {243, "Revert"}, {242, "Export"}}},
      {1151, "Working copy", {{1152, "New"}, {1054, "Update"}, {1182, "Refresh"}}}}},
    {251,
     "View",
     {{223, "Windows", {{244, "Categories"}, {245, "Properties"}, {246, "Command"}}},
      {224,
       "Filtering",
       {{1049, "Show Files"}, {255, "Show only selected"}, {254, "Clear column filters"}, {253, "Clear all filters"}}},
      {220, "Styling", {{233, ""}, {234, ""}, {234, ""}, {234, ""}, {234, ""}}},
      {1183, "Ordering", {{1184, "Available Libraries"}}}}},
};

// A tool button or check box gives its text, access-key ampersand included. Any other widget, such
// as a combo, gives an empty string.
QString gShownText(QWidget* control)
{
    if (auto* button = qobject_cast<QToolButton*>(control))
        return button->text();
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->text();
    return QString();
}

class RibbonTest : public ::testing::Test {
protected:
    // The core singleton is reset before each test so nothing from an earlier application instance
    // carries over. Start must have succeeded before the frame and ribbon are read.
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        m_frame = m_app->GetMainFrame();
        m_ribbon = m_frame->GetRibbon();
        ASSERT_NE(m_ribbon, nullptr);
    }
    // The application is released before the core reset, so its shutdown still runs with the core
    // it started with.
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }
    // Every ribbon control and look is reached through its action in the frame's command table,
    // keyed by command id. Look ids such as 32914 are command ids too.
    QAction* Action(unsigned id) const { return m_frame->GetCommandTable().GetAction(id); }

    // Starts the application and also makes the paths and files the tests open.
    TAppFixture m_fixture;
    // Owned here so a test can reset it to shut down and start again. After that, m_frame and
    // m_ribbon have to be fetched anew.
    std::unique_ptr<TCellariumApp> m_app;
    TMainFrame* m_frame = nullptr;
    TRibbon* m_ribbon = nullptr;
};

TEST_F(RibbonTest, TabsGroupsAndControlsAppearInOrderWithIdsAndCaptions)
{
    kit::TRibbonBar* bar = m_ribbon->GetBar();
    EXPECT_EQ(bar->GetFileButton()->text(), QStringLiteral("File"));
    // Asserted so the loops below never index cExpected past its end.
    ASSERT_EQ(bar->GetTabCount(), static_cast<int>(cExpected.size()));
    for (int t = 0; t < bar->GetTabCount(); ++t) {
        const TExpectedTab& tab = cExpected[t];
        SCOPED_TRACE(tab.caption);
        EXPECT_EQ(bar->GetTabId(t), tab.id);
        EXPECT_EQ(bar->GetTabCaption(t).toStdString(), tab.caption);
        const QList<kit::TRibbonGroup*> groups = bar->GetGroups(t);
        ASSERT_EQ(groups.size(), static_cast<qsizetype>(tab.groups.size()));
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const TExpectedGroup& group = tab.groups[g];
            SCOPED_TRACE(group.caption);
            EXPECT_EQ(groups[g]->GetId(), group.id);
            EXPECT_EQ(groups[g]->GetCaption().toStdString(), group.caption);
            // Looking a group up by id must return the very same object as the positional list.
            EXPECT_EQ(bar->FindGroup(group.id), groups[g]);
            const QList<QWidget*> controls = groups[g]->GetControls();
            ASSERT_EQ(controls.size(), static_cast<qsizetype>(group.controls.size()));
            for (qsizetype c = 0; c < controls.size(); ++c) {
                EXPECT_EQ(controls[c]->objectName(), QString::number(group.controls[c].first));
                EXPECT_EQ(gShownText(controls[c]).toStdString(), group.controls[c].second);
                // Large buttons show their whole caption under a 32 x 32 icon.
                if (auto* button = qobject_cast<QToolButton*>(controls[c])) {
                    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                    EXPECT_FALSE(button->icon().isNull()) << group.controls[c].first;
                    // TextShowMnemonic measures the caption with the ampersand consumed, as drawn.
                    // The button must be at least that wide, so its caption is not clipped.
                    EXPECT_GE(button->sizeHint().width(),
                              button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width());
                }
            }
        }
    }
    // Our own pictures are built in.
    for (const char* name : {"library", "cell", "view", "category", "working-copy"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)))) << name;
    // Popups list their items in order.
    EXPECT_EQ(Action(cmd::cNew)->menu()->actions().size(), 3);
    // Popup entries also carry their command id as objectName, so their order is checked by id.
    EXPECT_EQ(Action(cmd::cNew)->menu()->actions()[0]->objectName(), QString::number(cmd::cNewLibrary));
    EXPECT_EQ(Action(cmd::cOrderLibraries)->menu()->actions()[2]->objectName(), QString::number(cmd::cOrderDescending));
    // The tooltip is also the status prompt.
    EXPECT_EQ(Action(cmd::cOpen)->statusTip(), QStringLiteral("Open selected object(s) in associated viewer."));
}

TEST_F(RibbonTest, EnableRulesFollowTheCommandTable)
{
    TCommandTable& table = m_frame->GetCommandTable();
    // Runs the enable-rule pass now, instead of waiting for the event loop to go idle.
    table.UpdateNow();
    struct TCase {
        unsigned id;
        bool enabled;
    };
    // No open file; handlers of later parts are not attached yet. A new
    // working copy needs no file.
    const TCase before[] = {{cmd::cOpen, false},
                            {cmd::cNew, false},
                            {cmd::cCopy, false},
                            {cmd::cManage, false},
                            {cmd::cNewWorkingCopy, true},
                            {cmd::cStyleCombo, true},
                            {cmd::cSubstyleCombo, true},
                            {cmd::cOrderLibraries, false},
                            {32914, true}};
    for (const TCase& c : before)
        EXPECT_EQ(Action(c.id)->isEnabled(), c.enabled) << c.id;

    // A handler attaches with its rule; the rule decides from then on.
    bool allowed = false;
    int ran = 0;
    // The third argument is the update rule. The first field of the TCommandUpdate it returns
    // decides whether the command is enabled.
    ASSERT_TRUE(table.SetHandler(
        cmd::cCopy, [&] { ++ran; },
        [&] {
            return TCommandUpdate{allowed, {}};
        }));
    // Execute consults the rule itself. With allowed false it refuses and the handler does not
    // run, even though no update pass has run since the handler was attached.
    EXPECT_FALSE(table.Execute(cmd::cCopy));
    allowed = true;
    // Flipping the captured flag does not change the action by itself. Only the next update pass
    // enables it.
    table.UpdateNow();
    EXPECT_TRUE(Action(cmd::cCopy)->isEnabled());
    EXPECT_TRUE(table.Execute(cmd::cCopy));
    EXPECT_EQ(ran, 1);
    // 4242 has no action in the table, so attaching a handler to it is refused. The rule argument
    // can be left out.
    EXPECT_FALSE(table.SetHandler(4242, [] {}));

    // The popups need an open file.
    std::filesystem::create_directories(m_fixture.Path("d"));
    // WriteFile returns the full path it wrote. An empty defs file is enough for the open to
    // succeed.
    const std::string libDefs = m_fixture.WriteFile("d/lib.defs", "");
    // The path goes through gTclSanitizeInputU before it is spliced into the script. A result of 0
    // means the command succeeded.
    ASSERT_EQ(m_app->ExecuteCommand(CStringU("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()),
                                    eResultLogged),
              0);
    table.UpdateNow();
    EXPECT_TRUE(Action(cmd::cNew)->isEnabled());
    EXPECT_TRUE(Action(cmd::cOrderLibraries)->isEnabled());
}

TEST_F(RibbonTest, TheUpdatePassRunsWhenTheLoopGoesIdle)
{
    // Counts passes rather than enable states, so the test does not depend on any rule changing
    // its answer.
    const int before = m_frame->GetCommandTable().GetUpdatePassCount();
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    // The 50 ms timer is the only thing that ends the nested loop.
    loop.exec(); // waits for the timer: the loop goes idle on the way
    EXPECT_GT(m_frame->GetCommandTable().GetUpdatePassCount(), before);
}

// The check boxes as the user sees them, after changes the program made
// itself (a command, a pane's own close button, an error, a restart).
TEST_F(RibbonTest, CheckBoxesShowTheirCommandStateWhateverChangedIt)
{
    std::filesystem::create_directories(m_fixture.Path("d"));
    const std::string libDefs = m_fixture.WriteFile("d/lib.defs", "");
    ASSERT_EQ(m_app->ExecuteCommand(CStringU("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()),
                                    eResultLogged),
              0);
    // Finds the check box by its objectName, which is the command id. It is looked up on every
    // call because a restart builds a new bar.
    auto box = [this](unsigned id) { return m_ribbon->GetBar()->findChild<QCheckBox*>(QString::number(id)); };
    // A short nested loop lets the idle update pass copy the command state into the check boxes.
    auto idle = [] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(); // the update pass runs when the loop goes idle
    };
    for (unsigned id : {cmd::cShowFiles, cmd::cToggleCategories, cmd::cToggleProperties, cmd::cToggleCommandLine})
        ASSERT_NE(box(id), nullptr) << id;
    idle();

    // The script turns the flag on without touching the box, so only the update pass can check it.
    ASSERT_EQ(m_app->ExecuteCommand(CStringU("window setflag -showfiles"), eResultLogged), 0);
    idle();
    EXPECT_TRUE(box(cmd::cShowFiles)->isChecked());
    // click() toggles the box and sends its command, just as a user click would.
    box(cmd::cShowFiles)->click(); // the click the user makes next hides the files
    idle();
    EXPECT_FALSE(m_frame->GetCommandState(cmd::cShowFiles));
    EXPECT_FALSE(box(cmd::cShowFiles)->isChecked());
    // Show Files is turned back on so the restart below finds it saved as on.
    ASSERT_EQ(m_app->ExecuteCommand(CStringU("window setflag -showfiles"), eResultLogged), 0);

    // Properties starts shown, so closing it is a real change of state.
    ASSERT_TRUE(box(cmd::cToggleProperties)->isChecked());
    m_frame->FindPane(cPaneProperties)->close(); // the pane's own X
    idle();
    EXPECT_FALSE(box(cmd::cToggleProperties)->isChecked());

    m_frame->FindPane(cPaneCommandLine)->close();
    idle();
    EXPECT_FALSE(box(cmd::cToggleCommandLine)->isChecked());
    // The result is not checked, because this command is meant to fail.
    m_app->ExecuteCommand(CStringU("error {this fails}"), eResultLogged); // an error reopens the Command Line
    idle();
    EXPECT_FALSE(m_frame->FindPane(cPaneCommandLine)->IsClosed());
    EXPECT_TRUE(box(cmd::cToggleCommandLine)->isChecked());

    // Show Files on and Properties closed are saved; a restart shows them so.
    m_app.reset();
    // The new application reads the saved state. The old frame and ribbon pointers went away with
    // the old application, so they are fetched again.
    m_app = m_fixture.Start();
    ASSERT_TRUE(m_fixture.Started());
    m_frame = m_app->GetMainFrame();
    m_ribbon = m_frame->GetRibbon();
    idle();
    EXPECT_TRUE(box(cmd::cShowFiles)->isChecked());
    EXPECT_FALSE(box(cmd::cToggleProperties)->isChecked());
    // Categories was never touched and must keep its shown state.
    EXPECT_TRUE(box(cmd::cToggleCategories)->isChecked());
}

TEST_F(RibbonTest, FileOpensTheBackstage)
{
    // Hiding it first makes sure the click is what shows it.
    m_frame->ShowBackstage(false);
    m_ribbon->GetBar()->GetFileButton()->click();
    EXPECT_TRUE(m_frame->IsBackstageShown());
}

TEST_F(RibbonTest, StyleComboShowsVariantsAndOnlyWindows7AppliesAtOnce)
{
    QComboBox* style = m_ribbon->GetStyleCombo();
    ASSERT_NE(style, nullptr);
    // Start-up showed the default look in the combos.
    EXPECT_EQ(style->currentIndex(), 2);
    ASSERT_EQ(m_ribbon->GetVisibleSubstyleCombo(), m_ribbon->GetSubstyleCombo(2));
    // Substyle items carry their look id as item data.
    EXPECT_EQ(m_ribbon->GetVisibleSubstyleCombo()->currentData().toUInt(), cDefaultLook);

    style->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // test emits it to act as the user.
    emit style->activated(1);
    QComboBox* office2013 = m_ribbon->GetVisibleSubstyleCombo();
    ASSERT_EQ(office2013, m_ribbon->GetSubstyleCombo(1));
    // Family 1 has five looks, ids 32908 to 32912.
    EXPECT_EQ(office2013->count(), 5);
    // -1 means no variant is selected yet, because the current look is not in this family.
    EXPECT_EQ(office2013->currentIndex(), -1);
    EXPECT_FALSE(office2013->isHidden());
    EXPECT_TRUE(m_ribbon->GetSubstyleCombo(2)->isHidden());
    EXPECT_EQ(m_frame->GetLook(), cDefaultLook); // nothing changes until a variant is chosen

    // Index 2 of family 1 is the third id of that range: 32908 + 2 = 32910.
    office2013->setCurrentIndex(2);
    emit office2013->activated(2);
    EXPECT_EQ(m_frame->GetLook(), 32910u);
    EXPECT_EQ(style->currentIndex(), 1); // the combos stay as the user left them

    // Family 3 has a single look, so choosing it applies 32916 at once and leaves the substyle
    // combo empty and disabled.
    style->setCurrentIndex(3);
    emit style->activated(3);
    EXPECT_EQ(m_frame->GetLook(), 32916u);
    m_frame->GetCommandTable().UpdateNow();
    EXPECT_FALSE(Action(cmd::cSubstyleCombo)->isEnabled());
    EXPECT_FALSE(m_ribbon->GetVisibleSubstyleCombo()->isEnabled());
    EXPECT_EQ(m_ribbon->GetVisibleSubstyleCombo()->count(), 0);
}

TEST_F(RibbonTest, LookCommandsCheckTheCurrentLookAndTheCombosFollow)
{
    // Records, in order, every look that a TLookChangedMsg announces.
    struct TReceiver : qor::core::TMessageListener<TLookChangedMsg> {
        std::vector<unsigned> looks;
        void OnMessage(const TLookChangedMsg& m) override { looks.push_back(m.look); }
    } receiver;

    // Executing look id 32914 switches the look. The receiver then holds exactly one entry, so one
    // change sends one message.
    ASSERT_TRUE(m_frame->GetCommandTable().Execute(32914));
    EXPECT_EQ(m_frame->GetLook(), cDarkLook);
    EXPECT_TRUE(m_frame->OnQueryDarkLook());
    EXPECT_EQ(receiver.looks, std::vector<unsigned>{cDarkLook});
    EXPECT_EQ(gGetCurrentLook(), cDarkLook);
    m_frame->GetCommandTable().UpdateNow();
    // After the update pass exactly one look command is checked: the current one.
    for (unsigned look = cLookFirst; look <= cLookLast; ++look)
        EXPECT_EQ(Action(look)->isChecked(), look == cDarkLook) << look;
    EXPECT_EQ(m_ribbon->GetStyleCombo()->currentIndex(), 2);
    EXPECT_EQ(m_ribbon->GetVisibleSubstyleCombo()->currentText(), QStringLiteral("Dark"));

    // 40000 is outside the known range, so the look and the combos stay as they were.
    m_frame->OnApplicationLook(40000); // unknown: ignored
    EXPECT_EQ(m_frame->GetLook(), cDarkLook);
    // 32909 is the second id of family 1, so the style combo moves to index 1 and the variant
    // shown is its second entry.
    ASSERT_TRUE(m_frame->GetCommandTable().Execute(32909));
    EXPECT_FALSE(m_frame->OnQueryDarkLook());
    EXPECT_EQ(m_ribbon->GetStyleCombo()->currentIndex(), 1);
    EXPECT_EQ(m_ribbon->GetVisibleSubstyleCombo()->currentText(), QStringLiteral("Excel"));
}

TEST_F(RibbonTest, InTheDarkLookNoRibbonTextIsDarkOnDark)
{
    m_frame->OnApplicationLook(cDarkLook);
    kit::TRibbonBar* bar = m_ribbon->GetBar();
    // The bar is polished before any palette is read, and each child is polished again in the
    // loop, so every widget has its look styling applied.
    bar->ensurePolished();
    QList<QWidget*> widgets = bar->findChildren<QWidget*>();
    // findChildren does not return the bar itself, so it is added by hand.
    widgets.append(bar);
    int checked = 0;
    for (QWidget* widget : widgets) {
        widget->ensurePolished();
        const QPalette palette = widget->palette();
        // The widget's own foreground and background roles in the Active group.
        const QColor text = palette.color(QPalette::Active, widget->foregroundRole());
        const QColor back = palette.color(QPalette::Active, widget->backgroundRole());
        EXPECT_GE(::kit::gContrastRatio(text, back), 4.5)
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        ++checked;
    }
    // Makes sure the loop did not pass because it checked almost nothing.
    EXPECT_GT(checked, 40);
    // The File button takes its colours from the look's style sheet.
    EXPECT_TRUE(m_frame->styleSheet().contains(QStringLiteral("RibbonFileButton")));
}

TEST_F(RibbonTest, TheLookAndItsCombosSurviveARestart)
{
    // 32910 is in family 1 and is not the default look, so the restart has to restore both combos.
    m_frame->OnApplicationLook(32910);
    // Shutting down saves the look. The new application must read it back and show it in both
    // combos and as the checked command.
    m_app.reset(); // shut down: the look is saved
    m_app = m_fixture.Start();
    ASSERT_TRUE(m_fixture.Started());
    TMainFrame* frame = m_app->GetMainFrame();
    EXPECT_EQ(frame->GetLook(), 32910u);
    EXPECT_EQ(frame->GetRibbon()->GetStyleCombo()->currentText(), QStringLiteral("Office 2013"));
    EXPECT_EQ(frame->GetRibbon()->GetVisibleSubstyleCombo()->currentText(), QStringLiteral("Access"));
    frame->GetCommandTable().UpdateNow();
    EXPECT_TRUE(frame->GetCommandTable().GetAction(32910)->isChecked());
}

} // namespace
} // namespace qor::gui::test
