// What a change of a large property file costs, counted rather than timed:
// the steps the property file's parser and writer take (a line read or
// written, a name a line is matched against) for "property new" on a cell
// whose property file holds 1 MiB and 2 MiB. They may at most double with
// the file; a walk of every property per line, or a re-read per property,
// makes them grow far faster.

#include "ObjectCommandFixture.h"

#include "platform/core/files/PropertiesFile.h"

#include <gmock/gmock.h>

namespace qor::cmd::test {
namespace {

namespace properties = qor::core::files::properties;

class PropertyFileCostTest : public TObjectCommandFixture {
protected:
    /// A property file of about @p bytes, one string property a line.
    static std::string PropertyText(std::size_t bytes)
    {
        std::string text;
        const std::string value(80, 'v');
        for (int i = 0;; ++i) {
            std::string line = "string\tp" + std::to_string(i) + "\t" + value + "\n";
            if (text.size() + line.size() > bytes)
                return text;
            text += line;
        }
    }
    /// The steps of one "property new" on lib1/top holding @p bytes of properties.
    long long CostOfPropertyNew(std::size_t bytes)
    {
        WriteFile("lib1/top/.cellarium-properties", PropertyText(bytes));
        EXPECT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
        properties::ResetWorkCount();
        EXPECT_EQ(Eval("property new -name added -type string -value v -incells {{lib1 top}}"), TCL_OK) << Result();
        const long long steps = properties::WorkCount();
        EXPECT_THAT(ReadFile("lib1/top/.cellarium-properties"), ::testing::EndsWith("string\tadded\tv\n"));
        return steps;
    }
};

TEST_F(PropertyFileCostTest, APropertyChangeCostsNoMoreThanTwiceForAFileTwiceAsLarge)
{
    MakeAndOpenDesign();
    const long long one = CostOfPropertyNew(1 << 20);
    const long long two = CostOfPropertyNew(2 << 20);
    ASSERT_GT(one, 0);
    EXPECT_LE(two, 2 * one) << "steps: 1 MiB " << one << ", 2 MiB " << two;
}

} // namespace
} // namespace qor::cmd::test
