// The property file's writer: a change touches only the lines of the
// properties it changes; everything else of the file stays where it was.

#include "platform/core/files/PropertiesFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace properties = qor::core::files::properties;
using qor::core::TProperties;

// One parameter row. before is the file text, set names a property to replace or append with the
// value "new", remove names a property to erase, and either of the last two may be null.
struct TFormatCase {
    const char* name;
    const char* before;
    // The change: the property to set (value "new"), to delete, or to add.
    const char* set;
    const char* remove;
    const char* expected;
};

class PropertyFileFormat : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(PropertyFileFormat, ChangesOnlyTheLinesOfChangedProperties)
{
    const TFormatCase& c = GetParam();
    // The parsed list is changed as an editor would change it: a set property replaces the first
    // entry of that name in place, or is appended when no entry has that name.
    TProperties list = properties::Parse(c.before);
    if (c.set) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->GetName() == CStringU(c.set); });
        auto property =
            std::make_shared<qor::core::TProperty>(CStringU(c.set), qor::core::ePropString, CStringU("new"));
        if (it == list.end())
            list.push_back(property);
        else
            *it = property;
    }
    if (c.remove)
        std::erase_if(list, [&](const auto& p) { return p->GetName() == CStringU(c.remove); });
    // Format also gets the original text, so it can keep comments, unknown lines, blank lines and
    // line endings while rewriting only the changed properties. The a_repeated_name case expects a
    // repeated name to come out as one line.
    EXPECT_EQ(properties::Format(list, c.before), c.expected);
}

// Each case's name field becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyFileFormat,
    ::testing::Values(
        TFormatCase{"set_in_place", "string\ta\t1\nstring\tb\t2\nstring\tc\t3\n", "b", nullptr,
                    "string\ta\t1\nstring\tb\tnew\nstring\tc\t3\n"},
        TFormatCase{"other_lines_kept_where_they_stand", "# mine\nstring\ta\t1\nwidget\tw\tx\n\nstring\tb\t2\n", "a",
                    nullptr, "# mine\nstring\ta\tnew\nwidget\tw\tx\n\nstring\tb\t2\n"},
        TFormatCase{"deleted_line_goes", "string\ta\t1\nstring\tb\t2\n", nullptr, "a", "string\tb\t2\n"},
        TFormatCase{"new_one_at_the_end", "string\ta\t1\n", "z", nullptr, "string\ta\t1\nstring\tz\tnew\n"},
        TFormatCase{"a_repeated_name_is_written_once", "string\ta\t1\nstring\ta\t2\n", "a", nullptr,
                    "string\ta\tnew\n"},
        TFormatCase{"last_line_without_break", "string\ta\t1\nstring\tb\t2", "b", nullptr,
                    "string\ta\t1\nstring\tb\tnew\n"},
        TFormatCase{"cr_lf_kept", "# mine\r\nstring\ta\t1\r\n", "z", nullptr,
                    "# mine\r\nstring\ta\t1\r\nstring\tz\tnew\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
