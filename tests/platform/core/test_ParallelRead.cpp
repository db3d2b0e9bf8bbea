// Reading the libraries on many threads builds the same model, with the same
// messages and problems, as reading them on one.

#include "DesignFixture.h"

#include "platform/core/FolderReadAhead.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TDmObject.h"
#include "platform/core/WorkerPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace qor::core;
using testing_core::DesignFixture;
using testing_core::MessageLog;
using testing_core::Str;
namespace fs = std::filesystem;

namespace {

// One line per object, depth first in the model's order: kind, "/" name,
// path and view type; libraries also tell whether they are missing.
void Describe(const TDmObject& object, std::vector<std::string>& out)
{
    // Names are joined with "/", so a view prints as, for example, "container3 a/c2/layout |
    // <path> | layout".
    std::string line = Str(object.GetName(qvcs::TVcsObjectNameFormatter("/"))) + " | " + Str(object.GetPath());
    if (object.GetType() != eContainerObject) {
        out.push_back("file " + line);
        return;
    }
    // Only objects of type eContainerObject reach this cast. Their view type, missing flag and
    // numeric kind extend the line.
    const auto& container = static_cast<const TContainerDmObject&>(object);
    line += " | " + Str(container.GetViewType());
    if (container.IsMissing())
        line += " | missing";
    // The kind is printed as a number. In the expectations below, container1 lines are libraries,
    // container2 lines are cells and container3 lines are views, as their paths show.
    out.push_back("container" + std::to_string(static_cast<int>(container.GetKind())) + " " + line);
    for (const auto& child : container.GetObjects())
        Describe(*child, out);
}

// Three lists of lines, one per aspect of a read, so that a serial read and a parallel read can be
// compared as whole vectors.
struct TRead {
    std::vector<std::string> model, messages, problems;
};

class ParallelRead : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        // c10 sorts between c1 and c2 byte by byte, which the order check in
        // TheReadKeepsWhatEachFolderHolds relies on.
        for (const char* cell : {"c1", "c2", "c10", "adder"}) {
            MakeView("libs/a", cell, "schematic", "schematic");
            MakeView("libs/a", cell, "layout", "layout");
        }
        MakeDir("libs/a/c2/empty");                // a view folder without master.tag
        Write("libs/a/c1/notes.txt", "cell file"); // files of cells and libraries
        Write("libs/a/readme", "x");
        MakeDir("libs/a/.hidden");
        // The space makes this an invalid cell name. The read reports it as a problem instead of
        // showing a cell, as the aliases test checks.
        MakeDir("libs/a/bad name");
        MakeView("libs/b", "top", "symbol", "symbol");
        MakeView("libs/c", "mid", "schematic", "schematic");
        MakeView("libs/c", "shut", "layout", "layout");
        // Links: a cell and a whole library reached through a link, one
        // dangling link, one link to a file.
        fs::create_directory_symlink(fs::path(root) / "libs/a/adder", fs::path(root) / "libs/b/linkedCell");
        // libs/linkedLib points at libs/c and is defined as library "linked" in sub.defs, so the
        // views of c are also reached through a link.
        fs::create_directory_symlink(fs::path(root) / "libs/c", fs::path(root) / "libs/linkedLib");
        fs::create_directory_symlink(fs::path(root) / "libs/nowhere", fs::path(root) / "libs/b/dangling");
        fs::create_symlink(fs::path(root) / "libs/a/readme", fs::path(root) / "libs/b/fileLink");
        // An unreadable cell folder (unless the tests run as root).
        fs::permissions(fs::path(root) / "libs/c/shut", fs::perms::none);
        // lib.defs gives "a" and "alias" one shared folder and "gone" a folder that does not
        // exist. "soft" and "undone" are expected to be absent from the model. sub.defs is
        // included between the a-group and b, so the order of definitions mixes direct and
        // included ones.
        Write("sub.defs", "DEFINE c libs/c\nDEFINE linked libs/linkedLib\n");
        Write("lib.defs", "DEFINE a libs/a\n"
                          "DEFINE alias libs/a\n"
                          "DEFINE gone libs/gone\n"
                          "SOFTDEFINE soft libs/soft\n"
                          "INCLUDE sub.defs\n"
                          "DEFINE b libs/b\n"
                          "DEFINE undone libs/b\n"
                          "UNDEFINE undone\n");
    }
    void TearDown() override
    {
        std::error_code ec;
        // Gives the owner access back before the fixture's own teardown. The error_code overload
        // reports a failure in ec instead of throwing.
        fs::permissions(fs::path(root) / "libs/c/shut", fs::perms::owner_all, ec);
        // Puts the worker limit back to 0 so that a limit chosen by one test does not carry over
        // into the next.
        detail::gSetWorkerLimit(0);
        DesignFixture::TearDown();
    }

    // Sets the thread limit, resets the core singleton so that each read starts from an empty
    // model, then opens the design. Problems are recorded as "line reason", messages as logged,
    // and the model as Describe lines of every library.
    TRead ReadOn(std::size_t threads)
    {
        detail::gSetWorkerLimit(threads);
        TCore::ResetInstance();
        TRead read;
        // Created before Open so that it records the load notices sent during the read. withLoads
        // makes it keep those notices too.
        MessageLog log;
        log.withLoads = true;
        for (const auto& problem : Open().problems)
            read.problems.push_back(std::to_string(problem.line) + " " + Str(problem.reason));
        read.messages = log.entries;
        for (const auto& library : Core().GetLibraries(true))
            Describe(*library, read.model);
        return read;
    }
};

