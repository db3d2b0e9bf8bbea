/*
 * Checks that creating, deleting and renaming libraries, cells and views, editing library
 * definitions, and reserving, locking or placing instances change the disk and the model together.
 * Each change is announced only after its file is written. The fixture has library lib with cell c
 * holding schematic view v, a folder lib2 with subfolder x, an empty inc.defs, and a lib.defs
 * defining lib and lib2. MessageLog's hook runs for each entry as it arrives, so tests use it to
 * look at files and lookups at the moment a message is sent.
 */
#include "DesignFixture.h"

#include "platform/core/FileIo.h"

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::MessageLog;
using testing_core::Str;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::string>;

class Changes : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        MakeView("lib", "c", "v", "schematic");
        MakeDir("lib2/x");
        Write("inc.defs", "# included\n");
        Write("lib.defs", "# top\nDEFINE lib lib\nDEFINE lib2 lib2\n");
        Open();
    }
    TContainerPtr Lib(const char* name) { return Core().FindLibrary(CStringU(name)); }
};

TEST_F(Changes, CreatedObjectsArriveOnceWithTheirFileAlreadyWritten)
{
    MessageLog log;
    std::string fileAtMessage;
    bool findableAtCreate = false;
    // libDefs0 announces an added definition. Reading lib.defs at that moment shows that the new
    // DEFINE line is already written.
    log.hook = [&](const std::string& entry) {
        if (entry.rfind("libDefs0", 0) == 0)
            fileAtMessage = Read("lib.defs");
        // The new library must already be findable when its creation is announced.
        if (entry == "postCreate newlib")
            findableAtCreate = static_cast<bool>(Lib("newlib"));
    };
    Core().CreateLibrary(CStringU("newlib"), CStringU(Path("newlib")));
    EXPECT_EQ(log.entries, (Entries{"postCreate newlib", "libDefs0 newlib"}));
    EXPECT_NE(fileAtMessage.find("DEFINE newlib"), std::string::npos);
    EXPECT_TRUE(findableAtCreate);

    log.entries.clear();
    auto cell = Core().CreateCell(Lib("newlib"), CStringU("inv"));
    // The view type is stored on the object, kept as its "View Type" attribute, and written into
    // cellview.cvw.
    auto view = Core().CreateView(cell, CStringU("text"), CStringU("verilogText"));
    EXPECT_EQ(log.entries, (Entries{"postCreate newlib/inv", "postCreate newlib/inv/text"}));
    EXPECT_EQ(Str(view->GetViewType()), "verilogText");
    EXPECT_EQ(Str(view->GetAttributes().Get(CStringU("View Type"))->GetValue()), "verilogText");
    EXPECT_TRUE(Exists("newlib/inv/text/master.tag"));
    EXPECT_EQ(Read("newlib/inv/text/cellview.cvw"), "# Cellarium cell view\nviewType verilogText\n");
    EXPECT_EQ(cell->GetObjects().size(), 1u);

    // A folder made by someone else joins with its children attached.
    MakeView("lib", "made", "layout", "layout");
    log.entries.clear();
    std::size_t childrenAtCreate = 0;
    // The hook runs on every entry, and the only entry expected is the cell's, so the count is
    // taken at that message.
    log.hook = [&](const std::string&) {
        childrenAtCreate = Core().FindCell(CStringU("lib"), CStringU("made"))->GetObjects().size();
    };
    Core().AttachContainer(Lib("lib"), CStringU("made"));
    EXPECT_EQ(log.entries, (Entries{"postCreate lib/made"}));
    // The layout view of the made folder is already a child when the cell is announced.
    EXPECT_EQ(childrenAtCreate, 1u);
}

