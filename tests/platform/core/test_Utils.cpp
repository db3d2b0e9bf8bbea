#include "DesignFixture.h"

#include "platform/core/Utils.h"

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
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_EQ(utils::gIsValidOaObjectName(CStringU(GetParam().name), kind), GetParam().valid) << GetParam().name;
}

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
    EXPECT_EQ(Str(utils::gConvert2WindowsPath(CStringU("/a/b c"))), "/a/b c");
}

} // namespace
