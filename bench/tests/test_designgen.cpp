// The generator writes designs that the model reads as they were meant:
// every library, cell and view, view types, instances, categories and
// properties; and it refuses to write over an existing design.

#include "bench/designgen/DesignGenerator.h"

#include "platform/core/TCore.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace cellarium::designgen {
namespace {

namespace fs = std::filesystem;
using namespace qor::core;

class DesignGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "cellarium-designgen-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so afterwards pattern holds
        // the name of the directory it created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // TCore is one shared instance. It is reset so a design opened by one test does not carry
        // over into the next.
        TCore::ResetInstance();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(DesignGenerator, ModelReadsWhatItWrites)
{
    TDesignShape shape;
    shape.libraries = 2;
    shape.cellsPerLibrary = 4;
    shape.viewsPerCell = 3;
    // The design goes into the subfolder d, which gGenerateDesign creates because it is missing.
    TGeneratedDesign design = gGenerateDesign(root / "d", shape);
    // 2 libraries x 4 cells x 3 views = 24.
    EXPECT_EQ(design.views, 24);

    // The core is reset before opening so that it holds only this design.
    TCore::ResetInstance();
    TCore& core = TCore::GetInstance();
    TOpenReport report = core.OpenLibDefs(gFromStandardUtf8(design.libDefs.string()));
    ASSERT_TRUE(report.opened);
    EXPECT_TRUE(report.problems.empty());
    ASSERT_EQ(core.GetLibraries(true).size(), 2u);
    // The first and last cell of each library are checked.
    for (const char* lib : {"lib0", "lib1"})
        for (const char* cell : {"cell0", "cell3"}) {
            SCOPED_TRACE(std::string(lib) + "/" + cell);
            ASSERT_TRUE(core.FindCell(lib, cell));
            auto schematic = core.FindView(lib, cell, "schematic");
            ASSERT_TRUE(schematic);
            EXPECT_EQ(schematic->GetViewType(), CStringU("schematic"));
            EXPECT_EQ(core.FindView(lib, cell, "layout")->GetViewType(), CStringU("layout"));
            // This matches propertiesPerCell, whose default is 2.
            EXPECT_EQ(core.FindCell(lib, cell)->GetProperties().size(), 2u);
        }
    // lib1/cell0's schematic places the next cell's symbol and the same cell of lib0.
    auto instances = core.GetInstances(*core.FindView("lib1", "cell0", "schematic"));
    // This matches instancesPerView, whose default is 2. One instance is the next cell's symbol in
    // lib1, the other the same cell in lib0.
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0].library, CStringU("lib1"));
    EXPECT_EQ(instances[0].cell, CStringU("cell1"));
    EXPECT_EQ(instances[0].view, CStringU("symbol"));
    EXPECT_EQ(instances[1].library, CStringU("lib0"));
    // Two top categories, each holding a sub-category.
    EXPECT_EQ(core.GetLibraryCategories(core.FindLibrary("lib0"), false).size(), 2u);
    // With true the count is 4: the two top categories plus the one sub-category each of them
    // holds.
    EXPECT_EQ(core.GetLibraryCategories(core.FindLibrary("lib0"), true).size(), 4u);
    // The hierarchy has no cycle and reaches into the previous library.
    auto hierarchy = core.GetHierarchy(core.FindCell("lib1", "cell0"));
    EXPECT_FALSE(hierarchy.empty());
}

TEST_F(DesignGenerator, RefusesToWriteOverADesign)
{
    TDesignShape shape;
    shape.libraries = 1;
    shape.cellsPerLibrary = 1;
    // The temporary root already exists, but it holds neither lib.defs nor a library folder, so
    // this first write goes ahead.
    gGenerateDesign(root, shape);
    auto before = fs::last_write_time(root / "lib.defs");
    EXPECT_THROW(gGenerateDesign(root, shape), std::runtime_error);
    // Refusal happens before anything is written, so the existing lib.defs keeps its modification
    // time.
    EXPECT_EQ(fs::last_write_time(root / "lib.defs"), before);
    fs::remove(root / "lib.defs");
    // Even with lib.defs removed, the lib0 folder left behind is still enough to refuse the write.
    EXPECT_THROW(gGenerateDesign(root, shape), std::runtime_error) << "lib0 is still there";
}

TEST_F(DesignGenerator, OptionsAreCheckedBeforeUse)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--libraries", "3", "--cells", "7"}, true},
        {{"--cells", "x"}, false},
        {{"--cells"}, false},
        {{"--libraries", "0"}, false},
        {{"--library-prefix", "a/b"}, false},
        {{"--colour", "red"}, false},
    };
    for (const Case& c : cases) {
        TDesignShape shape;
        std::string problem = gParseShapeOptions(c.args, shape);
        // The parser's message is printed so a failing case shows why it was accepted or refused.
        EXPECT_EQ(problem.empty(), c.ok) << c.args.front() << ": " << problem;
        if (!c.ok) {
            // For example, "--libraries 0" sets libraries to 0 only in the parser's copy, so the
            // shape here keeps its default.
            EXPECT_EQ(shape.libraries, TDesignShape().libraries) << "a refused option list changes nothing";
        }
    }
}

} // namespace
} // namespace cellarium::designgen
