// The window fits what it shows: the first start takes most of the screen,
// centred; a ribbon too narrow for its tab collapses groups into buttons
// rather than cutting captions; at the first-start size the panes show their
// whole toolbars and titles.
#include "AppTestSupport.h"

#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "app/frame/Ribbon.h"
#include "app/frame/WindowPlacement.h"
#include "foundation/ModalDialog.h"
#include "platform/core/TCore.h"
#include "platform/kit/RibbonBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qor::gui::test {
namespace {

TEST(FirstStartPlacementTest, TakesMostOfTheWorkAreaCentred)
{
    for (const QRect& area : {QRect(0, 0, 1920, 1080), QRect(0, 24, 1366, 744), QRect(1920, 0, 2560, 1400)}) {
        const QRect rect = gFirstStartRect(area);
        EXPECT_TRUE(area.contains(rect)) << area.width();
        EXPECT_GE(rect.width(), area.width() * 4 / 5) << area.width();
        EXPECT_GE(rect.height(), area.height() * 4 / 5) << area.width();
        EXPECT_LE(std::abs((rect.left() - area.left()) - (area.right() - rect.right())), 1) << area.width();
        EXPECT_LE(std::abs((rect.top() - area.top()) - (area.bottom() - rect.bottom())), 1) << area.width();
    }
}

class WindowFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        m_frame = m_app->GetMainFrame();
        m_frame->ShowBackstage(false); // the ribbon is under it
        m_bar = m_frame->GetRibbon()->GetBar();
    }
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }
    void ShowAt(int width, int height)
    {
        m_frame->resize(width, height);
        m_frame->show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    TMainFrame* m_frame = nullptr;
    ::kit::TRibbonBar* m_bar = nullptr;
};

