// The GUI-free logic of the Properties pane: the merge over several objects,
// the rows of dotted names, the edit commands' texts, the type table and the
// value patterns.
#include "PaneFixture.h"

#include "panes/properties/PropertyEditTexts.h"
#include "panes/properties/PropertyMerge.h"
#include "panes/properties/PropertyTally.h"
#include "panes/properties/PropertyTypeTable.h"
#include "platform/core/TProperty.h"

#include <QString>

using namespace qor::gui;
using panes_test::Str;

class PropertyMerge : public panes_test::PaneFixture {};

// The expected list is sorted, so the indices used below are fixed: merged[0] is mixed, merged[1]
// is owner and merged[3] is sim.runs.
TEST_F(PropertyMerge, KeepsWhatEveryObjectHas)
{
    const auto merged = gCollectCommonProperties({Cell("lib1", "inv"), Cell("lib1", "nand2")});
    std::vector<std::string> names;
    for (const auto& p : merged)
        names.push_back(Str(p.name));
    // only.inv is on one object; the order ignores case.
    EXPECT_EQ(names, (std::vector<std::string>{"mixed", "owner", "sim.fast", "sim.runs"}));
    // Different values: no value, still editable.
    EXPECT_EQ(Str(merged[1].value), "");
    EXPECT_TRUE(gIsEditableProperty(merged[1]));
    // Same value and type: kept.
    EXPECT_EQ(Str(merged[3].value), "12");
    // Two types: no value, read-only, both named.
    EXPECT_EQ(Str(merged[0].value), "");
    EXPECT_FALSE(gIsEditableProperty(merged[0]));
    // gPropertyTypesText joins every type name of a merged property with ", ".
    EXPECT_EQ(Str(gPropertyTypesText(merged[0].types)), "integer, string");

    // An empty selection has nothing in common. A single object keeps all its own properties: five
    // for inv, which are the four shared with nand2 plus only.inv.
    EXPECT_TRUE(gCollectCommonProperties({}).empty());
    const auto one = gCollectCommonProperties({Cell("lib1", "inv")});
    EXPECT_EQ(one.size(), 5u);
}

// A merge that counted entries rather than objects would reach two for "twice" from inv alone and
// report it as common. This test expects nothing common instead.
TEST_F(PropertyMerge, ANameListedTwiceOnOneObjectCountsOnce)
{
    // inv lists "twice" two times, nand2 not at all: the property is not common.
    Write("lib1/inv/.cellarium-properties", "string\ttwice\ta\nstring\ttwice\tb\n");
    Write("lib1/nand2/.cellarium-properties", "string\tother\tc\n");
    // The core is reset and lib.defs is reopened after the writes, so the rewritten property files
    // are the ones read.
    qor::core::TCore::ResetInstance();
    ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    EXPECT_TRUE(gCollectCommonProperties({Cell("lib1", "inv"), Cell("lib1", "nand2")}).empty());
}

TEST_F(PropertyMerge, AnObjectWithoutANameAnywhereInTheListDropsIt)
{
    // dff and ctrl have no properties: wherever one stands, nothing is common;
    // inv and nand2 share four whatever their order.
    const auto inv = Cell("lib1", "inv"), nand2 = Cell("lib1", "nand2"), dff = Cell("lib1", "dff");
    // Each case pairs a selection with its expected count of common names. A nullptr drops
    // everything, like an object without properties, while repeating inv and nand2 keeps their
    // four.
    const std::vector<std::pair<TObjectVector, std::size_t>> cases{
        {{dff, inv, nand2}, 0},        {{inv, dff, nand2}, 0},     {{inv, nand2, dff}, 0},
        {{nand2, inv, nand2, inv}, 4}, {{inv, nand2, nullptr}, 0},
    };
    for (const auto& [objects, common] : cases)
        EXPECT_EQ(gCollectCommonProperties(objects).size(), common);
}

