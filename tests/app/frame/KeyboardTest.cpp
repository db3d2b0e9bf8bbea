// The keyboard on the real main window: keys go to the focused widget as the
// user types them, and only what is on the screen takes the focus or a key.
// Panes behind another pane's tab and the window under the backstage are
// there but not shown; the access keys of the ribbon reach their commands.
#include "AppTestSupport.h"
#include "tests/panes/PopupWatch.h"

#include "app/backstage/Backstage.h"
#include "app/commands/CommandIds.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "app/frame/Ribbon.h"
#include "command/TclQuoting.h"
#include "panes/CommandTable.h"
#include "panes/libraries/LibrariesWnd.h"
#include "platform/core/TCore.h"
#include "platform/kit/BackstageView.h"
#include "platform/kit/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>

namespace qor::gui::test {
namespace {

std::string gName(const QWidget* widget)
{
    return widget == nullptr
               ? "(none)"
               : widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString();
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        m_frame = m_app->GetMainFrame();
        m_frame->resize(1400, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }

    void OpenDesign()
    {
        for (const char* cell : {"design/lib1/inv", "design/lib1/nand2", "design/lib2/buf"})
            std::filesystem::create_directories(m_fixture.Path(cell));
        const std::string libDefs = m_fixture.WriteFile("design/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
        ASSERT_EQ(Run("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()), TCL_OK);
        ASSERT_FALSE(m_frame->IsBackstageShown());
    }

    QWidget* CommandLine() const { return m_frame->FindPane(cPaneCommandLine)->widget(); }

    /// The tab bar that holds the tabs of the panes stacked with Available Libraries.
    QTabBar* PaneTabs() const
    {
        for (QTabBar* bar : m_frame->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && bar->count() == 2)
                return bar;
        return nullptr;
    }

    /// Brings a pane to the front as a click on its tab does.
    void ClickPaneTab(unsigned paneId)
    {
        QTabBar* bar = PaneTabs();
        ASSERT_NE(bar, nullptr);
        const QString title = m_frame->FindPane(paneId)->windowTitle();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QApplication::processEvents();
        ASSERT_FALSE(m_frame->FindPane(paneId)->visibleRegion().isEmpty()) << paneId << " is in front";
    }

    /// Presses Tab on the focused widget until the focus is back at the
    /// start; @return every widget that had the focus on the way.
    std::vector<QWidget*> TabRound(QWidget* start)
    {
        start->setFocus(Qt::TabFocusReason);
        start = QApplication::focusWidget();
        std::vector<QWidget*> visited;
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            visited.push_back(now);
            if (now == start || now == nullptr)
                break;
        }
        return visited;
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    TMainFrame* m_frame = nullptr;
};

TEST_F(KeyboardTest, TabGoesOnlyThroughThePaneInFrontOfTheStackedPanes)
{
    OpenDesign();
    struct TCase {
        unsigned front;
        unsigned behind;
    } cases[] = {
        {cPaneLibraries, cPaneCategories}, {cPaneCategories, cPaneLibraries}, {cPaneLibraries, cPaneCategories}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.front);
        ClickPaneTab(c.front);
        TDockingPane* front = m_frame->FindPane(c.front);
        TDockingPane* behind = m_frame->FindPane(c.behind);
        bool reachedFront = false;
        std::string chain;
        const std::vector<QWidget*> round = TabRound(CommandLine());
        for (QWidget* stop : round) {
            chain += gName(stop) + ", ";
            EXPECT_FALSE(stop != nullptr && behind->isAncestorOf(stop)) << "the hidden pane has the focus: " << chain;
            reachedFront = reachedFront || (stop != nullptr && front->isAncestorOf(stop));
        }
        EXPECT_TRUE(reachedFront) << chain;
        ASSERT_FALSE(round.empty());
        EXPECT_EQ(round.back(), QApplication::focusWidget()) << "the round ends where it began: " << chain;
    }
}

TEST_F(KeyboardTest, ThePaneThatGoesBehindATabLosesTheFocusAndItsKeys)
{
    OpenDesign();
    ClickPaneTab(cPaneLibraries);
    auto* list = m_frame->FindPane(cPaneLibraries)->findChild<QListWidget*>(QString::number(TLibrariesWnd::cListId));
    ASSERT_NE(list, nullptr);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(0);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QList<QListWidgetItem*> selected = list->selectedItems();

    ClickPaneTab(cPaneCategories);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(m_frame->FindPane(cPaneCategories)->isAncestorOf(focus))
        << "the keys go on in the pane in front, not in " << gName(focus);
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_EQ(list->selectedItems(), selected) << "Down changed the hidden library selection";
    EXPECT_EQ(list->currentRow(), 0);
    // The menu key opens, if anything, a menu of what is shown, where it is shown.
    const auto menu =
        panes_test::gMenuDuring([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier); });
    if (menu)
        EXPECT_TRUE(m_frame->geometry().contains(menu->topLeft)) << menu->name.toStdString();

    // In front again, the list takes the keys as before.
    ClickPaneTab(cPaneLibraries);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(KeyboardTest, TheBackstageKeepsTheFocusAndGivesItBackWhenTheUserGoesBack)
{
    // At start no design is open: the backstage covers the window.
    ASSERT_TRUE(m_frame->IsBackstageShown());
    kit::TBackstageView* view = m_frame->GetBackstage()->GetView();
    const auto inView = [&](QWidget* widget) {
        return widget != nullptr && (widget == view || view->isAncestorOf(widget));
    };
    EXPECT_TRUE(inView(QApplication::focusWidget())) << gName(QApplication::focusWidget());
    std::string chain;
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain += gName(QApplication::focusWidget()) + ", ";
        ASSERT_TRUE(inView(QApplication::focusWidget())) << "Tab walked under the backstage: " << chain;
    }
    // The access keys of the window under it are not reached either.
    int opened = 0;
    m_frame->GetCommandTable().SetHandler(
        cmd::cOpen, [&] { ++opened; },
        [] {
            return TCommandUpdate{true, {}};
        });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(QTest::qWaitFor([&] { return opened > 0; }, 500)) << "Alt+O reached Open under the backstage";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(m_frame->IsBackstageShown());
    EXPECT_TRUE(CommandLine()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == CommandLine())
        << "after going back the focus is in " << gName(QApplication::focusWidget());

    // Opened again from the window, it gives the focus back where it found it.
    OpenDesign();
    ClickPaneTab(cPaneLibraries);
    auto* list = m_frame->FindPane(cPaneLibraries)->findChild<QListWidget*>(QString::number(TLibrariesWnd::cListId));
    list->setFocus(Qt::TabFocusReason);
    m_frame->ShowBackstage(true);
    EXPECT_TRUE(inView(QApplication::focusWidget())) << gName(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), list) << gName(QApplication::focusWidget());
}

TEST_F(KeyboardTest, AltWithTheAccessKeysOfOpenNewAndCopyReachesThem)
{
    OpenDesign();
    TCommandTable& table = m_frame->GetCommandTable();
    std::vector<unsigned> ran;
    for (unsigned id : {cmd::cOpen, cmd::cCopy})
        table.SetHandler(
            id, [&ran, id] { ran.push_back(id); },
            [] {
                return TCommandUpdate{true, {}};
            });
    table.UpdateNow();
    struct TCase {
        unsigned id;
        Qt::Key key;
    } cases[] = {{cmd::cOpen, Qt::Key_O}, {cmd::cNew, Qt::Key_N}, {cmd::cCopy, Qt::Key_C}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        auto* button = m_frame->findChild<QToolButton*>(QString::number(c.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(QKeySequence::mnemonic(button->text()), QKeySequence(Qt::ALT | c.key)) << "the label shows the key";
        // A menu closed by the case before leaves the window inactive on a
        // platform without a window manager; one would give it back.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        CommandLine()->setFocus(Qt::TabFocusReason);
        ran.clear();
        // The button shows itself pressed for a moment, then clicks.
        const auto menu = panes_test::gMenuDuring([&] {
            QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
            (void)QTest::qWaitFor([&] { return !ran.empty(); }, 5000);
        });
        if (c.id == cmd::cNew)
            EXPECT_TRUE(menu.has_value()) << "Alt+N opens the New menu";
        else
            EXPECT_EQ(ran, std::vector<unsigned>{c.id});
    }
    // No other control of the ribbon has one.
    for (QToolButton* button : m_frame->GetRibbon()->GetBar()->findChildren<QToolButton*>()) {
        const unsigned id = button->objectName().toUInt();
        if (id != cmd::cOpen && id != cmd::cNew && id != cmd::cCopy)
            EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty())
                << gName(button) << " " << button->text().toStdString();
    }
}

} // namespace
} // namespace qor::gui::test
