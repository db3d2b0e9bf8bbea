// The backstage inside a running application: a designer creates, opens,
// edits and reopens library definition files without typing. Every step runs
// its command text through the command road (visible as an action in the
// log), and the files on disk are checked after each change.
#include "AppTestSupport.h"
#include "TranslationSupport.h"
#include "tests/foundation/Typing.h"

#include "app/backstage/Backstage.h"
#include "app/backstage/BackstagePageEdit.h"
#include "app/backstage/BackstagePageHelp.h"
#include "app/backstage/BackstagePageNew.h"
#include "app/backstage/BackstagePageOpen.h"
#include "app/backstage/BackstagePageOptions.h"
#include "app/backstage/BackstagePageRecent.h"
#include "app/commands/ModelAccess.h"
#include "app/frame/MainFrame.h"
#include "command/TclQuoting.h"
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "foundation/ModalDialog.h"
#include "foundation/Profile.h"
#include "platform/core/TCore.h"
#include "platform/ctrl/FileDialog.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/BackstageView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qor::gui::test {
namespace {

// Binary mode keeps line endings exactly as written, so tests can compare whole file contents with
// literal strings.
std::string gRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Quotes with the same Tcl sanitizer the pages use, so an expected log line matches the logged
// command character for character.
std::string gQuotedPath(const std::string& path) { return gTclSanitizeInputU(CStringU(path)).GetBytes(); }

// Clicks a list row the way the user does.
void gClickRow(QListWidget* list, int row)
{
    // A fatal assertion here only returns from this helper, so a missing row skips the click but
    // does not stop the calling test.
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    // The row is scrolled into view first so that visualItemRect gives an on-screen rectangle; a
    // click at a rectangle outside the viewport would miss the row.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Rows are matched on their tooltip rather than their text, because the shown text can carry extra
// words such as the "(missing)" suffix. Gives -1 when no row matches.
int gRowOf(const QListWidget* list, const QString& path)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->toolTip() == path)
            return row;
    return -1;
}

// Joins the first three columns of each top-level row with single spaces; a member at row four
// with name ext and folder extlib reads "4 ext extlib".
std::vector<std::string> gRows(const QTreeWidget* tree)
{
    std::vector<std::string> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        rows.push_back((item->text(0) + u' ' + item->text(1) + u' ' + item->text(2)).toStdString());
    }
    return rows;
}

class BackstageFlowTest : public testing::Test {
protected:
    // The core singleton is reset before the start so each test begins without state left by the
    // previous one. Showing the frame and the backstage makes the page widgets visible, which the
    // simulated mouse clicks need.
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        app = fixture.Start();
        ASSERT_TRUE(fixture.Started());
        frame = app->GetMainFrame();
        backstage = frame->GetBackstage();
        ASSERT_NE(backstage, nullptr);
        frame->show();
        frame->ShowBackstage(true);
    }
    // The application is destroyed before the core is reset, so it is torn down while the core it
    // was started with still exists.
    void TearDown() override
    {
        app.reset();
        qor::core::TCore::ResetInstance();
    }

    // Looks in the application log for a line of type 4 with this text; the command road logs each
    // command it runs as such a line.
    bool RanAction(const std::string& text) const { return gHasLine(*app->GetLog(), 4, text); }

    TAppFixture fixture;
    std::unique_ptr<TCellariumApp> app;
    TMainFrame* frame = nullptr;
    TBackstage* backstage = nullptr;
    // Answers every message box with OK for the whole test, so an error box never waits for a
    // user.
    qctrl::TMessageBoxAnswerer boxes{[](const qctrl::TMessageBoxRequest&) { return qctrl::IDOK; }};
};

TEST_F(BackstageFlowTest, RelativePathsOnTheNewAndEditPagesAreTakenFromTheOpenFilesFolder)
{
    namespace fs = std::filesystem;
    const std::string design = fixture.Path("design");
    fs::create_directories(design + "/made");
    std::ofstream(design + "/lib.defs") << "# design\n";
    std::ofstream(design + "/more.defs") << "# more\n";
    // Opening lib.defs makes the design folder the open file's folder, which the Edit and New
    // pages then use as the base for relative paths.
    ASSERT_EQ(app->ExecuteCommand(CStringU("libdefs open -path " + gQuotedPath(design + "/lib.defs")), eResultLogged),
              0);
    // Opening a file closes the backstage, so it is shown again before the pages are used.
    frame->ShowBackstage(true);
    // The Edit page checks a typed relative path where the command will look.
    backstage->GetView()->SetActiveTab(cmd::cBackstageEdit);
    TBackstagePageEditLibDefs* edit = backstage->GetEditPage();
    typing::gTypeInto(edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cAliasId)),
                      QStringLiteral("libm"));
    // "made" exists only as design/made, so Add can be enabled only if the relative folder is
    // resolved against the open file's folder.
    typing::gTypeInto(edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cFolderId)),
                      QStringLiteral("made"));
    EXPECT_TRUE(edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cAddId))->isEnabled());
    typing::gTypeInto(edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cIncludeFieldId)),
                      QStringLiteral("more.defs"));
    EXPECT_TRUE(edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cIncludeId))->isEnabled());
    backstage->GetView()->SetActiveTab(cmd::cBackstageNew);
    TBackstagePageNewLibDefs* newPage = backstage->GetNewPage();
    typing::gTypeInto(newPage->GetNameField(), QStringLiteral("made.defs"));
    // The relative folder "made" with the name made.defs must end up as design/made/made.defs, as
    // checked below.
    typing::gTypeInto(newPage->GetPathField()->Edit(), QStringLiteral("made"));
    QTest::mouseClick(newPage->GetCreateButton(), Qt::LeftButton);
    const std::string made = design + "/made/made.defs";
    EXPECT_TRUE(fs::exists(made));
    EXPECT_EQ(gLoadedLibDefsPath().GetBytes(), made);
    // The created file is also the first entry of the recent files list.
    EXPECT_EQ(backstage->GetOpenPage()->GetRecentFiles()->GetList().GetName(0).toStdString(), made);
}

