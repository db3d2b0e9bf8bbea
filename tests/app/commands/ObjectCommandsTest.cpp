// The object commands on the real main window: each ribbon command's action
// opens its dialog, the dialog is filled and accepted as a user would, and
// the log, the folders on disk and the tables (window dump) show the result.
// Also the enable rules of the commands over selections of each table.
#include "AppTestSupport.h"
#include "dialogs/ConflictDialogIds.h"
#include "dialogs/CopyDialogIds.h"
#include "dialogs/DeleteRenameDialogIds.h"
#include "dialogs/NewObjectDialogIds.h"
#include "dialogs/ReplaceInstancesDialogIds.h"
#include "tests/foundation/Typing.h"

#include "app/commands/CommandIds.h"
#include "app/commands/ObjectCommandRules.h"
#include "app/frame/MainFrame.h"
#include "command/TclQuoting.h"
#include "dialogs/ConflictResolutionDlg.h"
#include "dialogs/DeleteRenameDialogs.h"
#include "dialogs/MultiChoice.h"
#include "foundation/ModalDialog.h"
#include "panes/CommandTable.h"
#include "platform/core/TCore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace qor::gui::test {
namespace {

namespace fs = std::filesystem;

// Each test starts a new application on a reset core. It writes a design of two libraries to disk
// and opens its lib.defs. It then drives the ribbon actions, answering each modal dialog through
// TModalDialogAnswerer, and checks the logged action commands, the folders and the Cells table
// dump.
class ObjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The core is reset before the start and again in TearDown, so no library or cell from
        // another test remains.
        qor::core::TCore::ResetInstance();
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        // Each view folder gets a master.tag naming cellview.cvw and a cellview whose viewType is
        // the view folder's name; for example, "lib1/cellC/symbol" gives "viewType symbol".
        for (const char* view : {"lib1/cellA/layout", "lib1/cellA/schematic", "lib1/cellB/layout", "lib1/cellC/symbol",
                                 "lib2/cellA/layout"}) {
            const std::string type = fs::path(view).filename().string();
            Write(std::string(view) + "/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
            Write(std::string(view) + "/cellview.cvw", "# Cellarium cell view\nviewType " + type + "\n");
        }
        // lib2 holds the name the copy of lib1/cellA takes with the suffix _c.
        Write("lib2/cellA_c/layout/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
        Write("lib2/cellA_c/layout/cellview.cvw", "# Cellarium cell view\nviewType layout\n");
        // mark.txt tells an overwritten cellA_c, where the file is gone, from a preserved one,
        // where it is still there.
        Write("lib2/cellA_c/layout/mark.txt", "old");
        // The path is kept so that tests can reopen the same file and place new libraries beside
        // it.
        m_libDefs = Write("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
        // The path goes through Tcl quoting, so blanks in the temporary folder cannot split the
        // command.
        ASSERT_EQ(Run("libdefs open -path " + Quote(m_libDefs)), 0);
        // Messages logged before this index, such as the open command itself, are never reported
        // by NewActions.
        m_seen = m_app->GetLog()->GetMessageCount();
    }
    void TearDown() override
    {
        // The app is destroyed before the core is reset, the reverse of the order used in SetUp.
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }

    /// Writes a file below the design folder, making its folders.
    std::string Write(const std::string& relative, const std::string& text)
    {
        // Paths are relative to the fixture's "design" folder; the full path is returned.
        const fs::path path = fs::path(m_fixture.Path("design")) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string Quote(const std::string& text) { return gTclSanitizeInputU(CStringU(text)).GetBytes(); }
    // Returns the command's status; the tests treat 0 as success.
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }
    bool Exists(const std::string& relative) const
    {
        return fs::exists(m_fixture.Path(("design/" + relative).c_str()));
    }
    TMainFrame& Frame() { return *m_app->GetMainFrame(); }

    /// Makes the tab current and selects the items ("window select" lists).
    void Select(const char* pane, const std::string& items)
    {
        // The pane is activated before the selection, and m_seen is moved past both window
        // commands so that they never count as actions.
        ASSERT_EQ(Run(std::string("window activate -") + pane), 0);
        ASSERT_EQ(Run(std::string("window select -") + pane + " " + items), 0);
        m_seen = m_app->GetLog()->GetMessageCount();
    }
    bool Enabled(unsigned id)
    {
        // The enable states are refreshed first so that they reflect the latest Select.
        Frame().GetCommandTable().UpdateNow();
        return Frame().GetCommandTable().GetAction(id)->isEnabled();
    }
    /// Triggers the command's action as the ribbon does.
    void Trigger(unsigned id)
    {
        // A disabled command fails the test here, instead of the trigger silently doing nothing.
        ASSERT_TRUE(Enabled(id)) << id;
        Frame().GetCommandTable().GetAction(id)->trigger();
    }
    /// Commands the log received since the last call.
    std::vector<std::string> NewActions()
    {
        std::vector<std::string> actions;
        const qlog::TLog& log = *m_app->GetLog();
        // Only new messages are read and m_seen advances, so each action is returned once; only
        // messages of the action type are kept.
        for (; m_seen < log.GetMessageCount(); ++m_seen)
            if (log.GetMessage(m_seen).GetType() == qlog::eLogAction)
                actions.push_back(log.GetMessage(m_seen).GetText().GetBytes());
        return actions;
    }
    /// The Cells table as "lib,cell" lines.
    std::string DumpCells()
    {
        const std::string file = m_fixture.Path("cells.csv");
        // Dumps the Library and Cell columns as CSV; tests search the output for "lib,cell" text.
        EXPECT_EQ(Run("window dump -cellspane -attributes {Library Cell} -output " + Quote(file)), 0);
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    template <class T>
    static T* Find(QDialog& d, int id)
    {
        // Dialog controls carry their id as a number in the object name, which is what the lookup
        // relies on.
        return d.findChild<T*>(QString::number(id));
    }
    // Picks an entry as the user does from the list.
    static void Choose(QDialog& d, int id, const char* text)
    {
        auto* combo = Find<QComboBox>(d, id);
        // An entry that is not in the list gives index -1, which clears the selection.
        combo->setCurrentIndex(combo->findText(QString::fromLatin1(text)));
        // setCurrentIndex does not emit activated, the signal for a user's choice, so it is
        // emitted here by hand.
        emit combo->activated(combo->currentIndex());
    }

    /// Copies lib1/cellA and lib1/cellB into lib2 through the ribbon's Copy;
    /// the conflict on lib2/cellA is resolved by choose.
    void CopyTwoCellsIntoLib2(const std::function<void(TConflictResolutionDlg&)>& choose)
    {
        // lib2 already holds cellA_c, so copying with the suffix _c clashes for cellA only, while
        // cellB_c is new.
        Select("cellspane", "{{lib1 cellA} {lib1 cellB}}");
        std::vector<QString> seen;
        // Every modal dialog passes through here. The copy dialog gets destination lib2 and suffix
        // _c. The conflict dialog is handed to choose and then accepted. The names are recorded to
        // check the order.
        TModalDialogAnswerer answer([&](QDialog& d) {
            seen.push_back(d.objectName());
            if (d.objectName() == QString::number(cDlgCopyCells)) {
                Choose(d, cIdCopyDestination, "lib2");
                typing::gTypeInto(Find<QLineEdit>(d, cIdCopyCellSuffix), QStringLiteral("_c"));
                Find<QPushButton>(d, cIdOk)->click();
            } else if (d.objectName() == QString::number(cDlgConflictResolution)) {
                auto& dialog = dynamic_cast<TConflictResolutionDlg&>(d);
                choose(dialog);
                dialog.OkButton()->click();
            }
        });
        Trigger(cmd::cCopy);
        // Exactly two dialogs must appear, the copy dialog first.
        EXPECT_EQ(seen,
                  (std::vector<QString>{QString::number(cDlgCopyCells), QString::number(cDlgConflictResolution)}));
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    std::string m_libDefs;
    // Index of the first log message that NewActions has not read yet.
    std::size_t m_seen = 0;
};

TEST_F(ObjectCommandsTest, EnableRulesFollowTheCurrentTableAndItsSelection)
{
    // With two libraries selected, Copy, Rename and Open are off while Delete and Replace
    // Instances are on. A single library enables Copy and Rename.
    Select("librariespane", "{lib1 lib2}");
    EXPECT_FALSE(Enabled(cmd::cCopy));
    EXPECT_FALSE(Enabled(cmd::cRename));
    EXPECT_TRUE(Enabled(cmd::cDelete));
    EXPECT_TRUE(Enabled(cmd::cReplaceInstances));
    EXPECT_FALSE(Enabled(cmd::cOpen));
    Select("librariespane", "{lib1}");
    EXPECT_TRUE(Enabled(cmd::cCopy));
    EXPECT_TRUE(Enabled(cmd::cRename));
    Select("viewspane", "{{lib1 cellC symbol}}");
    EXPECT_TRUE(Enabled(cmd::cCopy));
    // A symbol view alone leaves Replace Instances off, and adding a schematic view turns it on.
    EXPECT_FALSE(Enabled(cmd::cReplaceInstances)); // a symbol only
    EXPECT_TRUE(Enabled(cmd::cOpen));
    Select("viewspane", "{{lib1 cellC symbol} {lib1 cellA schematic}}");
    EXPECT_TRUE(Enabled(cmd::cReplaceInstances));
    EXPECT_TRUE(Enabled(cmd::cNew));
    EXPECT_TRUE(Enabled(cmd::cNewCell));
    // Opening the file again empties and refills the tables: nothing is
    // selected, and Open goes with the selection.
    Select("viewspane", "{{lib1 cellC symbol}}");
    // Reopening empties and refills the tables, which drops the selection, and Open goes off with
    // it.
    ASSERT_EQ(Run("libdefs open -path " + Quote(m_libDefs)), 0);
    EXPECT_FALSE(Enabled(cmd::cOpen));
}

TEST_F(ObjectCommandsTest, SelectedObjectsOfTypesTakeFilesAnywhereAndOthersOnTheirTab)
{
    const auto lib = qor::core::TCore::GetInstance().FindLibrary(CStringU("lib1"));
    const auto cell = qor::core::TCore::GetInstance().FindCell(CStringU("lib1"), CStringU("cellA"));
    const TObjectList mixed{cell, lib};
    using namespace qvcs;
    // From the mixed list, the Cells tab keeps only the cell and the Libraries tab only the
    // library. The Views tab with file and cell-view types keeps nothing.
    EXPECT_EQ(gGetSelectedObjectsOfTypes(eCellsTab, mixed, {eVcsCell, eVcsCellView, eVcsLibrary}), (TObjectList{cell}));
    EXPECT_EQ(gGetSelectedObjectsOfTypes(eLibrariesTab, mixed, {eVcsCell, eVcsCellView, eVcsLibrary}),
              (TObjectList{lib}));
    EXPECT_TRUE(gGetSelectedObjectsOfTypes(eViewsTab, mixed, {eVcsFile, eVcsCellView}).empty());
    // gCanCopyOrRename accepts the mixed list on the Cells tab but not on the Views tab;
    // gCanDelete refuses it when its first flag is false.
    EXPECT_TRUE(gCanCopyOrRename(true, eCellsTab, mixed));
    EXPECT_FALSE(gCanCopyOrRename(true, eViewsTab, mixed));
    EXPECT_FALSE(gCanDelete(false, eCellsTab, mixed));
}

// Delete and Rename run the dialog class of the current tab and of the size
// of the selection; Cancel runs nothing.
TEST_F(ObjectCommandsTest, DeleteAndRenameRunTheDialogOfTheTabAndTheSelection)
{
    // Each case names a pane, a selection, a command, a check of the dialog's class and that
    // class's name for the trace.
    struct TCase {
        const char* pane;
        const char* items;
        unsigned command;
        std::function<bool(QDialog&)> isExpected;
        const char* expected;
    } cases[] = {
        {"librariespane", "{lib1}", cmd::cDelete, [](QDialog& d) { return dynamic_cast<TDeleteLibraryDlg*>(&d); },
         "TDeleteLibraryDlg"},
        {"cellspane", "{{lib1 cellA}}", cmd::cDelete, [](QDialog& d) { return dynamic_cast<TDeleteCellsDlg*>(&d); },
         "TDeleteCellsDlg"},
        {"viewspane", "{{lib1 cellA layout}}", cmd::cDelete,
         [](QDialog& d) { return dynamic_cast<TDeleteCellViewsDlg*>(&d); }, "TDeleteCellViewsDlg"},
        {"librariespane", "{lib1}", cmd::cRename, [](QDialog& d) { return dynamic_cast<TRenameLibraryDlg*>(&d); },
         "TRenameLibraryDlg"},
        {"cellspane", "{{lib1 cellA}}", cmd::cRename, [](QDialog& d) { return dynamic_cast<TRenameCellDlg*>(&d); },
         "TRenameCellDlg"},
        {"cellspane", "{{lib1 cellA} {lib1 cellB}}", cmd::cRename,
         [](QDialog& d) { return dynamic_cast<TRenameCellsDlg*>(&d); }, "TRenameCellsDlg"},
        {"viewspane", "{{lib1 cellA layout}}", cmd::cRename,
         [](QDialog& d) { return dynamic_cast<TRenameCellViewDlg*>(&d); }, "TRenameCellViewDlg"},
        {"viewspane", "{{lib1 cellA layout} {lib1 cellB layout}}", cmd::cRename,
         [](QDialog& d) { return dynamic_cast<TRenameCellViewsDlg*>(&d); }, "TRenameCellViewsDlg"},
    };
    // Each case selects again and installs a new answerer, which counts the dialogs and rejects
    // them. Exactly one dialog and no logged action are expected; for example, renaming two cells
    // must show TRenameCellsDlg, not TRenameCellDlg.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.pane) + " " + c.items + " " + c.expected);
        Select(c.pane, c.items);
        int shown = 0;
        TModalDialogAnswerer answer([&](QDialog& d) {
            ++shown;
            EXPECT_TRUE(c.isExpected(d));
            d.reject();
        });
        Trigger(c.command);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(NewActions().empty());
    }
}

TEST_F(ObjectCommandsTest, NewCellAndViewFromTheRibbon)
{
    // The selected cell lies in lib1, so the New Cell dialog proposes lib1 as its library.
    Select("cellspane", "{{lib1 cellB}}");
    TModalDialogAnswerer answer([&](QDialog& d) {
        if (d.objectName() == QString::number(cDlgNewCell)) {
            EXPECT_EQ(Find<QComboBox>(d, cIdNewInLibrary)->currentText(), QStringLiteral("lib1"));
            typing::gTypeInto(Find<QLineEdit>(d, cIdNewCellName), QStringLiteral("fresh"));
        } else {
            ASSERT_EQ(d.objectName(), QString::number(cDlgNewView));
            // "other" does not exist yet, so the expected actions show a cell new for it logged
            // before the view new.
            typing::gTypeInto(Find<QComboBox>(d, cIdNewViewCell), QStringLiteral("other"));
            Choose(d, cIdNewViewType, "schematic");
        }
        Find<QPushButton>(d, cIdOk)->click();
    });
    Trigger(cmd::cNewCell);
    Trigger(cmd::cNewView);
    EXPECT_EQ(NewActions(),
              (std::vector<std::string>{"cell new -name fresh -inlibrary lib1", "cell new -name other -inlibrary lib1",
                                        "view new -name schematic -incell {lib1 other} -type schematic"}));
    EXPECT_TRUE(Exists("lib1/fresh"));
    EXPECT_TRUE(Exists("lib1/other/schematic"));
    EXPECT_NE(DumpCells().find("lib1,other"), std::string::npos);
}

TEST_F(ObjectCommandsTest, NewLibraryFromTheRibbon)
{
    TModalDialogAnswerer answer([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), QString::number(cDlgNewLibrary));
        typing::gTypeInto(Find<QLineEdit>(d, cIdLibraryName), QStringLiteral("lib3"));
        // The third technology choice, which the expected command shows as "-tech local".
        Find<QAbstractButton>(d, cIdTechnologyFirst + 2)->click();
        Find<QPushButton>(d, cIdOk)->click();
    });
    Trigger(cmd::cNewLibrary);
    // The new library is placed beside lib.defs.
    const std::string folder = fs::path(m_libDefs).parent_path().string();
    EXPECT_EQ(NewActions(),
              (std::vector<std::string>{"library new -name lib3 -path " + Quote(folder + "/lib3") + " -tech local"}));
    EXPECT_TRUE(Exists("lib3"));
}

TEST_F(ObjectCommandsTest, CopyIntoALibraryHoldingOneCellOverwritesIt)
{
    // Accepting the proposed "Delete" resolution gives a second copy with -overwrite: cellA_c
    // loses mark.txt and receives cellA's schematic.
    CopyTwoCellsIntoLib2([](TConflictResolutionDlg& d) { EXPECT_EQ(d.Rules().Row(0).resolution, CStringU("Delete")); });
    EXPECT_EQ(NewActions(),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2",
                                        "cell copy -cellmaps {{{lib1 cellA} cellA_c}} -tolibrary lib2 -overwrite"}));
    EXPECT_FALSE(Exists("lib2/cellA_c/layout/mark.txt"));
    EXPECT_TRUE(Exists("lib2/cellA_c/schematic"));
    EXPECT_TRUE(Exists("lib2/cellB_c/layout"));
    const std::string cells = DumpCells();
    EXPECT_NE(cells.find("lib2,cellB_c"), std::string::npos) << cells;
    EXPECT_NE(cells.find("lib2,cellA_c"), std::string::npos) << cells;
}

