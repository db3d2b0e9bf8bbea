// Name conflicts, the dry-run actions of the conflict resolution, bad input
// and failures that must leave the disk as it was.

#include "actions_fixture.h"

#include "platform/core/actions/TInstancesAction.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

#include <sys/stat.h>

namespace cellarium::test {
namespace {

using namespace qor::core;
using namespace qor::core::actions;

using ConflictTest = TActionsTest;

TEST_F(ConflictTest, CopyOntoExistingNamesReportsEachDestinationWithItsSources)
{
    // Write is removed from top/pad only while the action is made, and restored just after. The
    // read-only flag checked below must therefore have been fixed when the action was created.
    auto before = gSnapshot(m_root);
    ::chmod((m_root / "top" / "pad").c_str(), 0555);
    auto action = TCore::GetInstance().InitiateCopyAction(
        {Cell("base", "inv"), Cell("base", "nand")}, std::make_shared<qvcs::TVcsLib>("top"),
        TCellNameMap{{Cell("base", "inv"), "chip"}, {Cell("base", "nand"), "pad"}}, false, {}, false, false, {}, false,
        {}, {});
    ::chmod((m_root / "top" / "pad").c_str(), 0755);
    // A copy action whose type is 0. The emptied action further on must keep this type.
    EXPECT_EQ(TGetInstanceActionType::GetActionType(action), 0);
    ASSERT_EQ(action->GetNameConflicts().size(), 2u);
    // The conflicts come out as top/chip first and top/pad second, each with the one source that
    // clashes there.
    auto it = action->GetNameConflicts().begin();
    EXPECT_EQ(gSlashName(*it->first.GetDestinationObject()), "top/chip");
    EXPECT_FALSE(it->first.IsReadOnly());
    ASSERT_EQ(it->second.size(), 1u);
    EXPECT_EQ(gSlashName(*it->second.front()), "base/inv");
    ++it;
    EXPECT_EQ(gSlashName(*it->first.GetDestinationObject()), "top/pad");
    EXPECT_TRUE(it->first.IsReadOnly()) << "its folder has no write permission";
    // While conflicts remain, the action carries an error, refuses to run and leaves the tree as
    // it was.
    EXPECT_FALSE(action->GetErrorMessage().IsEmpty());
    EXPECT_FALSE(action->Run());
    EXPECT_EQ(gSnapshot(m_root), before);

    // Without its clashing sources the action is free of conflicts.
    auto rest = action->WithoutSources({Cell("base", "nand")});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->GetNameConflicts().size(), 1u);

    // With no source left it keeps its kind and information and changes nothing.
    auto none = action->WithoutSources({Cell("base", "nand"), Cell("base", "inv")});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->GetErrorMessage().IsEmpty()) << none->GetErrorMessage().GetContent();
    EXPECT_EQ(TGetInstanceActionType::GetActionType(none), 0);
    ASSERT_TRUE(TGetInstanceActionInfo::GetInfo(none).GetDestination());
    EXPECT_EQ(TGetInstanceActionInfo::GetInfo(none).GetDestination()->GetLibName(), CStringU("top"));
    EXPECT_TRUE(none->Run());
    EXPECT_EQ(gSnapshot(m_root), before);
}

// Two sources that would take one name: onto an existing object both are its
// clashing sources (the resolution settles them); otherwise, or with
// overwrite, the action is refused with a message naming both and the name.
TEST_F(ConflictTest, TwoSourcesTakingOneNameNameBothSources)
{
    struct Case {
        const char* name;
        const char* newName;
        bool overwrite;
        bool rename;
        const char* error; // empty: both sources clash with the destination
    };
    const Case cases[] = {
        {"copy onto an existing name", "pad", false, false, ""},
        {"rename onto an existing name", "pad", false, true, ""},
        {"copy onto a new name", "x", false, false,
         "cannot copy base/inv and base/nand: both would take the name top/x"},
        {"copy with overwrite", "pad", true, false,
         "cannot copy base/inv and base/nand: both would take the name top/pad"},
    };
    // Renames stay in their library: base/pad is the existing name there.
    m_design->View("base", "pad", "symbol", "symbol");
    // Reopens the design so that the model holds the base/pad view that was just added.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = gSnapshot(m_root);
        TCopyOptions options;
        options.overwrite = c.overwrite;
        const TInstancesActionPtr action =
            c.rename
                ? gMakeCellRename({{Cell("base", "inv"), c.newName}, {Cell("base", "nand"), c.newName}}, {}, false)
                : gMakeCellCopy({{Cell("base", "inv"), c.newName}, {Cell("base", "nand"), c.newName}}, "top", options);
        // A non-empty error string selects the refused branch.
        if (*c.error) {
            EXPECT_EQ(action->GetErrorMessage(), CStringU(c.error));
            EXPECT_FALSE(action->HasNameConflicts());
        } else {
            ASSERT_EQ(action->GetNameConflicts().size(), 1u);
            const auto& [destination, sources] = *action->GetNameConflicts().begin();
            EXPECT_EQ(gSlashName(*destination.GetDestinationObject()), c.rename ? "base/pad" : "top/pad");
            ASSERT_EQ(sources.size(), 2u);
            EXPECT_EQ(gSlashName(*sources[0]), "base/inv");
            EXPECT_EQ(gSlashName(*sources[1]), "base/nand");
            // Without both clashing sources nothing is left to clash.
            EXPECT_FALSE(action->WithoutSources(sources)->HasNameConflicts());
        }
        EXPECT_FALSE(action->Run());
        EXPECT_EQ(gSnapshot(m_root), before);
    }
}