TEST_F(BackstageFlowTest, CreateOpenEditAndReopenFromTheRecentList)
{
    namespace fs = std::filesystem;
    const std::string first = fixture.Path("first");
    const std::string second = fixture.Path("second");
    fs::create_directories(first);
    fs::create_directories(second + "/liba");
    fs::create_directories(second + "/libx");
    const std::string otherDefs = second + "/other.defs";
    // A hand-written file: its comment and the line the model does not know
    // must survive every rewrite.
    std::ofstream(otherDefs) << "# project libraries\nDEFINE libx ./libx\nFROB something unknown\n";
    std::ofstream(second + "/inc.defs") << "# shared\n";

    // New: folder and name, Create.
    kit::TBackstageView* view = backstage->GetView();
    view->SetActiveTab(cmd::cBackstageNew);
    TBackstagePageNewLibDefs* newPage = backstage->GetNewPage();
    // Create stays disabled until a folder is typed; the name field starts with lib.defs, which is
    // the name the command below receives.
    EXPECT_FALSE(newPage->GetCreateButton()->isEnabled());
    typing::gTypeInto(newPage->GetPathField()->Edit(), QString::fromStdString(first));
    ASSERT_TRUE(newPage->GetCreateButton()->isEnabled());
    QTest::mouseClick(newPage->GetCreateButton(), Qt::LeftButton);
    EXPECT_TRUE(RanAction("libdefs new -path " + gQuotedPath(first) + " -name lib.defs"));
    const std::string firstDefs = first + "/lib.defs";
    ASSERT_TRUE(fs::exists(firstDefs));
    EXPECT_EQ(newPage->GetNameField()->text(), QStringLiteral("lib.defs")); // fields reset
    EXPECT_FALSE(newPage->GetCreateButton()->isEnabled());
    // The new file opens and the backstage closes.
    EXPECT_EQ(gLoadedLibDefsPath().GetBytes(), firstDefs);
    EXPECT_FALSE(frame->IsBackstageShown());

    // Open > Computer > Browse, answered by the file-dialog service.
    frame->ShowBackstage(true);
    view->SetActiveTab(cmd::cBackstageOpen);
    TBackstagePageOpenLibDefs* openPage = backstage->GetOpenPage();
    QTest::mouseClick(openPage->findChild<QPushButton*>(QString::number(TBackstagePageOpenLibDefs::cComputerTabId)),
                      Qt::LeftButton);
    EXPECT_EQ(openPage->GetCurrentTab(), TBackstagePageOpenLibDefs::cComputerTabId);
    std::vector<qctrl::TOpenFileRequest> asked;
    {
        qctrl::TOpenFileAnswerer dialog([&](const qctrl::TOpenFileRequest& request) {
            asked.push_back(request);
            return std::optional<QString>(QString::fromStdString(otherDefs));
        });
        QTest::mouseClick(
            openPage->GetComputer()->findChild<QPushButton*>(QString::number(TBackstagePageComputer::cBrowseId)),
            Qt::LeftButton);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Open library definition file"));
    EXPECT_EQ(asked[0].filters.size(), 3);
    // No folder has been used yet, so the dialog is asked to open without a starting folder.
    EXPECT_TRUE(asked[0].initialFolder.isEmpty());
    EXPECT_TRUE(RanAction("libdefs open -path " + gQuotedPath(otherDefs)));
    EXPECT_EQ(gLoadedLibDefsPath().GetBytes(), otherDefs);
    // Both recent lists heard of it.
    TRecentFileList& files = openPage->GetRecentFiles()->GetList();
    TRecentFileList& folders = openPage->GetComputer()->GetRecentFolders()->GetList();
    EXPECT_EQ(files.GetName(0).toStdString(), otherDefs);
    // The recent folders list records the folder of the opened file, not the file itself.
    EXPECT_EQ(folders.GetName(0).toStdString(), second);

    // Edit: the members of the open file, filled by the program.
    EXPECT_FALSE(frame->IsBackstageShown()) << "the opened file closes the backstage";
    frame->ShowBackstage(true);
    view->SetActiveTab(cmd::cBackstageEdit);
    TBackstagePageEditLibDefs* edit = backstage->GetEditPage();
    // Only the DEFINE line becomes a member; the comment and the unknown FROB line are not listed.
    EXPECT_EQ(gRows(edit->GetMembers()), (std::vector<std::string>{"1 libx libx"}));

    auto* add = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cAddId));
    auto* alias = edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cAliasId));
    auto* folder = edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cFolderId));
    typing::gTypeInto(alias, QStringLiteral("liba"));
    // Add is enabled only for a folder that exists: first a missing folder, then a file, and
    // finally a real folder, which enables it.
    typing::gTypeInto(folder, QString::fromStdString(second + "/nowhere"));
    EXPECT_FALSE(add->isEnabled()) << "a folder that does not exist";
    typing::gTypeInto(folder, QString::fromStdString(otherDefs));
    EXPECT_FALSE(add->isEnabled()) << "a file is not a library folder";
    typing::gTypeInto(folder, QString::fromStdString(second + "/liba"));
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(RanAction("libdefs add -namealias liba -path " + gQuotedPath(second + "/liba")));
    // A successful Add empties both fields for the next entry.
    EXPECT_TRUE(alias->text().isEmpty());
    EXPECT_TRUE(folder->text().isEmpty());

    auto* include = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cIncludeId));
    auto* includeField = edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cIncludeFieldId));
    // Include is enabled only for a path that names an existing file; a folder does not qualify.
    typing::gTypeInto(includeField, QString::fromStdString(second));
    EXPECT_FALSE(include->isEnabled()) << "a folder is not a file to include";
    typing::gTypeInto(includeField, QString::fromStdString(second + "/inc.defs"));
    ASSERT_TRUE(include->isEnabled());
    QTest::mouseClick(include, Qt::LeftButton);
    EXPECT_TRUE(RanAction("libdefs include -path " + gQuotedPath(second + "/inc.defs")));
    EXPECT_EQ(gRows(edit->GetMembers()),
              (std::vector<std::string>{"1 libx libx", "2 liba liba", "3 inc.defs inc.defs"}));

    // Move liba up: it is swapped with libx and stays selected.
    auto* up = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cMoveUpId));
    auto* down = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cMoveDownId));
    auto* remove = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cRemoveId));
    // Row 1 is liba, the second member, so both move buttons are enabled.
    edit->SelectRow(1);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    QTest::mouseClick(up, Qt::LeftButton);
    // The swap names both members by alias, the moved one first.
    EXPECT_TRUE(RanAction("libdefs swap -itempair {liba libx}"));
    EXPECT_FALSE(up->isEnabled()) << "the first row is selected now";
    EXPECT_TRUE(down->isEnabled());
    EXPECT_EQ(gRows(edit->GetMembers()),
              (std::vector<std::string>{"1 liba liba", "2 libx libx", "3 inc.defs inc.defs"}));

    // Remove the included file: by its path.
    edit->SelectRow(2);
    EXPECT_FALSE(down->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    // An included file has no alias, so it is removed by its quoted path instead.
    EXPECT_TRUE(RanAction("libdefs remove -path " + gQuotedPath(second + "/inc.defs")));
    EXPECT_EQ(gRows(edit->GetMembers()), (std::vector<std::string>{"1 liba liba", "2 libx libx"}));

    // The rewritten file must keep the hand-written comment and the unknown line, must have lost
    // the INCLUDE again and must list liba before libx after the swap.
    const std::string written = gRead(otherDefs);
    EXPECT_NE(written.find("# project libraries\n"), std::string::npos) << written;
    EXPECT_NE(written.find("FROB something unknown\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("INCLUDE"), std::string::npos) << written;
    EXPECT_LT(written.find("DEFINE liba"), written.find("DEFINE libx")) << written;

    // Reopen the first file from the Recent list: the backstage closes.
    EXPECT_TRUE(frame->IsBackstageShown());
    view->SetActiveTab(cmd::cBackstageOpen);
    QTest::mouseClick(openPage->findChild<QPushButton*>(QString::number(TBackstagePageOpenLibDefs::cRecentTabId)),
                      Qt::LeftButton);
    QListWidget* recent = openPage->GetRecentFiles()->GetListBox();
    // The row is looked up by path because the row order of the recent list depends on every open
    // made so far.
    const int row = gRowOf(recent, QString::fromStdString(firstDefs));
    ASSERT_GE(row, 0) << "a created file is a recent file";
    gClickRow(recent, row);
    EXPECT_TRUE(RanAction("libdefs open -path " + gQuotedPath(firstDefs)));
    EXPECT_FALSE(frame->IsBackstageShown());
    EXPECT_EQ(gLoadedLibDefsPath().GetBytes(), firstDefs);
    // Reopening moves the first file to the front of the recent files and pushes the other file to
    // second place.
    EXPECT_EQ(files.GetName(0).toStdString(), firstDefs);
    EXPECT_EQ(files.GetName(1).toStdString(), otherDefs);

    // The profile holds both lists.
    QSettings profile(fixture.ProfileFile(), QSettings::IniFormat);
    // The profile numbers its entries from 1, in the same order as the lists, most recent first.
    EXPECT_EQ(profile.value(QStringLiteral("Recent File List/File1")).toString().toStdString(), firstDefs);
    EXPECT_EQ(profile.value(QStringLiteral("Recent File List/File2")).toString().toStdString(), otherDefs);
    EXPECT_EQ(profile.value(QStringLiteral("Recent Folder List/Folder1")).toString().toStdString(), second);
}

TEST_F(BackstageFlowTest, AHostileAliasIsOneQuotedWordAndChangesNothing)
{
    const std::string folder = fixture.Path("design");
    std::filesystem::create_directories(folder + "/lib1");
    const std::string defs = folder + "/lib.defs";
    std::ofstream(defs) << "DEFINE lib1 ./lib1\n";
    // The file is opened by command rather than through the pages; the Edit page reads its members
    // from the open file.
    app->ExecuteCommand(gFormat(CStringU("libdefs open -path %s"), gTclSanitizeInputU(CStringU(defs))), eResultLogged);
    const std::string before = gRead(defs);

    TBackstagePageEditLibDefs* edit = backstage->GetEditPage();
    // Each alias carries Tcl syntax: a command separator, a command substitution in brackets and a
    // variable reference.
    for (const char* hostile : {"a; libdefs remove -namealias lib1", "x [file delete lib.defs]", "$env(HOME)"}) {
        typing::gTypeInto(edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cAliasId)),
                          QString::fromUtf8(hostile));
        typing::gTypeInto(edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cFolderId)),
                          QString::fromStdString(folder + "/lib1"));
        // OnAdd is called directly, so the Add runs whatever state its button is in.
        edit->OnAdd();
        // The logged command holds the alias as one sanitized word, and the file stays byte for
        // byte as before, so none of the embedded text ran as a command.
        EXPECT_TRUE(RanAction("libdefs add -namealias " + gTclSanitizeInputU(CStringU(hostile)).GetBytes() + " -path " +
                              gQuotedPath(folder + "/lib1")))
            << hostile;
        EXPECT_EQ(gRead(defs), before) << hostile;
    }
}

