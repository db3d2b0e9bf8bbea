/*
 * Builds a small throw-away design both on disk and as in-memory objects, then writes every text
 * the command-text generators produce for it to the interpreter's output, in a fixed order.
 * DoExecute opens one log batch, writes the two working-copy texts, makes the private folder and
 * hands its path to WriteTexts. WriteTexts lays out folders and files, builds matching container,
 * category and file objects, and loops over option combinations, calling each generator. Write and
 * WriteAll are the only way out; a failed write throws TOutputFailed. DoExecute turns each
 * exception into the command's result, and the folder guard removes the design once the folder has
 * been made.
 */
#include "command/TestCommandGeneratorCmd.h"

#include "command/CategoryCommandTexts.h"
#include "command/CopyCommandTexts.h"
#include "command/CreationCommandTexts.h"
#include "command/LeftoverFolders.h"
#include "command/LogChannels.h"
#include "command/RenameDeleteCommandTexts.h"
#include "command/ReplaceInstancesCommandTexts.h"
#include "command/VersionControlCommandTexts.h"

#include "platform/core/TCategory.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"
#include "platform/core/files/MasterTagFile.h"

#include "foundation/FileSystem.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qor::gui {

using qor::core::TCategory;
using qor::core::TContainerDmObject;
using qor::core::TContainerKind;
using qor::core::TDmFile;

namespace {

// Sample values of the texts.
const char* const csMessage = "Test message.";
const char* const csVersion = "Version 1.0";
const char* const csExportName = "test_name";
const char* const csNewLibName = "test_new_lib_name";
const char* const csNewCellName = "test_new_cell_name";
const char* const csNewViewName = "test_new_view_name";
const char* const csSuffix = "_test_suffix";
const char* const csLibrary = "Library";
const char* const csCategory = "Category";
const char* const csPath = "/test/path";

// A write to standard output failed; the reason is the command's result already.
struct TOutputFailed {};

// Both the sweep of old folders and the making of the new one take this prefix, so they always
// agree on which folders belong to this command.
const char* const csFolderPrefix = "cellarium-commandgenerator-";

/// A new folder of our own below the system's temporary folder; removed with
/// everything in it when the guard ends, however the run ends. A run that was
/// killed cannot remove its folder: the next run does, once its maker is gone.
class TPrivateFolder {
public:
    // Old folders are cleared before the new one is made, so the new folder is never part of that
    // sweep. If the constructor throws, no destructor runs, and there is no folder to remove.
    TPrivateFolder()
    {
        const std::string temp = gToStandardUtf8(gGetTempPath());
        // Without a temporary folder mkdtemp would make ours in the current folder.
        if (temp.empty())
            throw std::runtime_error("there is no temporary folder to make the test design in");
        gRemoveLeftoverFolders(temp, csFolderPrefix);
        m_path = gMakeOwnedTempFolder(temp, csFolderPrefix);
        // gMakeOwnedTempFolder reports failure by an empty path, checked here rather than by an
        // exception.
        if (m_path.empty())
            throw std::runtime_error("cannot make a folder in the temporary folder " + temp);
    }
    // Errors are swallowed because a destructor must not throw; a folder that cannot be removed is
    // left for the sweep of a later run.
    ~TPrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would give two guards that remove the same folder.
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    /// The folder with a trailing '/'.
    CStringU GetPath() const { return gFromStandardUtf8(m_path + "/"); }

private:
    // The folder as made, without the trailing '/' that GetPath adds.
    std::string m_path;
};

// create_directory makes one level only and returns false also for a folder that already exists,
// so the parent must exist and the folder must be new.
void gMakeFolder(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::create_directory(path, error))
        throw std::runtime_error("cannot make the folder " + path + ": " + error.message());
}

// Creates or truncates the file and writes the bytes unchanged. Failing to open and failing to
// write both surface at the flush check.
void gWriteFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

