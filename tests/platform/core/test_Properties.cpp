/*
 * Tests property values and property files. A table of strings is checked against their types, the
 * type words and codes are checked to map both ways, and changes are made on a cell opened from
 * disk. For that cell the tests check that the .cellarium-properties file is written before a
 * change is announced, and that refused changes leave the file as it was. The Properties fixture
 * writes a file holding a comment, one string property and a line that is not a property, opens
 * the design, and keeps that cell.
 */
#include "DesignFixture.h"

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::MessageLog;
using testing_core::Str;

namespace {

using Entries = std::vector<std::string>;

struct TValueCase {
    TPropertyType type;
    const char* value;
    bool valid;
};

class PropertyValues : public ::testing::TestWithParam<TValueCase> {};

TEST_P(PropertyValues, ValueSuitsItsType)
{
    // The value is streamed so that a failing row names itself.
    EXPECT_EQ(gIsValidPropertyValue(GetParam().type, CStringU(GetParam().value)), GetParam().valid) << GetParam().value;
}

// Integers accept a sign but refuse a leading zero. Floats need a dot, and their exponent must
// have no leading zero: "2.5e10" passes but "2.5e05" fails. An empty string passes for an enum but
// fails for an integer.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyValues,
    ::testing::Values(TValueCase{ePropInteger, "-12", true}, TValueCase{ePropInteger, "+7", true},
                      TValueCase{ePropInteger, "0", true}, TValueCase{ePropInteger, "012", false},
                      TValueCase{ePropInteger, "1.5", false}, TValueCase{ePropInteger, "", false},
                      TValueCase{ePropFloat, "1.", true}, TValueCase{ePropFloat, ".5", true},
                      TValueCase{ePropFloat, "1.e5", true}, TValueCase{ePropFloat, "2.5e10", true},
                      TValueCase{ePropFloat, "1", false}, TValueCase{ePropFloat, "1e5", false},
                      TValueCase{ePropFloat, "00.5", false}, TValueCase{ePropFloat, "2.5e05", false},
                      TValueCase{ePropFloat, ".", false}, TValueCase{ePropBoolean, "yes", true},
                      TValueCase{ePropBoolean, "False", true}, TValueCase{ePropBoolean, "maybe", false},
                      TValueCase{ePropString, "any text\twith tab", true}, TValueCase{ePropEnum, "", true},
                      TValueCase{static_cast<TPropertyType>(3), "x", false}));

TEST(PropertyTypes, WordsAndCodesMatchBothWays)
{
    // Each code from 166 through 178 is turned into its word and back, and must come back
    // unchanged.
    for (int code = 166; code <= 178; ++code) {
        const auto type = static_cast<TPropertyType>(code);
        TPropertyType back{};
        ASSERT_TRUE(gGetPropertyTypeOfWord(gGetPropertyTypeWord(type), back)) << code;
        EXPECT_EQ(back, type);
    }
    TPropertyType type{};
    EXPECT_TRUE(gGetPropertyTypeOfWord(CStringU("integer range"), type));
    EXPECT_EQ(type, ePropIntegerRange);
    // Matching words is case-sensitive: "Integer" is not found, while the lower-case multi-word
    // "integer range" is.
    EXPECT_FALSE(gGetPropertyTypeOfWord(CStringU("Integer"), type));
    EXPECT_TRUE(gIsSupported(ePropBoolean));
    EXPECT_FALSE(gIsSupported(ePropTimeRange));
}

class Properties : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        MakeDir("lib/c");
        Write("lib/c/.cellarium-properties", "# cell properties\nstring\towner\talice\nbroken line\n");
        Write("lib.defs", "DEFINE lib lib\n");
        Open();
        cell = Core().FindCell(CStringU("lib"), CStringU("c"));
    }
    TContainerPtr cell;
};