TEST_F(WindowFitTest, ANarrowRibbonCollapsesGroupsAndNeverCutsACaption)
{
    struct Case {
        int width;
        bool someCollapsed; // on the widest tab, Version Control
    };
    for (const Case& c : {Case{1600, false}, Case{800, true}, Case{640, true}}) {
        ShowAt(c.width, 700);
        for (int tab = 0; tab < m_bar->GetTabCount(); ++tab) {
            m_bar->SetCurrentTab(tab);
            QApplication::processEvents();
            int collapsed = 0;
            int right = 0;
            for (::kit::TRibbonGroup* group : m_bar->GetGroups(tab)) {
                const std::string where = std::to_string(c.width) + " " + group->GetCaption().toStdString();
                std::vector<QWidget*> shown;
                if (group->IsCollapsed()) {
                    ++collapsed;
                    shown.push_back(group->GetCollapsedButton());
                } else {
                    shown.push_back(group->findChild<QLabel*>(QStringLiteral("GroupCaption")));
                    for (QWidget* control : group->GetControls())
                        if (!control->isHidden())
                            shown.push_back(control);
                }
                for (QWidget* widget : shown) {
                    ASSERT_TRUE(widget->isVisible()) << where;
                    // A widget as wide as its contents shows its caption whole.
                    EXPECT_GE(widget->width(), widget->sizeHint().width()) << where;
                }
                right = std::max(right, group->mapTo(m_bar, QPoint(group->width(), 0)).x());
            }
            EXPECT_LE(right, m_bar->width()) << c.width << " tab " << tab;
            if (m_bar->GetTabCaption(tab) == QStringLiteral("Version Control"))
                EXPECT_EQ(collapsed > 0, c.someCollapsed) << c.width;
        }
    }

    // A collapsed group's button opens its commands; using one closes them.
    m_bar->SetCurrentTab(1);
    ShowAt(800, 700);
    ::kit::TRibbonGroup* workingCopy = m_bar->FindGroup(1151);
    ASSERT_TRUE(workingCopy->IsCollapsed());
    QTest::mouseClick(workingCopy->GetCollapsedButton(), Qt::LeftButton);
    ASSERT_TRUE(workingCopy->GetPopup()->isVisible());
    auto* newCopy = qobject_cast<QToolButton*>(workingCopy->FindControl(1152));
    ASSERT_NE(newCopy, nullptr);
    EXPECT_TRUE(newCopy->isVisible());
    EXPECT_EQ(newCopy->window(), workingCopy->GetPopup());
    bool asked = false;
    {
        TModalDialogAnswerer answerer([&asked](QDialog& dialog) {
            asked = true;
            dialog.reject();
        });
        QTest::mouseClick(newCopy, Qt::LeftButton);
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(workingCopy->GetPopup()->isVisible());

    // Wide again: every group shows its controls.
    ShowAt(1600, 700);
    EXPECT_FALSE(workingCopy->IsCollapsed());
    EXPECT_TRUE(newCopy->isVisible());
}

// In a collapsed group's popup, Escape closes what is open on top: a
// combo's list first, then the popup.
TEST_F(WindowFitTest, EscapeInAComboListOfACollapsedGroupClosesOnlyTheList)
{
    m_bar->SetCurrentTab(2); // View
    ShowAt(500, 700);
    ::kit::TRibbonGroup* styling = m_bar->FindGroup(220);
    ASSERT_NE(styling, nullptr);
    ASSERT_TRUE(styling->IsCollapsed());
    QTest::mouseClick(styling->GetCollapsedButton(), Qt::LeftButton);
    ASSERT_TRUE(styling->GetPopup()->isVisible());
    auto* combo = qobject_cast<QComboBox*>(styling->FindControl(233));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEnabled());
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
    QWidget* list = combo->view()->window();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(QApplication::activePopupWidget(), list);
    const int chosen = combo->currentIndex();

    // Keys go where the user's do: to the window on top.
    QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(styling->GetPopup()->isVisible()) << "Escape in the list closed the whole popup";
    EXPECT_EQ(combo->currentIndex(), chosen);

    QTest::keyClick(styling->GetPopup()->windowHandle(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(styling->GetPopup()->isVisible());
}

TEST_F(WindowFitTest, AtTheFirstStartSizeOnAFullHdScreenThePanesShowAllButtonsAndTitles)
{
    m_frame->PlaceForFirstStart(QRect(0, 0, 1920, 1040));
    m_frame->show();
    QApplication::processEvents();
    for (unsigned pane : {cPaneCategories, cPaneProperties}) {
        auto* dock = m_frame->findChild<QDockWidget*>(QString::number(pane));
        ASSERT_NE(dock, nullptr);
        dock->raise();
        QApplication::processEvents();
        auto* toolBar = dock->findChild<QToolBar*>();
        ASSERT_NE(toolBar, nullptr) << pane;
        int buttons = 0;
        for (QAction* action : toolBar->actions()) {
            QWidget* button = toolBar->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << pane << " " << action->text().toStdString();
            EXPECT_LE(button->geometry().right(), toolBar->contentsRect().right()) << pane;
            ++buttons;
        }
        EXPECT_EQ(buttons, pane == cPaneCategories ? 9 : 6);
    }
    // The tabs of tabbed panes show their whole titles.
    int tabs = 0;
    for (QTabBar* tabBar : m_frame->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        for (int i = 0; i < tabBar->count(); ++i, ++tabs)
            EXPECT_GE(tabBar->tabRect(i).width(), tabBar->fontMetrics().horizontalAdvance(tabBar->tabText(i)) + 8)
                << tabBar->tabText(i).toStdString();
    EXPECT_GE(tabs, 2);
}

// The first start gives the side panes a fifth and a quarter of the window's
// width and the Command Line a quarter of its height, also where that is
// less than their toolbars would like: on a small screen the tables keep
// their share.
TEST_F(WindowFitTest, AtTheFirstStartThePanesTakeAFifthAndAQuarterWhateverTheScreen)
{
    const auto side = [this](unsigned id) { return m_frame->findChild<QDockWidget*>(QString::number(id)); };
    for (const QRect& area : {QRect(0, 0, 1024, 768), QRect(0, 24, 1366, 744), QRect(0, 0, 1920, 1040)}) {
        m_frame->PlaceForFirstStart(area);
        m_frame->show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const int width = m_frame->width(), height = m_frame->height();
        ASSERT_EQ(width, gFirstStartRect(area).width());
        EXPECT_NEAR(side(cPaneLibraries)->width(), width / 5, 2) << area.width();
        EXPECT_NEAR(side(cPaneProperties)->width(), width / 4, 2) << area.width();
        EXPECT_NEAR(side(cPaneCommandLine)->height(), height / 4, 2) << area.width();
        // The tables have the rest, less the splitters.
        EXPECT_GE(m_frame->centralWidget()->width(), width - width / 5 - width / 4 - 16) << area.width();
    }
}

// A designer shrinks the window to 640 pixels and widens it again, then
// starts anew: the panes give way before the tables, get back what their
// toolbars and titles need, and a layout stored while squeezed is not
// taken for the designer's choice.
TEST_F(WindowFitTest, ShrinkingAndGrowingKeepsUsableWidthsAcrossARestart)
{
    const auto side = [this](unsigned id) { return m_frame->findChild<QDockWidget*>(QString::number(id)); };
    const auto tables = [this] { return m_frame->centralWidget()->size(); };
    const auto expectPanesWhole = [&](const std::string& when) {
        QApplication::processEvents();
        for (unsigned id : {cPaneLibraries, cPaneProperties}) {
            auto* pane = dynamic_cast<TDockingPane*>(side(id));
            ASSERT_NE(pane, nullptr);
            EXPECT_GE(pane->width(), m_frame->NeededPaneWidth(*pane)) << when << " pane " << id;
        }
        EXPECT_GE(side(cPaneCommandLine)->height(), m_frame->NeededCommandLineHeight()) << when;
        for (unsigned pane : {cPaneCategories, cPaneProperties}) {
            side(pane)->raise();
            QApplication::processEvents();
            auto* toolBar = side(pane)->findChild<QToolBar*>();
            for (QAction* action : toolBar->actions())
                EXPECT_TRUE(toolBar->widgetForAction(action)->isVisible())
                    << when << " pane " << pane << " " << action->text().toStdString();
        }
        side(cPaneLibraries)->raise();
        for (QTabBar* tabBar : m_frame->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            for (int i = 0; i < tabBar->count(); ++i)
                EXPECT_GE(tabBar->tabRect(i).width(), tabBar->fontMetrics().horizontalAdvance(tabBar->tabText(i)) + 8)
                    << when << " " << tabBar->tabText(i).toStdString();
    };

    m_frame->PlaceForFirstStart(QRect(0, 0, 1920, 1040));
    ShowAt(1632, 884);
    expectPanesWhole("first start");
    // The tables keep their minimum while the panes can give way, and lose
    // little beyond it where the panes cannot shrink further.
    for (const auto& [width, tablesAtLeast] :
         {std::pair{1200, TMainFrame::cTablesMinimumWidth - 8}, std::pair{800, TMainFrame::cTablesMinimumWidth - 16},
          std::pair{640, TMainFrame::cTablesMinimumWidth - 48}}) {
        ShowAt(width, 600);
        EXPECT_GE(tables().width(), tablesAtLeast) << "the panes give way first at " << width;
        EXPECT_GE(side(cPaneCommandLine)->height(), m_frame->NeededCommandLineHeight()) << width;
    }
    ShowAt(1632, 884);
    expectPanesWhole("grown again");

    // Closed while small: the stored layout stays the one of the wide window.
    ShowAt(640, 600);
    m_frame->close();
    m_app.reset();
    qor::core::TCore::ResetInstance();
    m_app = m_fixture.Start();
    ASSERT_TRUE(m_fixture.Started());
    m_frame = m_app->GetMainFrame();
    m_frame->show();
    ShowAt(1632, 884);
    expectPanesWhole("after a restart");
}

} // namespace
} // namespace qor::gui::test