// The tally that follows a changing selection answers what a fresh merge of
// each selection answers: rows leaving and joining at either end or between
// (the one whose names it counts among them), every value's holder leaving,
// repeats, a null, a new order, an empty selection, and property lists
// replaced while the selection stays. A row that leaves or joins is the only
// object counted.
TEST_F(PropertyMerge, TheTallyOfAChangingSelectionAnswersAsAFreshMerge)
{
    // After these writes, dff repeats "twice" and has no sim.fast, ctrl differs in owner and runs,
    // and buf in lib2 has all of inv's names. The steps below therefore change which names and
    // values stay common.
    Write("lib1/dff/.cellarium-properties",
          "string\towner\talice\ninteger\tsim.runs\t12\ninteger\tmixed\t1\nstring\ttwice\ta\nstring\ttwice\tb\n");
    Write("lib1/ctrl/.cellarium-properties",
          "string\towner\tbob\ninteger\tsim.runs\t7\nboolean\tsim.fast\tTrue\ninteger\tmixed\t1\n");
    Write("lib2/buf/.cellarium-properties", "string\towner\talice\ninteger\tsim.runs\t12\nboolean\tsim.fast\t"
                                            "True\ninteger\tmixed\t1\nstring\tonly.inv\ty\nstring\ttwice\tc\n");
    qor::core::TCore::ResetInstance();
    ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    const auto inv = Cell("lib1", "inv"), nand2 = Cell("lib1", "nand2"), dff = Cell("lib1", "dff"),
               ctrl = Cell("lib1", "ctrl"), buf = Cell("lib2", "buf");
    // Each property is flattened to "name=value:types; ", so one string comparison checks names,
    // values, types and their order together.
    const auto text = [](const std::vector<TCommonProperty>& properties) {
        std::string all;
        for (const TCommonProperty& p : properties)
            all += Str(p.name) + "=" + Str(p.value) + ":" + Str(gPropertyTypesText(p.types)) + "; ";
        return all;
    };
    TPropertyTally tally;
    // The same tally is fed each selection in turn, so it starts from the previous step's state.
    // Its common list and problem text must equal a fresh merge and a fresh gPropertiesProblem
    // over the same objects.
    const auto expectFresh = [&](const TObjectVector& objects, const char* step) {
        SCOPED_TRACE(step);
        tally.SetObjects(objects);
        EXPECT_EQ(text(tally.GetCommon()), text(gCollectCommonProperties(objects)));
        EXPECT_EQ(Str(tally.GetProblem()), Str(gPropertiesProblem(objects)));
    };
    // The steps run in order and each is a change from the one before. For example, "the last
    // leaves" drops buf from the five, and "the counted one leaves" drops dff.
    const std::vector<std::pair<const char*, TObjectVector>> steps{
        {"five", {inv, nand2, dff, ctrl, buf}},
        {"the last leaves", {inv, nand2, dff, ctrl}},
        {"the first leaves", {nand2, dff, ctrl}},
        {"one joins at the end", {nand2, dff, ctrl, buf}},
        {"the counted one leaves", {nand2, ctrl, buf}},
        {"alice's owner leaves", {nand2, ctrl}},
        {"one joins between", {nand2, inv, ctrl}},
        {"others", {inv, buf}},
        {"a repeat", {inv, buf, inv}},
        {"a null", {inv, buf, nullptr}},
        {"another order", {buf, inv}},
        {"none", {}},
        {"one", {inv}},
        {"two again", {inv, buf}},
    };
    for (const auto& [step, objects] : steps)
        expectFresh(objects, step);

    // Rows at the ends of many: each costs its own object.
    TObjectVector many;
    // There are fifty objects: nand2 at even i and ctrl at odd i, so the last one is ctrl.
    for (int i = 0; i < 50; ++i)
        many.push_back(i % 2 ? ctrl : nand2);
    expectFresh(many, "many");
    // GetCountedObjects is a running total, read here before the two single-row changes.
    const std::uint64_t counted = tally.GetCountedObjects();
    many.pop_back();
    expectFresh(many, "one of many leaves");
    many.push_back(buf);
    expectFresh(many, "one joins many");
    // Removing the last ctrl and appending buf must each count exactly one object. The total
    // therefore rises by 2, not by the 49 or 50 objects that stay.
    EXPECT_EQ(tally.GetCountedObjects() - counted, 2u);

    // A list replaced, and one dropped to be read again, while the selection stays.
    expectFresh({inv, buf}, "two");
    // buf's list is replaced in memory with owner=carol alone, without touching any file, while
    // the selection stays {inv, buf}.
    buf->KeepProperties(
        {std::make_shared<qor::core::TProperty>(CStringU("owner"), qor::core::ePropString, CStringU("carol"))});
    expectFresh({inv, buf}, "a list replaced");
    // InvalidateCache follows the file write so that inv's list is read again. After that, both
    // objects hold only a string owner=carol, which the final check expects.
    Write("lib1/inv/.cellarium-properties", "string\towner\tcarol\n");
    inv->InvalidateCache();
    expectFresh({inv, buf}, "a list read again");
    EXPECT_EQ(text(tally.GetCommon()), "owner=carol:string; ");
}