// The Edit page by keyboard on a hand-written file: the keys go into the
// page, relative folders are those of the open file (not of the program's
// current folder), Enter presses Add, a refused Add keeps what was typed, a
// DEFINE whose folder is missing is listed (a SOFTDEFINE of one is not) and
// Move up and Move down exchange exactly two lines of the file.
TEST_F(BackstageFlowTest, TheEditPageReadsRelativeFoldersFromTheOpenFileAndMovesExactlyTwoLines)
{
    namespace fs = std::filesystem;
    const std::string folder = fixture.Path("design");
    for (const char* lib : {"lib1", "lib2", "extlib"})
        fs::create_directories(folder + "/" + lib);
    const std::string defs = folder + "/lib.defs";
    // The file mixes comments, a blank line, a SOFTDEFINE and a DEFINE whose folders do not exist,
    // and a DEFINE without "./", so the checks below can show that only the expected lines change.
    const std::string original = "# head\nDEFINE lib1 ./lib1\n# between\nSOFTDEFINE soft ./nosoft\n"
                                 "DEFINE gone ./gone\n\nDEFINE lib2 lib2\n# tail\n";
    std::ofstream(defs) << original;
    app->ExecuteCommand(gFormat(CStringU("libdefs open -path %s"), gTclSanitizeInputU(CStringU(defs))), eResultLogged);
    // From the program's current folder "design/extlib" exists, but not from
    // the open file's.
    const QString startFolder = QDir::currentPath();
    // The fixture root becomes the current folder, where "design/extlib" resolves but the open
    // file's folder has no such subfolder.
    QDir::setCurrent(QString::fromStdString(fixture.Path("")));

    frame->ShowBackstage(true);
    backstage->GetView()->SetActiveTab(cmd::cBackstageEdit);
    TBackstagePageEditLibDefs* edit = backstage->GetEditPage();
    // The DEFINE of the missing folder gone is listed; the SOFTDEFINE of the missing nosoft is
    // not.
    EXPECT_EQ(gRows(edit->GetMembers()), (std::vector<std::string>{"1 lib1 lib1", "2 gone gone", "3 lib2 lib2"}));
    auto* add = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cAddId));
    auto* alias = edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cAliasId));
    auto* path = edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cFolderId));
    // keyClicks sends real key events to the field, so the page must react to typing, not only to
    // setText.
    QTest::keyClicks(alias, QStringLiteral("ext"));
    QTest::keyClicks(path, QStringLiteral("design/extlib"));
    EXPECT_FALSE(add->isEnabled()) << "relative to the program's folder only";
    // gTypeOver replaces what the field holds; "extlib" exists next to lib.defs, which enables
    // Add.
    typing::gTypeOver(path, QStringLiteral("extlib"));
    EXPECT_TRUE(add->isEnabled()) << "relative to the open file's folder";
    // Enter in the folder field presses Add.
    QTest::keyClick(path, Qt::Key_Return);
    EXPECT_TRUE(RanAction("libdefs add -namealias ext -path extlib"));
    EXPECT_TRUE(alias->text().isEmpty() && path->text().isEmpty()) << "a done Add empties the fields";
    const std::string added = gRead(defs);
    // The new DEFINE is appended after the last line of the file, below the "# tail" comment.
    EXPECT_EQ(added, original + "DEFINE ext extlib\n");

    // A refused Add keeps the fields for mending.
    QTest::keyClicks(alias, QStringLiteral("lib1"));
    QTest::keyClicks(path, QStringLiteral("extlib"));
    QTest::keyClick(path, Qt::Key_Return);
    EXPECT_TRUE(RanAction("libdefs add -namealias lib1 -path extlib"));
    EXPECT_EQ(alias->text(), QStringLiteral("lib1"));
    EXPECT_EQ(path->text(), QStringLiteral("extlib"));
    EXPECT_EQ(gRead(defs), added);

    // Enter in the include field presses Include, with a path relative to the
    // open file.
    std::ofstream(folder + "/shared.defs") << "# shared\n";
    auto* includeField = edit->findChild<QLineEdit*>(QString::number(TBackstagePageEditLibDefs::cIncludeFieldId));
    // Both Add fields are emptied first, so only the include field holds text when Enter is
    // pressed.
    typing::gTypeInto(alias, QString());
    typing::gTypeInto(path, QString());
    QTest::keyClicks(includeField, QStringLiteral("shared.defs"));
    QTest::keyClick(includeField, Qt::Key_Return);
    // The path is logged as typed, relative, and is resolved against the open file's folder.
    EXPECT_TRUE(RanAction("libdefs include -path shared.defs"));
    EXPECT_TRUE(includeField->text().isEmpty());
    EXPECT_EQ(gRead(defs), added + "INCLUDE shared.defs\n");
    // Row 4 is the included file, after lib1, gone, lib2 and ext; removing it must restore the
    // file exactly.
    edit->SelectRow(4);
    QTest::mouseClick(edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cRemoveId)),
                      Qt::LeftButton);
    ASSERT_EQ(gRead(defs), added);

    // The missing library moves down past lib2 and back: two lines change
    // places, every other line (comments, the empty line, the soft
    // definition) stays.
    auto* down = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cMoveDownId));
    auto* up = edit->findChild<QPushButton*>(QString::number(TBackstagePageEditLibDefs::cMoveUpId));
    // Row 1 is gone. Moving it down swaps only its line with the lib2 line; the blank line between
    // them and every comment stay where they were.
    edit->SelectRow(1);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_TRUE(RanAction("libdefs swap -itempair {gone lib2}"));
    EXPECT_EQ(gRead(defs), "# head\nDEFINE lib1 ./lib1\n# between\nSOFTDEFINE soft ./nosoft\n"
                           "DEFINE lib2 lib2\n\nDEFINE gone ./gone\n# tail\nDEFINE ext extlib\n");
    EXPECT_EQ(gRows(edit->GetMembers()),
              (std::vector<std::string>{"1 lib1 lib1", "2 lib2 lib2", "3 gone gone", "4 ext extlib"}));
    // Moving gone back up logs the same pair, moved member first, and brings back the file exactly
    // as it was after the Add.
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_TRUE(RanAction("libdefs swap -itempair {gone lib2}"));
    EXPECT_EQ(gRead(defs), added);
    QDir::setCurrent(startFolder);
}