TEST_F(ObjectCommandsTest, CopyIntoALibraryHoldingOneCellUnderANewName)
{
    // Preserve keeps the old cellA_c, and the copy goes to the typed name with no -overwrite, so
    // mark.txt stays.
    CopyTwoCellsIntoLib2([](TConflictResolutionDlg& d) {
        d.ChooseResolution(0, CStringU("Preserve"));
        d.TypeNames(1, CStringU("cellA_copy"));
    });
    EXPECT_EQ(NewActions(),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2",
                                        "cell copy -cellmaps {{{lib1 cellA} cellA_copy}} -tolibrary lib2"}));
    EXPECT_TRUE(Exists("lib2/cellA_c/layout/mark.txt"));
    EXPECT_TRUE(Exists("lib2/cellA_copy/schematic"));
    EXPECT_TRUE(Exists("lib2/cellB_c/layout"));
    EXPECT_NE(DumpCells().find("lib2,cellA_copy"), std::string::npos);
}

TEST_F(ObjectCommandsTest, CopyIntoALibraryHoldingOneCellSkippingIt)
{
    // With Skip chosen, only the first copy command is logged: cellA is not copied again and
    // cellA_c keeps only its old layout.
    CopyTwoCellsIntoLib2([](TConflictResolutionDlg& d) { d.ChooseResolution(1, CStringU("Skip")); });
    EXPECT_EQ(NewActions(),
              (std::vector<std::string>{"cell copy -cells {{lib1 cellA} {lib1 cellB}} -suffix _c -tolibrary lib2"}));
    EXPECT_TRUE(Exists("lib2/cellA_c/layout/mark.txt"));
    EXPECT_FALSE(Exists("lib2/cellA_c/schematic"));
    EXPECT_TRUE(Exists("lib2/cellB_c"));
    EXPECT_NE(DumpCells().find("lib2,cellB_c"), std::string::npos);
}