TEST(PropertyRows, DottedNamesOpenOneLevelPerDot)
{
    // Each input is a name, a value and a list of type codes. "a" is both a property and a parent,
    // and "p..q" contains an empty segment between its dots.
    const auto rows = gBuildPropertyRows({{CStringU("a"), CStringU("1"), {170}},
                                          {CStringU("a.b"), CStringU(""), {170}},
                                          {CStringU("a.c"), CStringU(""), {170}},
                                          {CStringU("p..q"), CStringU("2"), {166}}});
    std::vector<std::string> seen;
    for (const auto& row : rows)
        seen.push_back(Str(row.fullName) + "|" + Str(row.caption) + "|" + std::to_string(row.parent) + "|" +
                       std::to_string(row.property));
    // Each string is "fullName|caption|parent|property", where parent -1 marks a top row and
    // property -1 marks a row with no property of its own. "p" becomes such a group row at index
    // 3, and the empty segment of "p..q" is dropped, giving the child "p.q" under it.
    EXPECT_EQ(seen, (std::vector<std::string>{"a|a|-1|0", "a.b|b|0|1", "a.c|c|0|2", "p|p|-1|-1", "p.q|q|3|3"}));
}

TEST(PropertyRows, RootCaptionAndTypes)
{
    // With one object the caption names it. With several, only the count shows and the name passed
    // is empty.
    EXPECT_EQ(Str(gPropertyRootCaption(1, CStringU("lib/cell"), 4)), "Object: lib/cell; properties: 4");
    EXPECT_EQ(Str(gPropertyRootCaption(3, CStringU(), 2)), "Objects: 3; properties: 2");
    EXPECT_EQ(Str(gPropertyTypesText({174, 170})), "string, boolean");
    // An unknown code shows as its number and is never editable.
    EXPECT_EQ(Str(gPropertyTypesText({170, 999})), "string, 999");
    EXPECT_FALSE(gIsEditableProperty({CStringU("x"), CStringU("1"), {999}}));
}

class PropertyTexts : public panes_test::PaneFixture {};

// Renaming "a" with descendants a.b and a.b.c yields one command per name, each with the cells
// listed after -incells.
TEST_F(PropertyTexts, RenameAndDuplicatePlans)
{
    const TObjectList cells{Cell("lib1", "inv")};
    TPropertyRenameRequest request;
    request.selectedFullName = CStringU("a");
    request.parentChildPrefix = CStringU("");
    request.descendantNames = {CStringU("a.b"), CStringU("a.b.c")};
    request.newName = CStringU("x");
    std::vector<std::string> texts;
    for (const CStringU& t : gBuildPropertyRenameTexts(request, cells))
        texts.push_back(Str(t));
    // The descendants come first, with the "a" prefix swapped for "x". The selected name itself
    // comes last.
    EXPECT_EQ(texts, (std::vector<std::string>{"property rename -property a.b -newname x.b -incells {{lib1 inv}}",
                                               "property rename -property a.b.c -newname x.b.c -incells {{lib1 inv}}",
                                               "property rename -property a -newname x -incells {{lib1 inv}}"}));
    TPropertyRenameRequest leaf;
    leaf.selectedFullName = CStringU("p.q");
    // gChildPrefix("p", false) gives "p.", so the leaf keeps its parent: p.q becomes p.r. Setting
    // overwrite appends -overwrite.
    leaf.parentChildPrefix = gChildPrefix(CStringU("p"), false);
    leaf.newName = CStringU("r");
    leaf.overwrite = true;
    ASSERT_EQ(gBuildPropertyRenameTexts(leaf, cells).size(), 1u);
    EXPECT_EQ(Str(gBuildPropertyRenameTexts(leaf, cells)[0]),
              "property rename -property p.q -newname p.r -incells {{lib1 inv}} -overwrite");

    const TObjectList three{Cell("lib1", "inv"), Cell("lib1", "nand2"), Lib("lib2")};
    // Duplicating a.b under the prefix "a." as b2 gives one command per object, and each copies
    // onto itself. A cell uses -fromcell and -tocells, while a library uses -fromlibrary and
    // -tolibraries.
    const auto copies = gBuildPropertyDuplicateTexts(CStringU("a.b"), CStringU("a."), CStringU("b2"), three, false);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(Str(copies[0]), "property copy -property a.b -newname a.b2 -fromcell {lib1 inv} -tocells {{lib1 inv}}");
    EXPECT_EQ(Str(copies[2]), "property copy -property a.b -newname a.b2 -fromlibrary lib2 -tolibraries lib2");

    EXPECT_EQ(Str(gChildPrefix(CStringU("a.b"), false)), "a.b.");
    // An empty name with true gives an empty prefix, which is what a top-level name's children
    // start with.
    EXPECT_EQ(Str(gChildPrefix(CStringU(""), true)), "");
    EXPECT_EQ(Str(gLeafName(CStringU("a.b.width"))), "width");
    EXPECT_EQ(Str(gLeafName(CStringU("width"))), "width");
}

