// The Available Libraries, Categories and Properties panes in the real
// program, driven by a script: selecting libraries decides what the tables
// show, a selected cell's properties are dumped, and the Categories tree
// follows category commands.
#include "RunCellarium.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace e2e {
namespace {

// Runs scripts against a two-library design written by hand and compares the files that `window
// dump` writes, byte for byte. Each test builds its own sandbox and design. It wraps its Tcl body
// so that the design is opened first and any error ends the run with exit code 1 and the message
// on standard error. The tests cover three things: which rows the library, cell, view and category
// panes show once libraries are selected; the properties listed for a selected cell before and
// after a change; and the Categories tree after each category command. A dump that was never
// written reads as an empty string, so it shows up as a mismatch.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lib1: cells inv, nand2, dff with categories logic {inv nand2 seq}, seq {dff};
// lib2: cell buf; inv carries three properties.
void WriteDesign(const TSandbox& box)
{
    // Each library is defined with its own name as its folder.
    box.Write("design/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
    // Each cell gets one layout view: a master.tag that names cellview.cvw, and that file with
    // view type maskLayout.
    for (const char* cell : {"lib1/inv", "lib1/nand2", "lib1/dff", "lib2/buf"}) {
        box.Write(std::string("design/") + cell + "/layout/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
        box.Write(std::string("design/") + cell + "/layout/cellview.cvw",
                  "# Cellarium cell view\nviewType maskLayout\n");
    }
    // logic holds inv, nand2 and the subcategory seq; seq holds dff.
    box.Write("design/lib1/logic.Cat", "cell inv\ncell nand2\ncategory seq\n");
    box.Write("design/lib1/seq.Cat", "cell dff\n");
    // Each property line has a type, a name and a value separated by tabs. The owner value holds a
    // comma, so its CSV row must quote it.
    box.Write("design/lib1/inv/.cellarium-properties",
              "string\towner\talice, bob\ninteger\tsim.runs\t12\nboolean\tsim.fast\tTrue\n");
}

std::string Script(const TSandbox& box, const std::string& body)
{
    return "if {[catch {\nlibdefs open -path {" + box.Path("design/lib.defs") + "}\n" + body +
           "\n} message]} {\n  puts stderr $message\n  exit 1\n}\nexit 0\n";
}

// The Available Libraries dump has no header and no final newline. The table dumps start with a
// header row and end every row with a newline.
TEST(PanesE2eTest, LibrarySelectionDecidesWhatTheTablesShow)
{
    TSandbox box;
    WriteDesign(box);
    const std::string out = box.Path("out");
    const std::string script =
        box.Write("work.tcl", Script(box, "file mkdir {" + out +
                                              "}\n"
                                              "window dump -availablelibrariespane -output {" +
                                              out +
                                              "/available.csv}\n"
                                              "window dump -cellspane -attributes {Library Cell} -output {" +
                                              out +
                                              "/all.csv}\n"
                                              "window select -availablelibrariespane {lib2}\n"
                                              "window dump -librariespane -attributes {Library} -output {" +
                                              out +
                                              "/libs.csv}\n"
                                              "window dump -cellspane -attributes {Library Cell} -output {" +
                                              out +
                                              "/cells.csv}\n"
                                              "window dump -viewspane -attributes {Cell View} -output {" +
                                              out +
                                              "/views.csv}\n"
                                              "window dump -categoriespane -output {" +
                                              out +
                                              "/categories.csv}\n"
                                              "window select -availablelibrariespane {}\n"
                                              "window dump -categoriespane -output {" +
                                              out + "/categories-all.csv}\n"));
    const TRunResult run = box.Run({"-t", script});
    ASSERT_FALSE(run.crashed) << run.transcript;
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_EQ(ReadFile(out + "/available.csv"), "lib1\nlib2");
    // With nothing selected, every cell of both libraries is listed, ordered by library and then
    // by cell name, so dff comes before inv.
    EXPECT_EQ(ReadFile(out + "/all.csv"), "Library,Cell\nlib1,dff\nlib1,inv\nlib1,nand2\nlib2,buf\n");
    EXPECT_EQ(ReadFile(out + "/libs.csv"), "Library\nlib2\n");
    EXPECT_EQ(ReadFile(out + "/cells.csv"), "Library,Cell\nlib2,buf\n");
    EXPECT_EQ(ReadFile(out + "/views.csv"), "Cell,View\nbuf,layout\n");
    // lib2 has no categories, so only its own row is left.
    EXPECT_EQ(ReadFile(out + "/categories.csv"), "lib2");
    // Selecting an empty list brings back both libraries: lib1 with logic and seq below it, then
    // lib2.
    EXPECT_EQ(ReadFile(out + "/categories-all.csv"), "lib1\nlogic\nseq\nlib2");
}

TEST(PanesE2eTest, ASelectedCellsPropertiesAreDumped)
{
    TSandbox box;
    WriteDesign(box);
    const std::string out = box.Path("props.csv");
    const std::string script =
        box.Write("work.tcl", Script(box, "window activate -cellspane\nwindow select -cellspane {{lib1 inv}}\n"
                                          "window dump -propertiespane -output {" +
                                              out +
                                              "}\n"
                                              "property set -property sim.runs -value 14 -incells {{lib1 inv}}\n"
                                              "window dump -output {" +
                                              out + ".after}\n"));
    const TRunResult run = box.Run({"-t", script});
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    // The expected rows are sorted by name and include a sim row with no value ahead of sim.fast
    // and sim.runs. The header still counts three properties.
    EXPECT_EQ(ReadFile(out), "Object: lib1/inv; properties: 3\nowner,\"alice, bob\"\nsim,\nsim.fast,True\nsim.runs,12");
    // The pane follows the model's change.
    EXPECT_EQ(ReadFile(out + ".after"),
              "Object: lib1/inv; properties: 3\nowner,\"alice, bob\"\nsim,\nsim.fast,True\nsim.runs,14");
}

TEST(PanesE2eTest, TheCategoriesTreeFollowsCategoryCommands)
{
    TSandbox box;
    WriteDesign(box);
    const std::string out = box.Path("out");
    const std::string body = "file mkdir {" + out +
                             "}\n"
                             "category new -name extra -inlibrary lib1\n"
                             "window dump -categoriespane -output {" +
                             out +
                             "/1.csv}\n"
                             "category add -intocategory {lib1 seq} -categorynames extra\n"
                             "window dump -categoriespane -output {" +
                             out +
                             "/2.csv}\n"
                             "category rename -category {lib1 extra} -newname more\n"
                             "window dump -categoriespane -output {" +
                             out +
                             "/3.csv}\n"
                             "category remove -fromcategory {lib1 seq} -categorynames more\n"
                             "window dump -categoriespane -output {" +
                             out +
                             "/4.csv}\n"
                             "category delete -categories {{lib1 more} {lib1 seq}}\n"
                             "window dump -categoriespane -output {" +
                             out +
                             "/5.csv}\n"
                             "window select -categoriespane {{lib1 logic}}\n";
    const TRunResult run = box.Run({"-t", box.Write("work.tcl", Script(box, body))});
    ASSERT_FALSE(run.crashed) << run.transcript;
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    // The new category extra is listed after seq, at the top level of lib1.
    EXPECT_EQ(ReadFile(out + "/1.csv"), "lib1\nlogic\nseq\nextra\nlib2");
    // Adding extra into seq leaves this dump the same as the one before.
    EXPECT_EQ(ReadFile(out + "/2.csv"), "lib1\nlogic\nseq\nextra\nlib2");
    EXPECT_EQ(ReadFile(out + "/3.csv"), "lib1\nlogic\nseq\nmore\nlib2");
    EXPECT_EQ(ReadFile(out + "/4.csv"), "lib1\nlogic\nseq\nmore\nlib2");
    // Deleting more and seq leaves logic as lib1's only category. The selection that follows has
    // no dump; it only has to run without an error or a crash.
    EXPECT_EQ(ReadFile(out + "/5.csv"), "lib1\nlogic\nlib2");
}

} // namespace
} // namespace e2e
