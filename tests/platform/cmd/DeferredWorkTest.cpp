// Work put off until a library command returns: once per owner, in order,
// also when deferred while the work runs, and after every command of a script.
#include "ProbeCommands.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/DeferredWork.h"

#include <tcl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::cmd {
namespace {

TEST(DeferredWorkTest, EachOwnerRunsOnceInTheOrderFirstDeferred)
{
    std::vector<std::string> ran;
    int a = 0, b = 0;
    gDeferUntilCommandEnd(&a, [&] { ran.push_back("a1"); });
    gDeferUntilCommandEnd(&b, [&] { ran.push_back("b"); });
    gDeferUntilCommandEnd(&a, [&] { ran.push_back("a2"); }); // replaces a1, keeps its place
    EXPECT_TRUE(gHasDeferredWork(&a));
    gRunDeferredWork();
    EXPECT_EQ(ran, (std::vector<std::string>{"a2", "b"}));
    EXPECT_FALSE(gHasDeferredWork(&a));
    gRunDeferredWork();
    EXPECT_EQ(ran.size(), 2u);
}

TEST(DeferredWorkTest, CancelledWorkNeverRunsAndLateWorkStillRuns)
{
    std::vector<std::string> ran;
    int a = 0, b = 0, c = 0;
    gDeferUntilCommandEnd(&a, [&] {
        ran.push_back("a");
        gDeferUntilCommandEnd(&c, [&] { ran.push_back("c"); });
        throw std::runtime_error("a view failed");
    });
    gDeferUntilCommandEnd(&b, [&] { ran.push_back("b"); });
    gCancelDeferredWork(&b);
    gRunDeferredWork();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c"}));
}

TEST(DeferredWorkTest, EveryLibraryCommandOfAScriptIsFollowedByItsRefresh)
{
    Tcl_Interp* interp = Tcl_CreateInterp();
    TCommandRegistry::Create(interp, nullptr);
    probe::gRegisterProbeCommands();
    int refreshes = 0;
    // The first command marks the view stale; the script's next command must
    // already see it refreshed.
    Tcl_CreateObjCommand(
        interp, "mark",
        [](ClientData data, Tcl_Interp*, int, Tcl_Obj* const[]) {
            auto* count = static_cast<int*>(data);
            gDeferUntilCommandEnd(count + 1, [count] { ++*count; });
            return TCL_OK;
        },
        &refreshes, nullptr);
    ASSERT_EQ(Tcl_Eval(interp, "mark; set seen [probe set -name x]"), TCL_OK) << Tcl_GetStringResult(interp);
    EXPECT_EQ(refreshes, 1); // "mark" is no library command; the library command after it ran the refresh
    ASSERT_EQ(Tcl_Eval(interp, "mark; mark"), TCL_OK);
    EXPECT_EQ(refreshes, 1); // still pending: no library command has returned since
    gRunDeferredWork();
    EXPECT_EQ(refreshes, 2); // once, however often it was marked
    TCommandRegistry::Destroy();
    Tcl_DeleteInterp(interp);
}

} // namespace
} // namespace qor::cmd