// Enter in a field of the New page presses Create.
TEST_F(BackstageFlowTest, EnterInTheNewPagePressesCreate)
{
    const std::string folder = fixture.Path("fresh");
    std::filesystem::create_directories(folder);
    // The user opens the backstage on the New page.
    frame->ShowBackstage(false);
    backstage->GetView()->SetActiveTab(cmd::cBackstageNew);
    frame->ShowBackstage(true);
    TBackstagePageNewLibDefs* page = backstage->GetNewPage();
    QLineEdit* name = page->findChild<QLineEdit*>(QString::number(TBackstagePageNewLibDefs::cNameId));
    // Selecting all first makes the typed name replace the default lib.defs.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("top.defs"));
    QLineEdit* path = page->GetPathField()->Edit();
    QTest::keyClicks(path, QString::fromStdString(folder));
    // Enter in the path field presses Create.
    QTest::keyClick(path, Qt::Key_Return);
    EXPECT_TRUE(RanAction("libdefs new -path " + gQuotedPath(folder) + " -name top.defs"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/top.defs"));
}

TEST_F(BackstageFlowTest, AMissingRecentFileIsShownAsMissingAndOpeningItIsAnError)
{
    const QString gone = QString::fromStdString(fixture.Path("gone/lib.defs"));
    TBackstagePageRecentFiles* page = backstage->GetOpenPage()->GetRecentFiles();
    // The path does not exist. The list is written to the profile and rebuilt, because rebuilding
    // reads the entries again and marks the ones that are missing.
    page->AddToList(gone);
    page->GetList().WriteList();
    page->RebuildList();
    QListWidget* list = page->GetListBox();
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("(missing)"))) << list->item(0)->text().toStdString();

    backstage->GetView()->SetActiveTab(cmd::cBackstageOpen);
    // The message count is taken before the click so that only lines written by this open are
    // searched.
    const std::size_t before = app->GetLog()->GetMessageCount();
    gClickRow(list, 0);
    EXPECT_TRUE(RanAction("libdefs open -path " + gQuotedPath(gone.toStdString())));
    bool error = false;
    for (const TLogLine& line : gLogLines(*app->GetLog(), before))
        error = error || line.type == 3;
    EXPECT_TRUE(error) << "the failed open is reported";
    // The start loaded no file and the failed open loads none either.
    EXPECT_TRUE(gLoadedLibDefsPath().IsEmpty());
}

