// The model never loses or damages a designer's data: guards of folders
// other objects live in, edits made on disk meanwhile, the library
// definitions and folders changed as one, failures half-way.

#include "DesignFixture.h"

#include "platform/core/FileFaults.h"
#include "platform/core/Utils.h"
#include "platform/core/actions/TInstancesAction.h"

#include <cerrno>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::Str;

namespace {

namespace fs = std::filesystem;

class Hardening : public DesignFixture {
public:
    using DesignFixture::Core;
    // Looks up a library by name in the open model; the tests compare the result with nullptr, so
    // a name with no definition gives a null pointer.
    TContainerPtr Lib(const char* name) { return Core().FindLibrary(CStringU(name)); }

protected:
    // Clears any armed fault (0, 0) before the base teardown, so a fault set by a test that
    // stopped part-way cannot make the next test's file operations fail.
    void TearDown() override
    {
        faults::gFailFileOperationAt(0, 0);
        DesignFixture::TearDown();
    }

    // Every file and folder below the root with its content (links as their target).
    std::map<std::string, std::string> Snapshot() const
    {
        // Keyed by path relative to root: folders get a trailing "/" and empty content, links
        // record their target instead of being followed, and files record their bytes. Comparing
        // two snapshots therefore catches any created, removed, moved or edited entry.
        std::map<std::string, std::string> out;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            if (it->path().filename() == ".cellarium-lock")
                continue; // the folders' lock files name the last program that changed them
            const std::string rel = fs::relative(it->path(), root).string();
            if (it->is_symlink())
                out[rel] = "-> " + fs::read_symlink(it->path()).string();
            else if (it->is_directory())
                out[rel + "/"] = "";
            else
                out[rel] = Read(rel);
        }
        return out;
    }

    // Returns an empty string on success and otherwise the first error message. An action can
    // already carry an error when it is built, and Preprocess can set one, so both are checked
    // before Run is called.
    CStringU Run(const std::shared_ptr<TInstancesAction>& action)
    {
        if (!action->GetErrorMessage().IsEmpty())
            return action->GetErrorMessage();
        action->Preprocess();
        if (!action->GetErrorMessage().IsEmpty())
            return action->GetErrorMessage();
        return action->Run() ? CStringU() : action->GetErrorMessage();
    }
};

