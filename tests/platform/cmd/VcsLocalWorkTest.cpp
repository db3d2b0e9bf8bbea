// Version control never loses or silently changes a designer's local work,
// and says what did not happen: on a real repository reached through file://.

#include "SvnRepositoryFixture.h"

#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"

#include <filesystem>
#include <functional>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

using TVcsLocalWorkTest = TSvnRepositoryFixture;

bool gHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- names and versions -------------------------------------------------------------------

TEST_F(TVcsLocalWorkTest, NamesWithAnAtAreNeverPegRevisions)
{
    WriteFile("wc/lib1/top/layout/x@y.oa", "one\n");
    ManageAll(); // r3
    WriteFile("wc/lib1/top/layout/x@y.oa", "two\n");
    ASSERT_EQ(Eval("dmfile commit -viewfiles {{lib1 top layout x@y.oa}} -description two"), TCL_OK) << Result();

    ASSERT_EQ(Eval("dmfile history -viewfile {lib1 top layout x@y.oa}"), TCL_OK) << Result();
    EXPECT_TRUE(gHas(Result(), "two")) << Result();
    ASSERT_EQ(Eval("dmfile export -viewfile {lib1 top layout x@y.oa} -version 3 -name x@z.oa"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/layout/x@z.oa"), "one\n");
    ASSERT_EQ(Eval("view export -view {lib1 top layout} -version 3 -name lay@1"), TCL_OK) << Result();
    EXPECT_EQ(ReadFile("wc/lib1/top/lay@1/x@y.oa"), "one\n");
}

// ---- managing and unmanaging --------------------------------------------------------------

TEST_F(TVcsLocalWorkTest, ManagingAViewOfANewCellAddsTheCellFolderAlone)
{
    ManageAll();
    ASSERT_EQ(Eval("cell new -name fresh -inlibrary lib1"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name layout -incell {lib1 fresh} -type layout"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name symbol -incell {lib1 fresh} -type symbol"), TCL_OK) << Result();
    ASSERT_EQ(Eval("property new -name note -type string -value n -incells {{lib1 fresh}}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view manage -views {{lib1 fresh layout}} -description d"), TCL_OK) << Result();
    const std::string listing = Listing();
    EXPECT_TRUE(gHas(listing, "lib1/fresh/layout/master.tag")) << listing;
    EXPECT_FALSE(gHas(listing, "lib1/fresh/symbol")) << listing;
    EXPECT_FALSE(gHas(listing, "lib1/fresh/.cellarium-properties")) << listing;
    EXPECT_TRUE(gHas(Status("wc/lib1/fresh"), "?       " + Path("wc/lib1/fresh/symbol"))) << Status("wc/lib1/fresh");

    // Truly outside any working copy: the clear error, nothing added.
    WriteFile("outside/lib.defs", "DEFINE far far\n");
    WriteView("outside/far/c/layout", "layout");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("outside/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(Eval("view manage -views {{far c layout}} -description d"), TCL_ERROR);
    EXPECT_TRUE(gHas(Result(), "not inside a working copy")) << Result();
}

} // namespace
} // namespace qor::cmd::test