TEST_F(Properties, ChangesAreWrittenThenAnnounced)
{
    MessageLog log;
    std::string fileAtMessage;
    // Reads the file at the first message only, so the expectation below shows what was already on
    // disk when the first change was announced.
    log.hook = [&](const std::string& entry) {
        if (fileAtMessage.empty())
            fileAtMessage = Read("lib/c/.cellarium-properties");
    };
    Core().SetProperty(cell, CStringU("sim.runs"), ePropInteger, CStringU("12"), false);
    EXPECT_EQ(fileAtMessage, "# cell properties\nstring\towner\talice\nbroken line\ninteger\tsim.runs\t12\n")
        << "a line this program does not understand is kept where it stands";
    // A value with a line break is accepted. The final file no longer holds owner at all, because
    // it is deleted further on.
    Core().SetPropertyValue(cell, CStringU("owner"), CStringU("line\nbreak"));
    Core().RenameProperty(cell, CStringU("sim.runs"), CStringU("sim.count"), false);
    Core().DeleteProperty(cell, CStringU("owner"));
    EXPECT_EQ(log.entries, (Entries{"property lib/c sim.runs=12", "property lib/c owner=line\nbreak",
                                    "property lib/c sim.count=12", "property lib/c owner deleted"}));
    // After the rename and the delete, the comment and the unparsed line are still there, in their
    // places.
    EXPECT_EQ(Read("lib/c/.cellarium-properties"), "# cell properties\nbroken line\ninteger\tsim.count\t12\n");

    // A tab and a backslash in a value must survive writing, a fresh core and a new read.
    Core().SetProperty(cell, CStringU("text"), ePropString, CStringU("a\tb\\c"), false);
    TCore::ResetInstance();
    Open();
    auto reread = Core().FindCell(CStringU("lib"), CStringU("c"));
    EXPECT_EQ(Str(reread->FindProperty(CStringU("text"))->GetValue()), "a\tb\\c") << "values survive a round trip";
}

TEST_F(Properties, BadChangesAreRefusedAndChangeNothing)
{
    MessageLog log;
    struct TCase {
        const char* label;
        std::function<void()> change;
        const char* reason;
    };
    const std::vector<TCase> cases = {
        {"exists", [&] { Core().SetProperty(cell, CStringU("owner"), ePropString, CStringU("x"), false); },
         "already exists"},
        {"badValue", [&] { Core().SetProperty(cell, CStringU("n"), ePropInteger, CStringU("1.5"), false); },
         "not a valid integer"},
        {"blankName", [&] { Core().SetProperty(cell, CStringU("a b"), ePropString, CStringU(""), false); },
         "invalid property name"},
        {"missing", [&] { Core().DeleteProperty(cell, CStringU("none")); }, "does not exist"},
        {"renameOnto",
         [&] {
             Core().SetProperty(cell, CStringU("owner2"), ePropString, CStringU("x"), false);
             Core().RenameProperty(cell, CStringU("owner2"), CStringU("owner"), false);
         },
         "already exists"},
        {"file", [&] { Core().SetProperty(Core().GetLibDefs(), CStringU("x"), ePropString, CStringU(""), true); },
         "has no properties"},
    };
    // Each case must throw TModelError whose message contains its reason. ADD_FAILURE marks a
    // change that went through.
    for (const auto& c : cases) {
        const std::string before = Read("lib/c/.cellarium-properties");
        try {
            c.change();
            ADD_FAILURE() << c.label;
        } catch (const TModelError& e) {
            EXPECT_NE(Str(e.GetMessage()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
        }
        // The first step of renameOnto adds owner2 and writes the file, so only that case is
        // exempt from the unchanged-file check.
        if (std::string(c.label) != "renameOnto")
            EXPECT_EQ(Read("lib/c/.cellarium-properties"), before) << c.label;
    }
    // After all the refusals, the original owner value is intact.
    EXPECT_EQ(Str(cell->FindProperty(CStringU("owner"))->GetValue()), "alice");
}

} // namespace
