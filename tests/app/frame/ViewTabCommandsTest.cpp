// The View tab's table commands on the real window: pane toggles stay in
// step with the docks, and the filter commands follow the tables' state.
#include "AppTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/frame/DockingPane.h"
#include "app/frame/FrameIds.h"
#include "app/frame/MainFrame.h"
#include "app/frame/ViewTabCommands.h"
#include "panes/CommandTable.h"
#include "panes/TabsView.h"

#include <QAction>

#include <gtest/gtest.h>

namespace qor::gui::test {
namespace {

TEST(ViewTabCommandsTest, PaneTogglesFollowTheDocksBothWays)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    auto* tables = frame->findChild<TViewTabCommands*>(QStringLiteral("TViewTabCommands"));
    ASSERT_NE(tables, nullptr);
    TCommandTable& commands = frame->GetCommandTable();
    TDockingPane* categories = frame->FindPane(cPaneCategories);

    ASSERT_TRUE(commands.Execute(cmd::cToggleCategories));
    EXPECT_TRUE(categories->IsClosed());
    EXPECT_FALSE(frame->GetCommandState(cPaneCategories));
    commands.UpdateNow();
    EXPECT_FALSE(commands.GetAction(cmd::cToggleCategories)->isChecked());

    ASSERT_TRUE(commands.Execute(cmd::cToggleCategories));
    EXPECT_FALSE(categories->IsClosed());
    commands.UpdateNow();
    EXPECT_TRUE(commands.GetAction(cmd::cToggleCategories)->isChecked());

    // Closed by the user: the check goes off, and the next toggle opens it.
    categories->close();
    commands.UpdateNow();
    EXPECT_FALSE(commands.GetAction(cmd::cToggleCategories)->isChecked());
    ASSERT_TRUE(commands.Execute(cmd::cToggleCategories));
    EXPECT_FALSE(categories->IsClosed());

    // The Available Libraries pane never goes.
    tables->TogglePane(cPaneLibraries);
    EXPECT_FALSE(frame->FindPane(cPaneLibraries)->IsClosed());
}

TEST(ViewTabCommandsTest, FilterCommandsAreOffWithoutRowsAndShowFilesWithoutAFile)
{
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    TMainFrame* frame = app->GetMainFrame();
    TCommandTable& commands = frame->GetCommandTable();
    commands.UpdateNow();
    for (unsigned id : {cmd::cShowOnlySelected, cmd::cClearColumnFilters, cmd::cClearAllFilters, cmd::cShowFiles})
        EXPECT_FALSE(commands.GetAction(id)->isEnabled()) << id;
    EXPECT_EQ(frame->GetTabsView()->GetCounts().total, 0u);
}

} // namespace
} // namespace qor::gui::test
