// Renames, deletes and replace-instances on a real design, with the
// messages the model sends and the instances they update.

#include "actions_fixture.h"

#include "platform/core/actions/TInstancesAction.h"

namespace cellarium::test {
namespace {

using namespace qor::core;
using namespace qor::core::actions;

using RenameTest = TActionsTest;
using DeleteTest = TActionsTest;

// Reads the old object's name while its pre-destroy message is out.
class TOldNameProbe : TMessageListener<TPreDestroyMessage<TDmObject>> {
public:
    // Names in the order their pre-destroy messages arrived.
    std::vector<std::string> names;

private:
    // The object is still intact while this message is out, so its slash name is still the old
    // one, for example "base/inv".
    void OnMessage(const TPreDestroyMessage<TDmObject>& m) override { names.push_back(gSlashName(*m.GetObject())); }
};

// A cell rename must show up as a destroy of the old cell followed by a create of the new one. It
// also has to rewrite top/chip's instance lines and report the schematic it modified.
TEST_F(RenameTest, CellRenameIsDestroyThenCreateAndUpdatesInstancesAndCategories)
{
    TMessageLog log;
    TOldNameProbe probe;
    TCellNameMap map{{Cell("base", "inv"), "inverter"}};
    auto action = gMakeCellRename(map, {true, {"top"}, false}, false);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_FALSE(fs::exists(m_root / "base" / "inv"));
    EXPECT_TRUE(fs::exists(m_root / "base" / "inverter" / "schematic" / "master.tag"));
    // Only the first two entries are fixed in order. The modify message is searched for anywhere
    // further on.
    EXPECT_EQ(log.entries[0], "destroy base/inv");
    EXPECT_EQ(log.entries[1], "create base/inverter");
    // Exactly one object was destroyed, and it could still be read under its old name while that
    // happened.
    EXPECT_EQ(probe.names, std::vector<std::string>{"base/inv"});
    EXPECT_FALSE(Cell("base", "inv"));
    EXPECT_TRUE(View("base", "inverter", "schematic"));
    EXPECT_EQ(Masters("top", "chip", "schematic"),
              (std::vector<std::string>{"base inverter symbol", "base nand symbol"}));
    EXPECT_EQ(Masters("top", "chip", "layout"), std::vector<std::string>{"base inverter layout"});
    EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), "modify1 top/chip/schematic"), log.entries.end());
}

// The category file in top lists cells by name, so a rename has to rewrite its member line to
// "cell pad2".
TEST_F(RenameTest, CategoryMembersFollowTheCell)
{
    TCellNameMap map{{Cell("top", "pad"), "pad2"}};
    ASSERT_TRUE(gMakeCellRename(map, {}, false)->Run());
    std::string category = TDesignWriter::Read(m_root / "top" / "logic.Cat");
    EXPECT_NE(category.find("cell pad2"), std::string::npos) << category;
}

TEST_F(RenameTest, ViewMovesIntoANewCell)
{
    // The value names the target cell and view. inv_lay does not exist yet, so the rename creates
    // that cell and moves the layout folder into it.
    TViewNameMap map{{View("base", "inv", "layout"), {"inv_lay", "layout"}}};
    auto action = gMakeViewRename(map, {}, false);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(View("base", "inv_lay", "layout"));
    EXPECT_FALSE(View("base", "inv", "layout"));
    EXPECT_TRUE(fs::exists(m_root / "base" / "inv_lay" / "layout" / "cellview.cvw"));
}

// The lib.defs line is rewritten in place, so the comments in that file survive. Placements in top
// are updated to the new library name.
TEST_F(RenameTest, LibraryRenameMovesTheFolderAndRewritesItsLine)
{
    TMessageLog log;
    TCellNameMap map{{Library("base"), "basic"}};
    auto action = gMakeLibraryRename(map, {true, {"top"}, false});
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(fs::exists(m_root / "basic" / "inv"));
    EXPECT_FALSE(fs::exists(m_root / "base"));
    std::string libDefs = TDesignWriter::Read(m_root / "lib.defs");
    EXPECT_NE(libDefs.find("DEFINE basic basic"), std::string::npos) << libDefs;
    EXPECT_NE(libDefs.find("# test design"), std::string::npos) << "comments are kept";
    EXPECT_TRUE(Cell("basic", "nand"));
    EXPECT_EQ(Masters("top", "chip", "schematic"), (std::vector<std::string>{"basic inv symbol", "basic nand symbol"}));
    // Only the library's own messages are compared. min keeps the slice inside a shorter log, and
    // any instance updates after them are not checked.
    std::vector<std::string> library(log.entries.begin(),
                                     log.entries.begin() + std::min<size_t>(5, log.entries.size()));
    EXPECT_EQ(library, (std::vector<std::string>{"destroy base", "prelibdefs2 base", "libdefs2 base", "create basic",
                                                 "libdefs0 basic"}));
}

