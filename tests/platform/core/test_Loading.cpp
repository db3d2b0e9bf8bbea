/*
 * Tests turning a library folder on disk into the design's object tree. The Loading fixture builds
 * one library with several pieces: cells, views, plain files, a properties file, folders that must
 * be skipped, and a lib.defs defining it. The tests then check what Open builds: children and
 * their order, load messages, kinds, names and titles, attributes, timestamps, lazily read
 * properties, view types and instance hierarchy. A local visitor checks that Accept calls the
 * right slot for each kind of object.
 */
#include "DesignFixture.h"

#include "platform/core/TGetTitle.h"
#include "platform/core/Utils.h"

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::MessageLog;
using testing_core::Str;
namespace fs = std::filesystem;

namespace {

// Collects entry names in the set's own order, so tests can check both which children exist and
// their order.
std::vector<std::string> Names(const TDmObjectSet& objects)
{
    std::vector<std::string> names;
    for (const auto& o : objects)
        names.push_back(Str(o->GetEntryName()));
    return names;
}

class Loading : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        MakeView("lib", "inv", "schematic", "schematic");
        MakeView("lib", "inv", "symbol", "symbol");
        MakeView("lib", "nand", "layout", "layout");
        Write("lib/inv/schematic/data.dm", "x");
        Write("lib/inv/notes.txt", "cell file");
        Write("lib/readme.txt", "library file");
        // Properties are tab-separated lines of type, name and value.
        Write("lib/.cellarium-properties", "string\towner\talice\n");
        MakeDir("lib/bad name");  // not a valid cell name: skipped
        MakeDir("lib/.hidden");   // ours: skipped
        MakeDir("lib/inv/{odd}"); // not a valid view name: skipped
        // The library path is relative to lib.defs' folder.
        Write("lib.defs", "DEFINE lib lib\n");
    }
};

// Folders become cells and views, listed before plain files; folders with invalid names, dot
// folders and dot files are left out.
TEST_F(Loading, FoldersBecomeCellsAndViewsAndFilesBecomeDesignFiles)
{
    // withLoads records the pre and post load messages, which must nest library around cell.
    MessageLog log;
    log.withLoads = true;
    Open();
    auto lib = Core().FindLibrary(CStringU("lib"));
    ASSERT_TRUE(lib);
    EXPECT_EQ(Names(lib->GetObjects()), (std::vector<std::string>{"inv", "nand", "readme.txt"}));
    auto inv = Core().FindCell(CStringU("lib"), CStringU("inv"));
    ASSERT_TRUE(inv);
    EXPECT_EQ(Names(inv->GetObjects()), (std::vector<std::string>{"schematic", "symbol", "notes.txt"}));
    auto view = Core().FindView(CStringU("lib"), CStringU("inv"), CStringU("schematic"));
    ASSERT_TRUE(view);
    EXPECT_EQ(Names(view->GetObjects()), (std::vector<std::string>{"cellview.cvw", "data.dm", "master.tag"}));
    // Only nand has a layout, so asking inv for one finds nothing.
    EXPECT_EQ(Core().FindView(CStringU("lib"), CStringU("inv"), CStringU("layout")), nullptr);
    EXPECT_EQ(Core().FindCell(CStringU("lib"), CStringU("bad name")), nullptr);

    // One load message pair per library and cell, nothing else while opening.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"preLoad lib", "preLoad lib/inv", "postLoad lib/inv",
                                                     "preLoad lib/nand", "postLoad lib/nand", "postLoad lib"}));
}