TEST_F(BackstageFlowTest, ACancelledFolderClickLeavesTheBackstageOpen)
{
    const QString folder = QString::fromStdString(fixture.Path(""));
    TBackstagePageRecentFolders* page = backstage->GetOpenPage()->GetComputer()->GetRecentFolders();
    page->AddToList(folder);
    // Rebuilding after writing makes the list box show the folder.
    page->GetList().WriteList(); // the page reads the profile again when it shows
    page->RebuildList();
    backstage->GetView()->SetActiveTab(cmd::cBackstageOpen);
    // The recent folders list belongs to the Computer tab, which is switched to before the click.
    backstage->GetOpenPage()->OnSwitchPage(TBackstagePageOpenLibDefs::cComputerTabId);

    std::vector<QString> initial;
    qctrl::TOpenFileAnswerer cancel([&](const qctrl::TOpenFileRequest& request) {
        initial.push_back(request.initialFolder);
        // An empty optional is the answer of a cancelled dialog.
        return std::optional<QString>();
    });
    const std::size_t before = app->GetLog()->GetMessageCount();
    gClickRow(page->GetListBox(), 0);
    ASSERT_EQ(initial.size(), 1u);
    // Clicking a folder opens the file dialog there, with the folder in its cleaned form.
    EXPECT_EQ(initial[0], QDir::cleanPath(folder)) << "the dialog starts in the folder";
    EXPECT_TRUE(frame->IsBackstageShown());
    for (const TLogLine& line : gLogLines(*app->GetLog(), before))
        EXPECT_NE(line.type, 4) << "nothing runs: " << line.text;
}

