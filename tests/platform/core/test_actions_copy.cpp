// Copies of cells, views and libraries with their options, on a real design.

#include "actions_fixture.h"

#include "platform/core/actions/TInstancesAction.h"

namespace cellarium::test {
namespace {

using namespace qor::core;
using namespace qor::core::actions;

// Builds the name map entry by entry, so if one object appears twice, the later name wins. An
// empty name, as the hierarchy tests pass, leaves the copy under its source name: base/inv copied
// into top becomes top/inv.
TCellNameMap CellMap(std::initializer_list<std::pair<TContainerPtr, const char*>> entries)
{
    TCellNameMap map;
    for (const auto& [object, name] : entries)
        map[object] = name;
    return map;
}

using CopyTest = TActionsTest;

// The source cell carries a reservation file in its symbol view and a lock file in its folder.
// Neither file may travel with the copy, and the new cell with all its views must be announced by
// a single message.
TEST_F(CopyTest, CellCopyUnderNewNameIsOnDiskAndAnnouncedOnce)
{
    m_design->Write(m_root / "base" / "inv" / "symbol" / ".cellarium-reserved", "someone\n");
    m_design->Write(m_root / "base" / "inv" / ".cellarium-locked", "someone\n");
    TMessageLog log;
    // The error message is checked before Run so that a problem found while the action is built is
    // told apart from one found while it runs.
    auto action = gMakeCellCopy(CellMap({{Cell("base", "inv"), "inv2"}}), "top", {});
    ASSERT_TRUE(action->GetErrorMessage().IsEmpty()) << action->GetErrorMessage().GetContent();
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(fs::exists(m_root / "top" / "inv2" / "schematic" / "master.tag"));
    EXPECT_TRUE(fs::exists(m_root / "base" / "inv" / "schematic"));
    EXPECT_FALSE(fs::exists(m_root / "top" / "inv2" / "symbol" / ".cellarium-reserved"))
        << "a reservation stays with the original";
    EXPECT_FALSE(fs::exists(m_root / "top" / "inv2" / ".cellarium-locked"));
    EXPECT_TRUE(fs::exists(m_root / "base" / "inv" / ".cellarium-locked"));
    EXPECT_EQ(log.entries, std::vector<std::string>{"create top/inv2"});
    ASSERT_TRUE(Cell("top", "inv2"));
    EXPECT_TRUE(View("top", "inv2", "layout"));
    // Without replace-instances the copy still places the original masters.
    EXPECT_EQ(Masters("top", "inv2", "schematic"), std::vector<std::string>{"base nand symbol"});
}

// With the hierarchy option, the nand master placed by inv's schematic is copied too. Because
// inCopiedOnly is set, only the copied views are pointed at the new masters, so top/chip keeps its
// base masters.
TEST_F(CopyTest, HierarchyCopiesMastersAndReplacesInstancesInCopiesOnly)
{
    TCopyOptions options;
    options.hierarchy = true;
    options.replaceInstances = true;
    options.update.inCopiedOnly = true;
    // An empty name keeps "inv", so the copy lands as top/inv next to the copied top/nand.
    auto action = gMakeCellCopy(CellMap({{Cell("base", "inv"), ""}}), "top", options);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(Cell("top", "inv"));
    EXPECT_TRUE(Cell("top", "nand")) << "the master placed by inv's schematic comes along";
    EXPECT_EQ(Masters("top", "inv", "schematic"), std::vector<std::string>{"top nand symbol"});
    // Views outside the copies are left alone.
    EXPECT_EQ(Masters("top", "chip", "schematic"), (std::vector<std::string>{"base inv symbol", "base nand symbol"}));
}

// skipLibraries keeps the walk from copying masters that live in base, and viewTypesToCopy limits
// every copied cell to its schematic.
TEST_F(CopyTest, HierarchySkipsLibrariesAndFiltersViews)
{
    TCopyOptions options;
    options.hierarchy = true;
    options.skipLibraries = {"base"};
    options.viewTypesToCopy = {"schematic"};
    // lib.defs gains a third library and its folder is made, then Open is called, so that "other"
    // can be used as the copy's destination.
    m_design->Write(m_root / "lib.defs", "DEFINE base base\nDEFINE top top\nDEFINE other other\n");
    fs::create_directories(m_root / "other");
    Open();
    auto action = gMakeCellCopy(CellMap({{Cell("top", "chip"), ""}}), "other", options);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(View("other", "chip", "schematic"));
    EXPECT_FALSE(View("other", "chip", "layout")) << "only the asked view type is copied";
    EXPECT_FALSE(Cell("other", "inv")) << "masters in skipped libraries stay where they are";
}

// Only views in the listed libraries get their instances moved to the new master. base/inv also
// places nand, but base is not listed, so it is left unchanged.
TEST_F(CopyTest, ReplaceInstancesInListedLibraries)
{
    TCopyOptions options;
    options.replaceInstances = true;
    options.update.libraries = {"top"};
    // The copy stays in base under a new name, so only the updated libraries tell the old master
    // from the new one.
    auto action = gMakeCellCopy(CellMap({{Cell("base", "nand"), "nand2"}}), "base", options);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_EQ(Masters("top", "chip", "schematic"), (std::vector<std::string>{"base inv symbol", "base nand2 symbol"}));
    EXPECT_EQ(Masters("base", "inv", "schematic"), std::vector<std::string>{"base nand symbol"})
        << "base is not among the libraries to update";
}

// The destination cell top/buf does not exist yet. The copy makes it, and each view keeps its own
// name because its target name is left empty.
TEST_F(CopyTest, ViewCopyIntoNewCellCreatesTheCellWithItsViews)
{
    TMessageLog log;
    TViewNameMap views{{View("base", "inv", "symbol"), {}}, {View("base", "inv", "layout"), {}}};
    auto action = gMakeViewCopy(views, "top", "buf", {});
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(View("top", "buf", "symbol"));
    EXPECT_TRUE(View("top", "buf", "layout"));
    // One create message covers the new cell with both views, not one message per view.
    EXPECT_EQ(log.entries, std::vector<std::string>{"create top/buf"}) << "one message for the new cell with its views";
}

// The destination cell already exists. overwrite must replace it, not merge into it.
TEST_F(CopyTest, OverwriteReplacesTheDestination)
{
    // The file exists only in the old destination, so if it is gone afterwards, the old folder was
    // removed rather than overlaid.
    m_design->Write(m_root / "top" / "pad" / "symbol" / "old-only", "x");
    Open();
    TMessageLog log;
    TCopyOptions options;
    options.overwrite = true;
    auto action = gMakeCellCopy(CellMap({{Cell("base", "nand"), "pad"}}), "top", options);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_FALSE(fs::exists(m_root / "top" / "pad" / "symbol" / "old-only"));
    EXPECT_TRUE(View("top", "pad", "layout"));
    // The old top/pad is destroyed before the copy is created under the same name.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"destroy top/pad", "create top/pad"}));
}

// The third field is the folder, relative to the design root: "copies/base2" ends up under
// m_root/copies. Its parent folder has to exist beforehand.
TEST_F(CopyTest, LibraryCopyAddsItsDefinition)
{
    TMessageLog log;
    fs::create_directories(m_root / "copies");
    auto action = gMakeLibraryCopy({{Library("base"), "base2", "copies/base2"}}, {});
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(fs::exists(m_root / "copies" / "base2" / "inv" / "symbol" / "master.tag"));
    EXPECT_NE(TDesignWriter::Read(m_root / "lib.defs").find("base2"), std::string::npos);
    ASSERT_TRUE(Library("base2"));
    EXPECT_TRUE(Cell("base2", "nand"));
    // The new library is announced first, then its lib.defs entry.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"create base2", "libdefs0 base2"}));
}

// Copying all of top with the hierarchy also brings in inv and nand from base. With inCopiedOnly,
// the placements in top2 are redirected to the top2 copies, while top itself keeps pointing at
// base.
TEST_F(CopyTest, LibraryCopyWithHierarchyTakesOutsideMastersAlong)
{
    TCopyOptions options;
    options.hierarchy = true;
    options.replaceInstances = true;
    options.update.inCopiedOnly = true;
    auto action = gMakeLibraryCopy({{Library("top"), "top2", "top2"}}, options);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(Cell("top2", "chip"));
    EXPECT_TRUE(Cell("top2", "inv"));
    EXPECT_TRUE(Cell("top2", "nand"));
    EXPECT_EQ(Masters("top2", "chip", "schematic"), (std::vector<std::string>{"top2 inv symbol", "top2 nand symbol"}));
    EXPECT_EQ(Masters("top2", "inv", "schematic"), std::vector<std::string>{"top2 nand symbol"});
    EXPECT_EQ(Masters("top", "chip", "schematic"), (std::vector<std::string>{"base inv symbol", "base nand symbol"}))
        << "the original library is left alone";
}

} // namespace
} // namespace cellarium::test
