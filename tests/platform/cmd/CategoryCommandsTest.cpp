// The category commands through the real interpreter on real category
// files: the texts the Categories pane builds, members resolved in the
// category's library, and refusals that change nothing.

#include "ObjectCommandFixture.h"

#include "platform/core/TCore.h"

#include <gmock/gmock.h>

namespace qor::cmd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture that adds one reader of category members through the core singleton; each test first
// builds and opens its own design with MakeAndOpenDesign.
class CategoryCommandTest : public TObjectCommandFixture {
protected:
    /// The member lines of a category as "cell x" / "category y".
    std::vector<std::string> Members(const char* library, const char* category)
    {
        std::vector<std::string> lines;
        auto found = qor::core::TCore::GetInstance().FindCategory(library, category);
        // A category the model cannot find gives the single line "<missing>", so an ElementsAre
        // check fails with a readable value instead of dereferencing a null result.
        if (!found)
            return {"<missing>"};
        // Lines keep the order GetMemberNames gives, and only the prefix tells the kinds apart: a
        // cell top and a member category b give "cell top" and "category b".
        for (const auto& member : found->GetMemberNames())
            lines.push_back(std::string(member.isCategory ? "category " : "cell ") +
                            std::string(member.name.GetContent()));
        return lines;
    }
};

TEST_F(CategoryCommandTest, NewAddRemoveKeepTheMemberLines)
{
    MakeAndOpenDesign();
    // -addcells takes a Tcl list, so {top inv} adds two cells in that order, and the category is
    // kept in the file lib1/Logic.Cat.
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    EXPECT_TRUE(Exists("lib1/Logic.Cat"));
    EXPECT_THAT(Members("lib1", "Logic"), ElementsAre("cell top", "cell inv"));

    ExpectOk("category new -name a -inlibrary lib1");
    // That b already holds inv does not stop inv from staying a direct member of Logic, as the
    // checks below show.
    ExpectOk("category new -name b -inlibrary lib1 -addcells inv");
    // The pane's text for two categories added at once.
    ExpectOk("category add -intocategory {lib1 Logic} -categorynames {a b}");
    // Added categories go after the existing cell members, in the order -categorynames lists them.
    EXPECT_THAT(Members("lib1", "Logic"), ElementsAre("cell top", "cell inv", "category a", "category b"));

    // One remove may name cells and categories together; the members left keep their relative
    // order, top before b.
    ExpectOk("category remove -fromcategory {lib1 Logic} -cellnames inv -categorynames a");
    EXPECT_THAT(Members("lib1", "Logic"), ElementsAre("cell top", "category b"));
}

TEST_F(CategoryCommandTest, CopyRenameAndDelete)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells {top inv}");
    // lib2 gets a cell top but no inv, so the copy into lib2 can bring only top.
    ExpectOk("cell new -name top -inlibrary lib2");

    // Into another library only the members that exist there come along.
    ExpectOk("category copy -category {lib1 Logic} -newname Copied -tolibrary lib2");
    EXPECT_THAT(Members("lib2", "Copied"), ElementsAre("cell top"));
    // Within the same library every member resolves, so both cells come along.
    ExpectOk("category copy -category {lib1 Logic} -newname Logic2 -tolibrary lib1");
    EXPECT_THAT(Members("lib1", "Logic2"), ElementsAre("cell top", "cell inv"));

    ExpectOk("category rename -category {lib1 Logic2} -newname Renamed");
    // A rename moves the file: the old .Cat is gone and the members carry over under the new name.
    EXPECT_FALSE(Exists("lib1/Logic2.Cat"));
    EXPECT_THAT(Members("lib1", "Renamed"), ElementsAre("cell top", "cell inv"));
    // Renaming onto an existing category needs -overwrite.
    ExpectRefusedUnchanged("category rename -category {lib1 Renamed} -newname Logic", {"'lib1/Logic'", "-overwrite"});
    ExpectOk("category rename -category {lib1 Renamed} -newname Logic -overwrite");
    EXPECT_FALSE(Exists("lib1/Renamed.Cat"));

    // -categories takes a list of {library category} pairs, hence the double braces.
    ExpectOk("category delete -categories {{lib2 Copied}}");
    EXPECT_FALSE(Exists("lib2/Copied.Cat"));
    ExpectOk("category new -name x -inlibrary lib1");
    // -libraries deletes every category of each named library, here Logic and x together.
    ExpectOk("category delete -libraries lib1");
    EXPECT_FALSE(Exists("lib1/Logic.Cat"));
    EXPECT_FALSE(Exists("lib1/x.Cat"));
    // The model agrees with the disk: lib1 has no categories left.
    EXPECT_THAT(
        qor::core::TCore::GetInstance().GetLibraryCategories(qor::core::TCore::GetInstance().FindLibrary("lib1"), true),
        IsEmpty());
}

