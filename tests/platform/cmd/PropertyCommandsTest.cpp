// The property commands through the real interpreter on real property
// files: the texts the Properties pane builds, every type name, values
// checked against their type, and refusals that leave every object as it was.

#include "ObjectCommandFixture.h"

#include "platform/core/FileFaults.h"
#include "platform/core/TCore.h"
#include "platform/core/TProperty.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>

namespace qor::cmd::test {
namespace {

using ::testing::HasSubstr;

// Runs property commands through the fixture's interpreter on the design that MakeAndOpenDesign
// writes, reading values back through "property get".
class PropertyCommandTest : public TObjectCommandFixture {
protected:
    /// "property get" of a property, or "<error: ...>".
    std::string Get(const std::string& property, const std::string& objectOption)
    {
        const int code = Eval("property get -property " + Quote(property) + " " + objectOption);
        // A failure is folded into a single string, so one EXPECT_EQ compares values and
        // HasSubstr("<error") tests refusals.
        return code == TCL_OK ? Result() : "<error: " + Result() + ">";
    }
};

TEST_F(PropertyCommandTest, PaneTextsSetReadRenameCopyAndDelete)
{
    MakeAndOpenDesign();
    ExpectOk("property new -name sim.runs -type integer -value 12 -incells {{lib1 top} {lib1 inv}}");
    EXPECT_EQ(Get("sim.runs", "-incell {lib1 top}"), "12");
    EXPECT_EQ(Get("sim.runs", "-incell {lib1 inv}"), "12");

    // Values belong to each object: setting only top to 13 leaves inv at the 12 that "property
    // new" gave both.
    ExpectOk("property set -property sim.runs -value 13 -incells {{lib1 top}}");
    EXPECT_EQ(Get("sim.runs", "-incell {lib1 top}"), "13");
    EXPECT_EQ(Get("sim.runs", "-incell {lib1 inv}"), "12");

    ExpectOk("property new -name Version -type string -value 0.9 -inlibraries lib1 -incells {{lib1 top}} "
             "-inviews {{lib1 top layout}}");
    // The same name lives on the library, the cell and the view; changing the cell's value leaves
    // the library's "0.9".
    ExpectOk("property set -property Version -value 1.0 -incells {{lib1 top}}");
    EXPECT_EQ(Get("Version", "-incell {lib1 top}"), "1.0");
    EXPECT_EQ(Get("Version", "-inlibrary lib1"), "0.9");

    // The rename moves the value: the old name is gone from top, and the new one reads 13.
    ExpectOk("property rename -property sim.runs -newname sim.count -incells {{lib1 top}}");
    EXPECT_THAT(Get("sim.runs", "-incell {lib1 top}"), HasSubstr("<error"));
    EXPECT_EQ(Get("sim.count", "-incell {lib1 top}"), "13");

    // Copying from the top cell to the library and a view carries the value 13 and, as the check
    // of the library's property shows, the integer type.
    ExpectOk("property copy -property sim.count -newname sim.copied -fromcell {lib1 top} -tolibraries lib1 "
             "-toviews {{lib1 top layout}}");
    EXPECT_EQ(Get("sim.copied", "-inlibrary lib1"), "13");
    EXPECT_EQ(Get("sim.copied", "-inview {lib1 top layout}"), "13");
    EXPECT_EQ(qor::core::TCore::GetInstance().FindLibrary("lib1")->FindProperty("sim.copied")->GetType(),
              qor::core::ePropInteger);

    // Deleting from the library only leaves the cell's Version at the "1.0" set above.
    ExpectOk("property delete -properties {sim.copied Version} -inlibraries lib1");
    EXPECT_THAT(Get("sim.copied", "-inlibrary lib1"), HasSubstr("<error"));
    EXPECT_THAT(Get("Version", "-inlibrary lib1"), HasSubstr("<error"));
    EXPECT_EQ(Get("Version", "-incell {lib1 top}"), "1.0");
}

TEST_F(PropertyCommandTest, EveryTypeNameIsAccepted)
{
    MakeAndOpenDesign();
    // Walks the enum codes from ePropInteger to ePropEnum as integers, so this assumes the codes
    // between them are contiguous; each code's word from gGetPropertyTypeWord is handed to -type,
    // so the word list and the parser must agree.
    for (int code = qor::core::ePropInteger; code <= qor::core::ePropEnum; ++code) {
        const auto type = static_cast<qor::core::TPropertyType>(code);
        const std::string word(qor::core::gGetPropertyTypeWord(type).GetContent());
        // A value fitting each type: "True" for boolean, "7" for integer, "1.5" for float and
        // double, and for the others "x y", a text with a space, which must come back exactly.
        const std::string value = type == qor::core::ePropBoolean                                   ? "True"
                                  : type == qor::core::ePropInteger                                 ? "7"
                                  : type == qor::core::ePropFloat || type == qor::core::ePropDouble ? "1.5"
                                                                                                    : "x y";
        const std::string name = "p" + std::to_string(code);
        ExpectOk("property new -name " + name + " -type " + Quote(word) + " -value " + Quote(value) +
                 " -inlibraries lib1");
        auto property = qor::core::TCore::GetInstance().FindLibrary("lib1")->FindProperty(CStringU(name));
        ASSERT_TRUE(property) << word;
        EXPECT_EQ(property->GetType(), type) << word;
        EXPECT_EQ(std::string(property->GetValue().GetContent()), value) << word;
    }
    // The capitalised "Integer" is refused and the refusal names it.
    ExpectRefusedUnchanged("property new -name q -type Integer -value 1 -inlibraries lib1", {"Integer"});
}

TEST_F(PropertyCommandTest, SetFailsAndChangesNothingWhenTheValueWasNotSet)
{
    MakeAndOpenDesign();
    ExpectOk("property new -name n -type integer -value 1 -incells {{lib1 top}}");
    ExpectOk("property new -name f -type float -value 0.0 -incells {{lib1 top}}");
    ExpectOk("property new -name b -type boolean -value True -incells {{lib1 top}}");
    ExpectOk("property new -name n -type string -value s -incells {{lib1 inv}}");
    // Each entry holds a script and the texts its refusal must contain. Among them: "012" and
    // "1.5" are refused for the integer n, "1" and "2.5e05" for the float f, and "maybe" for the
    // boolean b.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"property set -property n -value 1.5 -incells {{lib1 top}}", {"'n'"}},
        {"property set -property n -value 012 -incells {{lib1 top}}", {"'n'"}},
        {"property set -property f -value 1 -incells {{lib1 top}}", {"'f'"}},
        {"property set -property f -value 2.5e05 -incells {{lib1 top}}", {"'f'"}},
        {"property set -property b -value maybe -incells {{lib1 top}}", {"'b'"}},
        {"property set -property none -value 1 -incells {{lib1 top}}", {"'none'", "'lib1/top'"}},
        // Checked on every object first: inv accepts any text, top does not.
        {"property set -property n -value abc -incells {{lib1 inv} {lib1 top}}", {"'n'"}},
        {"property set -property n -value 2 -incells {{lib1 top} {lib1 nocell}}", {"'lib1/nocell'"}},
        // A text built for a selection without libraries, cells or views.
        {"property set -property n -value 2 ", {"no object"}},
    };
    // ExpectRefusedUnchanged runs each script with the texts its message must hold.
    for (const auto& [script, parts] : cases)
        ExpectRefusedUnchanged(script, parts);
    // After every refusal, the values from the "property new" calls remain: n is the integer 1 on
    // top and the string "s" on inv, one name with a different type on each object.
    EXPECT_EQ(Get("n", "-incell {lib1 top}"), "1");
    EXPECT_EQ(Get("n", "-incell {lib1 inv}"), "s");
    // "yes" and "2.5e10" are accepted, so the refusals of b and f above come from their values,
    // not from the properties themselves.
    ExpectOk("property set -property b -value yes -incells {{lib1 top}}");
    ExpectOk("property set -property f -value 2.5e10 -incells {{lib1 top}}");
}

TEST_F(PropertyCommandTest, OtherRefusalsChangeNothing)
{
    MakeAndOpenDesign();
    ExpectOk("property new -name a -type string -value 1 -incells {{lib1 top}}");
    ExpectOk("property new -name b -type string -value 2 -incells {{lib1 top}}");
    // Besides bad values and names: a copy without -fromcell has "no source", an empty -properties
    // list names "no property", and a get that gives both -incell and -inlibrary is refused naming
    // -incell.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"property new -name a -type string -value 3 -incells {{lib1 top}}", {"'a'", "exists already", "-overwrite"}},
        {"property new -name x -type integer -value abc -incells {{lib1 top}}", {"'x'"}},
        {"property rename -property a -newname b -incells {{lib1 top}}", {"'b'", "-overwrite"}},
        {"property rename -property none -newname c -incells {{lib1 top}}", {"'none'"}},
        {"property copy -property a -newname a -fromcell {lib1 top} -tocells {{lib1 top}}", {"itself"}},
        {"property copy -property a -newname c -tocells {{lib1 inv}}", {"no source"}},
        {"property copy -property none -newname c -fromcell {lib1 top} -tocells {{lib1 inv}}", {"'none'"}},
        {"property delete -properties {a none} -incells {{lib1 top}}", {"'none'"}},
        {"property delete -properties {} -incells {{lib1 top}}", {"no property"}},
        {"property get -property a", {"no object"}},
        {"property get -property a -incell {lib1 top} -inlibrary lib1", {"-incell"}},
    };
    for (const auto& [script, parts] : cases)
        ExpectRefusedUnchanged(script, parts);
    // With -overwrite, the existing a is replaced, even with a new type, and the rename onto the
    // existing b is allowed.
    ExpectOk("property new -name a -type integer -value 3 -incells {{lib1 top}} -overwrite");
    EXPECT_EQ(Get("a", "-incell {lib1 top}"), "3");
    ExpectOk("property rename -property a -newname b -incells {{lib1 top}} -overwrite");
    EXPECT_EQ(Get("b", "-incell {lib1 top}"), "3");
}