TEST_F(BackstageFlowTest, AFolderClickOpensTheChosenFileAndClosesTheBackstage)
{
    const std::string folder = fixture.Path("design");
    std::filesystem::create_directories(folder);
    const std::string defs = folder + "/top.defs";
    std::ofstream(defs) << "# empty design\n";
    TBackstagePageRecentFolders* page = backstage->GetOpenPage()->GetComputer()->GetRecentFolders();
    page->AddToList(QString::fromStdString(folder));
    page->GetList().WriteList();
    backstage->GetView()->SetActiveTab(cmd::cBackstageOpen);
    backstage->GetOpenPage()->OnSwitchPage(TBackstagePageOpenLibDefs::cComputerTabId);

    qctrl::TOpenFileAnswerer choose([&](const qctrl::TOpenFileRequest& request) {
        // This check runs inside the dialog answer, when the folder click asks for a file.
        EXPECT_EQ(request.initialFolder.toStdString(), folder);
        return std::optional<QString>(QString::fromStdString(defs));
    });
    gClickRow(page->GetListBox(), 0);
    EXPECT_TRUE(RanAction("libdefs open -path " + gQuotedPath(defs)));
    EXPECT_EQ(gLoadedLibDefsPath().GetBytes(), defs);
    EXPECT_FALSE(frame->IsBackstageShown());
    // Opening a file from the folder leaves the folder at the top of its list and puts the file at
    // the top of the recent files.
    EXPECT_EQ(page->GetList().GetName(0).toStdString(), folder) << "the folder stays first";
    EXPECT_EQ(backstage->GetOpenPage()->GetRecentFiles()->GetList().GetName(0).toStdString(), defs);
}

// A keyboard user opens a file: Enter on a focused tab, button or recent
// entry does what a click does.
TEST_F(BackstageFlowTest, EnterOnAFocusedEntryOrButtonDoesWhatAClickDoes)
{
    const std::string folder = fixture.Path("design");
    std::filesystem::create_directories(folder);
    const std::string defs = folder + "/top.defs";
    std::ofstream(defs) << "# empty design\n";
    TBackstagePageRecentFiles* files = backstage->GetOpenPage()->GetRecentFiles();
    files->AddToList(QString::fromStdString(defs));
    files->GetList().WriteList();
    // The window must be active for setFocus to move the application's keyboard focus, which the
    // helper below asserts.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    backstage->GetView()->SetActiveTab(cmd::cBackstageOpen);
    TBackstagePageOpenLibDefs* openPage = backstage->GetOpenPage();
    // Focus is given with a tab reason, as a keyboard user would reach the widget; a failed focus
    // check returns only from this lambda.
    const auto enterOn = [](QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, Qt::Key_Return);
    };

    enterOn(openPage->findChild<QPushButton*>(QString::number(TBackstagePageOpenLibDefs::cComputerTabId)));
    EXPECT_EQ(openPage->GetCurrentTab(), TBackstagePageOpenLibDefs::cComputerTabId);
    int asked = 0;
    {
        qctrl::TOpenFileAnswerer cancel([&](const qctrl::TOpenFileRequest&) {
            ++asked;
            return std::optional<QString>();
        });
        // Enter on the focused Browse button must open the file dialog, which is answered here
        // with a cancel.
        enterOn(openPage->GetComputer()->findChild<QPushButton*>(QString::number(TBackstagePageComputer::cBrowseId)));
    }
    EXPECT_EQ(asked, 1) << "Enter on Browse asks for a file";

    enterOn(openPage->findChild<QPushButton*>(QString::number(TBackstagePageOpenLibDefs::cRecentTabId)));
    EXPECT_EQ(openPage->GetCurrentTab(), TBackstagePageOpenLibDefs::cRecentTabId);
    QListWidget* recent = files->GetListBox();
    const int row = gRowOf(recent, QString::fromStdString(defs));
    ASSERT_GE(row, 0);
    // The row is made current first, so Enter on the list opens that entry.
    recent->setCurrentRow(row);
    enterOn(recent);
    EXPECT_TRUE(RanAction("libdefs open -path " + gQuotedPath(defs)));
    EXPECT_EQ(gLoadedLibDefsPath().GetBytes(), defs);
    EXPECT_FALSE(frame->IsBackstageShown());
}