// The name conflict with the existing chip is not reported because overwrite is set. The old chip
// is then destroyed after pad and before the new chip is created.
TEST_F(RenameTest, OverwriteRemovesTheOldDestinationFirst)
{
    TMessageLog log;
    TCellNameMap map{{Cell("top", "pad"), "chip"}};
    auto action = gMakeCellRename(map, {}, true);
    ASSERT_TRUE(action->GetNameConflicts().empty());
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_TRUE(View("top", "chip", "symbol"));
    EXPECT_FALSE(View("top", "chip", "schematic")) << "the old chip is gone";
    EXPECT_FALSE(Cell("top", "pad"));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"destroy top/pad", "destroy top/chip", "create top/chip"}));
}

// The action is built, then the cell it names is deleted by another action. Run must then fail
// with an error message and leave the disk exactly as the snapshot shows.
TEST_F(RenameTest, ActionMadeBeforeTheDesignChangedDoesNothing)
{
    TCellNameMap map{{Cell("top", "pad"), "pad2"}};
    auto action = gMakeCellRename(map, {}, false);
    ASSERT_TRUE(gMakeDelete({Cell("top", "pad")}, {})->Run());
    auto before = gSnapshot(m_root);
    EXPECT_FALSE(action->Run());
    EXPECT_NE(action->GetErrorMessage().GetContent().find("no longer part of the design"), std::string::npos);
    EXPECT_EQ(gSnapshot(m_root), before);
}

TEST_F(DeleteTest, CellDeleteRemovesFolderAfterAnnouncingIt)
{
    TMessageLog log;
    auto action = gMakeDelete({Cell("top", "pad")}, {});
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_FALSE(fs::exists(m_root / "top" / "pad"));
    EXPECT_EQ(log.entries, std::vector<std::string>{"destroy top/pad"});
    EXPECT_FALSE(Cell("top", "pad"));
}

// In the first run, deleting inv with the hierarchy also deletes nand, which inv's schematic
// places. In the second run, chip places only masters in base, which is skipped, and chip does not
// place pad, so pad stays.
TEST_F(DeleteTest, HierarchyTakesMastersOutsideSkippedLibraries)
{
    TDeleteOptions options;
    options.hierarchy = true;
    ASSERT_TRUE(gMakeDelete({Cell("base", "inv")}, options)->Run());
    EXPECT_FALSE(Cell("base", "inv"));
    EXPECT_FALSE(Cell("base", "nand")) << "placed by inv's schematic";

    Open();
    options.skipLibraries = {"base"};
    ASSERT_TRUE(gMakeDelete({Cell("top", "chip")}, options)->Run());
    EXPECT_FALSE(Cell("top", "chip"));
    EXPECT_TRUE(Cell("top", "pad"));
}

// A chain of cells each of whose layouts places the next one's: deleting its
// top with the hierarchy takes every cell, however deep (the walk once
// compared each view with every one seen before it, and the delete looked at
// every library's folder again per cell).
TEST_F(DeleteTest, HierarchyTwentyThousandLevelsDeepIsDeletedWhole)
{
    // Each cell cN's layout places c(N+1)'s layout, and the last one, c19999, places nothing. So
    // the hierarchy walk has to go 20000 levels deep from c0.
    constexpr int cDepth = 20000;
    for (int i = 0; i < cDepth; ++i)
        m_design->View("deep", "c" + std::to_string(i), "layout", "layout",
                       i + 1 < cDepth ? std::vector<std::string>{"deep c" + std::to_string(i + 1) + " layout"}
                                      : std::vector<std::string>{});
    m_design->LibDefs({"base", "top", "deep"});
    Open();
    TDeleteOptions options;
    options.hierarchy = true;
    auto action = gMakeDelete({Cell("deep", "c0")}, options);
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    // The deep library folder must be left empty, and the cells of other libraries must be kept.
    EXPECT_TRUE(fs::is_empty(m_root / "deep")) << "every cell of the chain is deleted";
    const std::string last = "c" + std::to_string(cDepth - 1);
    EXPECT_FALSE(Cell("deep", last.c_str()));
    EXPECT_TRUE(Cell("base", "inv")) << "cells outside the chain stay";
}

