// The GUI-free rules of the panes: library order, drops, deletes, member
// differences, the category containment guard.
#include "PaneFixture.h"

#include "panes/categories/CategoryRules.h"
#include "panes/libraries/LibraryOrder.h"
#include "platform/core/TCategory.h"

#include <algorithm>
#include <map>

using namespace qor::gui;
using panes_test::Str;

namespace {

// Sorts with gCompareLibraryNames used as a strict less-than, so the result is the order the
// comparison defines for the given direction.
std::vector<std::string> SortNames(std::vector<std::string> names, TLibraryOrder order)
{
    std::sort(names.begin(), names.end(), [order](const std::string& a, const std::string& b) {
        return gCompareLibraryNames(CStringU(a), CStringU(b), order) < 0;
    });
    return names;
}

} // namespace

TEST(LibraryOrder, NamesSortByDigitValueAndDescendingReverses)
{
    const std::vector<std::string> names{"lib11", "lib2", "Lib3", "lib10", "lib"};
    // Lib3 comes before lib, and digit runs compare by value, so lib2 precedes lib10 and lib10
    // precedes lib11.
    EXPECT_EQ(SortNames(names, eLibraryOrderAscending),
              (std::vector<std::string>{"Lib3", "lib", "lib2", "lib10", "lib11"}));
    // Descending is the exact reverse of the ascending list, with Lib3 moving to the end.
    EXPECT_EQ(SortNames(names, eLibraryOrderDescending),
              (std::vector<std::string>{"lib11", "lib10", "lib2", "lib", "Lib3"}));
    EXPECT_EQ(gCompareLibraryNames(CStringU("lib2"), CStringU("lib2"), eLibraryOrderAscending), 0);
}

TEST(LibraryOrder, NamesTheNaturalOrderCannotTellApartStillOrderStrictly)
{
    // Leading zeros and other scripts' digits compare equal by value; the
    // bytes must break the tie, or a sort may see a < b and b < a.
    const std::vector<CStringU> names{CStringU("lib1"),       CStringU("lib01"), CStringU("lib001"),
                                      CStringU(u"lib\u0661"), CStringU("lib1a"), CStringU("LIB1")};
    // Checks what std::sort needs of a comparator over all ordered pairs and triples of the six
    // names: irreflexive, antisymmetric (ab < 0 exactly when ba > 0) and transitive. Distinct
    // names must also never compare equal.
    for (TLibraryOrder order : {eLibraryOrderAscending, eLibraryOrderDescending}) {
        for (const CStringU& a : names) {
            EXPECT_EQ(gCompareLibraryNames(a, a, order), 0);
            for (const CStringU& b : names) {
                const int ab = gCompareLibraryNames(a, b, order);
                const int ba = gCompareLibraryNames(b, a, order);
                if (!(a == b))
                    EXPECT_NE(ab, 0) << Str(a) << " " << Str(b);
                EXPECT_EQ(ab<0, ba> 0) << Str(a) << " " << Str(b);
                for (const CStringU& c : names)
                    if (ab < 0 && gCompareLibraryNames(b, c, order) < 0)
                        EXPECT_LT(gCompareLibraryNames(a, c, order), 0);
            }
        }
    }
}

TEST(LibraryOrder, FileOrderAndItemIds)
{
    // A negative file position compares equal to any other position.
    EXPECT_LT(gCompareFileOrder(0, 3), 0);
    EXPECT_GT(gCompareFileOrder(3, 0), 0);
    EXPECT_EQ(gCompareFileOrder(-1, 3), 0);

    // With limit 5 and an empty map, the first id handed out is 1.
    TItemIdAllocator ids(5);
    std::map<std::int32_t, int> used;
    EXPECT_EQ(ids.Next(used), 1);
    ids.SetCounter(5); // the counter reached its limit: the smallest free id
    // Keys 0, 1 and 3 are taken, so the smallest free key is 2.
    used = {{0, 0}, {1, 0}, {3, 0}};
    EXPECT_EQ(ids.Next(used), 2);
}