// Checks each kind against object type, version-control type, name under two formatters, title,
// and lookup by its own path.
TEST_F(Loading, ObjectsKnowTheirKindNamesAndTitles)
{
    Open();
    auto view = Core().FindView(CStringU("lib"), CStringU("inv"), CStringU("symbol"));
    auto file = Core().FindCell(CStringU("lib"), CStringU("inv"))->FindFile(CStringU("notes.txt"));
    ASSERT_TRUE(view && file);
    const qvcs::TVcsObjectNameFormatter slash("/"), blank(" ");
    const TGetTitle title;
    struct TCase {
        std::shared_ptr<TBaseObject> object;
        int objectType;
        int vcsType;
        std::string slashName;
        std::string blankName;
        std::string title;
    };
    // Libraries, cells and views share object type 0 and differ in version-control type 1 to 3.
    // The file and the lib defs object have version-control type 0. The lib defs is named by its
    // full path under both separators and titled by its file name alone.
    const std::vector<TCase> cases = {
        {Core().FindLibrary(CStringU("lib")), 0, 1, "lib", "lib", "lib"},
        {Core().FindCell(CStringU("lib"), CStringU("inv")), 0, 2, "lib/inv", "lib inv", "inv"},
        {view, 0, 3, "lib/inv/symbol", "lib inv symbol", "symbol"},
        {file, 1, 0, "lib/inv/notes.txt", "lib inv notes.txt", "notes.txt"},
        {Core().GetLibDefs(), 2, 0, Path("lib.defs"), Path("lib.defs"), "lib.defs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.object->GetType(), c.objectType) << c.slashName;
        EXPECT_EQ(c.object->GetObjectPtr()->GetType(), c.vcsType) << c.slashName;
        EXPECT_EQ(Str(c.object->GetName(slash)), c.slashName);
        EXPECT_EQ(Str(c.object->GetName(blank)), c.blankName);
        EXPECT_EQ(Str(c.object->GetName(title)), c.title);
        EXPECT_EQ(Core().FindObjectByPath(c.object->GetPath()), c.object) << c.slashName;
    }
    EXPECT_EQ(Core().FindObjectByPath(CStringU(Path("lib/nothing"))), nullptr);
}

// Every object carries a fixed key set of 15. Library, cell and view come from names, while path,
// read-only and the times come from the file system.
TEST_F(Loading, AttributesComeFromNamesAndTheFileSystem)
{
    Open();
    auto view = Core().FindView(CStringU("lib"), CStringU("inv"), CStringU("schematic"));
    auto& attributes = view->GetAttributes();
    auto value = [&](const char* key) { return Str(attributes.Get(CStringU(key))->GetValue()); };
    EXPECT_EQ(attributes.GetCount(), 15);
    EXPECT_EQ(value("Library"), "lib");
    EXPECT_EQ(value("Cell"), "inv");
    EXPECT_EQ(value("View"), "schematic");
    EXPECT_EQ(value("View Type"), "schematic");
    EXPECT_EQ(value("Path"), Path("lib/inv/schematic"));
    EXPECT_EQ(value("Read Only"), "No");
    // Both times have 19 characters, the same length as gGetTime's seconds form below.
    EXPECT_EQ(value("Modified").size(), 19u);
    EXPECT_EQ(value("Created").size(), 19u);
    EXPECT_FALSE(value("Modified By").empty());
    EXPECT_EQ(value("VC Status"), "");
    EXPECT_FALSE(attributes.Contains(CStringU("Colour")));
    // Get on an absent key still returns a handle named by the key with empty text, though
    // Contains stays false.
    EXPECT_EQ(value("Colour"), "") << "a missing attribute reads as empty text";
    EXPECT_EQ(Str(attributes.Get(CStringU("Colour"))->GetName()), "Colour");
    for (const auto& key : TAttributes::GetKeys()) {
        // A handle names its key and reads and sets the value the object holds.
        const auto handle = attributes.Get(key);
        EXPECT_EQ(Str(handle->GetName()), Str(key));
        // The handle's value is the same storage the attributes hold, so setting through a handle
        // changes the object.
        EXPECT_EQ(&handle->GetValue(), &attributes.GetValue(key)) << Str(key);
    }

    // Version control's values stay; file-system values follow the disk.
    attributes.Get(CStringU("VC Status"))->SetValue(CStringU("modified"));
    // Removing all write bits and then invalidating the cache makes Read Only re-read from disk.
    // The VC Status set through the handle survives the reload.
    fs::permissions(Path("lib/inv/schematic"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    view->InvalidateCache();
    EXPECT_EQ(value("Read Only"), "Yes") << "read-only comes from the permission bits, also for the super-user";
    EXPECT_EQ(value("VC Status"), "modified");

    // Every kind of object answers the same keys.
    for (const auto& object : std::vector<std::shared_ptr<TBaseObject>>{
             Core().GetLibDefs(), Core().FindLibrary(CStringU("lib")),
             Core().FindLibrary(CStringU("lib"))->FindFile(CStringU("readme.txt"))}) {
        EXPECT_TRUE(object->GetAttributes().Contains(CStringU("Library")));
        EXPECT_EQ(Str(object->GetAttributes().Get(CStringU("Path"))->GetValue()), Str(object->GetPath()));
    }
    EXPECT_EQ(Str(Core()
                      .FindLibrary(CStringU("lib"))
                      ->FindFile(CStringU("readme.txt"))
                      ->GetAttributes()
                      .Get(CStringU("Library"))
                      ->GetValue()),
              "lib");
}

// Precision 2 gives 29 characters and begins with the 19-character precision 1 text. A 1 ms change
// in write time must change it, and a missing path gives empty text.
TEST_F(Loading, TimesHaveSubSecondPrecisionForChangeDetection)
{
    Open();
    const CStringU path(Path("lib.defs"));
    const std::string precise = Str(utils::gGetTime(path, 2));
    ASSERT_EQ(precise.size(), 29u) << precise;
    EXPECT_EQ(precise.substr(0, 19), Str(utils::gGetTime(path, 1)));
    fs::last_write_time(Path("lib.defs"), fs::last_write_time(Path("lib.defs")) + std::chrono::milliseconds(1));
    EXPECT_NE(Str(utils::gGetTime(path, 2)), precise);
    EXPECT_EQ(Str(utils::gGetTime(CStringU(Path("none")), 2)), "");
}

// The properties file is rewritten after Open, yet the new values show, so it is read on first
// request. The comment and the line that is not in type, name, value form are skipped, leaving
// three properties. The file text a\tb\nc\\d decodes to a, tab, b, newline, c, backslash, d.
TEST_F(Loading, PropertiesAreReadWhenFirstAskedFor)
{
    Open();
    auto lib = Core().FindLibrary(CStringU("lib"));
    Write("lib/.cellarium-properties", "# note\nstring\towner\tbob\ninteger\tsim.runs\t12\nnonsense line\n"
                                       "string\tescaped\ta\\tb\\nc\\\\d\n");
    ASSERT_EQ(lib->GetProperties().size(), 3u);
    EXPECT_EQ(Str(lib->FindProperty(CStringU("owner"))->GetValue()), "bob");
    EXPECT_EQ(lib->FindProperty(CStringU("sim.runs"))->GetType(), ePropInteger);
    EXPECT_EQ(Str(lib->FindProperty(CStringU("escaped"))->GetValue()), "a\tb\nc\\d");
    EXPECT_EQ(lib->FindProperty(CStringU("absent")), nullptr);
    EXPECT_TRUE(Core().GetLibDefs()->GetProperties().empty());
}

struct TMasterCase {
    const char* master;
    const char* type;
};

class ViewTypes : public DesignFixture, public ::testing::WithParamInterface<TMasterCase> {};

// The third line of master.tag names the master file, and that name picks the view type.
// cellview.cvw always says verilogText, but only the row whose master is cellview.cvw expects
// verilogText.
TEST_P(ViewTypes, MasterFileNameGivesTheViewType)
{
    Write("lib/c/v/master.tag", std::string("-- Master.tag File, Rev:1.0\n\n") + GetParam().master + "\n");
    Write("lib/c/v/cellview.cvw", "# Cellarium cell view\nviewType verilogText\n");
    Write("lib.defs", "DEFINE lib lib\n");
    Open();
    EXPECT_EQ(Str(Core().FindView(CStringU("lib"), CStringU("c"), CStringU("v"))->GetViewType()), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewTypes,
                         ::testing::Values(TMasterCase{"layout.oa", "layout"}, TMasterCase{"sch.oa", "schematic"},
                                           TMasterCase{"symbol.oa", "symbol"}, TMasterCase{"netlist", "spice"},
                                           TMasterCase{"verilog.v", "verilog"}, TMasterCase{"veriloga.va", "veriloga"},
                                           TMasterCase{"verilog.vams", "verilogams"},
                                           TMasterCase{"cellview.cvw", "verilogText"},
                                           TMasterCase{"text.txt", "text"}));

// Each instances line names a master as library, cell and view. top lists inv symbol twice plus a
// master in a library that does not exist, and nand layout points back to top.
TEST_F(Loading, FindViewsFiltersByTypeAndHierarchyFollowsInstances)
{
    MakeView("lib", "top", "schematic", "schematic");
    Write("lib/top/schematic/.cellarium-instances",
          "# masters\nlib inv symbol\nlib nand layout\nlib inv symbol\nother x y\n");
    Write("lib/nand/layout/.cellarium-instances", "lib inv symbol\nlib top schematic\n");
    Open();
    auto views = Core().FindViews(CStringU("lib"), CStringU("inv"), {CStringU("symbol"), CStringU("layout")});
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(Str(views[0]->GetName()), "symbol");
    // An empty type filter returns both of inv's views.
    EXPECT_EQ(Core().FindViews(CStringU("lib"), CStringU("inv"), {}).size(), 2u);

    auto top = Core().FindView(CStringU("lib"), CStringU("top"), CStringU("schematic"));
    std::vector<std::string> hierarchy;
    for (const auto& v : Core().GetHierarchy(top))
        hierarchy.push_back(Str(v->GetName(qvcs::TVcsObjectNameFormatter("/"))));
    EXPECT_EQ(hierarchy, (std::vector<std::string>{"lib/top/schematic", "lib/inv/symbol", "lib/nand/layout"}))
        << "each view once, missing masters left out, cycles end";
    // Counts all four non-comment lines, including the repeated one and the master that does not
    // exist.
    EXPECT_EQ(Core().GetInstances(*top).size(), 4u);
}

} // namespace

namespace {

// Walks a container depth first, as the tables' collectors do.
class TKindCounter : public TObjectVisitor {
public:
    void VisitLibDefs(const TLibDefs&) override { text += "D"; }
    void VisitDmFile(const TDmFile& file) override { text += file.GetFileType() == eCategoryFile ? "K" : "F"; }
    void VisitContainer(const TContainerDmObject& container) override
    {
        // Indexes the letters by kind minus one, so only kinds 1 to 3 are valid here. Kind 1 gives
        // 'L' for a library, 2 gives 'C' and 3 gives 'V'.
        text += "LCV"[static_cast<int>(container.GetKind()) - 1];
        for (const auto& child : container.GetObjects())
            child->Accept(*this);
    }
    std::string text;
};

// group.Cat is loaded as a category file, so the visitor records it as 'K' instead of 'F'.
TEST_F(Loading, AcceptCallsTheSlotOfEachKind)
{
    Write("lib/group.Cat", "cell inv\n");
    Open();
    TKindCounter counter;
    Core().GetLibDefs()->Accept(counter);
    Core().FindLibrary(CStringU("lib"))->Accept(counter);
    // lib: inv (schematic with 3 files, symbol with 2, notes.txt), nand (layout with 2), category, readme
    EXPECT_EQ(counter.text, "DLCVFFFVFFFCVFFKF");
}

} // namespace