TEST_F(ObjectCommandsTest, RenameAndDeleteFromTheRibbon)
{
    // Renaming a single cell opens the single rename dialog, and the cell folder moves on disk.
    Select("cellspane", "{{lib1 cellB}}");
    TModalDialogAnswerer rename([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), QString::number(cDlgRenameSingle));
        typing::gTypeInto(Find<QLineEdit>(d, cIdRenameNewName), QStringLiteral("cellR"));
        Find<QPushButton>(d, cIdOk)->click();
    });
    Trigger(cmd::cRename);
    EXPECT_TRUE(Exists("lib1/cellR/layout"));
    EXPECT_FALSE(Exists("lib1/cellB"));

    Select("cellspane", "{{lib1 cellR} {lib1 cellC}}");
    TModalDialogAnswerer remove([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), QString::number(cDlgDelete));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Delete 2 Cells"));
        Find<QPushButton>(d, cIdOk)->click();
    });
    Trigger(cmd::cDelete);
    // The cells are listed as cellC before cellR, although they were selected in the other order.
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"cell delete -cells {{lib1 cellC} {lib1 cellR}}"}));
    EXPECT_FALSE(Exists("lib1/cellR"));
    EXPECT_FALSE(Exists("lib1/cellC"));
    const std::string cells = DumpCells();
    EXPECT_EQ(cells.find("cellR"), std::string::npos) << cells;
}