TEST_F(CategoryCommandTest, BadInputIsRefusedAndChangesNothing)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1 -addcells top");
    ExpectOk("category new -name Sub -inlibrary lib1");
    // Logic now holds Sub, which the case that tries to put Logic into Sub relies on.
    ExpectOk("category add -intocategory {lib1 Logic} -categorynames Sub");
    // Each case pairs a script with the texts its refusal must contain; a bare {lib1} is refused
    // by naming the {library category} form, and a copy onto its own name is refused even with
    // -overwrite.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"category new -name Logic -inlibrary lib1", {"'lib1/Logic'", "exists already"}},
        {"category new -name c -inlibrary lib1 -addcells none", {"'lib1/none'", "does not exist"}},
        {"category new -name c -inlibrary lib1 -addcategories none", {"'lib1/none'", "does not exist"}},
        {"category new -name c -inlibrary nolib", {"'nolib'"}},
        {"category new -name c -inlibrary lib1 -manage", {"version control"}},
        {"category add -intocategory {lib1 Logic}", {"no member"}},
        {"category add -intocategory {lib1 None} -cellnames top", {"'lib1/None'", "does not exist"}},
        {"category add -intocategory {lib1} -cellnames top", {"{library category}"}},
        {"category add -intocategory {lib1 Sub} -categorynames Logic", {"Logic"}},
        {"category remove -fromcategory {lib1 Logic} -cellnames inv", {"'lib1/inv'", "not a member"}},
        {"category delete", {"no category"}},
        {"category delete -categories {{lib1 None}}", {"'lib1/None'"}},
        {"category copy -category {lib1 Logic} -newname Sub -tolibrary lib1", {"'lib1/Sub'", "-overwrite"}},
        {"category copy -category {lib1 Logic} -newname Logic -tolibrary lib1 -overwrite", {"itself"}},
        {"category rename -category {lib1 Logic} -newname Sub", {"'lib1/Sub'"}},
    };
    for (const auto& [script, parts] : cases)
        ExpectRefusedUnchanged(script, parts);
}

TEST_F(CategoryCommandTest, HostileNamesNeverRunAndNeverReachAPath)
{
    MakeAndOpenDesign();
    ExpectOk("category new -name Logic -inlibrary lib1");
    // The trap is armed before any hostile command, so a name that got evaluated as script would
    // be recorded and caught by ScriptTrapFired at the end.
    ArmScriptTrap();
    // Braces keep brackets, dollar signs, spaces, semicolons and quotes literal, so each reaches
    // the command as one odd name; {} is the empty name, while .. and a/b look like paths.
    const std::vector<std::string> names = {"{[boom]}", "{$x}", "{a b}", "{a;boom}", "{}", "..", "{a/b}", "{x\"}"};
    // Each template holds N where a name goes; the [list ...] forms keep a name one element of its
    // pair even when it has spaces or braces.
    const std::vector<std::string> templates = {
        "category new -name N -inlibrary lib1",
        "category add -intocategory {lib1 Logic} -cellnames [list N]",
        "category add -intocategory [list lib1 N] -cellnames top",
        "category copy -category {lib1 Logic} -newname N -tolibrary lib1",
        "category rename -category {lib1 Logic} -newname N",
    };
    ExpectEveryNameRefused(templates, names);
    EXPECT_FALSE(ScriptTrapFired());
}

} // namespace
} // namespace qor::cmd::test