// Every line that places nand is removed: one in top/chip's schematic and the only one in
// base/inv's schematic.
TEST_F(DeleteTest, DeleteInstancesRemovesTheLinesThatPlaceIt)
{
    TDeleteOptions options;
    options.deleteInstances = true;
    ASSERT_TRUE(gMakeDelete({Cell("base", "nand")}, options)->Run());
    EXPECT_EQ(Masters("top", "chip", "schematic"), std::vector<std::string>{"base inv symbol"});
    EXPECT_TRUE(Masters("base", "inv", "schematic").empty());
}

// nand is named for deletion but is kept because top/chip still places it. pad is placed by
// nothing and goes.
TEST_F(DeleteTest, PreserveInstantiatedKeepsWhatIsStillPlaced)
{
    TDeleteOptions options;
    options.preserveInstantiated = true;
    ASSERT_TRUE(gMakeDelete({Cell("base", "nand"), Cell("top", "pad")}, options)->Run());
    EXPECT_TRUE(Cell("base", "nand")) << "top/chip places it";
    EXPECT_FALSE(Cell("top", "pad"));
}

TEST_F(DeleteTest, PreserveInstantiatedFollowsWhatKeptObjectsPlace)
{
    // Only inv is placed from outside; nand is placed by inv alone.
    m_design->Write(m_root / "top" / "chip" / "schematic" / ".cellarium-instances", "base inv symbol\n");
    // With chip's layout empty and its schematic placing only inv, nand is placed from inside the
    // deleted set alone.
    m_design->Write(m_root / "top" / "chip" / "layout" / ".cellarium-instances", "");
    Open();
    TDeleteOptions options;
    options.preserveInstantiated = true;
    // inv is kept because chip places it, and nand is kept in turn because the kept inv places it.
    ASSERT_TRUE(gMakeDelete({Cell("base", "inv"), Cell("base", "nand")}, options)->Run());
    EXPECT_TRUE(Cell("base", "inv"));
    EXPECT_TRUE(Cell("base", "nand")) << "the kept inv still places it";

    // Only placements from views in base now count. Nothing there places inv, and nand is placed
    // only by inv, which is itself deleted, so both go.
    options.inLibraries = {"base"}; // top/chip no longer counts
    ASSERT_TRUE(gMakeDelete({Cell("base", "inv"), Cell("base", "nand")}, options)->Run());
    EXPECT_FALSE(Cell("base", "inv"));
    EXPECT_FALSE(Cell("base", "nand"));
}

TEST_F(DeleteTest, LibraryDeleteRemovesFolderAndDefinition)
{
    TMessageLog log;
    ASSERT_TRUE(gMakeDelete({Library("top")}, {})->Run());
    EXPECT_FALSE(fs::exists(m_root / "top"));
    EXPECT_EQ(TDesignWriter::Read(m_root / "lib.defs").find("DEFINE top"), std::string::npos);
    EXPECT_FALSE(Library("top"));
    // Deleting the library sends its destroy first, then the two messages for removing its
    // lib.defs entry.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"destroy top", "prelibdefs2 top", "libdefs2 top"}));
}

TEST_F(DeleteTest, ReplaceInstancesByPairsOfEachKind)
{
    struct Case {
        const char* name;
        TContainerPtr from, to;
        std::vector<std::string> chipSchematic;
    };
    std::vector<Case> cases = {
        {"view pair",
         View("base", "nand", "symbol"),
         View("top", "pad", "symbol"),
         {"base inv symbol", "top pad symbol"}},
        {"cell pair", Cell("base", "inv"), Cell("top", "pad"), {"top pad symbol", "base nand symbol"}},
        {"library pair", Library("base"), Library("top"), {"top inv symbol", "top nand symbol"}},
    };
    // The instances file is restored before each case so that no case sees another's replacement.
    auto original = TDesignWriter::Read(m_root / "top" / "chip" / "schematic" / ".cellarium-instances");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_design->Write(m_root / "top" / "chip" / "schematic" / ".cellarium-instances", original);
        // One pair is given per case. A view pair replaces that view only, a cell pair keeps each
        // view name, and a library pair keeps cell and view names. For example, base inv symbol
        // becomes top inv symbol.
        auto action = gMakeReplaceInstances({Cell("top", "chip")}, {{c.from, c.to}});
        ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
        EXPECT_EQ(Masters("top", "chip", "schematic"), c.chipSchematic);
    }
    // A pair that mixes a cell with a view is rejected already when the action is built.
    auto mixed = gMakeReplaceInstances({Cell("top", "chip")}, {{Cell("base", "inv"), View("top", "pad", "symbol")}});
    EXPECT_FALSE(mixed->GetErrorMessage().IsEmpty());
}

} // namespace
} // namespace cellarium::test