TEST(PropertyTypes, TableBothWays)
{
    // Every listed code must map to a name, back to the same code, and to the same word the core
    // writes for it.
    for (int code : gPropertyTypeCodes()) {
        const auto name = gGetPropertyTypeName(code);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(gGetPropertyTypeByName(*name), code);
        // The command set writes the same words.
        EXPECT_EQ(Str(*name), Str(qor::core::gGetPropertyTypeWord(static_cast<qor::core::TPropertyType>(code))));
    }
    // The table holds 13 codes. Lookup by name is case-sensitive, so "Integer" fails. Code 165 has
    // no name and shows as its bare number.
    EXPECT_EQ(gPropertyTypeCodes().size(), 13u);
    EXPECT_EQ(gGetPropertyTypeByName(CStringU("integer range")), 167);
    EXPECT_FALSE(gGetPropertyTypeByName(CStringU("Integer")).has_value());
    EXPECT_FALSE(gGetPropertyTypeName(165).has_value());
    EXPECT_EQ(Str(gPropertyTypeNameOrNumber(165)), "165");
    // The codes offered for new properties come in this order, and each one's default value is
    // checked below. 170's default is the empty string.
    EXPECT_EQ(gNewPropertyTypeCodes(), (std::vector<int>{174, 168, 166, 170}));
    EXPECT_EQ(Str(gPropertyDefaultValue(174)), "True");
    EXPECT_EQ(Str(gPropertyDefaultValue(166)), "0");
    EXPECT_EQ(Str(gPropertyDefaultValue(168)), "0.0");
    EXPECT_EQ(Str(gPropertyDefaultValue(170)), "");
}

TEST(PropertyTypes, ValuePatternsMatchTheWholeText)
{
    struct Case {
        int code;
        const char* text;
        bool accepted;
    };
    // Each case gives a code, a text, and whether it is accepted. "Truex" is refused although it
    // starts with "True", so the match must cover the whole text. For 166, a leading zero is
    // refused except for "0" alone. For 168, a dot is required, and an exponent needs the dot and
    // no leading zero.
    const Case cases[] = {
        {174, "True", true},    {174, "yes", true},   {174, "0", true},        {174, "maybe", false},
        {174, "Truex", false},  {174, "TRUE", false}, {166, "-12", true},      {166, "+7", true},
        {166, "0", true},       {166, "012", false},  {166, "1.5", false},     {166, "", false},
        {168, "1.", true},      {168, ".5", true},    {168, "1.e5", true},     {168, "2.5e10", true},
        {168, "-0.0", true},    {168, "1", false},    {168, "1e5", false},     {168, "00.5", false},
        {168, "2.5e05", false}, {170, "", true},      {170, "any text", true},
    };
    // The code and text are printed with any failure so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(gMatchesWholeText(gPropertyValuePattern(c.code), QString::fromUtf8(c.text)), c.accepted)
            << c.code << " " << c.text;
    // The name pattern accepts a single word but refuses spaces and the empty string.
    const QString name = gPropertyNamePattern();
    EXPECT_TRUE(gMatchesWholeText(name, QStringLiteral("size")));
    EXPECT_FALSE(gMatchesWholeText(name, QStringLiteral("two words")));
    EXPECT_FALSE(gMatchesWholeText(name, QString()));
}

TEST(PropertyTypes, ABrokenTranslatedPatternFallsBack)
{
    // gUsablePattern returns the second pattern when it compiles, as "[0-9a]+" does. It falls back
    // to the first when the second cannot be used, as with the unclosed "[0-9".
    EXPECT_EQ(gUsablePattern(QStringLiteral("[0-9]+"), QStringLiteral("[0-9")), QStringLiteral("[0-9]+"));
    EXPECT_EQ(gUsablePattern(QStringLiteral("[0-9]+"), QStringLiteral("[0-9a]+")), QStringLiteral("[0-9a]+"));
}
