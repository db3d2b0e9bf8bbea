/*
 * Checks how the model reads a library's category files, and how creating, renaming and deleting
 * categories and their members rewrite those files and announce each change. The fixture writes
 * library "lib" with nested .Cat files that form a cycle (logic holds seq, seq holds loop, loop
 * holds seq). It also writes a top-level order file that names one entry with no .Cat file, and a
 * library "plain" with no categories at all. Each test acts through Core() and compares file texts
 * and the MessageLog entries recorded during the action.
 */
#include "DesignFixture.h"

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::MessageLog;
using testing_core::Str;

namespace {

using Entries = std::vector<std::string>;

// Names are kept in the order the model returns them, so each comparison also checks ordering.
std::vector<std::string> Names(const std::vector<TCategoryPtr>& categories)
{
    std::vector<std::string> names;
    for (const auto& c : categories)
        names.push_back(Str(c->GetName()));
    return names;
}

// Each member is prefixed with its kind, as "cell inv" or "category seq", so a cell and a category
// with the same name stay distinct.
std::vector<std::string> MemberNames(const TCategoryPtr& category)
{
    std::vector<std::string> names;
    for (const auto& m : category->GetMembers())
        names.push_back((gIsCategory(m) ? "category " : "cell ") + Str(m->GetName()));
    return names;
}

class Categories : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        for (const char* cell : {"inv", "nand", "dff", "spare"})
            MakeDir(std::string("lib/") + cell);
        MakeDir("plain");
        Write("lib/logic.Cat", "# logic\ncell inv\ncell nand\ncategory seq\ncell missing\n");
        Write("lib/seq.Cat", "cell dff\ncategory loop\n");
        Write("lib/loop.Cat", "category seq\n"); // closes a cycle: ignored while loading
        Write("lib/analog.Cat", "");
        // not-a-category has no .Cat file, so it is not expected among the top-level categories.
        Write("lib/categories.TopCat", "analog\nlogic\nnot-a-category\n");
        Write("lib.defs", "DEFINE lib lib\nDEFINE plain plain\n");
        Open();
    }
    TContainerPtr Lib() { return Core().FindLibrary(CStringU("lib")); }
    TContainerPtr Cell(const char* name) { return Core().FindCell(CStringU("lib"), CStringU(name)); }
    TCategoryPtr Category(const char* name) { return Core().FindCategory(CStringU("lib"), CStringU(name)); }
};

TEST_F(Categories, FilesGiveNestedCategoriesWithoutCycles)
{
    // Without nesting, only the known entries of the top-level file appear, in file order. With
    // nesting, the nested categories follow, each listed once despite the cycle.
    EXPECT_EQ(Names(Core().GetLibraryCategories(Lib(), false)), (std::vector<std::string>{"analog", "logic"}));
    EXPECT_EQ(Names(Core().GetLibraryCategories(Lib(), true)),
              (std::vector<std::string>{"analog", "logic", "seq", "loop"}));
    EXPECT_EQ(MemberNames(Category("logic")), (std::vector<std::string>{"cell inv", "cell nand", "category seq"}));
    EXPECT_EQ(MemberNames(Category("seq")), (std::vector<std::string>{"cell dff", "category loop"}));
    EXPECT_TRUE(MemberNames(Category("loop")).empty()) << "the member closing the cycle is ignored";
    // GetMemberNames keeps all four lines, including "cell missing", while GetMembers holds only
    // the three members that resolve.
    EXPECT_EQ(Category("logic")->GetMemberNames().size(), 4u) << "lines naming missing objects are kept";

    auto registry = Core().GetCategories();
    ASSERT_TRUE(registry);
    EXPECT_EQ(Names(registry->GetParentCategories(Cell("inv"))), (std::vector<std::string>{"logic"}));
    EXPECT_TRUE(registry->GetParentCategories(Cell("spare")).empty());
    auto list = registry->FindLibraryCategories(Lib());
    ASSERT_TRUE(list);
    EXPECT_EQ(Names(list->GetParentCategories(Category("seq"))), (std::vector<std::string>{"logic"}));
    // A library without category files has no per-library list at all, rather than an empty one.
    EXPECT_EQ(registry->FindLibraryCategories(Core().FindLibrary(CStringU("plain"))), nullptr);
    EXPECT_EQ(Str(Cell("dff")->GetAttributes().Get(CStringU("Categories"))->GetValue()), "seq");

    EXPECT_EQ(Category("logic")->GetFileType(), eCategoryFile);
    EXPECT_EQ(list->GetFileType(), eLibraryCategoriesFile);
    EXPECT_EQ(Str(Category("logic")->GetLibraryName()), "lib");
    EXPECT_EQ(Str(Category("logic")->GetName(qvcs::TVcsObjectNameFormatter("/"))), "lib/logic.Cat");
    EXPECT_TRUE(gIsCategory(std::shared_ptr<TBaseObject>(Category("logic"))));
    EXPECT_FALSE(gIsCategory(std::shared_ptr<TBaseObject>(Cell("inv"))));
}