TEST_F(BackstageFlowTest, BackAndEscapeCloseTheBackstagePagesSurviveARebuild)
{
    kit::TBackstageView* view = backstage->GetView();
    EXPECT_TRUE(frame->IsBackstageShown());
    // The backstage view fills the whole frame.
    EXPECT_EQ(view->geometry(), frame->rect()) << "the backstage covers the window";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(frame->IsBackstageShown());
    frame->ShowBackstage(true);
    // The back button is found by its object name, and a click on it closes the backstage like
    // Escape does.
    QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("BackstageBack")), Qt::LeftButton);
    EXPECT_FALSE(frame->IsBackstageShown());

    // Tabs in order with their captions.
    std::vector<std::string> order;
    const QWidget* navigation = view->findChild<QWidget*>(QStringLiteral("BackstageNavigation"));
    // Only direct children of the navigation are read, in their order, and the back button is
    // skipped.
    for (QAbstractButton* button : navigation->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->objectName() != QStringLiteral("BackstageBack"))
            order.push_back(button->objectName().toStdString() + " " + button->text().toStdString());
    // Each tab button is named by its numeric identifier and its caption keeps the & of its
    // mnemonic.
    EXPECT_EQ(order, (std::vector<std::string>{"1086 &New *.defs ...", "1088 &Open *.defs ...", "1087 &Edit *.defs ...",
                                               "1122 Options...", "1123 Help...", "57665 Exit"}));

    // A rebuild keeps the pages and what they hold.
    typing::gTypeInto(backstage->GetNewPage()->GetNameField(), QStringLiteral("kept.defs"));
    frame->ShowBackstage(true);
    view->SetActiveTab(cmd::cBackstageHelp);
    // CreateView builds a new view; it must take over the existing page objects, what they hold
    // and the active tab.
    kit::TBackstageView* rebuilt = backstage->CreateView(frame, [] {});
    EXPECT_EQ(rebuilt->GetPage(cmd::cBackstageNew), backstage->GetNewPage());
    EXPECT_EQ(backstage->GetNewPage()->GetNameField()->text(), QStringLiteral("kept.defs"));
    EXPECT_EQ(rebuilt->GetActiveTab(), cmd::cBackstageHelp);
    EXPECT_TRUE(frame->IsBackstageShown());

    // Choosing a language on the Options page rebuilds the view under it.
    rebuilt->SetActiveTab(cmd::cBackstageOptions);
    TBackstagePageOptions* options = backstage->GetOptionsPage();
    // Choosing a language rebuilds the view, and the new view must still hold the same Options
    // page and keep it active and shown.
    options->ChooseEntry(static_cast<int>(options->GetEntries().indexOf(QStringLiteral("English"))));
    EXPECT_NE(backstage->GetView(), nullptr);
    EXPECT_EQ(backstage->GetView()->GetPage(cmd::cBackstageOptions), options);
    EXPECT_EQ(backstage->GetView()->GetActiveTab(), cmd::cBackstageOptions);
    EXPECT_TRUE(frame->IsBackstageShown());
    // The default language is set back so later tests see the untranslated texts.
    qlang::gSetLanguage(CStringU());
}

