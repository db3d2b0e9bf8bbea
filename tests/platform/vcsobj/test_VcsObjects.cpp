/*
 * Tests cover the version-control object model: naming with a chosen separator, visitor dispatch,
 * library-name lookup, equality and ordering, and a list of handles. Small factory helpers build
 * libraries, cells, cell views and files as shared TVcsObject pointers, so one table of cases can
 * drive the parameterized naming test. A local handle type wraps an object so the list's ordering
 * and repeated-entry handling can be checked.
 */
#include "platform/vcsobj/TVcsObjectNameFormatter.h"
#include "platform/vcsobj/TVcsObjectVisitor.h"
#include "platform/vcsobj/ToolVcsObjects.h"

#include <gtest/gtest.h>

using namespace qvcs;

namespace {

// The factories return the base pointer type, so every kind fits in the same TNameCase field and
// in the same initializer list in the dispatch test.
std::shared_ptr<TVcsObject> Lib(const char* l) { return std::make_shared<TVcsLib>(l); }
std::shared_ptr<TVcsObject> Cell(const char* l, const char* c) { return std::make_shared<TVcsCell>(l, c); }
std::shared_ptr<TVcsObject> View(const char* l, const char* c, const char* v)
{
    return std::make_shared<TVcsCellView>(l, c, v);
}
// parent may be nullptr; the "fileWithoutParent" case then expects the name to be the file's own
// path, unchanged under either separator.
std::shared_ptr<TVcsObject> File(std::shared_ptr<TVcsObject> parent, const char* name)
{
    return std::make_shared<TVcsFile>(std::move(parent), name);
}

// One row of the naming table holds the expected text under "/" and under " " and the kind GetType
// must report; label becomes the test name suffix.
struct TNameCase {
    const char* label;
    std::shared_ptr<TVcsObject> object;
    const char* slash;
    const char* blank;
    TVcsObjectType type;
};

class NameFormatting : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NameFormatting, SeparatorJoinsNamesFromTheLibraryDown)
{
    const auto& c = GetParam();
    // Running each case with two separators shows the separator goes only between name parts:
    // "lib/inv" becomes "lib inv", while a lone library name "lib" is the same under both.
    EXPECT_EQ(TVcsObjectNameFormatter("/").FormatObject(*c.object), CStringU(c.slash));
    EXPECT_EQ(TVcsObjectNameFormatter(" ").FormatObject(*c.object), CStringU(c.blank));
    EXPECT_EQ(c.object->GetType(), c.type);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NameFormatting,
                         ::testing::Values(TNameCase{"library", Lib("lib"), "lib", "lib", eVcsLibrary},
                                           TNameCase{"cell", Cell("lib", "inv"), "lib/inv", "lib inv", eVcsCell},
                                           TNameCase{"view", View("lib", "inv", "schematic"), "lib/inv/schematic",
                                                     "lib inv schematic", eVcsCellView},
                                           TNameCase{"libraryFile", File(Lib("lib"), "readme.txt"), "lib/readme.txt",
                                                     "lib readme.txt", eVcsFile},
                                           TNameCase{"viewFile", File(View("l", "c", "v"), "data.dm"), "l/c/v/data.dm",
                                                     "l c v data.dm", eVcsFile},
                                           TNameCase{"fileWithoutParent", File(nullptr, "/home/a/lib.defs"),
                                                     "/home/a/lib.defs", "/home/a/lib.defs", eVcsFile}),
                         [](const auto& info) { return std::string(info.param.label); });

// Records which slot each visitor reached.
class TSlotRecorder : public TVcsObjectVisitor, public TConstVcsObjectVisitor {
public:
    // Uppercase letters mark the first visitor interface's slots and lowercase the const
    // visitor's, so one string records both the kind reached and the interface used.
    void VisitCellView(const TVcsCellView&) override { slots += "V"; }
    void VisitCell(const TVcsCell&) override { slots += "C"; }
    void VisitLibrary(const TVcsLib&) override { slots += "L"; }
    void VisitVcsFile(const TVcsFile&) override { slots += "F"; }
    void Visit(const TVcsCellView&) override { slots += "v"; }
    void Visit(const TVcsCell&) override { slots += "c"; }
    void Visit(const TVcsLib&) override { slots += "l"; }
    void Visit(const TVcsFile&) override { slots += "f"; }
    std::string slots;
};