TEST_F(Categories, MemberChangesAreWrittenThenAnnouncedOnePerMember)
{
    MessageLog log;
    std::string fileAtMessage;
    log.hook = [&](const std::string& entry) {
        // The file is captured at the first memberAdded message only, to show that the whole
        // change is on disk before any announcement.
        if (entry.rfind("memberAdded", 0) == 0 && fileAtMessage.empty())
            fileAtMessage = Read("lib/analog.Cat");
    };
    // spare is given twice but is written and announced once.
    Core().AddCategoryMembers(Category("analog"), {Cell("spare"), Cell("inv"), Cell("spare")});
    EXPECT_EQ(Read("lib/analog.Cat"), "cell spare\ncell inv\n");
    EXPECT_EQ(fileAtMessage, "cell spare\ncell inv\n");
    // spare is not in logic, so removing it writes nothing and sends no message; the "# logic"
    // comment and the order of the other lines stay as they were.
    Core().RemoveCategoryMembers(Category("logic"), {Cell("nand"), Cell("spare")});
    EXPECT_EQ(Read("lib/logic.Cat"), "# logic\ncell inv\ncategory seq\ncell missing\n");
    EXPECT_EQ(log.entries, (Entries{"memberAdded analog spare", "memberAdded analog inv", "memberRemoved logic nand"}));
    // The Categories attribute lists every category that holds the cell, joined with ", ".
    EXPECT_EQ(Str(Cell("inv")->GetAttributes().Get(CStringU("Categories"))->GetValue()), "analog, logic");

    // Cycles and foreign members are refused before anything is written.
    EXPECT_THROW(Core().AddCategoryMembers(Category("seq"), {Category("logic")}), TModelError);
    EXPECT_THROW(Core().AddCategoryMembers(Category("seq"), {Category("seq")}), TModelError);
    EXPECT_THROW(Core().AddCategoryMembers(Category("seq"), {Core().FindLibrary(CStringU("plain"))}), TModelError);
    EXPECT_EQ(Read("lib/seq.Cat"), "cell dff\ncategory loop\n");
}