// "In libraries" serves the instance option that is checked: without one its
// field, button and label are off, and the field looks so.
TEST_F(ObjectCommandsTest, TheDeleteDialogsInLibrariesIsOnExactlyWhileAnInstanceOptionIs)
{
    // The frame is shown so the dialog opens over a visible window before its field is grabbed.
    Frame().show();
    Select("cellspane", "{{lib1 cellB}}");
    bool seen = false;
    TModalDialogAnswerer look([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), QString::number(cDlgDelete));
        seen = true;
        auto* choice = Find<TMultiChoiceControl>(d, cIdInLibraries);
        QWidget* parts[] = {choice->Edit(), choice->BrowseButton(), Find<QWidget>(d, cIdDeleteInLibrariesLabel)};
        // The colour the field is drawn with, from the field itself.
        const auto fieldColour = [&] {
            const QImage image = choice->Edit()->grab().toImage();
            return image.pixelColor(image.width() / 2, image.height() / 2);
        };
        const auto expectOn = [&](bool on, const char* when) {
            for (QWidget* part : parts)
                EXPECT_EQ(part->isEnabled(), on) << when << ": " << part->objectName().toStdString();
        };
        expectOn(false, "no option");
        const QColor off = fieldColour();
        // Each option in turn is checked and then unchecked; the field, its button and its label
        // must follow every change.
        for (int option : {cIdDeleteWithInstances, cIdPreserveIfInstantiated}) {
            Find<QCheckBox>(d, option)->click();
            expectOn(true, "an option checked");
            EXPECT_NE(fieldColour(), off) << "an enabled field looks other than a disabled one";
            Find<QCheckBox>(d, option)->click();
            expectOn(false, "unchecked again");
            EXPECT_EQ(fieldColour(), off);
        }
    });
    Trigger(cmd::cDelete);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(Exists("lib1/cellB")) << "the dialog was cancelled";
}