/// A view folder in the documented form: master.tag naming our master file,
/// which holds the view type.
void gMakeViewFolder(const std::string& path, const char* viewType)
{
    // The view folder comes first; its two files are written into it, the master tag file and then
    // the master file that names the view type.
    gMakeFolder(path);
    namespace tag = qor::core::files::master_tag;
    gWriteFile(path + "/" + tag::kName, tag::Text());
    gWriteFile(path + "/" + tag::kOwnMasterName, tag::OwnMasterText(viewType));
}

// Pass nullptr as the parent for a library, which sits at the top.
std::shared_ptr<TContainerDmObject> gContainer(TContainerKind kind, const std::shared_ptr<TContainerDmObject>& parent,
                                               const char* name)
{
    return std::make_shared<TContainerDmObject>(kind, parent, CStringU(name));
}

} // namespace

// Plain concatenation: with a prefix of "/tmp/x/" and "TestLibrary1" the result is
// "/tmp/x/TestLibrary1", so the prefix must end with '/', as TPrivateFolder::GetPath does.
CStringU gMakeTestLibraryPath(const CStringU& prefix, const CStringU& libraryName) { return prefix + libraryName; }

TTestCommandGeneratorCmd::TTestCommandGeneratorCmd()
    : TCommandImpl("test", "commandgenerator", "__$$Translatable$$_Test command generator.")
{}

// Empty texts, which the generators give for an object of no kind, produce no output at all.
void TTestCommandGeneratorCmd::Write(const CStringU& text) const
{
    if (!text.IsEmpty() && !WriteOutput(text))
        throw TOutputFailed();
}

// Stops at the first failed write, since Write throws.
void TTestCommandGeneratorCmd::WriteAll(const std::vector<CStringU>& texts) const
{
    for (const CStringU& text : texts)
        Write(text);
}

bool TTestCommandGeneratorCmd::DoExecute()
{
    try {
        // Some thousand texts in a blink: shown together, in one paint.
        const TLogOutputBatch batch;
        // These two texts need no design, so they are written before any folder exists.
        Write(gBuildWorkingCopyUpdateCommand());
        Write(gBuildWorkingCopyRefreshCommand());
        TPrivateFolder folder;
        WriteTexts(folder.GetPath());
    } catch (const TOutputFailed&) {
        // No Fail here: the failed write has already set its reason as the result.
        return false;
    } catch (const qor::core::TModelError& error) {
        // Model errors carry their own message, which is kept as it is.
        return Fail(error.GetMessage());
    } catch (const std::exception& error) {
        return Fail(CStringU(std::string(error.what())));
    } catch (...) {
        return Fail("Unknown exception.");
    }
    return true;
}