TEST_F(Categories, CreateRenameAndDeleteKeepTheTopLevelOrderFile)
{
    MessageLog log;
    // Making analog a member of group takes it out of the top-level file. That file is rewritten
    // without the unknown not-a-category line.
    Core().CreateCategory(Lib(), CStringU("group"), {Category("analog"), Cell("spare")});
    EXPECT_EQ(Read("lib/group.Cat"), "category analog\ncell spare\n");
    EXPECT_EQ(Read("lib/categories.TopCat"), "logic\ngroup\n") << "analog is no longer top-level";
    EXPECT_THROW(Core().CreateCategory(Lib(), CStringU("group"), {}), TModelError);

    std::string nameDuringPre;
    // During preRenameCategory, the category must still be found under its old name.
    log.hook = [&](const std::string& entry) {
        if (entry.rfind("preRenameCategory", 0) == 0)
            nameDuringPre = Str(Category("seq") ? Category("seq")->GetName() : CStringU("?"));
    };
    Core().RenameCategory(Category("seq"), CStringU("sequential"));
    EXPECT_EQ(nameDuringPre, "seq");
    EXPECT_FALSE(Exists("lib/seq.Cat"));
    EXPECT_EQ(Read("lib/sequential.Cat"), "cell dff\ncategory loop\n");
    // Renaming rewrites, in place, every line that names the category in each .Cat file that
    // mentions it.
    EXPECT_EQ(Read("lib/logic.Cat"), "# logic\ncell inv\ncell nand\ncategory sequential\ncell missing\n");
    EXPECT_EQ(Read("lib/loop.Cat"), "category sequential\n");

    Core().DeleteCategory(Category("sequential"));
    EXPECT_FALSE(Exists("lib/sequential.Cat"));
    // Deleting removes the member line from logic and announces that removal. Afterwards, loop is
    // expected among the top-level categories.
    EXPECT_EQ(Read("lib/logic.Cat"), "# logic\ncell inv\ncell nand\ncell missing\n");
    EXPECT_EQ(log.entries, (Entries{"postCreateCategory group", "preRenameCategory seq", "renameCategory sequential",
                                    "memberRemoved logic sequential", "preDestroyCategory sequential"}));
    EXPECT_EQ(Names(Core().GetLibraryCategories(Lib(), false)), (std::vector<std::string>{"logic", "group", "loop"}));
}

TEST_F(Categories, FirstAndLastCategoryOfALibraryBringAndTakeItsList)
{
    MessageLog log;
    auto plain = Core().FindLibrary(CStringU("plain"));
    MakeDir("plain/c1");
    Core().AttachContainer(plain, CStringU("c1"));
    // The first category of plain creates categories.TopCat and the per-library list, announced
    // before the category itself. Deleting the last one removes both, and the list is announced
    // after the category.
    auto category =
        Core().CreateCategory(plain, CStringU("only"), {Core().FindCell(CStringU("plain"), CStringU("c1"))});
    EXPECT_EQ(Read("plain/categories.TopCat"), "only\n");
    Core().DeleteCategory(category);
    EXPECT_FALSE(Exists("plain/categories.TopCat"));
    EXPECT_EQ(Core().GetCategories()->FindLibraryCategories(plain), nullptr);
    EXPECT_EQ(log.entries,
              (Entries{"postCreate plain/c1", "postCreateLibraryCategories plain", "postCreateCategory only",
                       "preDestroyCategory only", "preDestroyLibraryCategories plain"}));
}

TEST_F(Categories, RenamedOrDeletedCellsFollowInCategoryFiles)
{
    MessageLog log;
    MakeDir("lib/inverter");
    Core().AttachContainer(Lib(), CStringU("inverter"));
    // A renamed cell's line is replaced where it stood, announced as a removal and then an
    // addition. An empty new name only removes the line.
    Core().UpdateCellInCategories(CStringU("lib"), CStringU("inv"), CStringU("inverter"));
    EXPECT_EQ(Read("lib/logic.Cat"), "# logic\ncell inverter\ncell nand\ncategory seq\ncell missing\n");
    Core().UpdateCellInCategories(CStringU("lib"), CStringU("nand"), CStringU());
    EXPECT_EQ(Read("lib/logic.Cat"), "# logic\ncell inverter\ncategory seq\ncell missing\n");
    EXPECT_EQ(log.entries, (Entries{"postCreate lib/inverter", "memberRemoved logic inv", "memberAdded logic inverter",
                                    "memberRemoved logic nand"}));
}

} // namespace