TEST(VcsObjects, AcceptDispatchesOnTheKindInBothVisitors)
{
    TSlotRecorder recorder;
    for (const auto& object : {View("l", "c", "v"), Cell("l", "c"), Lib("l"), File(Lib("l"), "f")}) {
        // The cast selects which visitor interface Accept receives; each object therefore logs one
        // uppercase then one lowercase letter, giving "VvCcLlFf" for view, cell, library, file.
        object->Accept(static_cast<TVcsObjectVisitor&>(recorder));
        object->Accept(static_cast<TConstVcsObjectVisitor&>(recorder));
    }
    EXPECT_EQ(recorder.slots, "VvCcLlFf");
}

TEST(VcsObjects, LibraryNameOfEveryKind)
{
    // A view's library name is its first name, and a file's comes from its parent's library; a
    // file with no parent yields an empty name.
    EXPECT_EQ(TLibNameGetter::GetName(*View("l", "c", "v")), CStringU("l"));
    EXPECT_EQ(TLibNameGetter::GetName(*File(Cell("m", "c"), "f")), CStringU("m"));
    EXPECT_EQ(TLibNameGetter::GetName(*File(nullptr, "/x/lib.defs")), CStringU(""));
}

TEST(VcsObjects, ObjectsBuiltFromTheSameNamesAreEqual)
{
    EXPECT_TRUE(*View("l", "c", "v") == *View("l", "c", "v"));
    EXPECT_FALSE(*View("l", "c", "v") == *View("l", "c", "w"));
    EXPECT_FALSE(*Cell("l", "c") == *Lib("c"));
    // Files are equal only when their parents match as well as their names: the same "f" under
    // cell l/c and under library l differ.
    EXPECT_TRUE(*File(Cell("l", "c"), "f") == *File(Cell("l", "c"), "f"));
    EXPECT_FALSE(*File(Cell("l", "c"), "f") == *File(Lib("l"), "f"));
    TVcsObjectLess less;
    EXPECT_FALSE(less(*View("l", "c", "v"), *View("l", "c", "v")));
    // For two distinct cells exactly one direction of less holds, so the two results differ; for
    // equal views neither direction holds.
    EXPECT_NE(less(*Cell("l", "a"), *Cell("l", "b")), less(*Cell("l", "b"), *Cell("l", "a")));
}

// Minimal handle that only reports its wrapped object, which is enough for the list to order and
// name it.
class TNamed : public TToolSpecificVcsObject {
public:
    explicit TNamed(std::shared_ptr<TVcsObject> object) : m_object(std::move(object)) {}
    std::shared_ptr<TVcsObject> GetObjectPtr() const override { return m_object; }

private:
    std::shared_ptr<TVcsObject> m_object;
};

TEST(VcsObjects, HandleListKeepsEachHandleOnceInNameOrder)
{
    auto b = std::make_shared<TNamed>(Cell("l", "b"));
    auto a = std::make_shared<TNamed>(Cell("l", "a"));
    auto aAgain = std::make_shared<TNamed>(Cell("l", "a"));
    TToolSpecificVcsObjects list;
    EXPECT_TRUE(list.IsEmpty());
    // b is added twice and nullptr once; the count of 3 shows the repeated handle and the null are
    // not stored again, while aAgain, a separate handle with the same name as a, is kept.
    list.Add(b);
    list.Add(a);
    list.Add(b);
    list.Add(nullptr);
    list.Add(aAgain);
    ASSERT_EQ(list.GetCount(), 3u);
    TVcsObjectNameFormatter slash("/");
    std::vector<std::string> names;
    // Iteration yields handles sorted by object name, so both "l/a" handles come before "l/b" even
    // though b was added first.
    for (const auto& handle : list)
        names.emplace_back(handle->GetName(slash).GetContent());
    EXPECT_EQ(names, (std::vector<std::string>{"l/a", "l/a", "l/b"}));
}

} // namespace