TEST_F(ObjectCommandsTest, RenamingOntoAnExistingCellIsResolvedInTheDialog)
{
    Select("cellspane", "{{lib1 cellB}}");
    TModalDialogAnswerer answer([&](QDialog& d) {
        // Renaming cellB to the existing name cellA first logs a plain rename and then brings up
        // the conflict dialog.
        if (d.objectName() == QString::number(cDlgRenameSingle)) {
            typing::gTypeInto(Find<QLineEdit>(d, cIdRenameNewName), QStringLiteral("cellA"));
            Find<QPushButton>(d, cIdOk)->click();
        } else {
            ASSERT_EQ(d.objectName(), QString::number(cDlgConflictResolution));
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Rename objects: 2 objects cause name conflicts."));
            Find<QPushButton>(d, cIdOk)->click(); // destination deleted, the source takes its name
        }
    });
    Trigger(cmd::cRename);
    // The plain rename comes first; after the conflict dialog is accepted, the same rename runs
    // again with -overwrite.
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"cell rename -cellmaps {{{lib1 cellB} cellA}}",
                                                      "cell rename -cellmaps {{{lib1 cellB} cellA}} -overwrite"}));
    EXPECT_FALSE(Exists("lib1/cellB"));
    // The old cellA's schematic is gone, and lib1/cellA/layout is the layout that belonged to
    // cellB.
    EXPECT_FALSE(Exists("lib1/cellA/schematic")); // the old cellA went
    EXPECT_TRUE(Exists("lib1/cellA/layout"));
}