// A change of several objects is one change of their property files: a
// disk failure at any of its file operations, or a refusal that only the
// file of the last object shows (written there by another program), leaves
// every object as it was.
TEST_F(PropertyCommandTest, AChangeOfSeveralObjectsIsMadeForAllOrForNone)
{
    MakeAndOpenDesign();
    ExpectOk("property new -name owner -type string -value me -inlibraries lib1 -incells {{lib1 top} {lib1 inv}}");
    // The property files of the library and of the two cells that every command below changes
    // together.
    const std::vector<std::string> files = {"lib1/.cellarium-properties", "lib1/top/.cellarium-properties",
                                            "lib1/inv/.cellarium-properties"};
    const auto contents = [&] {
        std::vector<std::string> out;
        for (const std::string& file : files)
            out.push_back(ReadFile(file));
        return out;
    };
    // Every command touches all three objects, so each change spans all three files.
    const std::string objects = " -inlibraries lib1 -incells {{lib1 top} {lib1 inv}}";
    const std::vector<std::string> commands = {
        "property new -name tag -type string -value t" + objects,
        "property set -property owner -value you" + objects,
        "property rename -property owner -newname maker" + objects,
        "property copy -property owner -newname maker -fromcell {lib1 top} -tolibraries lib1 "
        "-tocells {{lib1 top} {lib1 inv}}",
        "property delete -properties owner" + objects,
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const auto before = contents();
        int n = 1;
        // Arms a failure at file operation n for n = 1, 2, and so on. Each failing run must say
        // "nothing was changed" and leave all three files byte for byte as before. Once n is
        // beyond the operations the command makes, nothing fails and the loop stops; if a command
        // made six operations, n would reach 7.
        for (; n < 100; ++n) {
            qor::core::faults::gFailFileOperationAt(n, EIO);
            const int code = Eval(command);
            // Disarmed right after the command, so the reads of the check and the later commands
            // are not hit by the failure.
            qor::core::faults::gFailFileOperationAt(0, 0);
            if (code == TCL_OK)
                break;
            EXPECT_THAT(Result(), HasSubstr("nothing was changed")) << "failed at operation " << n;
            EXPECT_EQ(contents(), before) << "failed at operation " << n;
        }
        // Failures at operations 1 to 3 must all have been refused, so n ends above the file
        // count.
        EXPECT_GT(n, files.size()) << "every file is written before any is placed";
        EXPECT_NE(contents(), before);
        // The files are written back to their contents before the command, then the design is
        // opened again so the model is read from them, and the next command starts from the same
        // state.
        ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
        for (std::size_t i = 0; i < files.size(); ++i)
            WriteFile(files[i], before[i]);
        ExpectOk("libdefs open -path " + Quote(Path("lib.defs")));
    }

    // Another program gave the last object the new property after it was read.
    EXPECT_EQ(Get("owner", "-incell {lib1 inv}"), "me");
    // Appends a tag line straight into inv's file, behind the model; the command must refuse,
    // naming lib1/inv, and leave unchanged the library's and top's files as well, though they come
    // earlier in the list.
    WriteFile(files[2], ReadFile(files[2]) + "string\ttag\tedited\n");
    const auto before = contents();
    ExpectError("property new -name tag -type string -value t" + objects, {"'tag'", "already exists on lib1/inv"});
    EXPECT_EQ(contents(), before);
}

