// Names of objects, Tcl name lists, the per-kind command generator and the
// option words.

#include "command/ObjectNames.h"
#include "command/CommandNameGenerator.h"
#include "command/OptionFormat.h"
#include "platform/cmd/OptionWords.h"
#include "tests/command/CommandTextWords.h"
#include "tests/command/SampleObjects.h"

#include <gtest/gtest.h>

namespace cmdtext {
namespace {

using namespace qor::gui;
namespace arg = qor::cmd::arg;

// Fixture for the naming tests: one sample design and two formatters. The flag of
// gMakeCommandNameFormatter decides how a category is named, as the category cases below show.
class ObjectNames : public ::testing::Test {
protected:
    TSampleObjects o;
    // With true, a category name gains a suffix, for example Category becomes Category.Cat.
    TObjectNameFormatter vcNames = gMakeCommandNameFormatter(true);
    // With false, a category keeps its bare name.
    TObjectNameFormatter categoryNames = gMakeCommandNameFormatter(false);
};

TEST_F(ObjectNames, NamesOneObjectByKind)
{
    struct TCase {
        std::shared_ptr<TBaseObject> object;
        bool alwaysVcName;
        const char* quoted;
    };
    // A name is a Tcl list of the names from the library down. A library alone is one bare word;
    // deeper objects are braced. The library definitions object and a null object both give an
    // empty text under either formatter.
    const TCase cases[] = {
        {o.lib1, true, "TestLibrary1"},
        {o.cell1, true, "{TestLibrary1 TestCell1}"},
        {o.view1, true, "{TestLibrary1 TestCell1 TestView1}"},
        {o.libFile, true, "{TestLibrary1 lib1.txt}"},
        {o.viewFile, true, "{TestLibrary1 TestCell1 TestView1 view1.txt}"},
        {o.category, false, "{TestLibrary1 Category}"},
        {o.category, true, "{TestLibrary1 Category.Cat}"},
        {o.libDefs, true, ""},
        {o.libDefs, false, ""},
        {nullptr, true, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(gGetQuotedObjectName(c.object, c.alwaysVcName ? vcNames : categoryNames)), c.quoted);
}

TEST_F(ObjectNames, QuotesListsOnceMoreThanTheirNames)
{
    struct TCase {
        TObjects objects;
        const char* list;
    };
    // A list quotes its element names one level more, yet a lone bare-word element stays unbraced:
    // {lib1} gives TestLibrary1, while {cell1} gives {{TestLibrary1 TestCell1}}. The empty name of
    // libDefs becomes {}, so it still counts as an element.
    const TCase cases[] = {
        {{}, ""},
        {{o.cell1, o.cell1b}, "{{TestLibrary1 TestCell1} {TestLibrary1 TestCell2}}"},
        {{o.cell1}, "{{TestLibrary1 TestCell1}}"},
        {{o.lib1}, "TestLibrary1"},
        {{o.lib1, o.lib2}, "{TestLibrary1 TestLibrary2}"},
        {{o.libDefs, o.lib1}, "{{} TestLibrary1}"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(gGetQuotedObjectNameList(c.objects, vcNames)), c.list);

    // On raw names, "a b" is braced once as an element and once more as the list, which gives {{a
    // b}}.
    EXPECT_EQ(S(gQuoteNameList({})), "");
    EXPECT_EQ(S(gQuoteNameList({"a"})), "a");
    EXPECT_EQ(S(gQuoteNameList({"a b"})), "{{a b}}");
    EXPECT_EQ(S(gQuoteNameList({"a", "b c"})), "{a {b c}}");
}

TEST_F(ObjectNames, NamesWithSpecialCharactersStayOneElement)
{
    // A design file may carry any file name; a line feed is escaped, never braced.
    auto odd = gMakeFile(o.lib1, "my notes\n{draft}.txt");
    // The file name holds a blank, a line feed and braces, yet the quoted name must split back
    // into exactly two words: x and one name word.
    EXPECT_TRUE(gIsCommandWithWords("x " + S(gGetQuotedObjectName(odd, vcNames)),
                                    {"x", L({"TestLibrary1", "my notes\n{draft}.txt"})}));
    // A line feed inside an element is written escaped, so no raw line feed byte reaches the list
    // text.
    EXPECT_EQ(S(gQuoteNameList({"a\nb"})).find('\n'), std::string::npos);
    EXPECT_TRUE(gIsCommandWithWords("x " + S(gQuoteNameList({"a\nb", "c d"})), {"x", L({"a\nb", "c d"})}));

    // A category with a blank in its name is still two elements {lib category}.
    auto spaced = gMakeCategory(o.lib1, "my cat");
    // The blank is braced inside the category word, so the outer list still has exactly two
    // elements.
    EXPECT_EQ(S(gGetQuotedObjectName(spaced, categoryNames)), "{TestLibrary1 {my cat}}");
}

TEST_F(ObjectNames, BuildsMapAndPairLists)
{
    // Each entry becomes the pair {quoted name, new name}, and the pairs form a list, so a single
    // entry ends up braced three deep around the cell name.
    TRenameMap renames{{o.cell1, "test_new_cell_name"}};
    EXPECT_EQ(S(gBuildRenameMapList(renames, vcNames)), "{{{TestLibrary1 TestCell1} test_new_cell_name}}");
    // A new name with a blank stays one element: the pair keeps two elements.
    TRenameMap spaced{{o.cell1, "new name"}};
    EXPECT_EQ(S(gBuildRenameMapList(spaced, vcNames)), "{{{TestLibrary1 TestCell1} {new name}}}");
    EXPECT_EQ(S(gBuildRenameMapList({}, vcNames)), "");

    // Each pair keeps its source-then-target order, and the pairs keep the order given. The
    // library pair needs no inner braces because library names are bare words.
    TObjectPairs pairs{{o.cell1, o.cell2}, {o.lib1, o.lib2}};
    EXPECT_EQ(S(gBuildPairList(pairs, vcNames)),
              "{{{TestLibrary1 TestCell1} {TestLibrary2 TestCell2}} {TestLibrary1 TestLibrary2}}");
    EXPECT_EQ(S(gBuildPairList({}, vcNames)), "");

    // A view maps to a list of new names, and "lay 2" is braced inside that list.
    TCellViewMap views{{o.view1, {"top", "lay 2"}}};
    EXPECT_EQ(S(gBuildCellViewMapList(views, vcNames)), "{{{TestLibrary1 TestCell1 TestView1} {top {lay 2}}}}");
    EXPECT_EQ(S(gBuildCellViewMapList({}, vcNames)), "");
}

TEST_F(ObjectNames, RenameMapComesInNameOrderWhateverTheAddresses)
{
    // Made in reverse order, so the later object tends to sit at another address.
    auto zeta = gMakeCell(o.lib1, "zeta");
    auto alpha = gMakeCell(o.lib1, "alpha");
    // The map is keyed by object pointers, yet the built list is sorted by quoted name: alpha
    // comes before zeta whichever object has the lower address.
    TRenameMap renames{{zeta, "z2"}, {alpha, "a2"}};
    EXPECT_EQ(S(gBuildRenameMapList(renames, vcNames)), "{{{TestLibrary1 alpha} a2} {{TestLibrary1 zeta} z2}}");
}

// ---- per-kind command generator ------------------------------------------------

TEST_F(ObjectNames, SingleCommandForOneObject)
{
    struct TCase {
        std::shared_ptr<TBaseObject> object;
        const char* prefix;
        const char* text;
    };
    // The text is noun, verb, then one option whose word is the prefix plus the kind word, so a
    // view with prefix in gives -inview. A file takes libfile, cellfile or viewfile from the kind
    // of its parent. libdefs gets no option at all, and null gives an empty text.
    const TCase cases[] = {
        {o.cell1, "", "cell history -cell {TestLibrary1 TestCell1}"},
        {o.libDefs, "", "libdefs history"},
        {o.lib1, "", "library history -library TestLibrary1"},
        {o.view1, "in", "view history -inview {TestLibrary1 TestCell1 TestView1}"},
        {o.libFile, "", "dmfile history -libfile {TestLibrary1 lib1.txt}"},
        {o.cellFile, "", "dmfile history -cellfile {TestLibrary1 TestCell1 cell1.txt}"},
        {o.viewFile, "in", "dmfile history -inviewfile {TestLibrary1 TestCell1 TestView1 view1.txt}"},
        {nullptr, "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(S(gBuildCommandForObject("history", c.object, vcNames, c.prefix)), c.text);
}

TEST_F(ObjectNames, FileWithoutParentHasNoCommand)
{
    // Only the temporary holds the library, so the file's parent is gone once this line ends. Both
    // builders then produce nothing for the file.
    auto orphan = gMakeFile(gMakeLibrary("gone"), "x.txt"); // its library is released at once
    EXPECT_EQ(S(gBuildCommandForObject("history", orphan, vcNames, "")), "");
    EXPECT_TRUE(gBuildCommandsForObjects("update", {orphan}, vcNames, "").empty());
}

TEST_F(ObjectNames, OneCommandPerKindInTheFixedOrder)
{
    // Selection order deliberately scrambled.
    const TObjects objects{o.lib2, o.viewFile, o.cell1, o.libFile, o.view1, o.libDefs, o.cellFile, o.cell1b, o.lib1};
    // Objects are grouped into one command per kind, in the fixed order libdefs, cells, views,
    // library files, cell files, view files, libraries, whatever the selection order. Within a
    // kind the selection order is kept: TestLibrary2 comes before TestLibrary1. The libdefs text
    // ends with a blank where an option would stand.
    const std::vector<std::string> expected{
        "libdefs update ",
        "cell update -cells {{TestLibrary1 TestCell1} {TestLibrary1 TestCell2}}",
        "view update -views {{TestLibrary1 TestCell1 TestView1}}",
        "dmfile update -libfiles {{TestLibrary1 lib1.txt}}",
        "dmfile update -cellfiles {{TestLibrary1 TestCell1 cell1.txt}}",
        "dmfile update -viewfiles {{TestLibrary1 TestCell1 TestView1 view1.txt}}",
        "library update -libraries {TestLibrary2 TestLibrary1}",
    };
    EXPECT_EQ(S(gBuildCommandsForObjects("update", objects, vcNames, "")), expected);
}

TEST_F(ObjectNames, PerKindCommandsOfTheExamples)
{
    // A single library is written as one bare word, not braced as a list.
    EXPECT_EQ(S(gBuildCommandsForObjects("update", {o.lib2, o.cell1b, o.cell1}, vcNames, "")),
              (std::vector<std::string>{"cell update -cells {{TestLibrary1 TestCell2} {TestLibrary1 TestCell1}}",
                                        "library update -libraries TestLibrary2"}));
    // Duplicates are kept, not merged.
    EXPECT_EQ(S(gBuildCommandsForObjects("update", {o.cell1, o.cell1}, vcNames, "")),
              (std::vector<std::string>{"cell update -cells {{TestLibrary1 TestCell1} {TestLibrary1 TestCell1}}"}));
    // The prefix goes before the plural kind word, which gives -inlibfiles.
    EXPECT_EQ(S(gBuildCommandsForObjects("open", {o.libFile}, vcNames, "in")),
              (std::vector<std::string>{"dmfile open -inlibfiles {{TestLibrary1 lib1.txt}}"}));
    EXPECT_TRUE(gBuildCommandsForObjects("update", {}, vcNames, "").empty());
}

// ---- option words ------------------------------------------------------------------

TEST(OptionWords, FormatsOptionsFromTheCommandLibrarysWords)
{
    // Each option starts with a blank. gOptionValue appends a blank and the value exactly as
    // given, even when the value is empty, and leaves % sequences untouched.
    EXPECT_EQ(S(gOption<arg::TManage>()), " -manage");
    EXPECT_EQ(S(gOptionValue<arg::TVersion>("")), " -version ");
    EXPECT_EQ(S(gOptionValue<arg::TName>("50%s%d")), " -name 50%s%d");
    // Bytes above 0x7F pass through unchanged.
    EXPECT_EQ(S(gOptionValue<arg::TNewName>("\xc3\xa9t\xc3\xa9")), " -newname \xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(gOptionValue<arg::TNewName>("\xc3\xa9t\xc3\xa9").IsMarked());
}

TEST(OptionWords, PrefixedObjectWordsAreTheCommandLibrarysWords)
{
    // The generators put a prefix in front of the kind words; the result must
    // be the word the commands declare.
    struct TCase {
        const char* prefix;
        qor::cmd::TArgumentName base;
        qor::cmd::TArgumentName prefixed;
    };
    // Each case checks that the prefix glued to the base word equals the word of the prefixed
    // argument, so the generators can build option words by concatenation.
    const TCase cases[] = {
        {"in", arg::TLibrary::mfcName, arg::TInLibrary::mfcName},
        {"in", arg::TCells::mfcName, arg::TInCells::mfcName},
        {"in", arg::TCell::mfcName, arg::TInCell::mfcName},
        {"in", arg::TViews::mfcName, arg::TInViews::mfcName},
        {"in", arg::TLibFiles::mfcName, arg::TInLibFiles::mfcName},
        {"in", arg::TCellFiles::mfcName, arg::TInCellFiles::mfcName},
        {"in", arg::TViewFiles::mfcName, arg::TInViewFiles::mfcName},
        {"in", arg::TLibraries::mfcName, arg::TInLibraries::mfcName},
        {"to", arg::TLibraries::mfcName, arg::TToLibraries::mfcName},
        {"to", arg::TCells::mfcName, arg::TToCells::mfcName},
        {"to", arg::TViews::mfcName, arg::TToViews::mfcName},
        {"from", arg::TLibrary::mfcName, arg::TFromLibrary::mfcName},
        {"from", arg::TCell::mfcName, arg::TFromCell::mfcName},
        {"from", arg::TView::mfcName, arg::TFromView::mfcName},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(std::string(c.prefix) + c.base.GetWord(), c.prefixed.GetWord());
}

} // namespace
} // namespace cmdtext