TEST_F(ConflictTest, RenameDryRunClaimsItsNamesAndKeepsItsInfo)
{
    TCellNameMap map{{Cell("base", "inv"), "inv9"}};
    // A dry-run rename of base/inv to inv9. Its info must list the libraries given, here only top.
    auto action = TCore::GetInstance().InitiateRenameAction(map, true, {"top"}, false);
    ASSERT_TRUE(action->GetErrorMessage().IsEmpty()) << action->GetErrorMessage().GetContent();
    EXPECT_NE(TGetInstanceActionType::GetActionType(action), 0);
    TActionInfo info = TGetInstanceActionInfo::GetInfo(action);
    EXPECT_EQ(info.GetLibraryNames(), std::set<CStringU>{"top"});
    EXPECT_FALSE(action->IsObjectPreprocessed(qvcs::TVcsCell("base", "inv9")));
    auto before = gSnapshot(m_root);
    // Preprocessing claims the new name inv9 but not the old name inv, and it must not touch the
    // disk.
    action->Preprocess();
    EXPECT_EQ(gSnapshot(m_root), before) << "preprocessing changes nothing";
    EXPECT_TRUE(action->IsObjectPreprocessed(qvcs::TVcsCell("base", "inv9")));
    EXPECT_FALSE(action->IsObjectPreprocessed(qvcs::TVcsCell("base", "inv")));
    EXPECT_FALSE(action->HasInstanceUpdateFailures());
}

TEST_F(ConflictTest, ViewCopyInfoNamesTheDestinationCell)
{
    // Copies the symbol view of base/inv into the cell top/buf. Preprocessing claims both the new
    // view and its cell.
    auto action = TCore::GetInstance().InitiateCopyAction({View("base", "inv", "symbol")},
                                                          std::make_shared<qvcs::TVcsCell>("top", "buf"),
                                                          TViewNameMap{}, false, {}, false, false, {}, true, {}, {});
    ASSERT_TRUE(action->GetErrorMessage().IsEmpty()) << action->GetErrorMessage().GetContent();
    TActionInfo info = TGetInstanceActionInfo::GetInfo(action);
    ASSERT_TRUE(info.GetDestination());
    ASSERT_TRUE(info.GetDestinationCell());
    EXPECT_EQ(info.GetDestinationCell()->GetType(), qvcs::eVcsCell);
    EXPECT_TRUE(info.GetManage());
    action->Preprocess();
    EXPECT_TRUE(action->IsObjectPreprocessed(qvcs::TVcsCellView("top", "buf", "symbol")));
    EXPECT_TRUE(action->IsObjectPreprocessed(qvcs::TVcsCell("top", "buf")));
}

TEST_F(ConflictTest, ReadOnlyViewsAreInstanceUpdateFailures)
{
    // The instances file of top/chip/schematic is made read-only, so renaming base/nand cannot
    // rewrite that view.
    fs::path instances = m_root / "top" / "chip" / "schematic" / ".cellarium-instances";
    std::string text = TDesignWriter::Read(instances);
    ::chmod(instances.c_str(), 0444);
    TCellNameMap map{{Cell("base", "nand"), "nand9"}};
    auto action = gMakeCellRename(map, {true, {}, false}, false);
    action->Preprocess();
    ASSERT_TRUE(action->HasInstanceUpdateFailures());
    // The one unreservable object is the view whose instances file cannot be written. The rename
    // still runs, and that file keeps its old text.
    ASSERT_EQ(action->GetUnreservableObjects().size(), 1u);
    EXPECT_EQ(gSlashName(**action->GetUnreservableObjects().begin()), "top/chip/schematic");
    ASSERT_TRUE(action->Run()) << action->GetErrorMessage().GetContent();
    EXPECT_EQ(TDesignWriter::Read(instances), text) << "a read-only view is left as it is";
    // The schematic of base/inv now refers to nand9, so writable views are updated even though one
    // view failed.
    EXPECT_EQ(Masters("base", "inv", "schematic"), std::vector<std::string>{"base nand9 symbol"});
    ::chmod(instances.c_str(), 0644);
}