TEST(CategoryRules, DropDecisions)
{
    TDropSituation cell; // a cell below category A dropped on category B of the same library
    cell.hasDragged = cell.hasTarget = true;
    cell.draggedKind = eItemCell;
    cell.targetKind = eItemCategory;
    cell.draggedParentKind = eItemCategory;
    cell.sameRoot = true;
    cell.selectedCount = 1;

    // Each case copies the base situation, changes one field and expects one plan, so every row
    // isolates a single rule.
    struct Case {
        const char* what;
        std::function<void(TDropSituation&)> change;
        TDropPlan plan;
    };
    const Case cases[] = {
        {"move from a category", [](TDropSituation&) {}, TDropPlan::RemoveThenAdd},
        {"copy with Ctrl", [](TDropSituation& s) { s.copy = true; }, TDropPlan::AddOnly},
        {"from the top level", [](TDropSituation& s) { s.draggedParentKind = eItemLibrary; }, TDropPlan::AddOnly},
        {"onto a cell", [](TDropSituation& s) { s.targetKind = eItemCell; }, TDropPlan::Nothing},
        {"onto a root", [](TDropSituation& s) { s.targetKind = eItemLibrary; }, TDropPlan::Nothing},
        {"other library", [](TDropSituation& s) { s.sameRoot = false; }, TDropPlan::Nothing},
        {"onto its parent", [](TDropSituation& s) { s.targetIsDraggedParent = true; }, TDropPlan::Nothing},
        {"onto itself", [](TDropSituation& s) { s.targetIsDragged = true; }, TDropPlan::Nothing},
        {"two selected", [](TDropSituation& s) { s.selectedCount = 2; }, TDropPlan::Nothing},
        {"a root dragged", [](TDropSituation& s) { s.draggedKind = eItemLibrary; }, TDropPlan::Nothing},
        {"no target", [](TDropSituation& s) { s.hasTarget = false; }, TDropPlan::Nothing},
        {"category into its own sub-tree",
         [](TDropSituation& s) {
             // Both fields are set here: a dragged category whose target lies in its own sub-tree
             // is refused. The next row changes only the kind and is a normal move.
             s.draggedKind = eItemCategory;
             s.targetBelowDragged = true;
         },
         TDropPlan::Nothing},
        {"category elsewhere", [](TDropSituation& s) { s.draggedKind = eItemCategory; }, TDropPlan::RemoveThenAdd},
    };
    for (const Case& c : cases) {
        TDropSituation s = cell;
        c.change(s);
        EXPECT_EQ(gDecideDrop(s), c.plan) << c.what;
    }
}

TEST(CategoryRules, MemberDifferenceOfAnEdit)
{
    // Old members come first, new ones second. inv and dff stay, so nand2 is removed and xor and
    // aoi22 are added.
    const auto diff = gDiffMembers({CStringU("inv"), CStringU("nand2"), CStringU("dff")},
                                   {CStringU("inv"), CStringU("dff"), CStringU("xor"), CStringU("aoi22")});
    // The program's string order: shorter first.
    EXPECT_EQ(diff.added, (std::vector<CStringU>{CStringU("xor"), CStringU("aoi22")}));
    EXPECT_EQ(diff.removed, (std::vector<CStringU>{CStringU("nand2")}));
    const auto same = gDiffMembers({CStringU("inv")}, {CStringU("inv")});
    EXPECT_TRUE(same.added.empty() && same.removed.empty());
}

TEST(CategoryRules, DeletePlans)
{
    // Only lib1 reports categories, three of them. This count is what lets a root selection weigh
    // more than one category in the title.
    const auto count = [](const CStringU& library) { return library == CStringU("lib1") ? 3u : 0u; };
    const auto one = gPlanCategoryDelete({}, {{CStringU("lib1"), CStringU("logic")}}, count);
    EXPECT_EQ(Str(one.title), "Delete Category \"lib1/logic\"");
    EXPECT_EQ(Str(one.question), "Do you want to delete selected category?");

    // A root with three categories and a category of another library: four.
    const auto mixed = gPlanCategoryDelete({CStringU("lib1")}, {{CStringU("lib2"), CStringU("x")}}, count);
    EXPECT_EQ(Str(mixed.title), "Delete 4 Categories");
    EXPECT_EQ(Str(mixed.question), "Do you want to delete selected categories?");
    EXPECT_EQ(mixed.categories.size(), 1u);
    EXPECT_EQ(mixed.libraries, (std::vector<CStringU>{CStringU("lib1")}));

    // A category selected with its own root goes through the root only.
    const auto withRoot = gPlanCategoryDelete({CStringU("lib1")}, {{CStringU("lib1"), CStringU("logic")}}, count);
    // The lib1/logic pair is dropped because lib1 itself is deleted, so the count is the root's
    // three alone.
    EXPECT_TRUE(withRoot.categories.empty());
    EXPECT_EQ(withRoot.count, 3u);
}

class CategoryContainment : public panes_test::PaneFixture {};

TEST_F(CategoryContainment, FollowsMembersAndSurvivesACycleOnDisk)
{
    // In the fixture logic lists seq as a member, so logic contains seq. Containment is reflexive,
    // and misc, being empty, contains nothing else.
    auto logic = Core().FindCategory("lib1", "logic");
    auto seq = Core().FindCategory("lib1", "seq");
    auto misc = Core().FindCategory("lib1", "misc");
    EXPECT_TRUE(gCategoryContains(logic, seq));
    EXPECT_TRUE(gCategoryContains(logic, logic));
    EXPECT_FALSE(gCategoryContains(seq, logic));
    EXPECT_FALSE(gCategoryContains(misc, seq));

    // A cycle written by another tool: a holds b, b holds a.
    Write("lib1/a.Cat", "category b\n");
    Write("lib1/b.Cat", "category a\n");
    // Resetting and reopening makes the core read the two new category files. With a holding b and
    // b holding a, the search must still end: a contains itself and does not contain logic.
    qor::core::TCore::ResetInstance();
    ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    EXPECT_TRUE(gCategoryContains(Core().FindCategory("lib1", "a"), Core().FindCategory("lib1", "a")));
    EXPECT_FALSE(gCategoryContains(Core().FindCategory("lib1", "a"), Core().FindCategory("lib1", "logic")));
}