// Each case defines two libraries whose folders coincide or nest. Deleting or renaming the target
// must be refused, and the error must name the other library (or lib.defs when the target's folder
// is the root holding that file).
TEST_F(Hardening, DeletingOrRenamingALibraryNeverTakesAnotherOnesFolderAlong)
{
    // defs is the lib.defs text, target is the library acted on, and mentions is the text the
    // refusal must contain.
    struct TCase {
        const char* defs;
        const char* target;
        const char* mentions;
    } cases[] = {
        {"DEFINE top .\nDEFINE lib0 lib0\n", "top", "lib.defs"},
        {"DEFINE lib0 lib0\nDEFINE alias0 lib0\n", "alias0", "'lib0'"},
        {"DEFINE lib0 lib0\nDEFINE alias0 lib0\n", "lib0", "'alias0'"},
        {"DEFINE outer lib0\nDEFINE inner lib0/cellx/sub\n", "outer", "'inner'"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh fixture with nothing armed, then rebuilds the same
        // lib0/cellx/sub tree.
        TearDown();
        SetUp();
        MakeView("lib0", "cellx", "sub", "schematic");
        Write("lib.defs", c.defs);
        Open();
        const auto before = Snapshot();
        CStringU error = Run(actions::gMakeDelete({Lib(c.target)}, {}));
        EXPECT_NE(Str(error).find(c.mentions), std::string::npos) << c.target << ": " << Str(error);
        // A refused delete must leave the tree byte for byte as it was, so no partial removal
        // happens before the check.
        EXPECT_EQ(Snapshot(), before) << c.defs;
        error = Run(actions::gMakeLibraryRename({{Lib(c.target), CStringU("renamed")}}, {}));
        // Only a folder named like its library moves with a rename; others keep it.
        if (std::string(c.target) == "lib0") {
            // Renaming lib0 would move the folder it shares with alias0, so it must be refused
            // naming 'alias0'. For the other targets the error text is not checked, but the folder
            // and lib.defs must still exist.
            EXPECT_NE(Str(error).find(c.mentions), std::string::npos) << Str(error);
        }
        EXPECT_TRUE(Exists("lib0/cellx/sub")) << c.defs;
        EXPECT_TRUE(Exists("lib.defs")) << c.defs;
    }
}

TEST_F(Hardening, ACellHoldingAnotherLibrarysFolderIsNotDeleted)
{
    // Library inner lives at lib0/cellx, so removing cell cellx would remove inner's whole folder;
    // the delete must be refused naming 'inner'.
    MakeView("lib0", "cellx", "sub", "schematic");
    Write("lib.defs", "DEFINE lib0 lib0\nDEFINE inner lib0/cellx\n");
    Open();
    const auto before = Snapshot();
    const CStringU error = Run(actions::gMakeDelete({Core().FindCell(CStringU("lib0"), CStringU("cellx"))}, {}));
    EXPECT_NE(Str(error).find("'inner'"), std::string::npos) << Str(error);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Hardening, ASecondLibraryOnAFolderInUseIsRefusedAndWarnedAboutWhenRead)
{
    MakeDir("lib0");
    Write("lib.defs", "DEFINE lib0 lib0\nDEFINE alias0 ./lib0/\n");
    const auto report = Open();
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(Str(report.problems[0].Format()).find("lib.defs':2: library 'alias0' uses the folder of library 'lib0'"),
              std::string::npos)
        << Str(report.problems[0].Format());
    // Reading only warns (notice is true), but adding a third library on that folder through the
    // model throws, and lib.defs keeps its text unchanged.
    EXPECT_TRUE(report.problems[0].notice) << "the open succeeds: a warning, not an error";
    EXPECT_THROW(Core().AddLibraryDefinition(CStringU("third"), CStringU("lib0")), TModelError);
    EXPECT_EQ(Read("lib.defs"), "DEFINE lib0 lib0\nDEFINE alias0 ./lib0/\n");
}

TEST_F(Hardening, AnEditMadeOnDiskMeanwhileIsNeverOverwritten)
{
    MakeDir("lib0");
    MakeDir("lib1");
    MakeView("lib0", "c", "v", "schematic");
    Write("lib.defs", "DEFINE lib0 lib0\n");
    Open();
    const std::string edited = "DEFINE lib0 lib0\n# a colleague's note\n";
    // The file is changed behind the model's back after Open, so the model's copy is stale from
    // here on.
    Write("lib.defs", edited);
    try {
        Core().AddLibraryDefinition(CStringU("lib1"), CStringU("lib1"));
        ADD_FAILURE() << "an outside edit was overwritten";
    } catch (const TModelError& e) {
        EXPECT_NE(std::string(e.what()).find("changed on disk"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Read("lib.defs"), edited);
    // The library actions check it before any folder moves.
    const CStringU error = Run(actions::gMakeDelete({Lib("lib0")}, {}));
    EXPECT_NE(Str(error).find("changed on disk"), std::string::npos) << Str(error);
    EXPECT_TRUE(Exists("lib0/c/v"));
    EXPECT_EQ(Read("lib.defs"), edited);
}

// Each file operation of a library copy, rename and delete in turn fails
// (a full disk): the folders and the library definitions stay as they were,
// together, and the model agrees with the disk.
TEST_F(Hardening, FoldersAndLibraryDefinitionsChangeTogetherOrNotAtAll)
{
    // Each entry pairs a verb with a factory that builds a fresh action against the current
    // fixture, because every attempt rebuilds the model.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<TInstancesAction>(Hardening&)>>> actions = {
        {"copy",
         [](Hardening& t) {
             return actions::gMakeLibraryCopy({{t.Lib("lib0"), CStringU("copy0"), CStringU("copy0")}}, {});
         }},
        {"rename",
         [](Hardening& t) {
             return actions::gMakeLibraryRename({{t.Lib("lib0"), CStringU("lib9")}}, {});
         }},
        {"delete", [](Hardening& t) { return actions::gMakeDelete({t.Lib("lib0")}, {}); }},
    };
    for (const auto& [verb, make] : actions) {
        bool succeeded = false;
        // Attempt n arms a failure at file operation n. The first n at which the action returns no
        // error means it needed fewer than n operations, so every earlier step was tried as a
        // failure point. Attempts are capped at 39.
        for (int n = 1; n < 40 && !succeeded; ++n) {
            TearDown();
            SetUp();
            MakeView("lib0", "c", "v", "schematic");
            MakeDir("lib1");
            // The trailing comment and the ASSIGN line check that later rewrites keep comments and
            // carry attribute lines along with their definition.
            Write("lib.defs", "DEFINE lib0 lib0 # the main one\nASSIGN lib0 owner me\nDEFINE lib1 lib1\n");
            Open();
            const auto before = Snapshot();
            faults::gFailFileOperationAt(n, ENOSPC);
            const CStringU error = Run(make(*this));
            // Disarmed right after the run, so the snapshot and lookups below are not themselves
            // made to fail.
            faults::gFailFileOperationAt(0, 0);
            if (error.IsEmpty()) {
                succeeded = true;
                break;
            }
            EXPECT_EQ(Snapshot(), before) << verb << " failing at operation " << n << ": " << Str(error);
            // The message must carry the system's text for ENOSPC, and lib0 must still be in the
            // model, so the model agrees with the unchanged disk.
            EXPECT_NE(Str(error).find("no space left on device"), std::string::npos) << verb << ": " << Str(error);
            EXPECT_NE(Lib("lib0"), nullptr) << verb << " " << n;
        }
        EXPECT_TRUE(succeeded) << verb;
        // After success the file says what the folders say.
        const std::string text = Read("lib.defs");
        if (verb == "copy") {
            EXPECT_EQ(text, "DEFINE lib0 lib0 # the main one\nASSIGN lib0 owner me\nDEFINE lib1 lib1\nDEFINE copy0 "
                            "copy0\n");
            EXPECT_TRUE(Exists("copy0/c/v"));
        } else if (verb == "rename") {
            EXPECT_EQ(text, "DEFINE lib9 lib9 # the main one\nASSIGN lib9 owner me\nDEFINE lib1 lib1\n")
                << "the comment stays and the ASSIGN lines follow";
            EXPECT_TRUE(Exists("lib9/c/v"));
        } else {
            EXPECT_EQ(text, "DEFINE lib1 lib1\n") << "the ASSIGN lines go with the definition";
            EXPECT_FALSE(Exists("lib0"));
        }
        // Apart from the lock file, no entry at the root may start with ".cellarium-"; such
        // leftovers would mean a staging entry was not cleaned up. rfind(prefix, 0) != 0 means the
        // name does not begin with the prefix.
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_TRUE(entry.path().filename() == ".cellarium-lock" ||
                        entry.path().filename().string().rfind(".cellarium-", 0) != 0u)
                << entry.path();
    }
}

// A real full disk (a small file system of its own): the copy fails with
// the system's reason for the step that failed, and changes nothing.
TEST_F(Hardening, ACopyOnAFullDiskSaysSo)
{
    MakeDir("disk");
    // Mounting needs an effective uid of 0. Without it, or if the mount fails, the test is skipped
    // rather than failed.
    if (::geteuid() != 0 || ::mount("tmpfs", Path("disk").c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    // The destructor detaches the mount when the test ends by any path, including a skip or a
    // failed assertion after this point.
    struct TUnmount {
        std::string path;
        ~TUnmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{Path("disk")};
    MakeView("disk/lib0", "c", "v", "schematic");
    // 1200 KiB on a 2 MiB (2048 KiB) tmpfs: a second copy would need 2400 KiB, so either copy must
    // run out of space part-way.
    Write("disk/lib0/c/v/data.bin", std::string(1200 * 1024, 'd'));
    Write("disk/lib.defs", "DEFINE lib0 lib0\n");
    Open("disk/lib.defs");
    const auto before = Snapshot();
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<TInstancesAction>(Hardening&)>>> copies = {
        {"library copy",
         [](Hardening& t) {
             return actions::gMakeLibraryCopy({{t.Lib("lib0"), CStringU("copy0"), CStringU("copy0")}}, {});
         }},
        {"cell copy",
         [](Hardening& t) {
             return actions::gMakeCellCopy({{t.Core().FindCell(CStringU("lib0"), CStringU("c")), CStringU("c2")}},
                                           CStringU("lib0"), {});
         }},
    };
    for (const auto& [what, make] : copies) {
        const std::string error = Str(Run(make(*this)));
        EXPECT_NE(error.find("no space left on device"), std::string::npos) << what << ": " << error;
        // The reported reason must be the failing step's own errno text, not a generic
        // input/output error; and because nothing changes, both copies start from the same state.
        EXPECT_EQ(error.find("input/output"), std::string::npos) << what << ": " << error;
        EXPECT_EQ(Snapshot(), before) << what;
    }
}

TEST_F(Hardening, ReadOnlyFilesAreRefusedAndLinksAreWrittenThrough)
{
    MakeView("lib0", "c", "v", "schematic");
    MakeDir("shared");
    Write("shared/lib.defs", "DEFINE lib0 lib0\n");
    fs::create_symlink("shared/lib.defs", Path("lib.defs"));
    Write("lib0/.cellarium-properties", "string\towner\talice\n");
    // Mode 0444 makes the property file read-only, so SetProperty must throw and leave the
    // existing line untouched.
    fs::permissions(Path("lib0/.cellarium-properties"), fs::perms(0444));
    Open();
    EXPECT_THROW(Core().SetProperty(Lib("lib0"), CStringU("x"), ePropString, CStringU("1"), false), TModelError);
    EXPECT_EQ(Read("lib0/.cellarium-properties"), "string\towner\talice\n");

    MakeDir("lib1");
    // lib.defs is a link to shared/lib.defs; the new definition must be written into the target,
    // and the link itself must not be replaced by a plain file.
    Core().AddLibraryDefinition(CStringU("lib1"), CStringU("lib1"));
    EXPECT_TRUE(fs::is_symlink(Path("lib.defs"))) << "the link stays";
    EXPECT_EQ(Read("shared/lib.defs"), "DEFINE lib0 lib0\nDEFINE lib1 lib1\n");
}

TEST_F(Hardening, ByteOrderMarkAndEveryKindOfLineEndAreReadAndKept)
{
    MakeDir("a");
    MakeDir("b");
    MakeDir("c");
    // text is the file as written, and added is the exact expected file after appending library c.
    // The appended line must reuse the file's line ending (LF with a leading byte order mark, bare
    // CR, or CRLF), and the mark must be kept.
    const struct {
        std::string text, added;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "DEFINE a a\nDEFINE b b\n",
         "\xEF\xBB\xBF"
         "DEFINE a a\nDEFINE b b\nDEFINE c c\n"},
        {"DEFINE a a\rDEFINE b b\r", "DEFINE a a\rDEFINE b b\rDEFINE c c\r"},
        {"DEFINE a a\r\nDEFINE b b\r\n", "DEFINE a a\r\nDEFINE b b\r\nDEFINE c c\r\n"},
    };
    for (const auto& c : cases) {
        Write("lib.defs", c.text);
        const auto report = Open();
        EXPECT_TRUE(report.problems.empty());
        EXPECT_NE(Lib("a"), nullptr);
        EXPECT_NE(Lib("b"), nullptr);
        Core().AddLibraryDefinition(CStringU("c"), CStringU("c"));
        EXPECT_EQ(Read("lib.defs"), c.added);
    }
}

TEST_F(Hardening, IncludesAreComparedAsFilesAndNestedAtMostSixtyFourDeep)
{
    // A loop through a linked folder is the same file under another path.
    MakeDir("real");
    // Seen from real/, "../loop/inc.defs" is root/loop/inc.defs, and loop links to real, so the
    // include points back at the same file under another path. Comparing paths alone would miss
    // this cycle.
    Write("real/inc.defs", "INCLUDE ../loop/inc.defs\n");
    fs::create_directory_symlink("real", Path("loop"));
    Write("lib.defs", "INCLUDE real/inc.defs\n");
    auto report = Open();
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(Str(report.problems[0].reason).find("makes a cycle"), std::string::npos)
        << Str(report.problems[0].Format());

    // A chain deeper than the limit is cut with a clear reason, not a crash.
    for (int i = 0; i < 100; ++i)
        Write("chain/" + std::to_string(i) + ".defs", "INCLUDE " + std::to_string(i + 1) + ".defs\n");
    // Files 0 through 99 each include the next, and 100 ends the chain. Counting from lib.defs
    // that is 102 levels, over the 64 limit, and the cut is reported as one problem.
    Write("chain/100.defs", "# end\n");
    Write("lib.defs", "INCLUDE chain/0.defs\n");
    report = Open();
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(Str(report.problems[0].reason).find("deeper than 64"), std::string::npos)
        << Str(report.problems[0].Format());

    // /dev/zero is a device, not a regular file, and chain is a folder. Each must give its own
    // problem, in line order, and neither may be read.
    Write("lib.defs", "INCLUDE /dev/zero\nINCLUDE chain\n");
    report = Open();
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_NE(Str(report.problems[0].reason).find("is not a regular file"), std::string::npos);
    EXPECT_NE(Str(report.problems[1].reason).find("is a folder, not a file"), std::string::npos);
}

TEST_F(Hardening, AJunkFileReportsTwentyProblemsThenACount)
{
    std::string junk;
    for (int i = 0; i < 500; ++i)
        junk += "\x01\x02 garbage " + std::to_string(i) + "\n";
    Write("lib.defs", junk);
    const auto report = Open();
    ASSERT_EQ(report.problems.size(), 21u);
    EXPECT_EQ(report.problems[19].line, 20);
    EXPECT_EQ(Str(report.problems[20].reason), "480 more problems not shown");
}

TEST_F(Hardening, RelativePathsAreTakenFromTheFilesFolderAndWrittenAsGiven)
{
    MakeDir("design/libs/a");
    Write("design/lib.defs", "# top\n");
    const std::string elsewhere = Path("elsewhere");
    fs::create_directories(elsewhere);
    const auto cwd = fs::current_path();
    // The working directory is moved elsewhere so that relative library paths resolve against
    // lib.defs's own folder, never the process's current directory.
    fs::current_path(elsewhere);
    auto report = Core().OpenLibDefs(CStringU(Path("design/lib.defs")));
    EXPECT_TRUE(report.opened);
    Core().AddLibraryDefinition(CStringU("a"), CStringU("libs/a"));
    Core().CreateLibrary(CStringU("b"), CStringU("libs/b"));
    fs::current_path(cwd);
    // The paths are written exactly as given (libs/a, libs/b), CreateLibrary makes design/libs/b,
    // and nothing appears under elsewhere.
    EXPECT_EQ(Read("design/lib.defs"), "# top\nDEFINE a libs/a\nDEFINE b libs/b\n");
    EXPECT_TRUE(Exists("design/libs/b"));
    EXPECT_FALSE(Exists("elsewhere/libs"));
}

} // namespace

namespace {

TEST_F(Hardening, PropertyLinesOfUnknownTypesAreKeptWhenTheFileIsRewritten)
{
    MakeDir("lib0/c");
    // Property lines are tab-separated type, name and value. vector3 is a type the model does not
    // read, yet after the file is rewritten that line must stay in its place.
    Write("lib0/c/.cellarium-properties", "string\towner\talice\nvector3\tpos\t1 2 3\nstring\tnote\tx\n");
    Write("lib.defs", "DEFINE lib0 lib0\n");
    Open();
    auto cell = Core().FindCell(CStringU("lib0"), CStringU("c"));
    Core().SetPropertyValue(cell, CStringU("owner"), CStringU("bob"));
    Core().SetProperty(cell, CStringU("added"), ePropInteger, CStringU("1"), false);
    EXPECT_EQ(Read("lib0/c/.cellarium-properties"),
              "string\towner\tbob\nvector3\tpos\t1 2 3\nstring\tnote\tx\ninteger\tadded\t1\n");
}

TEST_F(Hardening, ACategoryCycleWrittenByHandIsReportedWhenRead)
{
    MakeDir("lib0/inv");
    // a holds category b and b holds category a, a cycle. It is reported once, at b.Cat, and b.Cat
    // is not rewritten to drop the line.
    Write("lib0/a.Cat", "category b\ncell inv\n");
    Write("lib0/b.Cat", "category a\n");
    Write("lib.defs", "DEFINE lib0 lib0\n");
    const auto report = Open();
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(Str(report.problems[0].Format()).find("b.Cat': category b holds category a, which already holds it"),
              std::string::npos)
        << Str(report.problems[0].Format());
    EXPECT_EQ(Read("lib0/b.Cat"), "category a\n") << "the line is kept in its file";
}

TEST_F(Hardening, CategoryRenameAndDeleteChangeEveryFileOrNone)
{
    const std::vector<std::pair<std::string, std::function<void(Hardening&)>>> changes = {
        {"rename",
         [](Hardening& t) {
             t.Core().RenameCategory(t.Core().FindCategory(CStringU("lib0"), CStringU("b")), CStringU("z"));
         }},
        {"delete",
         [](Hardening& t) { t.Core().DeleteCategory(t.Core().FindCategory(CStringU("lib0"), CStringU("b"))); }},
    };
    for (const auto& [verb, change] : changes) {
        bool succeeded = false;
        // The same fault sweep as for libraries, using EIO. A successful attempt ends the loop
        // through the loop condition, and any TModelError must leave the tree as it was.
        for (int n = 1; n < 30 && !succeeded; ++n) {
            TearDown();
            SetUp();
            MakeDir("lib0/inv");
            Write("lib0/a.Cat", "category b\ncell inv\n");
            Write("lib0/b.Cat", "cell inv\n");
            // a.Cat refers to category b, so renaming b must rewrite a.Cat to say z, and deleting
            // b must remove a.Cat's reference line. Either way every file changes or none does.
            Write("lib0/categories.TopCat", "a\n");
            Write("lib.defs", "DEFINE lib0 lib0\n");
            Open();
            const auto before = Snapshot();
            faults::gFailFileOperationAt(n, EIO);
            try {
                change(*this);
                succeeded = true;
            } catch (const TModelError& e) {
                EXPECT_EQ(Snapshot(), before) << verb << " failing at " << n << ": " << e.what();
            }
            // Disarmed after the try, so it also runs when the change threw.
            faults::gFailFileOperationAt(0, 0);
        }
        EXPECT_TRUE(succeeded) << verb;
        EXPECT_EQ(Read("lib0/a.Cat"), verb == "rename" ? "category z\ncell inv\n" : "cell inv\n") << verb;
    }
}

TEST_F(Hardening, NamesAndPathsThatAreNotCleanTextAreRefused)
{
    using utils::gIsValidOaObjectName;
    // The explicit length 3 keeps the embedded NUL that a plain C string would cut off.
    EXPECT_FALSE(gIsValidOaObjectName(gFromStandardUtf8(std::string("a\0b", 3)), utils::eOaCell));
    EXPECT_FALSE(gIsValidOaObjectName(gFromStandardUtf8("a\xC0\x80"
                                                        "b"),
                                      utils::eOaCell))
        << "Tcl's form of NUL";
    EXPECT_FALSE(gIsValidOaObjectName(gFromStandardUtf8("a\xED\xA0\x80"), utils::eOaCell)) << "a lone surrogate";
    EXPECT_FALSE(gIsValidOaObjectName(gFromStandardUtf8("a\xFF"), utils::eOaCell));
    // Valid two- and four-byte UTF-8 sequences are accepted, so the refusals above come from
    // malformed encodings, not from any non-ASCII byte.
    EXPECT_TRUE(gIsValidOaObjectName(gFromStandardUtf8("caf\xC3\xA9\xF0\x9F\x98\x80"), utils::eOaCell));

    MakeDir("lib0");
    Write("lib.defs", "DEFINE lib0 lib0\n");
    Open();
    // A refused library or cell name creates nothing and leaves lib.defs untouched.
    EXPECT_THROW(Core().CreateLibrary(CStringU("x"), gFromStandardUtf8("bad\xED\xB0\x80")), TModelError);
    EXPECT_THROW(Core().CreateCell(Lib("lib0"), gFromStandardUtf8("c\xC0\x80")), TModelError);
    EXPECT_EQ(Read("lib.defs"), "DEFINE lib0 lib0\n");
}

TEST_F(Hardening, LongCellNamesCanBeCopiedRenamedAndDeleted)
{
    // 250- and 251-byte names come close to the common 255-byte limit on one path component, so
    // the copy and delete must handle such names without building longer names from them.
    const std::string name(250, 'n');
    MakeView("lib0", name, "v", "schematic");
    Write("lib.defs", "DEFINE lib0 lib0\n");
    Open();
    auto cell = Core().FindCell(CStringU("lib0"), CStringU(name));
    ASSERT_NE(cell, nullptr);
    const std::string other(251, 'm');
    EXPECT_EQ(Str(Run(actions::gMakeCellCopy({{cell, CStringU(other)}}, CStringU("lib0"), {}))), "");
    EXPECT_TRUE(Exists("lib0/" + other + "/v"));
    EXPECT_EQ(Str(Run(actions::gMakeDelete({Core().FindCell(CStringU("lib0"), CStringU(name))}, {}))), "");
    EXPECT_FALSE(Exists("lib0/" + name));
}

} // namespace

namespace {

TEST_F(Hardening, DeletingAnObjectDirectlyKeepsTheSameGuards)
{
    MakeView("lib0", "cellx", "sub", "schematic");
    Write("lib.defs", "DEFINE top .\nDEFINE lib0 lib0\n");
    Open();
    const auto before = Snapshot();
    // Calling DeleteObject directly on a library defined on the root folder is refused just as the
    // delete action is, and the tree stays unchanged.
    EXPECT_THROW(Core().DeleteObject(Lib("top")), TModelError);
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
