// The context panes and dialogs are handed: what they may rely on of its
// command road (every text runs, a failure is TCL_ERROR, no road evaluates
// nothing) and of its selection.
#include "panes/GuiContext.h"

#include "platform/core/TCore.h"

#include <tcl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace qor::gui;

TEST(GuiContext, EveryTextTakesTheRoadAndAFailureIsTclError)
{
    std::vector<std::pair<std::string, int>> seen;
    const TGuiContext context(
        [&](const CStringU& text, int mode) {
            seen.emplace_back(text.GetBytes(), mode);
            return text == CStringU("bad") ? TCL_ERROR : TCL_OK;
        },
        qor::core::TCore::GetInstance());
    EXPECT_EQ(context.Run(CStringU("good"), eResultShown), TCL_OK);
    EXPECT_EQ(context.Run(CStringU("bad")), TCL_ERROR);
    // A handler's texts all run, in order, whatever the earlier ones returned.
    context.RunAll({CStringU("bad"), CStringU("after")});
    const std::vector<std::pair<std::string, int>> expected{{"good", 2}, {"bad", 1}, {"bad", 1}, {"after", 1}};
    EXPECT_EQ(seen, expected);
}

TEST(GuiContext, WithoutARoadOrASourceNothingRunsAndNothingIsSelected)
{
    const TGuiContext context({}, qor::core::TCore::GetInstance());
    EXPECT_EQ(context.Run(CStringU("set x 1")), TCL_ERROR);
    const TTableSelection selection = context.Selection();
    EXPECT_EQ(selection.tab, eNoTable);
    EXPECT_TRUE(selection.objects.empty());

    const TGuiContext selecting({}, qor::core::TCore::GetInstance(), [] { return TTableSelection{eCellsTab, {}}; });
    EXPECT_EQ(selecting.Selection().tab, eCellsTab);
}