TEST_F(ParallelRead, ManyThreadsBuildTheSameModelMessagesAndProblemsAsOne)
{
    // The one-thread read is the reference. Each thread count is read three times, so a result
    // that only sometimes differs in order has more than one chance to show up.
    const TRead serial = ReadOn(1);
    for (std::size_t threads : {2u, 8u, 32u}) {
        for (int round = 0; round < 3; ++round) {
            const TRead parallel = ReadOn(threads);
            EXPECT_EQ(parallel.model, serial.model) << threads << " threads";
            EXPECT_EQ(parallel.messages, serial.messages) << threads << " threads";
            EXPECT_EQ(parallel.problems, serial.problems) << threads << " threads";
        }
    }
}

TEST_F(ParallelRead, TheReadKeepsWhatEachFolderHolds)
{
    const TRead read = ReadOn(8);
    const auto has = [&](const std::string& prefix) {
        for (const auto& line : read.model)
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    // Natural folder order is the model's byte order: c1, c10, c2.
    const auto c10 =
        std::find(read.model.begin(), read.model.end(), "container2 a/c10 | " + Path("libs/a/c10") + " | ");
    const auto c2 = std::find(read.model.begin(), read.model.end(), "container2 a/c2 | " + Path("libs/a/c2") + " | ");
    ASSERT_NE(c10, read.model.end());
    EXPECT_LT(c10, c2);
    // The view folder without master.tag still appears as a view container, with an empty view
    // type.
    EXPECT_TRUE(has("container3 a/c2/layout | " + Path("libs/a/c2/layout") + " | layout"));
    EXPECT_TRUE(has("container3 a/c2/empty | " + Path("libs/a/c2/empty") + " | "));
    // The alias holds the same cells and views, with its own name.
    EXPECT_TRUE(has("container3 alias/adder/schematic | " + Path("libs/a/adder/schematic") + " | schematic"));
    // A missing library has an empty view type, hence the two spaces before "missing".
    EXPECT_TRUE(has("container1 gone | " + Path("libs/gone") + " |  | missing"));
    EXPECT_FALSE(has("container1 soft"));
    EXPECT_FALSE(has("container1 undone"));
    EXPECT_TRUE(has("container3 b/linkedCell/layout | " + Path("libs/b/linkedCell/layout") + " | layout"));
    EXPECT_TRUE(has("container3 linked/mid/schematic | " + Path("libs/linkedLib/mid/schematic") + " | schematic"));
    // The dangling link yields no cell, while the link to a file shows as a file of library b.
    EXPECT_FALSE(has("container2 b/dangling"));
    EXPECT_TRUE(has("file b/fileLink"));
    // The unreadable cell itself is shown. Its views are checked as absent only for a non-root
    // user, because root is not held back by the permission bits.
    EXPECT_TRUE(has("container2 c/shut"));
    if (::geteuid() != 0) {
        EXPECT_FALSE(has("container3 c/shut/layout"));
    }
}

TEST_F(ParallelRead, ThousandsOfAliasesOfOneFolderAreReadOnceAndWarnedOfBriefly)
{
    // With "a" and 2000 aliases of the same folder, 2001 libraries are expected.
    std::string text = "DEFINE a libs/a\n";
    for (int i = 0; i < 2000; ++i)
        text += "DEFINE alias" + std::to_string(i) + " libs/a\n";
    Write("lib.defs", text);
    detail::gSetWorkerLimit(8);
    const auto report = Open();
    ASSERT_EQ(Core().GetLibraries(true).size(), 2001u);
    EXPECT_EQ(Core().FindView(CStringU("alias1999"), CStringU("adder"), CStringU("layout"))->GetViewType(),
              CStringU("layout"));
    // The folder's "bad name" is named once, however many libraries show the folder.
    ASSERT_EQ(report.problems.size(), 22u);
    EXPECT_EQ(Str(report.problems[0].reason), "folder '" + Path("libs/a") +
                                                  "': 1 cell folder is not shown, as its name is not a valid cell "
                                                  "name: 'bad name'");
    EXPECT_EQ(Str(report.problems[1].reason),
              "library 'alias0' uses the folder of library 'a'; deleting or renaming either of them is refused");
    EXPECT_EQ(Str(report.problems[21].reason), "1980 more libraries use the folder of an earlier library");
    EXPECT_TRUE(report.problems[1].notice);
    EXPECT_TRUE(report.problems[21].notice);
}

TEST_F(ParallelRead, EachLibraryIsAnnouncedAsSoonAsItsFoldersAreReadWhileTheNextAreStillRead)
{
    // The read of the last library's cell is held until the notices of the
    // first library come, so those must come while that read still waits. (It
    // is let go after a long while anyway, so that a model that announces
    // nothing until everything is read fails instead of hanging.)
    MakeView("libs/last", "slow", "layout", "layout");
    Write("lib.defs", "DEFINE a libs/a\nDEFINE last libs/last\n");
    std::atomic<bool> held{false}, released{false};
    // Acts only for a folder ending in "/slow". It holds that read for at most 6000 × 10 ms = 60 s
    // unless it is released earlier.
    detail::gSetCellReadHook([&](const std::string& folder) {
        if (folder.size() < 5 || folder.compare(folder.size() - 5, 5, "/slow") != 0)
            return;
        held = true;
        for (int i = 0; i < 6000 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    bool whileReading = false;
    MessageLog log;
    log.withLoads = true;
    log.hook = [&](const std::string& entry) {
        if (entry != "preLoad a/c1" || released)
            return;
        // The reader may not have reached the held cell yet: wait for it.
        for (int i = 0; i < 3000 && !held; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // True only if the notice of a/c1 arrived while the slow cell's read was still held, which
        // is what the test asks for.
        whileReading = held && !released;
        released = true;
    };
    detail::gSetWorkerLimit(2);
    Open();
    released = true;
    // Clears the hook so later reads in the same process are not held.
    detail::gSetCellReadHook(nullptr);
    EXPECT_TRUE(whileReading);
    ASSERT_NE(Core().FindView(CStringU("last"), CStringU("slow"), CStringU("layout")), nullptr);
    // The notices keep the order of the definitions.
    const auto at = [&](const std::string& entry) {
        return std::find(log.entries.begin(), log.entries.end(), entry) - log.entries.begin();
    };
    EXPECT_LT(at("preLoad a/c1"), at("preLoad last"));
    // Library a must be announced as finished before the slow cell of the last library is
    // announced.
    EXPECT_LT(at("postLoad a"), at("preLoad last/slow"));
}

// Every object of the model, depth first.
void Collect(const std::shared_ptr<TBaseObject>& object, std::vector<std::shared_ptr<TBaseObject>>& out)
{
    // Collects the shared pointers themselves, so that ReadDiskValues gets the very objects whose
    // attributes are read afterwards.
    out.push_back(object);
    if (object->GetType() == eContainerObject)
        for (const auto& child : static_cast<const TContainerDmObject&>(*object).GetObjects())
            Collect(child, out);
}

TEST_F(ParallelRead, DiskValuesReadTogetherOnManyThreadsEqualThoseReadOneByOne)
{
    // The reservation files for a view and for a library file supply the reserved-by values that
    // the later checks look for.
    Write("libs/a/c1/schematic/.cellarium-reserved", "alice\nsince today\n");
    Write("libs/a/.readme.cellarium-reserved", "bob\n");
    // Removing owner write makes this view read-only, so its first value, the read-only attribute,
    // is expected to be "Yes".
    fs::permissions(fs::path(root) / "libs/a/c2/layout", fs::perms::owner_write, fs::perm_options::remove);
    const std::vector<CStringU> keys{attr::kReadOnly, attr::kCreated, attr::kModified, attr::kModifiedBy,
                                     attr::kReservedBy};
    // With together false, every value is left to Get. With together true, ReadDiskValues first
    // reads kModified for all objects at once, and the printed lines must still match.
    const auto values = [&](bool together) {
        detail::gSetWorkerLimit(8);
        TCore::ResetInstance();
        Open();
        std::vector<std::shared_ptr<TBaseObject>> objects;
        for (const auto& library : Core().GetLibraries(true))
            Collect(library, objects);
        if (together)
            TAttributes::ReadDiskValues(objects, {CStringU(attr::kModified)});
        std::vector<std::string> lines;
        for (const auto& object : objects) {
            std::string line = Str(object->GetPath());
            for (const auto& key : keys)
                line += " | " + Str(object->GetAttributes().Get(key)->GetValue());
            lines.push_back(line);
        }
        return lines;
    };
    const auto oneByOne = values(false);
    EXPECT_EQ(values(true), oneByOne);
    const auto find = [&](const std::string& prefix) {
        for (const auto& line : oneByOne)
            if (line.rfind(prefix, 0) == 0)
                return line;
        return std::string();
    };
    EXPECT_NE(find(Path("libs/a/c1/schematic") + " |").find("| alice"), std::string::npos);
    EXPECT_NE(find(Path("libs/a/readme") + " |").find("| bob"), std::string::npos);
    // rfind at position 0 tests for a prefix, so this checks that the read-only value right after
    // the path is "Yes".
    EXPECT_EQ(find(Path("libs/a/c2/layout") + " |").rfind(Path("libs/a/c2/layout") + " | Yes | ", 0), 0u);
    // The missing library has all five values empty.
    EXPECT_EQ(find(Path("libs/gone") + " |"), Path("libs/gone") + " |  |  |  |  | ");
}

TEST_F(ParallelRead, ViewFilesListedTogetherOnManyThreadsEqualThoseListedOneByOne)
{
    Write("libs/a/c1/schematic/sch.oa", "x");
    Write("libs/a/c1/schematic/data.dm", "x");
    Write("libs/a/c1/schematic/.hidden", "x");
    MakeDir("libs/a/c1/schematic/sub");
    Write("libs/c/mid/schematic/sch.oa", "x");
    const auto model = [&](bool together) {
        detail::gSetWorkerLimit(8);
        TCore::ResetInstance();
        Open();
        const auto libraries = Core().GetLibraries(true);
        // Lists the files below every library in one batch. The second call must find nothing more
        // to add, or the lines would differ.
        if (together) {
            TContainerDmObject::LoadFilesBelow(libraries);
            TContainerDmObject::LoadFilesBelow(libraries); // a second call adds nothing
        }
        std::vector<std::string> lines;
        for (const auto& library : libraries)
            Describe(*library, lines);
        return lines;
    };
    const auto oneByOne = model(false);
    EXPECT_EQ(model(true), oneByOne);
    // data.dm is present in the one-by-one model, so the comparison above is not between two
    // listings that both lack the view files.
    EXPECT_NE(std::find(oneByOne.begin(), oneByOne.end(),
                        "file a/c1/schematic/data.dm | " + Path("libs/a/c1/schematic/data.dm")),
              oneByOne.end());
}

} // namespace