TEST_F(ObjectCommandsTest, ReplaceInstancesWithAListSavedAndLoadedBack)
{
    Select("viewspane", "{{lib1 cellA schematic}}");
    const std::string list = m_fixture.Path("pairs.txt");
    // The answer depends on whether the list file exists. On the first run it adds one pair, saves
    // it through the saveList file dialog and cancels. On the second run it loads the pair through
    // loadList and accepts.
    TModalDialogAnswerer answer([&](QDialog& d) {
        // Both file dialogs are answered with the same path, so the second run loads exactly what
        // the first run saved.
        if (d.objectName() == QLatin1String("saveList") || d.objectName() == QLatin1String("loadList")) {
            auto& files = dynamic_cast<QFileDialog&>(d);
            files.selectFile(QString::fromStdString(list));
            static_cast<QDialog&>(files).accept();
            return;
        }
        ASSERT_EQ(d.objectName(), QString::number(cDlgReplaceInstances));
        auto* grid = Find<QTableWidget>(d, cIdReplaceGrid);
        if (!fs::exists(list)) {
            Choose(d, cIdReplaceLibraryFrom, "lib1");
            Choose(d, cIdReplaceCellFrom, "cellC");
            Choose(d, cIdReplaceLibraryTo, "lib1");
            Choose(d, cIdReplaceCellTo, "cellB");
            Find<QPushButton>(d, cIdReplaceAdd)->click();
            ASSERT_EQ(grid->rowCount(), 1);
            Find<QPushButton>(d, cIdReplaceSave)->click();
            d.reject();
            return;
        }
        Find<QPushButton>(d, cIdReplaceLoad)->click();
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("lib1/cellC"));
        Find<QPushButton>(d, cIdOk)->click();
    });
    Trigger(cmd::cReplaceInstances);
    // The first run was cancelled after saving, so it must log no action while still leaving the
    // file behind.
    EXPECT_TRUE(NewActions().empty()); // Cancel runs nothing
    ASSERT_TRUE(fs::exists(list));
    Trigger(cmd::cReplaceInstances);
    EXPECT_EQ(NewActions(), (std::vector<std::string>{"view replaceinstances -inviews {{lib1 cellA schematic}} "
                                                      "-cellpairs {{{lib1 cellC} {lib1 cellB}}}"}));
}

TEST_F(ObjectCommandsTest, OpenRunsTheOpenCommandOfTheSelectedViews)
{
    Select("viewspane", "{{lib1 cellC symbol}}");
    Trigger(cmd::cOpen);
    const std::vector<std::string> actions = NewActions();
    ASSERT_EQ(actions.size(), 1u);
    // rfind with position 0 is a prefix test: the one action must begin with "view open".
    EXPECT_EQ(actions[0].rfind("view open", 0), 0u) << actions[0];
}

} // namespace
} // namespace qor::gui::test