TEST_F(Changes, BadCreationsChangeNothing)
{
    MessageLog log;
    struct TCase {
        const char* label;
        std::function<void()> change;
        const char* reason;
    };
    const std::vector<TCase> cases = {
        {"existingCell", [&] { Core().CreateCell(Lib("lib"), CStringU("c")); }, "already exists"},
        {"badCellName", [&] { Core().CreateCell(Lib("lib"), CStringU("a/b")); }, "invalid cell name"},
        {"existingView",
         [&] { Core().CreateView(Core().FindCell(CStringU("lib"), CStringU("c")), CStringU("v"), CStringU("x")); },
         "already exists"},
        {"viewOfLibrary", [&] { Core().CreateView(Lib("lib"), CStringU("v2"), CStringU("x")); }, "is not a cell"},
        {"existingFolder", [&] { Core().CreateLibrary(CStringU("fresh"), CStringU(Path("lib2"))); }, "already exists"},
        {"definedLibrary", [&] { Core().CreateLibrary(CStringU("lib"), CStringU(Path("elsewhere"))); },
         "already defined"},
    };
    // Each case must throw a TModelError whose message contains its reason. A case that returns
    // normally is reported by its label.
    for (const auto& c : cases) {
        try {
            c.change();
            ADD_FAILURE() << c.label;
        } catch (const TModelError& e) {
            EXPECT_NE(Str(e.GetMessage()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
        }
    }
    // The refused library definition made no folder at elsewhere.
    EXPECT_FALSE(Exists("elsewhere"));
    // With write permission taken from lib, the create and delete below are expected to throw,
    // leaving lib/n absent and lib/c/v in place.
    fs::permissions(Path("lib"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_THROW(Core().CreateCell(Lib("lib"), CStringU("n")), TModelError) << "read-only library folder";
    EXPECT_FALSE(Exists("lib/n"));
    EXPECT_THROW(Core().DeleteObject(Core().FindCell(CStringU("lib"), CStringU("c"))), TModelError);
    EXPECT_TRUE(Exists("lib/c/v/master.tag"));
    EXPECT_TRUE(Core().FindCell(CStringU("lib"), CStringU("c")));
    // None of the refused actions sends a message or changes lib.defs.
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(Read("lib.defs"), "# top\nDEFINE lib lib\nDEFINE lib2 lib2\n");
}

TEST_F(Changes, RemovedObjectsStayReadableDuringTheirPreDestroyMessage)
{
    MessageLog log;
    std::string seen;
    // At preDestroy the library is still found and lib.defs still holds its line, so the test
    // expects "found " followed by the unchanged file.
    log.hook = [&](const std::string& entry) {
        if (entry == "preDestroy lib2")
            seen = std::string(Lib("lib2") ? "found " : "gone ") + Read("lib.defs");
    };
    Core().RemoveLibraryDefinition(CStringU("lib2"));
    EXPECT_EQ(log.entries, (Entries{"preDestroy lib2", "preLibDefs2 lib2", "libDefs2 lib2"}));
    EXPECT_EQ(seen, "found # top\nDEFINE lib lib\nDEFINE lib2 lib2\n");
    EXPECT_EQ(Read("lib.defs"), "# top\nDEFINE lib lib\n");
    EXPECT_TRUE(Exists("lib2")) << "removing a definition keeps the folder";

    log.entries.clear();
    auto view = Core().FindView(CStringU("lib"), CStringU("c"), CStringU("v"));
    Core().DeleteObject(view);
    EXPECT_EQ(log.entries, (Entries{"preDestroy lib/c/v"}));
    EXPECT_FALSE(Exists("lib/c/v"));
    EXPECT_EQ(Core().FindView(CStringU("lib"), CStringU("c"), CStringU("v")), nullptr);
    // A handle kept by the caller still reports its full name after the view is deleted and can no
    // longer be found.
    EXPECT_EQ(Str(view->GetName(qvcs::TVcsObjectNameFormatter("/"))), "lib/c/v") << "a kept handle keeps its names";

    log.entries.clear();
    // Deleting a library removes its folder and its definition. This is announced as a destroy
    // followed by the definition-removal pair.
    Core().DeleteObject(Lib("lib"));
    EXPECT_EQ(log.entries, (Entries{"preDestroy lib", "preLibDefs2 lib", "libDefs2 lib"}));
    EXPECT_FALSE(Exists("lib"));
    EXPECT_EQ(Read("lib.defs"), "# top\n");
}

TEST_F(Changes, RenamedLibraryIsTheOldObjectDestroyedThenTheNewOneCreated)
{
    MessageLog log;
    std::string nameDuringDestroy;
    log.hook = [&](const std::string& entry) {
        if (entry == "preDestroy lib2")
            nameDuringDestroy = Str(Lib("lib2")->GetName());
    };
    // The folder is moved on disk first. The definition rename is then seen as destroying lib2 and
    // creating renamed, whose cell x must be found.
    fs::rename(Path("lib2"), Path("renamed"));
    Core().RenameLibraryDefinition(Lib("lib2"), CStringU("renamed"), CStringU("renamed"));
    EXPECT_EQ(log.entries, (Entries{"preDestroy lib2", "preLibDefs2 lib2", "libDefs2 lib2", "postCreate renamed",
                                    "libDefs0 renamed"}));
    EXPECT_EQ(nameDuringDestroy, "lib2");
    EXPECT_EQ(Read("lib.defs"), "# top\nDEFINE lib lib\nDEFINE renamed renamed\n") << "the line keeps its place";
    ASSERT_TRUE(Core().FindCell(CStringU("renamed"), CStringU("x")));
}

TEST_F(Changes, LibraryDefinitionEditsAnnounceTheirKind)
{
    MessageLog log;
    Write("inc.defs", "DEFINE inner lib2/x\n");
    Core().IncludeLibDefs(CStringU(Path("inc.defs")));
    Core().SwapMembers(CStringU("lib"), CStringU("lib2"));
    Core().RemoveInclude(CStringU(Path("inc.defs")));
    // Each definition edit announces its own kind number: 1 for an include, 4 for a swap, and 3
    // for removing an include, which is preceded by its pre message.
    EXPECT_EQ(log.entries, (Entries{"libDefs1 inc.defs", "libDefs4", "preLibDefs3 inc.defs", "libDefs3 inc.defs"}));

    log.entries.clear();
    Core().CreateLibDefs(CStringU("new.defs"), CStringU(root));
    EXPECT_EQ(Read("new.defs"), "# Library definitions\n");
    // Creating new.defs a second time is refused. Opening it afterwards destroys the lib.defs
    // object that was open before.
    EXPECT_THROW(Core().CreateLibDefs(CStringU("new.defs"), CStringU(root)), TModelError);
    Open("new.defs");
    EXPECT_EQ(log.entries, (Entries{"postCreateLibDefs new.defs", "preDestroyLibDefs lib.defs"}));
}

TEST_F(Changes, ReservationsAndInstancesAreWrittenBeforeTheirMessages)
{
    MessageLog log;
    auto cell = Core().FindCell(CStringU("lib"), CStringU("c"));
    auto results = Core().Reserve({cell}, true);
    ASSERT_TRUE(results[cell].success);
    EXPECT_TRUE(Core().IsCheckedOut(cell, true));
    // Reserving stores the current user in the cell's "Reserved By" attribute, and unreserving
    // leaves it empty.
    EXPECT_EQ(Str(cell->GetAttributes().Get(CStringU("Reserved By"))->GetValue()), detail::CurrentUser());
    Core().Unreserve({cell}, true);
    EXPECT_FALSE(Core().IsCheckedOut(cell, false));
    EXPECT_EQ(Str(cell->GetAttributes().Get(CStringU("Reserved By"))->GetValue()), "");

    // A lock file naming someone-else makes DiskLock fail with a message naming that holder.
    // DiskUnlock cannot clear it either.
    Write("lib/c/.cellarium-locked", "someone-else\n");
    auto locked = Core().DiskLock({cell});
    EXPECT_FALSE(locked[cell].success);
    EXPECT_NE(Str(locked[cell].message).find("someone-else"), std::string::npos);
    EXPECT_TRUE(Core().IsDiskLocked(cell));
    EXPECT_FALSE(Core().DiskUnlock({cell})[cell].success) << "another user's lock stays";

    auto view = Core().FindView(CStringU("lib"), CStringU("c"), CStringU("v"));
    // SetInstances writes one "lib cell view" line per instance into the view's instances file.
    Core().SetInstances(view, {{CStringU("lib2"), CStringU("x"), CStringU("y")}});
    EXPECT_EQ(Read("lib/c/v/.cellarium-instances"), "lib2 x y\n");
    EXPECT_EQ(log.entries, (Entries{"postModify0 lib/c", "postModify0 lib/c", "postModify1 lib/c/v"}));
}

} // namespace