// make builds the action with the fixture, so a case can change permissions around the moment of
// creation.
struct BadInput {
    const char* name;
    std::function<TInstancesActionPtr(TActionsTest&)> make;
};

class BadInputTest : public TActionsTest, public ::testing::WithParamInterface<BadInput> {};

// Makes an action while the library definitions file is read-only.
TInstancesActionPtr WithReadOnlyLibDefs(TActionsTest& t, const std::function<TInstancesActionPtr()>& make)
{
    // Write permission is taken away only while make runs, so the refusal must be decided when the
    // action is created.
    const fs::path libDefs = t.m_root / "lib.defs";
    ::chmod(libDefs.c_str(), 0444);
    auto action = make();
    ::chmod(libDefs.c_str(), 0644);
    return action;
}

TEST_P(BadInputTest, IsRefusedWithAMessageAndChangesNothing)
{
    // Each case must carry an error when created and after Run, leave the tree unchanged, and send
    // no messages.
    auto before = gSnapshot(m_root);
    TMessageLog log;
    TInstancesActionPtr action = GetParam().make(*this);
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->GetErrorMessage().IsEmpty());
    EXPECT_FALSE(action->Run());
    EXPECT_FALSE(action->GetErrorMessage().IsEmpty());
    EXPECT_EQ(gSnapshot(m_root), before);
    EXPECT_TRUE(log.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"invalid_name",
                 [](TActionsTest& t) {
                     // A space makes the new name invalid.
                     return gMakeCellRename({{t.Cell("base", "inv"), "a b"}}, {}, false);
                 }},
        BadInput{"missing_library",
                 [](TActionsTest& t) {
                     return gMakeCellCopy({{t.Cell("base", "inv"), ""}}, "nowhere", {});
                 }},
        BadInput{"onto_itself",
                 [](TActionsTest& t) {
                     return gMakeCellCopy({{t.Cell("base", "inv"), ""}}, "base", {});
                 }},
        BadInput{"two_sources_one_name",
                 [](TActionsTest& t) {
                     auto& s = t;
                     return gMakeCellCopy({{s.Cell("base", "inv"), "x"}, {s.Cell("base", "nand"), "x"}}, "top", {});
                 }},
        BadInput{"existing_library",
                 [](TActionsTest& t) {
                     return gMakeLibraryRename({{t.Library("base"), "top"}}, {});
                 }},
        BadInput{"existing_library_folder",
                 [](TActionsTest& t) {
                     return gMakeLibraryCopy({{t.Library("base"), "fresh", "top"}}, {});
                 }},
        BadInput{"object_not_in_design",
                 [](TActionsTest&) {
                     // The container is made here and never joins the design.
                     return gMakeDelete({std::make_shared<TContainerDmObject>(TContainerKind::Cell, nullptr, "ghost")},
                                        {});
                 }},
        BadInput{"library_into_itself",
                 [](TActionsTest& t) {
                     // The destination folder lies inside the library's own folder.
                     return gMakeLibraryCopy({{t.Library("base"), "inner", "base/inner"}}, {});
                 }},
        BadInput{"library_into_missing_folder",
                 [](TActionsTest& t) {
                     return gMakeLibraryCopy({{t.Library("base"), "b2", "no/such/b2"}}, {});
                 }},
        BadInput{"delete_read_only",
                 [](TActionsTest& t) {
                     ::chmod((t.m_root / "top" / "pad").c_str(), 0555);
                     auto action = gMakeDelete({t.Cell("top", "pad")}, {});
                     ::chmod((t.m_root / "top" / "pad").c_str(), 0755);
                     return action;
                 }},
        BadInput{"copy_into_read_only_library",
                 [](TActionsTest& t) {
                     ::chmod((t.m_root / "top").c_str(), 0555);
                     auto action = gMakeCellCopy({{t.Cell("base", "inv"), ""}}, "top", {});
                     ::chmod((t.m_root / "top").c_str(), 0755);
                     return action;
                 }},
        BadInput{"library_copy_path_with_quote",
                 [](TActionsTest& t) {
                     // A double quote in the destination path is refused.
                     return gMakeLibraryCopy({{t.Library("base"), "b2", "b\"2"}}, {});
                 }},
        BadInput{"library_copy_path_with_line_break",
                 [](TActionsTest& t) {
                     // The path holds a line break followed by text in the form of a definition,
                     // and is refused.
                     return gMakeLibraryCopy({{t.Library("base"), "b2", "b\nDEFINE x y"}}, {});
                 }},
        BadInput{"library_copy_with_read_only_libdefs",
                 [](TActionsTest& t) {
                     return WithReadOnlyLibDefs(t, [&] {
                         return gMakeLibraryCopy({{t.Library("base"), "b2", "b2"}}, {});
                     });
                 }},
        BadInput{"library_rename_with_read_only_libdefs",
                 [](TActionsTest& t) {
                     return WithReadOnlyLibDefs(t, [&] { return gMakeLibraryRename({{t.Library("base"), "b2"}}, {}); });
                 }},
        BadInput{"library_delete_with_read_only_libdefs",
                 [](TActionsTest& t) {
                     return WithReadOnlyLibDefs(t, [&] { return gMakeDelete({t.Library("top")}, {}); });
                 }},
        BadInput{"view_rename_into_read_only_cell",
                 [](TActionsTest& t) {
                     ::chmod((t.m_root / "base" / "nand").c_str(), 0555);
                     auto action = gMakeViewRename({{t.View("base", "inv", "layout"), {"nand", "layout2"}}}, {}, false);
                     ::chmod((t.m_root / "base" / "nand").c_str(), 0755);
                     return action;
                 }},
        BadInput{"overwrite_read_only",
                 [](TActionsTest& t) {
                     auto& s = t;
                     ::chmod((s.m_root / "top" / "pad").c_str(), 0555);
                     TCopyOptions options;
                     options.overwrite = true;
                     auto action = gMakeCellCopy({{s.Cell("base", "nand"), "pad"}}, "top", options);
                     ::chmod((s.m_root / "top" / "pad").c_str(), 0755);
                     return action;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Masters that a hierarchy brings in are held to the read-only rule too.
struct ReadOnlyMaster {
    const char* name;
    const char* folder; // made read-only before the action runs
    std::function<TInstancesActionPtr(TActionsTest&)> make;
};

class ReadOnlyMasterTest : public TActionsTest, public ::testing::WithParamInterface<ReadOnlyMaster> {};

TEST_P(ReadOnlyMasterTest, IsRefusedAndNothingChanges)
{
    // Adds top/nand so that the hierarchical copy with overwrite has an existing master in top to
    // replace.
    m_design->View("top", "nand", "symbol", "symbol");
    Open();
    const fs::path folder = m_root / GetParam().folder;
    ::chmod(folder.c_str(), 0555);
    auto before = gSnapshot(m_root);
    TMessageLog log;
    TInstancesActionPtr action = GetParam().make(*this);
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->Run());
    ::chmod(folder.c_str(), 0755);
    EXPECT_NE(action->GetErrorMessage().GetContent().find("read-only"), std::string::npos)
        << action->GetErrorMessage().GetContent();
    EXPECT_EQ(gSnapshot(m_root), before);
    EXPECT_TRUE(log.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyMasterTest,
                         ::testing::Values(ReadOnlyMaster{"delete_hierarchy", "base/nand",
                                                          [](TActionsTest& t) {
                                                              TDeleteOptions options;
                                                              options.hierarchy = true;
                                                              // Deleting the hierarchy of top/chip also reaches
                                                              // base/nand, the folder made read-only for this
                                                              // case.
                                                              return gMakeDelete({t.Cell("top", "chip")}, options);
                                                          }},
                                           ReadOnlyMaster{
                                               "copy_hierarchy_overwrite", "top/nand",
                                               [](TActionsTest& t) {
                                                   TCopyOptions options;
                                                   options.hierarchy = true;
                                                   options.overwrite = true;
                                                   // The hierarchy of base/inv is copied into top with
                                                   // overwrite, which replaces top/nand, the folder
                                                   // made read-only for this case.
                                                   return gMakeCellCopy({{t.Cell("base", "inv"), ""}}, "top", options);
                                               }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConflictTest, FailureOnDiskLeavesEverythingAsItWas)
{
    // The destination appears on disk behind the model's back after the
    // action was checked: the move then fails and earlier steps are undone.
    TCellNameMap map{{Cell("base", "inv"), "late"}};
    auto action = gMakeCellRename(map, {true, {}, false}, false);
    // Preprocessing passes while the destination is still free, so the failure can only come up
    // during Run.
    action->Preprocess();
    ASSERT_TRUE(action->GetErrorMessage().IsEmpty());
    // The folder base/late now exists on disk, so the move into it fails.
    m_design->Write(m_root / "base" / "late" / "intruder", "x");
    auto before = gSnapshot(m_root);
    TMessageLog log;
    EXPECT_FALSE(action->Run());
    // The error must say that nothing was changed, and the snapshot must match the tree as it was
    // before Run.
    EXPECT_NE(action->GetErrorMessage().GetContent().find("nothing was changed"), std::string::npos);
    EXPECT_EQ(gSnapshot(m_root), before);
    EXPECT_TRUE(log.entries.empty());
    // base/inv is still in the model under its old name.
    EXPECT_TRUE(Cell("base", "inv"));
}

} // namespace
} // namespace cellarium::test