TEST_F(PropertyCommandTest, HostileNamesAreRefusedAndHostileValuesAreKeptAsText)
{
    MakeAndOpenDesign();
    // The names and the value carry Tcl substitution syntax ([boom], $x, ;), and ScriptTrapFired
    // at the end must be false.
    ArmScriptTrap();
    // Braces pass each name to the command literally: brackets, a dollar, a space, dots at the
    // ends or doubled, an empty name, a tab and a semicolon, each refused.
    for (const char* name : {"{[boom]}", "{$x}", "{a b}", "{a..b}", "{.a}", "{a.}", "{}", "{a\tb}", "{a;b}"}) {
        const std::string script =
            std::string("property new -name ") + name + " -type string -value v -inlibraries lib1";
        ExpectRefusedUnchanged(script, {"not a valid property name"});
    }
    // Brackets, a dollar, a semicolon, a backslash, quotes, a newline and a tab, passed as one
    // word by Quote, must be stored and read back as the same text.
    const std::string value = "[boom] $x; {a\\b} \"q\"\nline2\ttab";
    ExpectOk("property new -name note -type string -value " + Quote(value) + " -inlibraries lib1");
    EXPECT_EQ(Get("note", "-inlibrary lib1"), value);
    EXPECT_FALSE(ScriptTrapFired());
}

TEST_F(PropertyCommandTest, ReadOnlyFoldersAreRefusedForPropertiesAndCategories)
{
    MakeAndOpenDesign();
    // Removes every write bit from lib2's folder, so writes there are refused.
    std::filesystem::permissions(Path("lib2"),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // The refusal covers lib1 as well: because lib2 is read-only, p is not created on lib1 either.
    ExpectRefusedUnchanged("property new -name p -type string -value v -inlibraries {lib1 lib2}",
                           {"'lib2'", "read-only"});
    EXPECT_THAT(Get("p", "-inlibrary lib1"), HasSubstr("<error"));
    // A category on the read-only library is refused in the same way, naming the folder and
    // "read-only".
    ExpectRefusedUnchanged("category new -name c -inlibrary lib2", {"'lib2'", "read-only"});
}

} // namespace
} // namespace qor::cmd::test
