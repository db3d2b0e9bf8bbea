/*
 * Tests helpers against real data. Names are checked for validity under each kind from 1 to 3.
 * Cells of one library are given version-control statuses and sorted by three filters. The folder
 * listing ListDir is checked for the kind of each entry, for a listing longer than one buffer, and
 * for errno when a folder cannot be listed.
 */
#include "DesignFixture.h"

#include "platform/core/FileIo.h"
#include "platform/core/Utils.h"

#include <cerrno>
#include <filesystem>
#include <map>

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::Str;

namespace {

struct TNameCase {
    const char* name;
    bool valid;
};

class ObjectNames : public ::testing::TestWithParam<TNameCase> {};

TEST_P(ObjectNames, ValidNamesAreSafeInPathsAndCommands)
{
    // The same answer is expected for each of the kinds 1 to 3.
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(utils::gIsValidOaObjectName(CStringU(GetParam().name), kind), GetParam().valid) << GetParam().name;
}

// An empty name, "." and "..", and names holding a space, tab, slash, backslash, brace, bracket,
// dollar, semicolon or double quote are refused. Dots, dashes, colons and underscores are
// accepted.
INSTANTIATE_TEST_SUITE_P(Table, ObjectNames,
                         ::testing::Values(TNameCase{"inv_1", true}, TNameCase{"lib.v2", true},
                                           TNameCase{"a-b:c", true}, TNameCase{"\xC3\xA9t\xC3\xA9", true},
                                           TNameCase{"", false}, TNameCase{".", false}, TNameCase{"..", false},
                                           TNameCase{"a b", false}, TNameCase{"a\tb", false}, TNameCase{"a/b", false},
                                           TNameCase{"a\\b", false}, TNameCase{"a{b", false}, TNameCase{"a]b", false},
                                           TNameCase{"$a", false}, TNameCase{"a;b", false}, TNameCase{"a\"b", false},
                                           TNameCase{"a\xC2\xA0"
                                                     "b",
                                                     false}));

TEST(ObjectNamesKind, UnknownKindIsRefused)
{
    // Kinds outside 1 to 3 refuse even a name that is otherwise valid.
    EXPECT_FALSE(utils::gIsValidOaObjectName(CStringU("inv"), 0));
    EXPECT_FALSE(utils::gIsValidOaObjectName(CStringU("inv"), 4));
}

class VersionControlFilters : public DesignFixture {};

TEST_F(VersionControlFilters, StatusDecidesWhichObjectsQualify)
{
    for (const char* cell : {"a", "b", "c", "d"})
        MakeDir(std::string("lib/") + cell);
    Write("lib.defs", "DEFINE lib lib\n");
    Open();
    std::vector<std::shared_ptr<TBaseObject>> objects;
    // The pairs show the rule the filters keep: an empty status and "unmanaged" count as
    // unmanaged, "normal" and "modified" as managed, and only "modified" as uncommitted.
    const char* statuses[] = {"", "unmanaged", "normal", "modified"};
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        auto cell = Core().FindCell(CStringU("lib"), CStringU(names[i]));
        cell->GetAttributes().Get(CStringU("VC Status"))->SetValue(CStringU(statuses[i]));
        objects.push_back(cell);
    }
    auto names_of = [](const std::vector<std::shared_ptr<TBaseObject>>& list) {
        std::string out;
        for (const auto& o : list)
            out += Str(o->GetName());
        return out;
    };
    EXPECT_EQ(names_of(utils::gExtractUnmanagedObjects(objects)), "ab");
    EXPECT_EQ(names_of(utils::gExtractManagedObjects(objects)), "cd");
    EXPECT_EQ(names_of(utils::gExtractUncommittedObjects(objects)), "d");
    // A path with a space comes back unchanged here.
    EXPECT_EQ(Str(utils::gConvert2WindowsPath(CStringU("/a/b c"))), "/a/b c");
}

namespace fs = std::filesystem;

class FolderListing : public DesignFixture {};

TEST_F(FolderListing, TellsEachKindOfEntryAndReadsPastOneBufferOfNames)
{
    MakeDir("f/sub");
    Write("f/file", "x");
    Write("f/.hidden", "x");
    fs::create_directory_symlink(Path("f/sub"), Path("f/to-sub"));
    fs::create_symlink(Path("f/file"), Path("f/to-file"));
    fs::create_symlink(Path("f/nowhere"), Path("f/broken"));
    // Names enough to fill the listing's buffer several times over.
    const std::string longName(200, 'n');
    // 600 names of 201 to 203 bytes each, so over 120 KB of names in all.
    for (int i = 0; i < 600; ++i)
        Write("f/" + longName + std::to_string(i), "");

    std::vector<detail::TDirEntry> entries;
    ASSERT_TRUE(detail::ListDir(Path("f"), entries));
    std::map<std::string, std::pair<bool, bool>> kinds; // name -> folder, link
    for (const auto& e : entries)
        EXPECT_TRUE(kinds.emplace(e.name, std::make_pair(e.isDir, e.isLink)).second) << "listed twice: " << e.name;
    // 606 = the 6 named entries plus the 600 long names. "." and ".." are not counted.
    EXPECT_EQ(kinds.size(), 606u);
    // Each pair is (folder, link). A link to a folder counts as a folder, and a broken link as a
    // link that is not a folder.
    const std::map<std::string, std::pair<bool, bool>> expected{{"sub", {true, false}},      {"file", {false, false}},
                                                                {".hidden", {false, false}}, {"to-sub", {true, true}},
                                                                {"to-file", {false, true}},  {"broken", {false, true}}};
    for (const auto& [name, kind] : expected) {
        ASSERT_TRUE(kinds.count(name)) << name;
        EXPECT_EQ(kinds[name], kind) << name;
    }
    EXPECT_TRUE(kinds.count(longName + "599"));
    EXPECT_FALSE(kinds.count(".") || kinds.count(".."));
}

TEST_F(FolderListing, AFolderThatCannotBeListedSaysWhy)
{
    Write("file", "x");
    std::vector<detail::TDirEntry> entries;
    // errno is cleared first, so the codes checked below come from these calls.
    errno = 0;
    EXPECT_FALSE(detail::ListDir(Path("missing"), entries));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(detail::ListDir(Path("file"), entries));
    EXPECT_EQ(errno, ENOTDIR);
    // Neither failed call adds anything to the list.
    EXPECT_TRUE(entries.empty());
}

} // namespace