void TTestCommandGeneratorCmd::WriteTexts(const CStringU& folder) const
{
    // ---- the design: lib.defs, two libraries with a cell, a view and files ----
    const auto libDefs = qor::core::TLibDefs::Create("lib.defs", folder);
    // Plain strings for the file-system helpers; the generators get the objects built further
    // down.
    const std::string dir1 = gToStandardUtf8(gMakeTestLibraryPath(folder, "TestLibrary1"));
    const std::string dir2 = gToStandardUtf8(gMakeTestLibraryPath(folder, "TestLibrary2"));
    // Parents before children: libraries, then cells, then views, because gMakeFolder makes only
    // one level.
    gMakeFolder(dir1);
    gMakeFolder(dir2);
    gMakeFolder(dir1 + "/TestCell1");
    gMakeFolder(dir2 + "/TestCell2");
    gMakeViewFolder(dir1 + "/TestCell1/TestView1", "schematic");
    gMakeViewFolder(dir2 + "/TestCell2/TestView2", "verilogText");
    // Empty files at library, cell and view level give the file objects g1 to g6 something real on
    // disk.
    gWriteFile(dir1 + "/lib1.txt", "");
    gWriteFile(dir2 + "/lib2.txt", "");
    gWriteFile(dir1 + "/TestCell1/cell1.txt", "");
    gWriteFile(dir2 + "/TestCell2/cell2.txt", "");
    gWriteFile(dir1 + "/TestCell1/TestView1/view1.txt", "");
    gWriteFile(dir2 + "/TestCell2/TestView2/view2.txt", "");
    // Their names lib1 and lib2 match the category objects k1 and k2 built below.
    gWriteFile(dir1 + "/lib1.Cat", "");
    gWriteFile(dir2 + "/lib2.Cat", "");

    // The objects mirror the folders, with the same names and the same parents, so the texts name
    // things that exist in the design.
    const auto l1 = gContainer(TContainerKind::Library, nullptr, "TestLibrary1");
    const auto l2 = gContainer(TContainerKind::Library, nullptr, "TestLibrary2");
    const auto c1 = gContainer(TContainerKind::Cell, l1, "TestCell1");
    const auto c2 = gContainer(TContainerKind::Cell, l2, "TestCell2");
    const auto v1 = gContainer(TContainerKind::View, c1, "TestView1");
    const auto v2 = gContainer(TContainerKind::View, c2, "TestView2");
    const auto k1 = std::make_shared<TCategory>(l1, "lib1");
    const auto k2 = std::make_shared<TCategory>(l2, "lib2");
    const auto g1 = std::make_shared<TDmFile>(l1, "lib1.txt");
    const auto g2 = std::make_shared<TDmFile>(l2, "lib2.txt");
    const auto g3 = std::make_shared<TDmFile>(c1, "cell1.txt");
    const auto g4 = std::make_shared<TDmFile>(c2, "cell2.txt");
    const auto g5 = std::make_shared<TDmFile>(v1, "view1.txt");
    const auto g6 = std::make_shared<TDmFile>(v2, "view2.txt");

    // Every object, of every kind; the per-kind generators split this list into one text per kind.
    const TObjectList all{l1, l2, c1, c2, v1, v2, k1, k2, libDefs, g1, g2, g3, g4, g5, g6};
    // One object of each kind that the single-object verbs (history, revert, export) are run on:
    // libDefs, a view, and a file at library, cell and view level.
    const TObjectList singles{libDefs, v1, g1, g3, g5};
    const TObjectList containers{l1, l2, c1, c2, v1, v2};
    const TObjectList cells{c1, c2};
    const TObjectList views{v1, v2};
    // Object lists that replace-instances runs on, crossed below with every set of replacement
    // pairs.
    const std::vector<TObjectList> targets{{l1, l2}, {c1, c2}, {v1, v2}, {l1, c1, v1}};
    const std::vector<TObjectPairs> replacements{{{l1, l2}},
                                                 {{c1, c2}},
                                                 {{v1, v2}},
                                                 {{l1, l2}, {c1, c2}},
                                                 {{l1, l2}, {v1, v2}},
                                                 {{c1, c2}, {v1, v2}},
                                                 {{l1, l2}, {c1, c2}, {v1, v2}}};
    // Each of these has a filled and an empty case, so the texts for both appear in the output.
    const std::vector<TCategoryList> categorySets{{k1, k2}, {}};
    const std::vector<TObjectList> cellSets{{c1, c2}, {}};
    const std::vector<TObjectList> librarySets{{l1, l2}, {}};
    const TNameList libNames{"TestLibrary1", "TestLibrary2", "TestLibrary3"};
    const std::vector<TNameList> libLists{libNames, {}};
    const std::vector<TNameList> viewLists{{"sch", "lay01"}, {}};
    const std::vector<TNameList> viewTypeLists{{"layout", "verilog"}, {}};
    const bool flags[] = {true, false};

    // ---- creation ----
    for (bool manage : flags) {
        // The numbers go straight to the generator; their order fixes the order of the output
        // texts.
        for (int mode : {0, 1, 2})
            Write(gBuildLibraryNewCommand(csNewLibName, csPath, mode, csLibrary, manage));
        Write(gBuildCellNewCommand(csNewCellName, csNewLibName, manage));
        // As with the modes, this order is the order in which the view texts appear.
        for (int viewType : {0, 1, 13, 2, 7, 9, 5})
            Write(gBuildViewNewCommand(csNewViewName, csNewCellName, csNewLibName, viewType, manage));
    }

    // ---- version control ----
    for (bool keepLock : flags) {
        // Each keep-lock value gives a full round of commit texts and then of manage texts, both
        // over every object.
        WriteAll(gBuildCommitCommands(all, csMessage, keepLock));
        WriteAll(gBuildManageCommands(all, csMessage, keepLock));
    }
    WriteAll(gBuildUnmanageCommands(all));
    WriteAll(gBuildRepoLockCommands(all));
    WriteAll(gBuildRepoUnlockCommands(all));
    WriteAll(gBuildUpdateCommands(all));
    WriteAll(gBuildDiscardCommands(all));
    WriteAll(gBuildOpenCommands(all));
    WriteAll(gBuildRefreshCommands(all));
    // Every single-object verb for each object, with both values of each flag.
    for (const auto& object : singles) {
        Write(gBuildHistoryCommand(object));
        for (bool force : flags)
            Write(gBuildRevertCommand(object, csVersion, force));
        for (bool overwrite : flags)
            Write(gBuildExportCommand(object, csVersion, csExportName, overwrite));
    }

    // ---- delete and copy ----
    for (const TNameList& skip : libLists) {
        for (bool hierarchy : flags) {
            // Per skip list and hierarchy value: 2 × 2 × 2 = 8 delete rounds over the six
            // containers.
            for (bool deleteInstances : flags)
                for (bool preserve : flags)
                    for (const TNameList& in : libLists)
                        WriteAll(gBuildDeleteCommands(containers, hierarchy, skip, deleteInstances, preserve, in));
            for (const TNameList& in : libLists)
                for (bool replace : flags)
                    for (bool overwrite : flags)
                        for (bool manage : flags) {
                            // Built fresh for each combination. The fields not set before the
                            // library copy keep the defaults of TCopyOptions.
                            TCopyOptions options;
                            options.hierarchy = hierarchy;
                            options.skipLibraries = skip;
                            options.replaceInstances = replace;
                            options.inLibraries = in;
                            options.overwrite = overwrite;
                            options.manage = manage;
                            Write(gBuildCopyLibraryCommand(l1, csNewLibName, csPath, options));
                            for (bool inCopied : flags) {
                                // The cell and view flags move together; no combination in which
                                // they differ is printed.
                                options.inCopiedCells = options.inCopiedViews = inCopied;
                                for (const TNameList& viewNames : viewLists)
                                    for (const TNameList& viewTypes : viewTypeLists) {
                                        // Set inside the innermost loops, these fields keep their
                                        // last values afterwards.
                                        options.viewsToCopy = viewNames;
                                        options.viewTypesToCopy = viewTypes;
                                        Write(gBuildCopyCellCommand(c1, csNewLibName, csNewCellName, options));
                                        WriteAll(gBuildCopyCellsCommands(cells, csNewLibName, csSuffix, options));
                                    }
                                // After the inner loops, viewsToCopy and viewTypesToCopy both hold
                                // the last entries, which are empty lists, so every view-copy text
                                // is built with them empty.
                                Write(gBuildCopyViewCommand(v1, csNewLibName, csNewCellName, csNewViewName, options));
                                WriteAll(
                                    gBuildCopyViewsCommands(views, csNewLibName, csNewCellName, csSuffix, options));
                            }
                        }
        }
    }

    // ---- replace instances ----
    for (const TObjectList& objects : targets)
        for (const TObjectPairs& pairs : replacements)
            WriteAll(gBuildReplaceInstancesCommands(objects, pairs));

    // ---- categories ----
    for (const TCategoryList& categories : categorySets) {
        // Per category set: 2 cell sets × 2 manage values, each giving a new, an add and a remove
        // text for k1.
        for (const TObjectList& cellSet : cellSets)
            for (bool manage : flags) {
                Write(gBuildCategoryNewCommand(csLibrary, csCategory, cellSet, categories, manage));
                Write(gBuildCategoryAddCommand(k1, cellSet, categories));
                Write(gBuildCategoryRemoveCommand(k1, cellSet, categories));
            }
        // The delete text depends only on the categories and libraries, so it sits outside the
        // cell and manage loops.
        for (const TObjectList& libraries : librarySets)
            Write(gBuildCategoryDeleteCommand(categories, libraries));
    }
}

} // namespace qor::gui