// A start without a file shows the backstage on its Open page.
TEST_F(BackstageFlowTest, AStartWithoutAFileShowsTheOpenPage)
{
    kit::TBackstageView* view = backstage->GetView();
    EXPECT_TRUE(frame->IsBackstageShown());
    // With no file given at start, the Open page is active, shown in the page stack, and only its
    // button is checked.
    EXPECT_EQ(view->GetActiveTab(), cmd::cBackstageOpen);
    auto* pages = view->findChild<QStackedWidget*>(QStringLiteral("BackstagePages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget(), backstage->GetOpenPage());
    EXPECT_TRUE(view->GetButton(cmd::cBackstageOpen)->isChecked());
    EXPECT_FALSE(view->GetButton(cmd::cBackstageNew)->isChecked());
}

// No box ever shows the wait cursor: not an error of Browse on the Open page,
// not a box or dialog shown while the window is blocked.
TEST_F(BackstageFlowTest, BoxesAndDialogsNeverShowTheWaitCursor)
{
    std::vector<bool> waitCursorOverBox;
    // The application is busy when its override cursor is the wait cursor; each answer below
    // records this at the moment its box or dialog shows.
    auto busy = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    };
    qctrl::TMessageBoxAnswerer answer([&](const qctrl::TMessageBoxRequest&) {
        waitCursorOverBox.push_back(busy());
        return qctrl::IDOK;
    });
    backstage->GetOpenPage()->OnSwitchPage(TBackstagePageOpenLibDefs::cComputerTabId);
    {
        qctrl::TOpenFileAnswerer dialog([&](const qctrl::TOpenFileRequest&) {
            waitCursorOverBox.push_back(busy());
            // The chosen file does not exist, so the open fails and an error box follows the file
            // dialog, giving at least two records.
            return std::optional<QString>(QString::fromStdString(fixture.Path("missing/lib.defs")));
        });
        QTest::mouseClick(backstage->GetOpenPage()->GetComputer()->findChild<QPushButton*>(
                              QString::number(TBackstagePageComputer::cBrowseId)),
                          Qt::LeftButton);
    }
    ASSERT_GE(waitCursorOverBox.size(), 2u) << "the file dialog and the error box";

    {
        // The blocker puts up the wait cursor, which the box and the dialog below must take down
        // while they show.
        qctrl::TGuiBlocker blocked;
        ASSERT_TRUE(busy());
        qctrl::gMessageBox(CStringU("a question during a long step"), qctrl::MB_OKCANCEL);
        TModalDialogAnswerer dialogs([&](QDialog&) { waitCursorOverBox.push_back(busy()); });
        QDialog dialog;
        gExecModal(dialog);
        // Once the box is done, the wait cursor is back while the blocker still lives.
        EXPECT_TRUE(busy()) << "the wait cursor comes back after the box";
    }
    // Destroying the blocker removes the wait cursor.
    EXPECT_FALSE(busy());
    for (std::size_t i = 0; i < waitCursorOverBox.size(); ++i)
        EXPECT_FALSE(waitCursorOverBox[i]) << "box " << i;
}

// A Create that fails leaves the keys in the backstage: Escape still closes it.
TEST_F(BackstageFlowTest, EscapeClosesTheBackstageAfterAFailedCreate)
{
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->ShowBackstage(true);
    backstage->GetView()->SetActiveTab(cmd::cBackstageNew);
    TBackstagePageNewLibDefs* page = backstage->GetNewPage();
    // The path below runs through a plain file, so the folder for the new file cannot be made and
    // Create fails.
    const std::string blocker = fixture.WriteFile("a-file", "not a folder");
    typing::gTypeInto(page->GetPathField()->Edit(), QString::fromStdString(blocker + "/sub"));
    // Focus is on Create before the click, so it is clear where the keys go once the failed change
    // is over.
    page->GetCreateButton()->setFocus();
    QTest::mouseClick(page->GetCreateButton(), Qt::LeftButton);
    QCoreApplication::processEvents(); // the focus comes back when the change is over
    // The command is matched by its start only; the quoted path after it does not matter here.
    ASSERT_TRUE(gHasLineContaining(*app->GetLog(), qlog::eLogAction, "libdefs new -path "));
    ASSERT_FALSE(std::filesystem::exists(blocker + "/sub/lib.defs")) << "the create should have failed";
    EXPECT_TRUE(frame->IsBackstageShown());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // After the failed Create the focus must stay inside the backstage, or Escape would not reach
    // it.
    EXPECT_TRUE(backstage->GetView()->isAncestorOf(focus) || focus == backstage->GetView())
        << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(frame->IsBackstageShown());
}

// Switching the language on the Options page shows every backstage page in it
// at once: captions, labels and buttons of pages made before the switch.
TEST(BackstageLanguageTest, ALanguageChangeRetranslatesEveryPage)
{
    QTemporaryDir dir;
    // Builds a German translation from these pairs; "Name" and "Name:" get different translations
    // so the header and the label can be told apart.
    const QString lang = gMakeGermanTranslation(
        dir.path(), {
                        {"Create", "Erstellen"},
                        {"Name:", "Name (de):"},
                        {"Path:", "Pfad:"},
                        {"Create library definition file", "Bibliotheksdefinitionsdatei anlegen"},
                        {"Open library definition file", "Bibliotheksdefinitionsdatei öffnen"},
                        {"Recent", "Zuletzt"},
                        {"Add library", "Bibliothek hinzufügen"},
                        {"Name", "Bezeichnung"},
                        {"Options", "Optionen"},
                        {"About", "Über"},
                    });
    ASSERT_FALSE(lang.isEmpty());
    // The language folder is set and the core reset before the start, so the started application
    // finds the German entry.
    qlang::gSetLanguageFolder(lang);
    qor::core::TCore::ResetInstance();
    {
        // This plain test starts its own fixture, so the pages exist in English before German is
        // chosen.
        TAppFixture fixture;
        auto app = fixture.Start();
        ASSERT_TRUE(fixture.Started());
        TBackstage* backstage = app->GetMainFrame()->GetBackstage();
        TBackstagePageOptions* options = backstage->GetOptionsPage();
        ASSERT_TRUE(options->GetEntries().contains(QStringLiteral("German")));
        options->ChooseEntry(static_cast<int>(options->GetEntries().indexOf(QStringLiteral("German"))));

        // Reads the text of a label, button or group box with this numeric object name; any other
        // widget gives a text naming the identifier, which then shows in the failure message.
        auto text = [&](QWidget* page, unsigned id) {
            QWidget* widget = page->findChild<QWidget*>(QString::number(id));
            if (auto* label = qobject_cast<QLabel*>(widget))
                return label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                return button->text();
            if (auto* group = qobject_cast<QGroupBox*>(widget))
                return group->title();
            return QStringLiteral("(no control %1)").arg(id);
        };
        const struct {
            QWidget* page;
            unsigned id;
            const char* shown;
        } cases[] = {
            {backstage->GetNewPage(), TBackstagePageNewLibDefs::cCaptionId, "Bibliotheksdefinitionsdatei anlegen"},
            {backstage->GetNewPage(), TBackstagePageNewLibDefs::cNameLabelId, "Name (de):"},
            {backstage->GetNewPage(), TBackstagePageNewLibDefs::cPathLabelId, "Pfad:"},
            {backstage->GetNewPage(), TBackstagePageNewLibDefs::cCreateId, "Erstellen"},
            {backstage->GetOpenPage(), TBackstagePageOpenLibDefs::cCaptionId, "Bibliotheksdefinitionsdatei öffnen"},
            {backstage->GetOpenPage(), TBackstagePageOpenLibDefs::cRecentTabId, "Zuletzt"},
            {backstage->GetEditPage(), TBackstagePageEditLibDefs::cAddGroupId, "Bibliothek hinzufügen"},
            {backstage->GetOptionsPage(), TBackstagePageOptions::cCaptionId, "Optionen"},
            {backstage->GetHelpPage(), TBackstagePageHelp::cAboutButtonId, "Über"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(text(c.page, c.id).toStdString(), c.shown) << c.id;
        auto* members = backstage->GetEditPage()->findChild<QTreeWidget*>();
        ASSERT_NE(members, nullptr);
        // Column 1 of the members header is translated as "Name", not as the "Name:" label text.
        EXPECT_EQ(members->headerItem()->text(1), QStringLiteral("Bezeichnung"));

        // Going back to English must restore the original texts on pages that were shown in
        // German.
        options->ChooseEntry(static_cast<int>(options->GetEntries().indexOf(QStringLiteral("English"))));
        EXPECT_EQ(text(backstage->GetNewPage(), TBackstagePageNewLibDefs::cCreateId).toStdString(), "Create");
        EXPECT_EQ(text(backstage->GetOpenPage(), TBackstagePageOpenLibDefs::cCaptionId).toStdString(),
                  "Open library definition file");
    }
    // Language, language folder and core are all reset so later tests start in the default
    // language.
    qlang::gSetLanguage(CStringU());
    qlang::gSetLanguageFolder(QString());
    qor::core::TCore::ResetInstance();
}

} // namespace
} // namespace qor::gui::test
